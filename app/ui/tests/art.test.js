// The backdrop (its buffer size, its fade-in, the static gradient without WebGL and its energy) and the
// beads of sunlight.
const { test, expect } = require('./fixtures');
const { start } = require('./program');
const { entered, send } = require('./helpers');

let app;
test.beforeEach(async () => { app = await start(); });
test.afterEach(async () => { await app.stop(); });

const buffer = (page) => page.evaluate(() => [document.getElementById('mesh').width, document.getElementById('mesh').height]);

test('the drawing buffer is a third of the window, at least 200 x 160, and follows resizes', async ({ page }) => {
  await page.setViewportSize({ width: 1060, height: 750 });
  await page.goto(app.url);
  await entered(page);
  expect(await page.evaluate(() => !!window.ART.st.gl)).toBe(true);
  expect(await buffer(page)).toEqual([360, 255]);
  for (const [w, h, want] of [[720, 620, [245, 211]], [400, 300, [200, 160]], [1920, 1080, [653, 367]]]) {
    await page.setViewportSize({ width: w, height: h });
    await expect.poll(() => buffer(page)).toEqual(want);
  }
});

test('the backdrop fades in over 1.4 s once the page enters, and is drawn from then on', async ({ page }) => {
  await page.goto(app.url);
  await entered(page);
  await expect.poll(() => page.evaluate(() => window.ART.st.BL), { timeout: 4000 }).toBe(1);
  await expect(page.locator('#mesh')).toHaveClass(/\bdrawn\b/);
  const a = await page.evaluate(() => [window.ART.st.draws, window.ART.st.mt]);
  await page.waitForTimeout(600);
  const b = await page.evaluate(() => [window.ART.st.draws, window.ART.st.mt]);
  expect(b[0]).toBeGreaterThan(a[0]);
  expect(b[1]).toBeGreaterThan(a[1]);  // it drifts
  // a ripple at an element: 40 px left of its right edge, at its vertical centre, age 0
  const rip = await page.evaluate(() => {
    const el = document.getElementById('tb-home');
    const r = el.getBoundingClientRect();
    window.AP.ring(el);
    const k = window.ART.st.rip.slice();
    return [k[0] - (r.right - 40) / innerWidth, k[1] - (1 - (r.top + r.height / 2) / innerHeight), k[2] < 0.2];
  });
  expect(Math.abs(rip[0]) + Math.abs(rip[1])).toBeLessThan(1e-9);
  expect(rip[2]).toBe(true);
});

test('without WebGL the static gradient stands in, its saturation following the companion', async ({ page }) => {
  await page.addInitScript(() => {
    const get = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...a) {
      return /webgl/.test(kind) ? null : get.call(this, kind, ...a);
    };
  });
  await page.goto(app.url);
  await entered(page);
  expect(await page.evaluate(() => window.ART.st.gl)).toBeNull();
  const look = () => page.evaluate(() => {
    const s = document.getElementById('mesh').style;
    return [s.background.includes('linear-gradient'), Number(/saturate\(([\d.]+)\)/.exec(s.filter)[1])];
  });
  await expect.poll(look).toEqual([true, 0.728]);
  await send(page, 'start_narvo', { preview: false });
  await expect.poll(async () => (await look())[1], { timeout: 8000 }).toBeGreaterThan(0.995);
});

test('beads show while they live and are gone after about 0.8 s', async ({ page }) => {
  await page.goto(app.url);
  await entered(page);
  await page.evaluate(() => window.AP.burst(document.getElementById('snd')));
  expect(await page.evaluate(() => window.ART.beadCount())).toBe(26);
  await expect(page.locator('#beads')).toBeVisible();
  await page.evaluate(() => window.AP.burst(document.getElementById('wx'), 14));
  expect(await page.evaluate(() => window.ART.beadCount())).toBe(40);
  await expect(page.locator('#beads')).toBeHidden({ timeout: 3000 });
  expect(await page.evaluate(() => window.ART.beadCount())).toBe(0);
});

test('the sun colours', async ({ page }) => {
  await page.goto(app.url);
  const got = await page.evaluate(() => [-1, 0, 0.18, 0.36, 0.74, 1, 2].map((t) => window.AP.gradc(t)));
  expect(got).toEqual([
    [255, 243, 220], [255, 243, 220], [255, 219, 172], [255, 194, 124], [242, 133, 58], [217, 96, 31], [217, 96, 31],
  ]);
});

test.describe('with reduced motion', () => {
  test.use({ reducedMotion: 'reduce' });
  test('no beads, an instant fade-in, and the backdrop still drifts', async ({ page }) => {
    await page.goto(app.url);
    await entered(page);
    expect(await page.evaluate(() => window.AP.still)).toBe(true);
    expect(await page.evaluate(() => window.ART.st.BL)).toBe(1);
    await page.evaluate(() => window.AP.burst(document.getElementById('snd')));
    expect(await page.evaluate(() => window.ART.beadCount())).toBe(0);
    await expect(page.locator('#beads')).toBeHidden();
    const a = await page.evaluate(() => window.ART.st.mt);
    await page.waitForTimeout(400);
    expect(await page.evaluate(() => window.ART.st.mt)).toBeGreaterThan(a);
    // page switches are instant: the old page is hidden at once
    await page.click('#tb-diag');
    expect(await page.evaluate(() => document.getElementById('p-home').hidden)).toBe(true);
  });
});
