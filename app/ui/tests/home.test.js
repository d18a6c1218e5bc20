// Home against the real program and the simulated PC: Korv Mode on (through its pick sheet) and off,
// with the simulated PC's settings as they were; the pick sheet's edges, failures and the busy switch;
// the automatic-mode and hotkey box; the greeting; the tiles; and the Boost profiles (save, load,
// check, apply), with what the page makes of the program's answers.
const { test, expect } = require('./fixtures');
const { start } = require('./program');
const { door, entered, readJson } = require('./helpers');
const { settings, machine, journal, sw, shows, boostPage } = require('./boosts');

// the tests switch real boosts, some through the elevated worker: room for them on a busy machine
test.describe.configure({ timeout: 60000 });

let app;
test.afterEach(async () => { if (app) await app.stop(); app = null; });

const toast = (page) => page.locator('#toast');
const korv = (page) => page.locator('#korv');
const row = (page, id) => page.locator(`#modb .kp-r:has(input[data-id="${id}"])`);
const home = async (page, opts) => {
  app = await start(opts);
  await page.goto(app.url);
  await entered(page);
  // the Boost data 2.6 s after the entrance tells Home whether Korv Mode is on
  await expect.poll(() => page.evaluate(() => !!window.AP.BZ), { timeout: 8000 }).toBe(true);
};
const companionRunning = (page) => page.evaluate(() => window.AP.call('status').then((s) => s.on));

