// Pictures of the page for a person to look at: Home, the Narvo page, a question in the sheet and the
// Settings sheet, written to build/page-shots/ (or KORVELIN_SHOTS). They check nothing but that the
// page gets there.
const { test, expect } = require('./fixtures');
const fs = require('node:fs');
const path = require('node:path');
const { start } = require('./program');
const { bootAs, entered } = require('./helpers');

const OUT = process.env.KORVELIN_SHOTS || path.resolve(__dirname, '../../../build/page-shots');

let app;
test.beforeEach(async ({ page }) => {
  fs.mkdirSync(OUT, { recursive: true });
  app = await start({ files: { 'crash.txt': 'Korvelin 0.4.0: window thread stopped (app/src/main/shell.cpp:112:9)\n' } });
  await page.setViewportSize({ width: 1060, height: 750 });
});
test.afterEach(async () => { await app.stop(); });

// Entered, faded in and at rest.
async function settled(page) {
  await entered(page);
  await expect.poll(() => page.evaluate(() => window.ART.st.BL === 1 && !document.body.classList.contains('enter')),
    { timeout: 6000 }).toBe(true);
  await page.mouse.move(700, 420);
  await page.waitForTimeout(500);
}
const shot = (page, name) => page.screenshot({ path: path.join(OUT, `${name}.png`) });

test('home, the Narvo page, and a small window', async ({ page }) => {
  await page.goto(app.url);
  await settled(page);
  await shot(page, '1-home');
  await page.click('#tb-narvo');
  await page.waitForTimeout(900);
  await shot(page, '2-narvo');
  await page.setViewportSize({ width: 720, height: 620 });
  await page.click('#tb-home');
  await page.waitForTimeout(900);
  await shot(page, '3-home-720x620');
});

test('the sheet: a question, and Settings and about', async ({ page }) => {
  await page.goto(app.url);
  await settled(page);
  await page.evaluate(() => {
    window.AP.ask('Put everything back?',
      '<p>Every Boost and game preset goes back to what it was before Korvelin changed it.</p>', 'Undo everything', true);
  });
  await page.waitForTimeout(600);
  await shot(page, '4-sheet-ask');
  await page.keyboard.press('Escape');
  await page.click('#gear');
  await page.waitForTimeout(700);
  await shot(page, '5-settings-updates');
  for (const [label, name] of [['Privacy', '6-settings-privacy'], ['Crash reports', '7-settings-crash'], ['About', '8-settings-about']]) {
    await page.locator('#modb .set-tabs .chip', { hasText: label }).click();
    await page.waitForTimeout(600);
    await shot(page, name);
  }
});

test('the Narvo-only window', async ({ page }) => {
  await bootAs(page, { solo: true });
  await page.goto(app.url);
  await settled(page);
  await shot(page, '9-narvo-window');
});
