// Pictures of the Narvo page and the cat studio for a person to look at, at the smallest window and
// at a full-HD one, written to build/page-shots/ (or KORVELIN_SHOTS); each also checks that nothing
// of the page sticks out or overlaps.
const { test, expect } = require('./fixtures');
const fs = require('node:fs');
const path = require('node:path');
const { start } = require('./program');
const { entered, narvoCtl } = require('./helpers');
const { layoutFaults } = require('./pages');

const OUT = process.env.KORVELIN_SHOTS || path.resolve(__dirname, '../../../build/page-shots');

let app;
test.beforeEach(async () => {
  fs.mkdirSync(OUT, { recursive: true });
  app = await start();
});
test.afterEach(async () => { await app.stop(); });

// The picture, and nothing of the page sticking out or overlapping. The preview is a picture of a
// screen: its clock, rising letters and glowing icon overlap and run past its edge by design.
const inPreview = (f) => f.includes('"z"') || f.startsWith('div.scr-in cuts');
const shot = async (page, name) => {
  await page.screenshot({ path: path.join(OUT, `${name}.png`) });
  expect((await layoutFaults(page)).filter((f) => !inPreview(f)), name).toEqual([]);
};
const ctl = narvoCtl;

for (const [w, h] of [[720, 620], [1920, 1080]]) {
  test(`the Narvo page and the studio at ${w} x ${h}`, async ({ page }) => {
    await page.setViewportSize({ width: w, height: h });
    await page.goto(app.url);
    await entered(page);
    await page.click('#tb-narvo');
    await page.waitForTimeout(1600);
    await shot(page, `narvo-${w}x${h}-1`);
    await page.click(ctl('pr', 'deep'));
    await page.evaluate(() => { document.getElementById('p-narvo').scrollTop = 520; });
    await page.waitForTimeout(900);
    await shot(page, `narvo-${w}x${h}-2-deep-sea`);
    await page.click(ctl('mid', 'dvd'));
    await page.click(ctl('ico', 'heart'));
    await page.locator('#nv-dvd').scrollIntoViewIfNeeded();
    await page.waitForTimeout(900);
    await shot(page, `narvo-${w}x${h}-3-icon`);
    await page.click(ctl('pr', 'north'));
    await page.evaluate(() => { document.getElementById('p-narvo').scrollTop = 1e5; });
    await page.waitForTimeout(900);
    await shot(page, `narvo-${w}x${h}-4-end`);

    await page.click('#tb-cat');
    await page.waitForTimeout(1600);
    await shot(page, `studio-${w}x${h}-1`);
    await page.evaluate(() => { document.getElementById('p-cat').scrollTop = 1e5; });
    await page.click('#p-cat [data-draw="led"]');
    await page.waitForTimeout(700);
    await shot(page, `studio-${w}x${h}-2-led`);
    await page.click('#tb-home');
    await page.waitForTimeout(1200);
    await shot(page, `home-cat-${w}x${h}`);
  });
}