test.describe('Korv Mode', () => {
  test('on through the pick sheet and off again from Home; the PC is as it was', async ({ page }) => {
    await home(page);
    const d = await door(page);
    const before = machine(app);
    await expect(korv(page)).toHaveAttribute('aria-checked', 'false');
    await expect(page.locator('#korvs')).toHaveText('One click before you play. You choose what it turns on.');
    await korv(page).click();
    await expect(page.locator('#mod-t')).toHaveText('Korv Mode will turn on');
    // the companion first, then the boosts that may be picks; the defaults ticked
    await expect(page.locator('#modb .kp-r b')).toHaveText(['Narvo', 'High performance power plan', 'Game Mode on',
      'Game Bar background recording off', 'Background apps off']);
    const ticks = await page.locator('#modb .kp-r input').evaluateAll((l) => l.map((x) => [x.dataset.id, x.checked]));
    expect(ticks).toEqual([['narvo', true], ['power', true], ['gamemode', true], ['gamebar', true], ['background', true]]);
    await row(page, 'gamebar').click();
    await page.getByRole('button', { name: 'Turn on Korv Mode' }).click();
    await expect(toast(page)).toHaveText('Korv Mode is on. It keeps working after you close Korvelin.', { timeout: 20000 });
    expect(d.args('korv_set')).toEqual([{ pick: ['narvo', 'power', 'gamemode', 'background'] }]);
    expect(d.args('korv')).toEqual([{ on: true }]);
    await expect(korv(page)).toHaveAttribute('aria-checked', 'true');
    await expect(page.locator('#mood')).toHaveText('Korv Mode is on. Have a good game.');
    await expect(page.locator('#korvs')).toHaveText('On. Click to put everything back.');
    const j = journal(app);
    expect(j.korv).toMatchObject({ on: true, picked: true, pick: ['narvo', 'power', 'gamemode', 'background'] });
    expect(Object.keys(j.boosts).sort()).toEqual(['background', 'gamemode', 'power']);
    // the companion was started (its window comes a moment later); the status poll brings it to the Narvo tile
    await expect.poll(() => companionRunning(page), { timeout: 15000 }).toBe(true);
    await expect(page.locator('#t-narvo')).toHaveAttribute('aria-checked', 'true', { timeout: 6000 });
    await expect(page.locator('#t-narvo .tl')).toHaveText('On. 1 screen resting');
    // the Boost page shows what Korv Mode turned on
    await boostPage(page);
    await shows(page, 'gamemode', true);
    await shows(page, 'gamebar', false);
    await page.click('#tb-home');

    await korv(page).click();
    await expect(toast(page)).toHaveText('Korv Mode is off. Everything it turned on is back the way it was.', { timeout: 20000 });
    expect(d.args('korv')[1]).toEqual({ on: false });
    await expect(korv(page)).toHaveAttribute('aria-checked', 'false');
    await expect(page.locator('#mood')).toHaveText('Everything is quiet. Turn on Korv Mode before you play.');
    expect(journal(app).korv.on).toBe(false);
    expect(journal(app).boosts).toEqual({});
    await expect.poll(() => companionRunning(page), { timeout: 15000 }).toBe(false);
    // 900 ms later the page reads the program again
    await expect.poll(() => d.count('boosts'), { timeout: 4000 }).toBeGreaterThanOrEqual(2);
    expect(settings(machine(app), before)).toBe(settings(before));
  });

  test('the pick sheet: nothing ticked keeps it open, closing it switches nothing, one screen is said', async ({ page }) => {
    await home(page, { machine: (m) => { m.monitors = m.monitors.slice(0, 1); } });
    const d = await door(page);
    await korv(page).click();
    await expect(row(page, 'narvo').locator('.kp-n')).toHaveText('Needs a second screen');
    for (const id of ['narvo', 'power', 'gamemode', 'gamebar', 'background']) await row(page, id).click();
    await page.getByRole('button', { name: 'Turn on Korv Mode' }).click();
    await expect(toast(page)).toHaveText('Pick at least one thing.');
    await expect(page.locator('#mod')).toBeVisible();
    // the companion can still be ticked
    await row(page, 'narvo').click();
    await expect(row(page, 'narvo').locator('input')).toBeChecked();
    // every other way out switches nothing
    await page.keyboard.press('Escape');
    await korv(page).click();
    await page.getByRole('button', { name: 'Not now' }).click();
    await korv(page).click();
    await page.click('#modx');
    await korv(page).click();
    await page.mouse.click(5, 600);
    await expect(page.locator('#mod')).toBeHidden();
    expect(d.count('korv_set') + d.count('korv')).toBe(0);
    await expect(korv(page)).toHaveAttribute('aria-checked', 'false');
    await expect(page.locator('#t-narvo .tl')).toHaveText('Needs a second screen');
  });

  test('a failed save of the picks switches nothing on; a failed switch stays off and reads the program again', async ({ page }) => {
    await home(page);
    let fail = 'set';
    const d = await door(page, {
      korv_set: () => (fail === 'set' ? { err: 'Korvelin could not save boosts.json (disk full).' } : null),
      korv: () => (fail === 'korv' ? { err: 'Windows would not let Korvelin make that change. Nothing was changed.' } : null),
    });
    await korv(page).click();
    await page.getByRole('button', { name: 'Turn on Korv Mode' }).click();
    await expect(toast(page)).toHaveText('Korvelin could not save boosts.json (disk full).');
    await expect(page.locator('#mod')).toBeVisible();
    await expect(page.getByRole('button', { name: 'Turn on Korv Mode' })).toBeEnabled();
    expect(d.count('korv')).toBe(0);

    fail = 'korv';
    await page.getByRole('button', { name: 'Turn on Korv Mode' }).click();
    await expect(toast(page)).toHaveText('Windows would not let Korvelin make that change. Nothing was changed.');
    await expect(page.locator('#mod')).toBeHidden();
    await expect(korv(page)).toHaveAttribute('aria-checked', 'false');
    expect(await page.evaluate(() => window.AP.A.on)).toBe(false);
    const [status, boosts] = [d.count('status'), d.count('boosts')];
    await expect.poll(() => d.count('boosts'), { timeout: 3000 }).toBe(boosts + 1);
    expect(d.count('status')).toBeGreaterThan(status);
    expect(journal(app).korv.on).toBeFalsy();
  });

  test('the switch sends once while it is busy', async ({ page }) => {
    await home(page, { files: { 'boosts.json': JSON.stringify({ boosts: {}, korv: { pick: ['gamemode'], did: [], on: true, picked: true, auto: false, hotkey: '', by_agent: false } }) } });
    await expect(korv(page)).toHaveAttribute('aria-checked', 'true');
    const d = await door(page, { korv: () => 'hold' });
    await korv(page).click();
    await expect(korv(page)).toHaveClass(/\bbusy\b/);
    await korv(page).click();
    await korv(page).click();
    expect(d.count('korv')).toBe(1);
    await expect(page.locator('#mod')).toBeHidden();
    await d.release('korv');
    await expect(toast(page)).toHaveText('Korv Mode is off. Everything it turned on is back the way it was.');
    await expect(korv(page)).toHaveAttribute('aria-checked', 'false');
    expect(d.count('korv')).toBe(1);
  });
});

