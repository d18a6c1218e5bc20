// The Boost page against the real program and the simulated PC: every boost switched on at each of its
// levels and off again from its card, with the simulated PC's settings as they were at the start;
// level changes of a switched-on card, the big-change questions, a declined permission, the startup
// apps, one busy flag for all cards, the checkup's "Fix it", the restore point, undo everything, and
// the game cards.
const fs = require('node:fs');
const path = require('node:path');
const { test, expect } = require('./fixtures');
const { start } = require('./program');
const { door, entered, send } = require('./helpers');
const { checkup } = require('./pages');
const { settings, machine, journal, card, sw, lvb, shows, boostPage } = require('./boosts');

// the tests switch real boosts, some through the elevated worker: room for them on a busy machine
test.describe.configure({ timeout: 60000 });

let app;
test.afterEach(async () => { if (app) await app.stop(); app = null; });

const toast = (page) => page.locator('#toast');
const open = async (page, opts) => {
  app = await start(opts);
  await page.goto(app.url);
  await entered(page);
  await boostPage(page);
};
const NO_PERMISSION = 'Nothing was changed, because Windows did not get permission.';

const IDS = ['power', 'gamemode', 'gamebar', 'mouse', 'background', 'extras', 'widgets', 'startup', 'nvidia', 'shader',
  'priority', 'msi', 'hags', 'mpo', 'nic'];

test.describe('every boost from its card', () => {
  for (const id of IDS) {
    test(`${id}: on at each level and off again, and the PC is as it was`, async ({ page }) => {
      await open(page);
      const before = machine(app);
      const c = (await send(page, 'boosts')).ok.cards.find((x) => x.id === id);
      expect(c.state).toBe('off');
      const levels = c.levels.length ? c.levels.map((_, i) => i + 1) : [0];
      for (const L of levels) {
        // on an off card a level is only remembered, and used by the switch
        if (L) {
          await lvb(page, id, L).click();
          await expect(lvb(page, id, L)).toHaveAttribute('aria-pressed', 'true');
          await expect(card(page, id).locator('.lv-w')).toHaveText(c.levels[L - 1].what);
        }
        await sw(page, id).click();
        if (c.big) {
          await expect(page.locator('#mod-t')).toHaveText('!Before you turn this on');
          await page.getByRole('button', { name: 'Turn it on anyway' }).click();
        }
        await expect(toast(page)).toHaveText(c.restart ? 'On. Restart your PC for it to take effect.' : 'On. It is working now.',
          { timeout: 20000 });
        expect(journal(app).boosts[id].level).toBe(L);
        await shows(page, id, true);
        await expect(card(page, id)).toHaveClass(/\bon\b/);
        if (L) await expect(lvb(page, id, L)).toHaveAttribute('aria-pressed', 'true');
        await sw(page, id).click();
        await expect(toast(page)).toHaveText(c.restart ? 'Off, and put back. Restart your PC for it to take effect.'
          : 'Off, and put back. Everything is as it was.', { timeout: 20000 });
        expect(journal(app).boosts[id]).toBeUndefined();
        await shows(page, id, false);
      }
      expect(settings(machine(app), before)).toBe(settings(before));
      if (c.admin) expect(machine(app).restore.points.length).toBeGreaterThan(before.restore.points.length);
    });
  }
});

