// The sensitivity converter on the Boost page: the arithmetic and its refusals as one table, the stored
// choice read back, the swap, and the value offered from a game's own settings file (the program's
// answer on the simulated PC, and stand-in answers for the cases that decide who wins).
const { test, expect } = require('./fixtures');
const { start } = require('./program');
const { door } = require('./helpers');
const { openPage } = require('./pages');

let app;
test.afterEach(async () => { if (app) await app.stop(); app = null; });

// Opens the Boost page with this stored choice (undefined: none) and these stand-in answers.
async function open(page, stored, fake = {}) {
  app = await start();
  if (stored !== undefined) {
    await page.addInitScript((v) => { localStorage.setItem('korvelin-sens', v); }, typeof stored === 'string' ? stored : JSON.stringify(stored));
  }
  const d = await door(page, fake);
  await openPage(page, app, 'boost');
  await expect(page.locator('#sens')).toBeVisible();
  return d;
}
const shown = (page) => page.evaluate(() => ['#sn-conv', '#sn-edpi', '#sn-cm', '#sn-in', '#sn-note', '#sn-conv-t']
  .map((s) => document.querySelector(s).textContent));
async function fill(page, { from, to, s, d }) {
  if (from) await page.selectOption('#sn-from', from);
  if (to) await page.selectOption('#sn-to', to);
  if (s !== undefined) await page.fill('#sn-s', s);
  if (d !== undefined) await page.fill('#sn-d', d);
}

test('conversions and refusals', async ({ page }) => {
  await open(page, undefined, { game_sens: () => ({ ok: [] }) });
  const EDPI = 'eDPI only compares players within the same game.';
  const DPI = 'Mouse DPI is usually between 400 and 3200. Check your mouse app.';
  const SENS = 'Type a sensitivity above 0.';
  const none = ['–', '–', '–', '–'];
  const rows = [
    [{ from: 'cs2', to: 'valorant', s: '1', d: '800' }, ['0.314', '800', '51.95', '20.45', EDPI, 'Sensitivity in Valorant']],
    [{ from: 'valorant', to: 'cs2', s: '1', d: '800' }, ['3.182', '800', '16.33', '6.43', EDPI, 'Sensitivity in Counter-Strike 2']],
    // 2 decimals from 10, 1 from 100; the to-game's note after the from-game's, each once
    [{ from: 'cs2', to: 'fortnite', s: '2.5', d: '1600' }, ['9.901', '4000', '10.39', '4.09',
      'Fortnite shows sensitivity as a percentage. Use the X-axis number, for example 6.5. ' + EDPI, 'Sensitivity in Fortnite']],
    [{ from: 'rust', to: 'r6', s: '1', d: '400' }, ['19.63', '400', '20.32', '8', expect.stringMatching(/^Siege: this is the hip-fire number.* eDPI only/), 'Sensitivity in Rainbow Six Siege']],
    [{ from: 'tarkov', to: 'arcraiders', s: '1.3', d: '800' }, ['119.4', '1040', '7.03', '2.77', expect.stringMatching(/^Tarkov: .*eDPI only/), 'Sensitivity in Arc Raiders']],
    // refusals: the note names the field that is wrong
    [{ from: 'cs2', to: 'valorant', s: '1', d: '40' }, [...none, DPI, 'Sensitivity in Valorant']],
    [{ s: '0', d: '800' }, [...none, SENS, 'Sensitivity in Valorant']],
    [{ s: '', d: '800' }, [...none, SENS, 'Sensitivity in Valorant']],
    [{ s: '1', d: '' }, [...none, DPI, 'Sensitivity in Valorant']],
    [{ s: '0', d: '40' }, [...none, DPI, 'Sensitivity in Valorant']],
    [{ s: '100000', d: '800' }, [...none, 'Type a sensitivity below 100000.', 'Sensitivity in Valorant']],
    [{ s: '99999', d: '64000' }, ['31428.3', '6399936000', '0', '0', EDPI, 'Sensitivity in Valorant']],
  ];
  for (const [input, want] of rows) {
    await fill(page, input);
    expect(await shown(page), JSON.stringify(input)).toEqual(want);
  }
  // the wrong field is marked
  await fill(page, { s: '100000', d: '40' });
  await expect(page.locator('#sn-s')).toHaveAttribute('aria-invalid', 'true');
  await expect(page.locator('#sn-d')).toHaveAttribute('aria-invalid', 'true');
  await fill(page, { s: '2', d: '800' });
  await expect(page.locator('#sn-s')).toHaveAttribute('aria-invalid', 'false');
  // only valid inputs are stored
  expect(await page.evaluate(() => JSON.parse(localStorage.getItem('korvelin-sens'))))
    .toEqual({ from: 'cs2', to: 'valorant', sens: 2, dpi: 800 });

  // swap: the converted value goes into the field; with the field empty it stays empty
  await fill(page, { from: 'cs2', to: 'valorant', s: '1', d: '800' });
  await page.getByRole('button', { name: 'Swap games' }).click();
  await expect(page.locator('#sn-from')).toHaveValue('valorant');
  await expect(page.locator('#sn-s')).toHaveValue('0.314');
  await fill(page, { s: '' });
  await page.getByRole('button', { name: 'Swap games' }).click();
  await expect(page.locator('#sn-from')).toHaveValue('cs2');
  await expect(page.locator('#sn-s')).toHaveValue('');
});

