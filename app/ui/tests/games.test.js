// The games' commands as the page sends them, against the simulated PC's installed games: the Boost
// page's game cards, lowering and restoring one game's files exactly, the sensitivities.
const { test, expect } = require('./fixtures');
const fs = require('node:fs');
const path = require('node:path');
const { start } = require('./program');
const { entered, send } = require('./helpers');

let app;
test.beforeEach(async ({ page }) => {
  app = await start();
  await page.goto(app.url);
  await entered(page);
});
test.afterEach(async () => { await app.stop(); });

const CARD_KEYS = ['id', 'name', 'what', 'keep', 'note', 'levels', 'found', 'accounts', 'applied', 'running', 'level'];

test('the Boost answer carries the 16 game cards from the games module', async ({ page }) => {
  const { ok } = await send(page, 'boosts', {});
  expect(ok.games).toHaveLength(16);
  for (const card of ok.games) {
    expect(Object.keys(card)).toEqual(CARD_KEYS);
    expect(card.levels.map((l) => l.name)).toEqual(['Competitive', 'Most FPS']);
    expect(card).toMatchObject({ found: true, applied: false, running: false, level: 1 });
  }
  expect(ok.games.map((c) => c.id).slice(0, 3)).toEqual(['valorant', 'cs2', 'fortnite']);
  expect(ok.games[1]).toMatchObject({ name: 'Counter-Strike 2', accounts: 2 });
});

test('game_apply, a level switch and game_revert leave the files as they were', async ({ page }) => {
  const file = path.join(app.data, 'sim-drive', 'Program Files (x86)', 'Steam', 'userdata', '88273451', '730',
    'local', 'cfg', 'cs2_video.txt');
  const before = fs.readFileSync(file);
  expect(await send(page, 'game_apply', { id: 'cs2', level: null }))
    .toEqual({ ok: { found: true, accounts: 2, applied: true, running: false, level: 1 } });
  expect(fs.readFileSync(file, 'utf8')).toContain('\t"setting.mat_vsync"\t\t"0"');
  expect((await send(page, 'game_apply', { id: 'cs2', level: 2 })).ok.level).toBe(2);
  expect(fs.readFileSync(file, 'utf8')).toContain('\t"setting.msaa_samples"\t\t"0"');
  const card = (await send(page, 'boosts', {})).ok.games.find((c) => c.id === 'cs2');
  expect(card).toMatchObject({ applied: true, level: 2 });

  expect(await send(page, 'game_revert', { id: 'cs2' }))
    .toEqual({ ok: { found: true, accounts: 2, applied: false, running: false, level: 0 } });
  expect(fs.readFileSync(file).equals(before)).toBe(true);
  expect(await send(page, 'game_revert', { id: 'cs2' }))
    .toEqual({ err: 'There is nothing to put back. Your settings are already your own.' });
  expect(await send(page, 'game_apply', { id: 'cs2', level: 3 })).toEqual({ err: 'Unknown level' });
  const typed = await send(page, 'game_apply', { id: 'cs2', level: 300 });
  expect(typed.err).toMatch(/^invalid args `level` for command `game_apply`/);
});

test('game_sens reads the three games\' own files', async ({ page }) => {
  expect(await send(page, 'game_sens', {}))
    .toEqual({ ok: [{ id: 'cs2', sens: 1.25 }, { id: 'apex', sens: 2.5 }, { id: 'r6', sens: 10 }] });
});