test.describe('automatic mode and the hotkey', () => {
  test('each switch saves at once with the listed hotkey; another key is sent only while the hotkey is on', async ({ page }) => {
    await home(page);
    const d = await door(page);
    await korv(page).click();
    const box = page.locator('#modb .kauto');
    const auto = box.getByRole('switch', { name: 'Turn on by itself when a game starts' });
    const hot = box.getByRole('switch', { name: 'Hotkey' });
    await expect(auto).toHaveAttribute('aria-checked', 'false');
    await expect(hot).toHaveAttribute('aria-checked', 'false');
    await expect(box.locator('select option')).toHaveText(['Ctrl+Alt+A', 'Ctrl+Alt+P', 'Ctrl+Shift+F11']);
    // a key chosen while the hotkey is off is only listed
    await box.locator('select').selectOption('ctrl+alt+p');
    await auto.click();
    await expect(toast(page)).toHaveText('Saved. Korv Mode turns on by itself when a game starts.', { timeout: 10000 });
    expect(d.args('korv_auto_set')).toEqual([{ auto: true, hotkey: '' }]);
    await expect(auto).toHaveAttribute('aria-checked', 'true');
    // the default picks need no permission, so none is left out
    await expect(box.locator('.kwarn')).toHaveCount(0);
    await hot.click();
    await expect(toast(page)).toHaveText('Saved. Korv Mode turns on by itself in games, and the hotkey works.', { timeout: 10000 });
    expect(d.args('korv_auto_set')[1]).toEqual({ auto: true, hotkey: 'ctrl+alt+p' });
    expect(journal(app).korv).toMatchObject({ auto: true, hotkey: 'ctrl+alt+p' });
    // with the hotkey on, another key is saved at once
    await box.locator('select').selectOption('ctrl+shift+f11');
    await expect.poll(() => d.args('korv_auto_set')[2]).toEqual({ auto: true, hotkey: 'ctrl+shift+f11' });
    await auto.click();
    await expect(toast(page)).toHaveText('Saved. The hotkey turns Korv Mode on or off.', { timeout: 10000 });
    await hot.click();
    await expect(toast(page)).toHaveText('Saved. The helper has stopped and no longer starts with Windows.', { timeout: 10000 });
    expect(d.args('korv_auto_set')[4]).toEqual({ auto: false, hotkey: '' });
    expect(journal(app).korv).toMatchObject({ auto: false, hotkey: '' });
    // none of this switched Korv Mode
    await page.keyboard.press('Escape');
    expect(d.count('korv') + d.count('korv_set')).toBe(0);
  });

  test('a failed save shows the box as it was; a failed read takes the box away; the warnings', async ({ page }) => {
    await home(page);
    const rec = (more) => ({ ok: { auto: false, hotkey: 'ctrl+alt+a', keys: [{ id: 'ctrl+alt+a', name: 'Ctrl+Alt+A' }, { id: 'ctrl+alt+p', name: 'Ctrl+Alt+P' }],
      running: true, hotkey_ok: false, skipped: ['Graphics card MSI mode', 'NVIDIA profile for games'], ...more } });
    let get = rec();
    const d = await door(page, {
      korv_auto_get: () => get,
      korv_auto_set: () => ({ err: 'Korvelin could not save boosts.json (disk full).' }),
    });
    await korv(page).click();
    const box = page.locator('#modb .kauto');
    await expect(box.locator('.kwarn')).toHaveText(['Another app already uses that hotkey. Pick another one.',
      'Left out when it turns on by itself, because Windows would ask permission: Graphics card MSI mode, NVIDIA profile for games.']);
    await expect(box.getByRole('switch', { name: 'Hotkey' })).toHaveAttribute('aria-checked', 'true');
    await box.getByRole('switch', { name: 'Turn on by itself when a game starts' }).click();
    await expect(toast(page)).toHaveText('Korvelin could not save boosts.json (disk full).');
    expect(d.args('korv_auto_set')).toEqual([{ auto: true, hotkey: 'ctrl+alt+a' }]);
    await expect(box.getByRole('switch', { name: 'Turn on by itself when a game starts' })).toHaveAttribute('aria-checked', 'false');
    await expect(box).not.toHaveClass(/\bdim\b/);
    await page.keyboard.press('Escape');
    get = { err: 'The helper could not be asked.' };
    await korv(page).click();
    await expect(page.getByRole('button', { name: 'Turn on Korv Mode' })).toBeVisible();
    await expect(page.locator('#modb .kauto')).toHaveCount(0);
    await expect(page.locator('#modb .kp-r')).toHaveCount(5);
  });
});

