// Shared pieces of the Home and Boost page tests: the simulated PC's settings for comparing before and
// after, the boost journal, and a Boost card's controls.
const { expect } = require('@playwright/test');
const { readJson } = require('./helpers');

// The simulated PC's settings as text: the logs of what was done (programs started, shell opens,
// restore points, network card restarts, the window ids handed out) are left out, and so are the empty
// keys created since `before` (Windows keeps a key that was created for a value when the value is
// removed again).
function settings(m, before = m) {
  const c = JSON.parse(JSON.stringify(m));
  c.shell.launched = [];
  c.shell.opened = [];
  c.restore.points = [];
  c.live.card_restarts = [];
  delete c.desktop.next_id;
  for (const [k, v] of Object.entries(c.registry)) {
    if (!v.values.length && !Object.hasOwn(before.registry, k)) delete c.registry[k];
  }
  return JSON.stringify(c, null, 1);
}
const machine = (app) => readJson(app.data, 'sim-machine.json');
const journal = (app) => readJson(app.data, 'boosts.json') || { boosts: {}, korv: {} };

// A Boost card, its switch, and its level button k.
const card = (page, id) => page.locator(`#bc-${id}`);
const sw = (page, id) => page.locator(`#bc-${id} .bc-sw`);
const lvb = (page, id, k) => page.locator(`#bc-${id} .lvb[data-v="${k}"]`);

// Waits until the card shows the state the program answered (the reload after a switch).
async function shows(page, id, on) {
  await expect(sw(page, id)).toHaveAttribute('aria-checked', on ? 'true' : 'false');
  await expect(card(page, id)).not.toHaveClass(/\bbusy\b/);
}

// Opens the Boost page of a loaded page and waits for its cards.
async function boostPage(page) {
  await page.click('#tb-boost');
  await expect(page.locator('#bwin .bcard').first()).toBeVisible();
}

module.exports = { settings, machine, journal, card, sw, lvb, shows, boostPage };