test('a switched-on card changes level through the program; its top level asks first; a failed change goes back', async ({ page }) => {
  await open(page);
  const before = machine(app);
  let failLevel = false;
  const d = await door(page, {
    boost_apply: (a) => (failLevel && a.level === 2 ? { err: 'Windows would not let Korvelin make that change. Nothing was changed.' } : null),
  });

  // the NVIDIA profile, a big change, at its suggested level 2
  await sw(page, 'nvidia').click();
  await expect(page.locator('#modb .ask-b')).toContainText('NVIDIA profile for games is a big change.');
  await expect(page.locator('#modb .ask-b')).toContainText('Level 2: Adds Low latency mode On');
  await expect(page.locator('#modb .redbox')).toContainText('What can go wrong:');
  await page.getByRole('button', { name: 'Turn it on anyway' }).click();
  await expect(toast(page)).toHaveText('On. It is working now.', { timeout: 20000 });
  expect(d.args('boost_apply')).toEqual([{ id: 'nvidia', pick: [], level: 2 }]);
  await shows(page, 'nvidia', true);

  // the top level asks; no puts the slider back and sends nothing
  await lvb(page, 'nvidia', 3).click();
  await expect(page.locator('#mod-t')).toHaveText('!Go to level 3?');
  await page.getByRole('button', { name: 'Cancel' }).click();
  await expect(lvb(page, 'nvidia', 2)).toHaveAttribute('aria-pressed', 'true');
  await expect(card(page, 'nvidia').locator('.lv-r')).toHaveValue('2');
  expect(d.count('boost_apply')).toBe(1);
  // yes changes it
  await lvb(page, 'nvidia', 3).click();
  await page.getByRole('button', { name: 'Use it' }).click();
  await expect(toast(page)).toHaveText('Level 3, Max, is on.', { timeout: 20000 });
  expect(journal(app).boosts.nvidia.level).toBe(3);
  // the slider, released on level 1, asks nothing
  await card(page, 'nvidia').locator('.lv-r').fill('1');
  await expect(toast(page)).toHaveText('Level 1, Steady, is on.', { timeout: 20000 });
  expect(journal(app).boosts.nvidia.level).toBe(1);
  expect(d.args('boost_apply').slice(1)).toEqual([{ id: 'nvidia', pick: [], level: 3 }, { id: 'nvidia', pick: [], level: 1 }]);

  // a level change the program refuses: the card shows the level it has
  await sw(page, 'background').click();
  await expect(toast(page)).toHaveText('On. It is working now.');
  await shows(page, 'background', true);
  failLevel = true;
  await lvb(page, 'background', 2).click();
  await expect(toast(page)).toHaveText('Windows would not let Korvelin make that change. Nothing was changed.');
  await expect(lvb(page, 'background', 1)).toHaveAttribute('aria-pressed', 'true');
  await expect(card(page, 'background').locator('.lv-r')).toHaveValue('1');
  expect(journal(app).boosts.background.level).toBe(1);
  // and after the reload it still does
  await expect.poll(() => d.count('boosts')).toBeGreaterThan(3);
  await expect(lvb(page, 'background', 1)).toHaveAttribute('aria-pressed', 'true');

  for (const id of ['nvidia', 'background']) {
    await sw(page, id).click();
    await expect(toast(page)).toHaveText(/^Off, and put back\./, { timeout: 20000 });
    await shows(page, id, false);
  }
  expect(settings(machine(app), before)).toBe(settings(before));
});

test('a declined permission shows its sentence and the card stays off', async ({ page }) => {
  await open(page, { machine: (m) => { m.shell.decline_elevation = true; } });
  const before = machine(app);
  // (a refusal can come back before the card's busy look is ever drawn)
  await sw(page, 'nic').click();
  await expect(toast(page)).toHaveText(NO_PERMISSION, { timeout: 20000 });
  await shows(page, 'nic', false);
  await expect(card(page, 'nic')).not.toHaveClass(/\bon\b/);
  // the big-change question first, then the same refusal
  await sw(page, 'hags').click();
  await page.getByRole('button', { name: 'Turn it on anyway' }).click();
  await expect(toast(page)).toHaveText(NO_PERMISSION, { timeout: 20000 });
  await shows(page, 'hags', false);
  // still off once the page has read the program again
  await page.waitForTimeout(900);
  await shows(page, 'nic', false);
  expect(journal(app).boosts).toEqual({});
  // the restore point chip says the same, and comes back
  await page.click('#brp');
  await expect(toast(page)).toHaveText(NO_PERMISSION, { timeout: 20000 });
  await expect(page.locator('#brp')).toHaveText('Make a restore point');
  await expect(page.locator('#brp')).toBeEnabled();
  expect(settings(machine(app), before)).toBe(settings(before));
});

test('a record of boosts the program could not read is said on the page', async ({ page }) => {
  await open(page, { files: { 'boosts.json': '{"boosts": {"gamemode": ' } });
  await expect(page.locator('#b-note')).toHaveText(/^Korvelin could not read boosts\.json, its record of the boosts it applied/);
  await shows(page, 'gamemode', false);
});