test('the greeting follows the hour', async ({ page }) => {
  app = await start();
  await page.clock.install({ time: new Date('2030-03-04T04:59:00') });
  await page.goto(app.url);
  await expect.poll(() => page.evaluate(() => window.AP && window.AP.booted)).toBe(true);
  await expect(page.locator('#hi')).toHaveText('Up late?');
  for (const [at, text] of [['05:00', 'Good morning'], ['11:59', 'Good morning'], ['12:00', 'Good afternoon'], ['18:00', 'Good evening']]) {
    await page.clock.setSystemTime(new Date(`2030-03-04T${at}:00`));
    await page.evaluate(() => window.AP.sync());
    await expect(page.locator('#hi')).toHaveText(text);
  }
  expect(await page.evaluate(() => [0, 4, 5, 11, 12, 17, 18, 23].map(window.AP.calc.greeting))).toEqual(['Up late?', 'Up late?',
    'Good morning', 'Good morning', 'Good afternoon', 'Good afternoon', 'Good evening', 'Good evening']);
});

test('the tiles: where each one goes, and the Narvo tile switches the companion', async ({ page }) => {
  await home(page);
  const d = await door(page);
  await page.click('#t-boost');
  await expect(page.locator('#p-boost')).toBeVisible();
  await page.click('#tb-home');
  await page.click('#t-clean');
  await expect(page.locator('#p-clean')).toBeVisible();
  await page.click('#tb-home');
  await page.click('#t-diag');
  await expect(page.locator('#p-diag')).toBeVisible();
  await expect(page.locator('#dg-run')).toHaveText('Run again', { timeout: 15000 });
  await page.click('#tb-home');
  await expect(page.locator('#t-diag .tl')).toHaveText(/^(\d+ things? worth a look|Everything looked good)$/);
  await page.click('#t-sec');
  await expect(page.locator('#p-diag')).toBeVisible();
  await expect(page.locator('#g-sec')).toBeInViewport({ timeout: 5000 });
  expect(d.count('diagnose')).toBe(1);

  await page.click('#tb-home');
  await page.click('#t-narvo');
  await expect(page.locator('#t-narvo')).toHaveAttribute('aria-checked', 'true', { timeout: 10000 });
  await expect(page.locator('#t-narvo .tl')).toHaveText('On. 1 screen resting');
  await expect(page.locator('#mood')).toHaveText('Narvo is on. Your other screens are resting.');
  await expect(page.locator('#t-narvo')).toHaveClass(/\blit\b/);
  // the companion's window comes a moment after the start; switched off only once it is there
  await expect.poll(() => companionRunning(page), { timeout: 15000 }).toBe(true);
  await page.click('#t-narvo');
  await expect(page.locator('#t-narvo')).toHaveAttribute('aria-checked', 'false', { timeout: 10000 });
  await expect(page.locator('#t-narvo .tl')).toHaveText('Calms your other screens');
  await expect.poll(() => companionRunning(page), { timeout: 15000 }).toBe(false);
});

// ---- Boost profiles -----------------------------------------------------------------------------

const loadSheet = async (page) => {
  await page.click('#tb-boost');
  await page.click('#bload');
  await expect(page.locator('#mod-t')).toHaveText('Load a profile');
};
const PROFILE = '{"app":"korvelin","v":1,"boosts":[{"id":"gamemode","level":1}],"korv":{"pick":["narvo"],"auto":false,"hotkey":""},"games":[]}';

