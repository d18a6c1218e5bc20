// The Narvo page in the real program: every look choice through save_narvo into narvo.json and back
// through boot, what a start takes from a settings file someone edited by hand, the saves (one per
// burst of changes, the close button, a refused save), the screens and their map, the switch and
// the eight-second try.
const { test, expect } = require('./fixtures');
const { start } = require('./program');
const { door, bootAs, entered, readJson, narvoCtl } = require('./helpers');
const { openPage } = require('./pages');

let app;
test.afterEach(async () => { if (app) await app.stop(); app = null; });

const ctl = narvoCtl;
const narvo = (page) => openPage(page, app, 'narvo');
const setInput = (page, sel, value) => page.$eval(sel, (e, v) => {
  e.value = v;
  e.dispatchEvent(new Event('input', { bubbles: true }));
}, value);
const pressed = (page, sel) => page.locator(sel).getAttribute('aria-pressed');
const stored = (poll) => expect.poll(() => readJson(app.data, 'narvo.json'), { timeout: 8000 }).toMatchObject(poll);

// Three monitors, the main one in the middle.
const THREE = [
  { name: '\\\\.\\DISPLAY1', rc: [0, 0, 2560, 1440], main: true },
  { name: '\\\\.\\DISPLAY2', rc: [-1920, 180, 1920, 1080], main: false },
  { name: '\\\\.\\DISPLAY3', rc: [2560, 0, 1080, 1920], main: false },
];
const screensAre = async (page, screens) => {
  await bootAs(page, { status: { on: false, screens } });
  await door(page, { status: () => ({ ok: { on: false, screens } }) });
};

test('every look choice reaches narvo.json and comes back through boot', async ({ page, browser }) => {
  app = await start();
  await narvo(page);
  const steps = [
    [() => page.click(ctl('pr', 'deep')), { bg: 'ocean', clk: 'flip', mid: 'cat', dim: 80 }],
    [() => page.click(ctl('bg', 'rose')), { bg: 'rose' }],
    [() => page.click(ctl('clk', 'wrd')), { clk: 'wrd' }],
    [() => page.click('#nv-h24'), { h24: true }],
    [() => page.click(ctl('mid', 'led')), { mid: 'led' }],
    [() => setInput(page, '#nv-dim', '42'), { dim: 42 }],
    [() => setInput(page, '#nv-rgb', '#12ab9c'), { bg: 'solid', rgb: '#12ab9c' }],
    [() => page.click(ctl('mid', 'dvd')), { mid: 'dvd', ball: true, text: false }],
    [() => page.click(ctl('ico', 'text')), { text: true, ball: false, photo: false }],
    [() => page.click(ctl('spd', 'fast')), { spd: 'fast' }],
    [() => page.click(ctl('size', 'l')), { size: 'l' }],
  ];
  for (const [act, want] of steps) {
    await act();
    await stored(want);
  }
  const all = { bg: 'solid', clk: 'wrd', mid: 'dvd', dim: 42, rgb: '#12ab9c', spd: 'fast', size: 'l', text: true, photo: false, ball: false, h24: true, cover: [] };
  expect(readJson(app.data, 'narvo.json')).toEqual(all);

  // A new profile (nothing in local storage) takes everything from boot, the icon's too; the same
  // profile takes the icon from its own storage.
  for (const p of [await browser.newPage(), page]) {
    if (p === page) await p.reload(); else { await app.admit(p.context()); await p.goto(app.url); }
    await entered(p);
    await p.click('#tb-narvo');
    await expect(p.locator('#nv-bgh')).toHaveText('Background: Your color');
    await expect(p.locator('.nv-rgb')).toHaveClass(/\bon\b/);
    expect(await p.inputValue('#nv-rgb')).toBe('#12ab9c');
    for (const [g, v] of [['clk', 'wrd'], ['mid', 'dvd'], ['spd', 'fast'], ['size', 'l'], ['ico', 'text']]) {
      expect(await pressed(p, ctl(g, v)), `${g} ${v}`).toBe('true');
    }
    expect(await pressed(p, '#nv-h24')).toBe('true');
    expect(await p.inputValue('#nv-dim')).toBe('42');
    await expect(p.locator('#nv-dimv')).toHaveText('42%');
    // the start's own save writes the same settings back
    await p.waitForTimeout(600);
    expect(readJson(app.data, 'narvo.json')).toEqual(all);
  }
});