test('the restore point, and a PC with System Restore off', async ({ page }) => {
  await open(page);
  await page.click('#brp');
  await expect(page.locator('#brp')).toHaveText('Making one');
  await expect(page.locator('#brp')).toBeDisabled();
  await expect(toast(page)).toHaveText('Restore point made. You can roll Windows back to this moment from System Restore.',
    { timeout: 20000 });
  await expect(page.locator('#brp')).toHaveText('Make a restore point');
  expect(machine(app).restore.points.length).toBe(2);
  await app.stop();

  await open(page, { machine: (m) => { m.restore.enabled = false; } });
  await page.click('#brp');
  await expect(toast(page)).toHaveText('Windows did not make one. System Restore may be off on this PC, or one was already made today.',
    { timeout: 20000 });
  // a boost that needs permission still works, and says what happened
  await sw(page, 'shader').click();
  await expect(toast(page)).toHaveText('On. It is working now. Windows did not make a restore point (System Restore may be off), '
    + 'but switching it off still works.', { timeout: 20000 });
  // putting it back makes no restore point, so there is nothing to say about one
  await sw(page, 'shader').click();
  await expect(toast(page)).toHaveText('Off, and put back. Everything is as it was.', { timeout: 20000 });
});

test('the startup apps: untoggled ones stay on, a level redraws the list, and nothing picked asks for one', async ({ page }) => {
  await open(page);
  const d = await door(page);
  const before = machine(app);
  const items = card(page, 'startup').locator('.item');
  await expect(items).toHaveText(['Discord', 'Steam', 'Spotify']);
  for (const n of ['Discord', 'Steam', 'Spotify']) await items.filter({ hasText: n }).click();
  await expect(items.filter({ hasText: 'Steam' })).toHaveAttribute('aria-pressed', 'false');
  await sw(page, 'startup').click();
  await expect(toast(page)).toHaveText('Pick at least one app to switch off.');
  expect(d.count('boost_apply')).toBe(0);
  await expect(sw(page, 'startup')).toHaveAttribute('aria-checked', 'false');
  // level 3 lists every app; the untoggled ones stay untoggled, through a reload too
  await lvb(page, 'startup', 3).click();
  await expect(items).toHaveText(['Discord', 'Steam', 'Spotify', 'com.squirrel.slack.slack', 'Rainmeter']);
  await page.evaluate(() => window.AP.loadB());
  await expect(items.filter({ hasText: 'Discord' })).toHaveAttribute('aria-pressed', 'false');
  await expect(items.filter({ hasText: 'Rainmeter' })).toHaveAttribute('aria-pressed', 'true');
  await items.filter({ hasText: 'Steam' }).click();
  await sw(page, 'startup').click();
  await expect(toast(page)).toHaveText('On. It is working now.');
  expect(d.args('boost_apply')).toEqual([{ id: 'startup', pick: ['Steam', 'com.squirrel.slack.slack', 'Rainmeter'], level: 3 }]);
  expect(journal(app).boosts.startup.level).toBe(3);
  // an applied startup card lists no apps
  await shows(page, 'startup', true);
  await expect(items).toHaveCount(0);
  await sw(page, 'startup').click();
  await expect(toast(page)).toHaveText('Off, and put back. Everything is as it was.');
  expect(settings(machine(app), before)).toBe(settings(before));
});

test('one busy flag for every card: a second switch waits, a level on an off card is remembered', async ({ page }) => {
  await open(page);
  const d = await door(page, { boost_apply: (a) => (a.id === 'gamemode' ? 'hold' : null) });
  await sw(page, 'gamemode').click();
  await expect(card(page, 'gamemode')).toHaveClass(/\bbusy\b/);
  await expect(sw(page, 'gamemode')).toHaveAttribute('aria-checked', 'true');
  await sw(page, 'gamemode').click();
  await sw(page, 'gamebar').click();
  await lvb(page, 'power', 2).click();
  await expect(lvb(page, 'power', 2)).toHaveAttribute('aria-pressed', 'true');
  expect(d.names().filter((n) => n === 'boost_apply' || n === 'boost_revert')).toEqual(['boost_apply']);
  await expect(sw(page, 'gamebar')).toHaveAttribute('aria-checked', 'false');
  await d.release('boost_apply', { err: 'Windows would not let Korvelin make that change. Nothing was changed.' });
  await expect(toast(page)).toHaveText('Windows would not let Korvelin make that change. Nothing was changed.');
  await shows(page, 'gamemode', false);
  // the remembered level is the one the switch uses
  await sw(page, 'power').click();
  await expect(toast(page)).toHaveText('On. It is working now.');
  expect(d.args('boost_apply')[1]).toEqual({ id: 'power', pick: [], level: 2 });
  expect(journal(app).boosts.power.level).toBe(2);
});