test('the profile chips with the program\'s own answers: a text that is no profile, no saved file yet', async ({ page }) => {
  await home(page);
  await page.click('#tb-boost');
  await expect(page.locator('#b-chips .chip')).toHaveText(['Make a restore point', 'Save profile', 'Load profile', 'Undo everything']);
  await expect(page.locator('#bsave')).toHaveAttribute('title', 'Copies your Boosts and levels, and saves them to Documents\\Korvelin');
  await page.click('#bload');
  await page.getByRole('button', { name: 'Check it' }).click();
  await expect(toast(page)).toHaveText('Paste a profile first.');
  await page.getByLabel('Profile text').fill(PROFILE.slice(0, 40));
  await page.getByRole('button', { name: 'Check it' }).click();
  await expect(page.locator('#modb .pres .redbox')).toHaveText('That is not a Korvelin profile. Copy the whole text, from { to }.');
  await page.getByLabel('Profile text').fill(PROFILE.replace('"gamemode"', '"overclock"'));
  await page.getByRole('button', { name: 'Check it' }).click();
  await expect(page.locator('#modb .pres .redbox')).toHaveText('That profile has a Boost this Korvelin does not know (overclock).');
  await page.getByRole('button', { name: 'Use the saved file' }).click();
  await expect(toast(page)).toHaveText(/^There is no saved profile at .*korvelin-profile\.json yet\.$/);
  await page.getByRole('button', { name: 'Cancel' }).click();
  await expect(page.locator('#mod')).toBeHidden();
});

test('the profile check: items with their pills, the big box, the main chip, and a second question for big changes', async ({ page }) => {
  await home(page);
  const item = (name, state, more) => ({ kind: 'boost', id: name, name, level: 1, level_name: '', big: false, admin: false, restart: false, state, why: '', ...more });
  let check = {
    items: [
      item('Game Mode on', 'new'),
      item('NVIDIA profile for games', 'new', { big: true, admin: true, level: 3, level_name: 'Max' }),
      item('High performance power plan', 'change', { level: 2, level_name: 'Ultimate Performance', why: 'On now at level 1.' }),
      item('Mouse acceleration off', 'same', { why: 'Already on.', admin: true }),
      item('Widgets off', 'skip', { why: 'Windows 10 does not have Widgets.' }),
      item('<img src=x onerror=alert(1)>', 'skip'),
    ],
    korv: ['Narvo', 'Game Mode on'], auto: true, hotkey: 'Ctrl+Alt+P',
  };
  const d = await door(page, {
    profile_check: () => ({ ok: check }),
    profile_apply: () => ({ ok: 'Done. 3 changes turned on, and each one can be put back.' }),
  });
  await loadSheet(page);
  await page.getByLabel('Profile text').fill(PROFILE);
  await page.getByRole('button', { name: 'Check it' }).click();
  const rows = page.locator('#modb .prow');
  await expect(rows).toHaveCount(6);
  await expect(rows.locator('.pill')).toHaveText(['Turns on', 'Turns on', 'Changes level', 'Already like this', 'Skipped', 'Skipped']);
  await expect(rows.nth(1)).toHaveClass(/\bbigrow\b/);
  await expect(rows.nth(1)).toContainText('Level 3: Max');
  await expect(rows.nth(1)).toContainText('Windows will ask permission');
  await expect(rows.nth(3)).not.toContainText('Windows will ask permission');
  await expect(rows.nth(2)).toContainText('On now at level 1.');
  await expect(rows.nth(5).locator('b')).toHaveText('<img src=x onerror=alert(1)>');
  await expect(page.locator('#modb .pline')).toHaveText('Korv Mode picks: Narvo, Game Mode on. Turns on by itself in games: yes. Hotkey: Ctrl+Alt+P.');
  await expect(page.locator('#modb .pres .redbox')).toHaveText('Big changes: NVIDIA profile for games. Read each one on its Boost card first if you are not sure.');
  const main = page.locator('#modb .pres .chip.main');
  await expect(main).toHaveText('Turn on 3 things');
  await expect(main).toHaveClass(/\bdanger\b/);
  expect(d.args('profile_check')).toEqual([{ text: PROFILE }]);

  // big changes ask again; no sends nothing
  await main.click();
  await expect(page.locator('#mod-t')).toHaveText('!Turn on big changes?');
  await expect(page.locator('#modb .ask-b b')).toHaveText('NVIDIA profile for games');
  await page.getByRole('button', { name: 'Cancel' }).click();
  expect(d.count('profile_apply')).toBe(0);

  // one entry to turn on, no big ones
  check = { ...check, items: [item('Game Mode on', 'new'), item('Widgets off', 'skip')], korv: [], auto: false, hotkey: '' };
  await loadSheet(page);
  await page.getByLabel('Profile text').fill(PROFILE);
  await page.getByRole('button', { name: 'Check it' }).click();
  await expect(page.locator('#modb .pline')).toHaveText('Korv Mode picks: none. Turns on by itself in games: no. Hotkey: off.');
  await expect(page.locator('#modb .pres .chip.main')).toHaveText('Turn on 1 thing');
  await expect(page.locator('#modb .pres .chip.main')).not.toHaveClass(/\bdanger\b/);
  // only entries that are already so: the chip saves the Korv Mode settings, still through the program
  check = { ...check, items: [item('Game Mode on', 'same'), item('Widgets off', 'skip')] };
  await page.getByRole('button', { name: 'Check it' }).click();
  await expect(page.locator('#modb .pres .chip.main')).toHaveText('Save the Korv Mode settings');
  const loads = d.count('boosts');
  await page.locator('#modb .pres .chip.main').click();
  await expect(toast(page)).toHaveText('Done. 3 changes turned on, and each one can be put back.');
  expect(d.args('profile_apply')).toEqual([{ text: PROFILE }]);
  await expect.poll(() => d.count('boosts')).toBe(loads + 1);
  // a profile with nothing in it
  check = { items: [], korv: [], auto: false, hotkey: '' };
  await loadSheet(page);
  await page.getByLabel('Profile text').fill(PROFILE);
  await page.getByRole('button', { name: 'Check it' }).click();
  await expect(page.locator('#modb .pres')).toContainText('This profile has no Boosts or games in it.');
});

