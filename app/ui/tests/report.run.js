// Measures the page's start-up hand-shake against the real program, a fresh data folder each run: from
// the page's `boot` call to its `ready` call (boot's answer and the fonts), and to `ready`'s answer (the
// program's hand-over to the window, after which the page enters).
const { test } = require('@playwright/test');
const { start } = require('./program');

const RUNS = Number(process.env.RUNS || 5);

test('boot to ready', async ({ page }) => {
  test.setTimeout(RUNS * 30000);
  const rows = [];
  for (let i = 0; i < RUNS; i++) {
    const app = await start();
    try {
      await page.goto(app.url);
      await page.waitForFunction(() => performance.getEntriesByName('korvelin:enter').length > 0, null, { timeout: 20000 });
      rows.push(await page.evaluate(() => {
        const at = (n) => performance.getEntriesByName('korvelin:' + n)[0].startTime;
        return { call: at('ready') - at('boot'), answer: at('enter') - at('boot') };
      }));
    } finally {
      await app.stop();
    }
  }
  const med = (k) => rows.map((r) => r[k]).sort((a, b) => a - b)[Math.floor(rows.length / 2)];
  const span = (k) => `median ${med(k).toFixed(0)} ms (${Math.min(...rows.map((r) => r[k])).toFixed(0)} to ${Math.max(...rows.map((r) => r[k])).toFixed(0)})`;
  console.log(`boot -> ready called:   ${span('call')} over ${RUNS} starts`);
  console.log(`boot -> ready answered: ${span('answer')} over ${RUNS} starts`);
});