test('a hand-edited settings file: each value the page cannot use keeps its start value', async ({ page }) => {
  const edited = '{\r\n  "bg": "constructor", "clk": "toString", "mid": "__proto__", "dim": 5,\r\n'
    + '  "rgb": "#GG0000", "spd": "hasOwnProperty", "size": "valueOf", "extra": 1\r\n}\r\n';
  for (const [file, want] of [
    [edited, { bg: 'black', clk: 'off', mid: 'cat', dim: 15, rgb: '#ff7a1a', spd: 'classic', size: 'm', h24: false, cover: [] }],
    [JSON.stringify({ bg: 'ember', clk: 'orb', mid: 'none', dim: 250, rgb: '#AbCdEf', h24: true, cover: ['\\\\.\\DISPLAY2'] }),
      { bg: 'ember', clk: 'orb', mid: 'none', dim: 100, rgb: '#AbCdEf', h24: true, cover: ['\\\\.\\DISPLAY2'] }],
  ]) {
    app = await start({ files: { 'narvo.json': file } });
    const d = await door(page);
    const booted = page.waitForResponse((r) => r.url().endsWith('/__frame/ipc') && r.request().postDataJSON().name === 'boot');
    await page.goto(app.url);
    // the program hands the file over as it stands
    const { extra, ...given } = JSON.parse(file);
    expect((await (await booted).json()).ok.narvo).toMatchObject(given);
    await entered(page);
    await expect.poll(() => d.count('save_narvo')).toBe(1);
    expect(d.args('save_narvo')[0].cfg).toMatchObject(want);
    await stored(want);
    await app.stop();
    app = null;
  }
});

test('one save for a burst of changes; the close button sends a pending one first', async ({ page }) => {
  app = await start();
  const d = await door(page);
  await narvo(page);
  await expect.poll(() => d.count('save_narvo')).toBe(1);
  // three clicks within 380 ms
  await page.evaluate((sels) => sels.forEach((s) => document.querySelector(s).click()), [ctl('bg', 'dusk'), ctl('clk', 'min'), ctl('bg', 'aurora')]);
  await expect.poll(() => d.count('save_narvo')).toBe(2);
  // and no later save follows it
  await page.waitForTimeout(900);
  expect(d.count('save_narvo')).toBe(2);
  expect(d.args('save_narvo')[1].cfg).toMatchObject({ bg: 'aurora', clk: 'min' });
  // background and clock alone send no pictures
  expect(d.args('save_narvo')[1].art).toEqual({});

  await page.click(ctl('bg', 'ember'));
  await page.click('#wx');
  expect(await app.exited()).toBe(0);
  expect(readJson(app.data, 'narvo.json')).toMatchObject({ bg: 'ember', clk: 'min' });
});

test('a refused save says so, and the pictures go again with the next save', async ({ page }) => {
  app = await start();
  let refuse = true;
  const d = await door(page, { save_narvo: () => (refuse ? { err: 'The disk is full.' } : null) });
  await narvo(page);
  await expect(page.locator('#toast')).toHaveText('Could not save that look. The disk is full.');
  expect(Object.keys(d.args('save_narvo')[0].art)).toEqual(['cat']);
  refuse = false;
  await page.click(ctl('bg', 'ocean'));
  await expect.poll(() => d.count('save_narvo')).toBe(2);
  expect(Object.keys(d.args('save_narvo')[1].art)).toEqual(['cat']);
  await stored({ bg: 'ocean' });
  // answered: the next ordinary change sends the settings alone
  await page.click(ctl('bg', 'rose'));
  await expect.poll(() => d.count('save_narvo')).toBe(3);
  expect(d.args('save_narvo')[2].art).toEqual({});
});

test.describe('screens', () => {
  test('three screens: the map, the plan, a change, and the plan that is refused', async ({ page }) => {
    app = await start();
    await screensAre(page, THREE);
    await narvo(page);
    const mons = page.locator('#nv-map .mon');
    await expect(mons).toHaveCount(3);
    await expect(mons.nth(0)).toHaveAttribute('aria-label', 'Main, stays on');
    await expect(mons.nth(1)).toHaveAttribute('aria-label', 'Screen 2, will be calmed');
    await expect(mons.nth(2)).toHaveAttribute('aria-label', 'Screen 3, will be calmed');
    await expect(page.locator('#nv-line')).toHaveText('Off. Will calm 2 screens');
    await expect(page.locator('#nv-mapnote')).toHaveText('Dark screens get calmed. One screen always stays on.');
    // the map keeps the monitors' places: Screen 2 left of Main, Screen 3 right of it and taller
    const [b0, b1, b2] = await mons.evaluateAll((bs) => bs.map((b) => ({ x: b.offsetLeft, w: b.offsetWidth, h: b.offsetHeight })));
    expect(b1.x + b1.w).toBeLessThan(b0.x);
    expect(b2.x).toBeGreaterThan(b0.x + b0.w);
    expect(b2.h).toBeGreaterThan(b0.h);
    expect(b2.h).toBeLessThanOrEqual(108);

    await mons.nth(2).click();
    await expect(page.locator('#nv-line')).toHaveText('Off. Will calm 1 screen');
    await stored({ cover: ['\\\\.\\DISPLAY2'] });
    await expect(mons.nth(2)).toBeFocused();
    // the last calmed screen cannot go, and nor can the last one that stays on
    await mons.nth(1).click();
    await expect(page.locator('#toast')).toHaveText('One screen has to stay on, and one has to rest.');
    await mons.nth(0).click();
    await mons.nth(2).click();
    await expect(page.locator('#toast')).toHaveText('One screen has to stay on, and one has to rest.');
    await stored({ cover: ['\\\\.\\DISPLAY1', '\\\\.\\DISPLAY2'] });
  });

  test('a stored screen that is gone is ignored; nothing valid left calms all but the main one', async ({ page }) => {
    app = await start({ files: { 'narvo.json': JSON.stringify({ cover: ['\\\\.\\DISPLAY9'] }) } });
    await screensAre(page, THREE);
    await narvo(page);
    await expect(page.locator('#nv-line')).toHaveText('Off. Will calm 2 screens');
    expect(await page.evaluate(() => window.AP.plan())).toEqual(['\\\\.\\DISPLAY2', '\\\\.\\DISPLAY3']);
  });

  test('one screen: the switch refuses, the map ignores clicks, the try still works', async ({ page }) => {
    app = await start();
    await screensAre(page, [THREE[0]]);
    const d = await door(page, { start_narvo: () => ({ ok: null }) });
    await narvo(page);
    await expect(page.locator('#nv-line')).toHaveText('Needs a second screen');
    await expect(page.locator('#nv-mapnote')).toHaveText('Only one screen found. Plug in another to use Narvo.');
    await page.click('#nv-map .mon');
    await expect(page.locator('#toast')).not.toHaveClass(/\bon\b/);
    await page.click('#nv-sw');
    await expect(page.locator('#toast')).toHaveText('Narvo needs a second screen. Open the Narvo page to try it for 8 seconds.');
    await expect(page.locator('#nv-sw')).toHaveAttribute('aria-checked', 'false');
    expect(d.count('start_narvo')).toBe(0);
    await page.click('#nv-try');
    await expect.poll(() => d.args('start_narvo')).toEqual([{ preview: true }]);
  });
});

