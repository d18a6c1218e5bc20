// The Narvo page's live preview of a resting screen: the background drifts, the cat breathes, the
// icon bounces and counts its corner hits, the clock tells the time in each of its styles; nothing
// moves while another page is shown.
const { test, expect } = require('./fixtures');
const { start } = require('./program');
const { entered, narvoCtl } = require('./helpers');
const { openPage } = require('./pages');

let app;
test.beforeAll(async () => { app = await start(); });
test.afterAll(async () => { await app.stop(); });
test.beforeEach(async ({ page }) => {
  await openPage(page, app, 'narvo');
  await page.waitForTimeout(700);
});

const ctl = narvoCtl;
const bgPixels = (page) => page.$eval('#nv-scr .bg', (c) => c.toDataURL());
const catPixels = (page) => page.$eval('#nv-scr .cat', (c) => c.toDataURL());
const icon = (page) => page.$eval('#nv-scr .ico', (c) => c.style.transform);

test('it moves while the page is shown: background, cat, icon; and stops on another page', async ({ page }) => {
  await page.click(ctl('bg', 'aurora'));
  const b0 = await bgPixels(page);
  const c0 = await catPixels(page);
  await page.waitForTimeout(1200);
  expect(await bgPixels(page)).not.toBe(b0);
  expect(await catPixels(page)).not.toBe(c0);
  await expect(page.locator('#nv-scr .cat')).toBeVisible();

  await page.click(ctl('mid', 'dvd'));
  await expect(page.locator('#nv-scr .cat')).toBeHidden();
  const i0 = await icon(page);
  await page.waitForTimeout(400);
  const i1 = await icon(page);
  expect(i1).not.toBe(i0);

  await page.click('#tb-cat');
  await page.waitForTimeout(500);
  const b1 = await bgPixels(page);
  const i2 = await icon(page);
  await page.waitForTimeout(600);
  expect(await bgPixels(page)).toBe(b1);
  expect(await icon(page)).toBe(i2);
});

test('"Show me a corner hit" ends in the bottom right corner and counts it', async ({ page }) => {
  await page.click(ctl('mid', 'dvd'));
  for (const spd of ['calm', 'fast']) {
    await page.click(ctl('spd', spd));
    const hits = await page.evaluate(() => window.AP.nv.I.hits);
    await page.click('#nv-corner');
    // both walls in one step count once; walls met in two steps so close to the corner count twice
    await expect.poll(() => page.evaluate(() => window.AP.nv.I.hits), { timeout: 4000 }).toBeGreaterThan(hits);
    const now = await page.evaluate(() => window.AP.nv.I.hits);
    expect(now).toBeLessThanOrEqual(hits + 2);
    await expect(page.locator('#nv-hits')).toHaveText(`Corner hits: ${now}`);
    // the rainbow follows the hit
    expect(await page.evaluate(() => window.AP.nv.I.rain)).toBeGreaterThan(2);
  }
});

test('the icon\'s size: a share of the screen\'s height, less for a text, a long text kept to 4 : 1', async ({ page }) => {
  await page.click(ctl('mid', 'dvd'));
  const box = () => page.evaluate(() => ({ ...window.AP.pv.box, mw: window.AP.pv.size[0], mh: window.AP.pv.size[1] }));
  let b = await box();
  expect(b.ih).toBeCloseTo(b.mh * 0.22, 6);
  await page.click(ctl('size', 'l'));
  b = await box();
  expect(b.ih).toBeCloseTo(b.mh * 0.32, 6);
  await page.click(ctl('ico', 'text'));
  await page.fill('#nv-text', 'GG');
  b = await box();
  expect(b.ih).toBeCloseTo(b.mh * 0.32 * 0.62, 6);
  // a very long text is set in a box at most four times as wide as high, and stays in half the screen
  await page.fill('#nv-text', 'WWWWWWWWWWWW');
  b = await box();
  expect(b.iw / b.ih).toBeCloseTo(4, 1);
  expect(b.iw).toBeLessThanOrEqual(b.mw / 2);
  const baked = await page.evaluate(() => {
    const N = window.AP.nv;
    return N.bakeIcon(N.maskOf(), null, 'neon', true, false, false).icon.width;
  });
  expect(baked).toBeLessThanOrEqual(4 * 240 + 184);
  expect(baked).toBeGreaterThan(4 * 240 + 180);
});