test('saving a profile: the copy and the file, and what is said when either fails', async ({ page, context }) => {
  await context.grantPermissions(['clipboard-read', 'clipboard-write']);
  await home(page);
  let saved = { ok: 'C:\\Users\\Player\\Documents\\Korvelin\\korvelin-profile.json' };
  await door(page, { profile_export: () => ({ ok: PROFILE }), profile_save: () => saved });
  await page.click('#tb-boost');
  await page.click('#bsave');
  await expect(toast(page)).toHaveText('Saved to C:\\Users\\Player\\Documents\\Korvelin\\korvelin-profile.json, and copied. On another PC, use Load profile.');
  expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(PROFILE);
  saved = { err: 'The profile could not be saved (Access is denied.).' };
  await page.click('#bsave');
  await expect(toast(page)).toHaveText('Copied. Paste it under Load profile on another PC.');
  // without either way of copying
  await page.evaluate(() => {
    navigator.clipboard.writeText = () => Promise.reject(new Error('no'));
    document.execCommand = () => false;
  });
  await page.click('#bsave');
  await expect(toast(page)).toHaveText('The profile could not be saved.');
});

test('a profile saved, applied on a fresh PC and undone from the page', async ({ page, context }) => {
  await context.grantPermissions(['clipboard-read', 'clipboard-write']);
  await home(page);
  await boostPage(page);
  for (const id of ['gamemode', 'background']) {
    await sw(page, id).click();
    await shows(page, id, true);
  }
  // the two are in the journal before the profile is made from it (the toasts of the two look alike)
  await expect.poll(() => Object.keys(journal(app).boosts).sort(), { timeout: 20000 }).toEqual(['background', 'gamemode']);
  await page.click('#bsave');
  await expect(toast(page)).toHaveText(/^Saved to .*korvelin-profile\.json, and copied\. On another PC, use Load profile\.$/);
  const text = await page.evaluate(() => navigator.clipboard.readText());
  expect(JSON.parse(text).boosts).toEqual([{ id: 'background', level: 1, pick: [] }, { id: 'gamemode', level: 1, pick: [] }]);
  const docs = readJson(app.data, 'sim-drive/Users/Player/Documents/Korvelin/korvelin-profile.json');
  expect(docs).toEqual(JSON.parse(text));
  await app.stop();

  // another PC: the same profile, pasted
  await home(page);
  const before = machine(app);
  await loadSheet(page);
  await page.getByLabel('Profile text').fill(text);
  await page.getByRole('button', { name: 'Check it' }).click();
  await expect(page.locator('#modb .prow .pill')).toHaveText(['Turns on', 'Turns on']);
  await page.locator('#modb .pres .chip.main').click();
  await expect(toast(page)).toHaveText('Done. 2 changes turned on, and each one can be put back.', { timeout: 20000 });
  await shows(page, 'gamemode', true);
  await shows(page, 'background', true);
  await page.click('#bundo');
  await page.locator('#modb').getByRole('button', { name: 'Undo everything' }).click();
  await expect(toast(page)).toHaveText('Done. 2 changes put back exactly as they were.', { timeout: 20000 });
  await shows(page, 'gamemode', false);
  expect(settings(machine(app), before)).toBe(settings(before));
});