test('the switch starts and stops the companion; the try rests for 8 seconds', async ({ page }) => {
  app = await start();
  const d = await door(page);
  await narvo(page);
  await page.click(ctl('bg', 'dusk'));
  await page.click('#nv-sw');
  // the pending look is saved before the companion starts
  await expect.poll(() => d.names().filter((n) => n === 'save_narvo' || n === 'start_narvo').slice(-2)).toEqual(['save_narvo', 'start_narvo']);
  expect(d.args('start_narvo')).toEqual([{ preview: false }]);
  await expect(page.locator('#toast')).toHaveText('Narvo is on. You can close Korvelin and it keeps going.');
  await expect(page.locator('#nv-sw')).toHaveAttribute('aria-checked', 'true');
  await expect(page.locator('#nv-line')).toHaveText('On. 1 screen resting');
  // the companion's window comes a moment after the start; switched off only once it is there
  await expect.poll(() => page.evaluate(() => window.AP.call('status').then((st) => st.on)), { timeout: 15000 }).toBe(true);
  await expect.poll(() => page.evaluate(() => window.AP.S.on)).toBe(true);

  await page.click('#nv-sw');
  await expect.poll(() => d.count('stop_narvo')).toBe(1);
  await expect(page.locator('#nv-line')).toHaveText('Off. Will calm 1 screen');
  // it closes a moment later, and the page's reading of the program follows
  await expect.poll(() => page.evaluate(() => window.AP.call('status').then((st) => st.on)), { timeout: 15000 }).toBe(false);
  await expect.poll(() => page.evaluate(() => window.AP.S.on), { timeout: 6000 }).toBe(false);

  const t0 = Date.now();
  await page.click('#nv-try');
  await expect(page.locator('#nv-try')).toBeDisabled();
  await expect(page.locator('#nv-try')).toHaveText('Resting for 8 seconds');
  expect(d.args('start_narvo')[1]).toEqual({ preview: true });
  await expect(page.locator('#nv-try')).toBeEnabled({ timeout: 12000 });
  expect(Date.now() - t0).toBeGreaterThan(8000);
  await expect(page.locator('#nv-try')).toHaveText('Try it for 8 seconds');
});

test('a refused start shows the program\'s sentence and the switch goes back', async ({ page }) => {
  app = await start();
  await door(page, { start_narvo: () => ({ err: 'Narvo.exe is missing. Please install Korvelin again.' }) });
  await narvo(page);
  await page.click('#nv-sw');
  await expect(page.locator('#toast')).toHaveText('Narvo.exe is missing. Please install Korvelin again.');
  await expect(page.locator('#nv-sw')).toHaveAttribute('aria-checked', 'false');
});

test('the Narvo-only window: its own texts and Open Korvelin', async ({ page }) => {
  app = await start();
  await bootAs(page, { solo: true });
  const d = await door(page, { open_korvelin: () => ({ ok: null }) });
  await page.goto(app.url);
  await entered(page);
  await expect(page.locator('#p-narvo')).toBeVisible();
  await expect(page.locator('#p-narvo .nv-tip-h:visible')).toHaveText('Narvo runs on its own');
  await page.click('#nv-open');
  await expect.poll(() => d.count('open_korvelin')).toBe(1);
  await page.click('#nv-sw');
  await expect(page.locator('#toast')).toHaveText('Narvo is on. You can close this window and it keeps going.');
});