test('the stored choice as it is read back', async ({ page }) => {
  const cases = [
    [{ from: 'valorant', to: 'valorant', sens: 0.4, dpi: 1600 }, ['valorant', 'cs2', '0.4', '1600']],
    [{ from: 'quake', to: 'doom', sens: -1, dpi: 'x' }, ['cs2', 'valorant', '1', '800']],
    [{ from: 'constructor', to: 'toString', sens: 2, dpi: 400 }, ['cs2', 'valorant', '2', '400']],
    ['[1, 2]', ['cs2', 'valorant', '1', '800']],
    ['{not json', ['cs2', 'valorant', '1', '800']],
  ];
  app = await start();
  await door(page, { game_sens: () => ({ ok: [] }) });
  for (const [stored, want] of cases) {
    await page.goto(app.url);
    await page.evaluate((v) => localStorage.setItem('korvelin-sens', v), typeof stored === 'string' ? stored : JSON.stringify(stored));
    await page.reload();
    await expect(page.locator('#sens')).toBeAttached();
    const got = await page.evaluate(() => ['#sn-from', '#sn-to', '#sn-s', '#sn-d'].map((s) => document.querySelector(s).value));
    expect(got, JSON.stringify(stored)).toEqual(want);
  }
});

test('the value from a game\'s file on the simulated PC is offered once', async ({ page }) => {
  const d = await open(page, undefined);
  const sens = await page.evaluate(() => window.AP.call('game_sens'));
  expect(sens.length).toBeGreaterThan(0);
  const e = sens.find((x) => x.id === 'cs2') || sens[0];
  await expect(page.locator('#sn-read')).toBeVisible();
  await expect(page.locator('#sn-from')).toHaveValue(e.id);
  await expect(page.locator('#sn-s')).toHaveValue(String(Number(e.sens.toFixed(4))));
  // typing a sensitivity hides where it came from; the next opening asks nothing
  await fill(page, { s: '1.1' });
  await expect(page.locator('#sn-read')).toBeHidden();
  await page.click('#tb-home');
  await page.click('#tb-boost');
  await page.waitForTimeout(400);
  expect(d.count('game_sens')).toBe(2);  // the page's own call above and the offer
});

test('who wins: the file or the stored choice', async ({ page }) => {
  const apex = () => ({ ok: [{ id: 'apex', sens: 1.75 }] });
  // no stored choice: the file's game and value are taken
  await open(page, undefined, { game_sens: apex });
  await expect(page.locator('#sn-read')).toHaveText('Read from your Apex Legends settings file. Korvelin only reads it.');
  await expect(page.locator('#sn-from')).toHaveValue('apex');
  await expect(page.locator('#sn-to')).toHaveValue('valorant');
  await expect(page.locator('#sn-s')).toHaveValue('1.75');
  await app.stop();

  // a stored choice for another game wins
  const page2 = await page.context().newPage();
  await open(page2, { from: 'cs2', to: 'valorant', sens: 2.2, dpi: 400 }, { game_sens: apex });
  await page2.waitForTimeout(600);
  await expect(page2.locator('#sn-read')).toBeHidden();
  await expect(page2.locator('#sn-from')).toHaveValue('cs2');
  await expect(page2.locator('#sn-s')).toHaveValue('2.2');
  await app.stop();

  // a file value for the stored game replaces the stored value; a to-game equal to it moves
  const page3 = await page.context().newPage();
  await open(page3, { from: 'valorant', to: 'cs2', sens: 0.5, dpi: 800 },
    { game_sens: () => ({ ok: [{ id: 'apex', sens: 1 }, { id: 'valorant', sens: 0.31234567 }] }) });
  await expect(page3.locator('#sn-s')).toHaveValue('0.3123');
  await expect(page3.locator('#sn-read')).toHaveText('Read from your Valorant settings file. Korvelin only reads it.');
  await expect(page3.locator('#sn-to')).toHaveValue('cs2');
});