test('corners: both walls at once, or one wall close to the other', async ({ page }) => {
  const r = await page.evaluate(() => {
    const { I } = window.AP.nv;
    const pv = window.AP.pv;
    window.AP.nv.L.mid = 'dvd';
    pv.paint();
    const [, mh] = pv.size;
    const { iw, ih } = pv.box;
    const ry = Math.max(1, mh - ih);
    const rx = Math.max(1, pv.size[0] - iw);
    const hit = (x, y, sx, sy) => {
      Object.assign(I, { x, y, sx, sy, hits: 0, rain: 0 });
      pv.bounce(0.0001);
      return I.hits;
    };
    return [
      hit(1, 1, 1, 1),
      hit(1, (0.01 * mh) / ry, 1, -1),
      hit(1, (0.013 * mh) / ry, 1, -1),
      hit(0.5, 1, 1, 1),
      hit((0.007 * pv.size[0]) / rx, 0, -1, -1),
      // resting against a wall while moving away from it is no hit
      hit(1, 0.5, -1, 1),
    ];
  });
  expect(r).toEqual([1, 1, 0, 0, 1, 0]);
});

test('the clock: its styles, 12 and 24 hours, the time in words', async ({ page }) => {
  const at = (h, m, s = 0) => new Date(2030, 0, 2, h, m, s).getTime();
  const read = (t) => page.evaluate((ms) => {
    window.AP.pv.wid(new Date(ms));
    return document.querySelector('#nv-scr .clk').textContent.replace(/\s+/g, ' ').trim();
  }, t);
  await page.click(ctl('clk', 'min'));
  expect(await read(at(0, 5))).toBe('12:05');
  expect(await read(at(21, 5))).toBe('9:05');
  await page.click('#nv-h24');
  expect(await read(at(0, 5))).toBe('0:05');
  expect(await read(at(21, 5))).toBe('21:05');
  await page.click(ctl('clk', 'flip'));
  expect(await page.evaluate(() => document.querySelectorAll('#nv-scr .clk .card').length)).toBe(4);
  expect(await read(at(0, 7))).toBe('0007');
  await page.click(ctl('clk', 'orb'));
  expect(await read(at(10, 20))).toBe('10:20');
  await page.click(ctl('clk', 'wrd'));
  for (const [h, m, words] of [[10, 32, 'half past ten'], [10, 33, 'twenty-five to eleven'], [10, 58, "eleven o'clock"],
    [23, 59, "twelve o'clock"], [14, 2, "two o'clock"], [14, 3, 'five past two'], [0, 10, 'ten past twelve'], [9, 45, 'quarter to ten']]) {
    expect(await read(at(h, m)), `${h}:${m}`).toBe(words);
  }
  // text on a light screen is dark brown, on a dark one light cream
  await page.click(ctl('bg', 'korvelin'));
  expect(await page.$eval('#nv-scr .clk', (e) => getComputedStyle(e).color)).toBe('rgb(59, 33, 20)');
  await page.click(ctl('bg', 'ocean'));
  expect(await page.$eval('#nv-scr .clk', (e) => getComputedStyle(e).color)).toBe('rgb(255, 233, 205)');
});

test('the hue wheel of the RGB wave and the rainbow', async ({ page }) => {
  const r = await page.evaluate(() => [window.AP.pv.hue(0, 0.52, 0.42), window.AP.pv.hue(120, 0.52, 0.42), window.AP.pv.hue(160, 0.62, 0.38)]);
  expect(r).toEqual([[240, 26, 26], [26, 240, 26], [61, 255, 190]]);
});

test('with reduced motion there is no cross-fade', async ({ page }) => {
  await page.click(ctl('bg', 'dusk'));
  await expect(page.locator('#nv-scr .xfade')).toHaveCount(1);
  await page.emulateMedia({ reducedMotion: 'reduce' });
  await page.reload();
  await entered(page);
  await page.click('#tb-narvo');
  await page.click(ctl('bg', 'ember'));
  await page.waitForTimeout(100);
  await expect(page.locator('#nv-scr .xfade')).toHaveCount(0);
});