test('the checkup\'s "Fix it" switches the card on; a card that is gone or already on says so', async ({ page }) => {
  app = await start();
  await page.goto(app.url);
  await entered(page);
  await page.click('#tb-diag');
  const mouse = machine(app).live.mouse;
  await checkup(page);
  const accel = page.locator('#dg-rows .ck[data-id="accel"]');
  await expect(accel).toHaveClass(/\blook\b/);
  await accel.locator('.ck-b').click();
  await accel.getByRole('button', { name: 'Fix it' }).click();
  await expect(page.locator('#p-boost')).toBeVisible();
  await expect(card(page, 'mouse')).toHaveClass(/\bflash\b/);
  await expect(toast(page)).toHaveText('On. It is working now.', { timeout: 10000 });
  expect(journal(app).boosts.mouse).toBeTruthy();
  expect(machine(app).live.mouse).not.toEqual(mouse);
  await shows(page, 'mouse', true);

  await page.evaluate(() => window.AP.goBoost('mouse', true));
  await expect(toast(page)).toHaveText('That one is already on.');
  await page.evaluate(() => window.AP.goBoost('turbo', true));
  await expect(toast(page)).toHaveText('That fix is not available on this PC.');
  // without the fix flag it only shows the card
  await page.click('#tb-home');
  await page.evaluate(() => window.AP.goBoost('nic'));
  await expect(card(page, 'nic')).toHaveClass(/\bflash\b/);
  await expect(sw(page, 'nic')).toHaveAttribute('aria-checked', 'false');
  await expect(page.locator('#mod')).toBeHidden();
});

test('undo everything asks first and shows the program\'s answer', async ({ page }) => {
  await open(page);
  const d = await door(page);
  await page.click('#bundo');
  await expect(page.locator('#mod-t')).toHaveText('Undo everything?');
  await page.getByRole('button', { name: 'Cancel' }).click();
  expect(d.count('undo_all')).toBe(0);
  await page.click('#bundo');
  const loads = d.count('boosts');
  await page.locator('#modb').getByRole('button', { name: 'Undo everything' }).click();
  // nothing is on yet
  await expect(toast(page)).toHaveText('Nothing to undo. Your PC is all your own settings.', { timeout: 20000 });
  await expect(page.locator('#bundo')).toBeEnabled();
  await expect.poll(() => d.count('boosts')).toBeGreaterThan(loads);
  await sw(page, 'gamemode').click();
  await expect(toast(page)).toHaveText('On. It is working now.');
});

test('undo everything puts back every boost that is on', async ({ page }) => {
  await open(page);
  const before = machine(app);
  for (const id of ['gamemode', 'mouse']) {
    await sw(page, id).click();
    await shows(page, id, true);  // the toasts of the two look alike
  }
  await page.click('#bundo');
  await page.locator('#modb').getByRole('button', { name: 'Undo everything' }).click();
  await expect(toast(page)).toHaveText('Done. 2 changes put back exactly as they were.', { timeout: 20000 });
  await shows(page, 'gamemode', false);
  await shows(page, 'mouse', false);
  expect(settings(machine(app), before)).toBe(settings(before));
});

// ---- Game cards ---------------------------------------------------------------------------------

const LEVELS = [
  { name: 'Competitive', what: 'Lowest settings, but keeps what helps you spot enemies.' },
  { name: 'Most FPS', what: 'Everything at its lowest.' },
];
const game = (id, name, more) => ({
  id, name, what: `${name}'s own video settings file.`, keep: 'Your resolution stays.', note: '', levels: LEVELS,
  found: true, accounts: 1, applied: false, running: false, level: 1, ...more,
});
// The program's own `boosts` answer with these game cards in it.
async function withGames(page, games) {
  await page.route('**/__frame/ipc', async (route) => {
    let m;
    try { m = route.request().postDataJSON(); } catch (_) { return route.fallback(); }
    if (m.name !== 'boosts') return route.fallback();
    // the program's answer, asked again if the connection was dropped under load
    let res;
    for (let i = 0; !res; i++) {
      try { res = await route.fetch(); } catch (e) { if (i === 2) throw e; }
    }
    const j = await res.json();
    j.ok = { ...j.ok, games: games() };
    return route.fulfill({ response: res, json: j });
  });
}

test('game cards: their states, the level they start with, and what the switch says', async ({ page }) => {
  app = await start();
  let cs2 = game('cs2', 'Counter-Strike 2');
  await withGames(page, () => [cs2, game('valorant', 'Valorant', { running: true }), game('tarkov', 'Escape from Tarkov', { found: false }),
    game('pubg', 'PUBG: Battlegrounds', { applied: true, level: 2 })]);
  const d = await door(page, {
    game_apply: (a) => { cs2 = { ...cs2, applied: true, level: a.level }; return { ok: { found: true, accounts: 1, applied: true, running: false, level: a.level } }; },
    game_revert: (a) => (a.id === 'pubg' ? { err: 'Close PUBG: Battlegrounds first, then put your settings back.' } : null),
  });
  await page.goto(app.url);
  await entered(page);
  await boostPage(page);
  await expect(page.locator('#b-games')).toBeVisible();
  const g = (id) => page.locator(`#gc-${id}`);
  await expect(page.locator('#bgames .bcard .bc-t')).toHaveText(['Counter-Strike 2', 'Valorant', 'Escape from Tarkov', 'PUBG: Battlegrounds']);
  await expect(g('valorant').locator('.tag')).toHaveText('Game is open');
  await expect(g('valorant').locator('.bc-sw')).toBeDisabled();
  await expect(g('tarkov').locator('.tag')).toHaveText('Not found');
  await expect(g('tarkov').locator('.bc-sw')).toHaveCount(0);
  await expect(g('tarkov')).toHaveCSS('opacity', '0.62');
  await expect(g('tarkov').locator('.bc-note')).toHaveText('Not found on this PC. Open the game once, then come back.');
  await expect(g('pubg').locator('.bc-sw')).toHaveAttribute('aria-checked', 'true');
  await expect(g('pubg').locator('.lvb[data-v="2"]')).toHaveAttribute('aria-pressed', 'true');
  await expect(g('cs2').locator('.bc-keep')).toHaveText('Your resolution stays.');

  // a level chosen on an off card is what the switch applies, and it survives a reload
  await g('cs2').locator('.lvb[data-v="2"]').click();
  await page.evaluate(() => window.AP.loadB());
  await expect(g('cs2').locator('.lvb[data-v="2"]')).toHaveAttribute('aria-pressed', 'true');
  await g('cs2').locator('.bc-sw').click();
  await expect(toast(page)).toHaveText('Done. Counter-Strike 2 will start with the Most FPS settings.');
  expect(d.args('game_apply')).toEqual([{ id: 'cs2', level: 2 }]);
  await expect(g('cs2').locator('.bc-sw')).toHaveAttribute('aria-checked', 'true');
  // a switched-on game changes level at once
  await g('cs2').locator('.lvb[data-v="1"]').click();
  await expect(toast(page)).toHaveText('Level 1, Competitive, is on.');
  expect(d.args('game_apply')[1]).toEqual({ id: 'cs2', level: 1 });
  // a refused put-back keeps the card on
  await g('pubg').locator('.bc-sw').click();
  await expect(toast(page)).toHaveText('Close PUBG: Battlegrounds first, then put your settings back.');
  await expect(g('pubg').locator('.bc-sw')).toHaveAttribute('aria-checked', 'true');
  await expect(g('pubg')).toHaveClass(/\bon\b/);
  // the Home tile counts what is on
  await page.click('#tb-home');
  await expect(page.locator('#t-boost .tl')).toHaveText('2 on. Every one can be put back');
  await page.unrouteAll({ behavior: 'ignoreErrors' });
});

test('a game lowered and restored from its card leaves its settings file as it was', async ({ page }) => {
  await open(page);
  const file = path.join(app.data, 'sim-drive', 'Program Files (x86)', 'Steam', 'userdata', '88273451', '730', 'local', 'cfg',
    'cs2_video.txt');
  const before = fs.readFileSync(file);
  const g = page.locator('#gc-cs2');
  await expect(g.locator('.lvb')).toHaveText(['Level 1Competitive', 'Level 2Most FPS']);
  await g.locator('.bc-sw').click();
  await expect(toast(page)).toHaveText('Done. Counter-Strike 2 will start with the Competitive settings.', { timeout: 10000 });
  expect(fs.readFileSync(file, 'utf8')).toContain('\t"setting.mat_vsync"\t\t"0"');
  await expect(g.locator('.bc-sw')).toHaveAttribute('aria-checked', 'true');
  await g.locator('.lvb[data-v="2"]').click();
  await expect(toast(page)).toHaveText('Level 2, Most FPS, is on.');
  expect(fs.readFileSync(file, 'utf8')).toContain('\t"setting.msaa_samples"\t\t"0"');
  await g.locator('.bc-sw').click();
  await expect(toast(page)).toHaveText('Your own Counter-Strike 2 settings are back.');
  await expect(g.locator('.bc-sw')).toHaveAttribute('aria-checked', 'false');
  expect(fs.readFileSync(file).equals(before)).toBe(true);
});
