// Measures the page's start-up against the real program, a fresh data folder each run: from the
// page's `boot` call to its `ready` call (boot's answer and the fonts), and to `ready`'s answer (the
// program's hand-over to the window, after which the page enters); and the same two moments from the
// program's process start, which is what a person waits for after starting it.
const { test } = require('./fixtures');
const { start } = require('./program');

const RUNS = Number(process.env.RUNS || 5);

test('start to ready', async ({ page }) => {
  test.setTimeout(RUNS * 30000);
  const rows = [];
  for (let i = 0; i < RUNS; i++) {
    const app = await start();
    try {
      await page.goto(app.url);
      await page.waitForFunction(() => performance.getEntriesByName('korvelin:enter').length > 0, null, { timeout: 20000 });
      const r = await page.evaluate(() => {
        const at = (n) => performance.getEntriesByName('korvelin:' + n)[0].startTime;
        return { origin: performance.timeOrigin, boot: at('boot'), ready: at('ready'), enter: at('enter') };
      });
      // both clocks are the machine's wall clock; the page's marks are offsets from its time origin
      const since = r.origin - app.spawned;
      rows.push({
        call: r.ready - r.boot, answer: r.enter - r.boot,
        startCall: since + r.ready, startAnswer: since + r.enter,
      });
    } finally {
      await app.stop();
    }
  }
  const med = (k) => rows.map((r) => r[k]).sort((a, b) => a - b)[Math.floor(rows.length / 2)];
  const span = (k) => `median ${med(k).toFixed(0)} ms (${Math.min(...rows.map((r) => r[k])).toFixed(0)} to ${Math.max(...rows.map((r) => r[k])).toFixed(0)})`;
  const target = (k, ms) => (med(k) < ms ? `within the ${ms} ms target` : `OVER the ${ms} ms target`);
  console.log(`boot -> ready called:            ${span('call')} over ${RUNS} starts`);
  console.log(`boot -> ready answered:          ${span('answer')} over ${RUNS} starts`);
  console.log(`process start -> ready called:   ${span('startCall')} over ${RUNS} starts, ${target('startCall', 300)}`);
  console.log(`process start -> ready answered: ${span('startAnswer')} over ${RUNS} starts, ${target('startAnswer', 300)}`);
});

// The CPU time of the browser's processes (this worker's Chromium and its helpers), in seconds.
function browserCpu() {
  const fs = require('node:fs');
  const kids = new Map();
  const stat = new Map();
  for (const d of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    let s;
    try { s = fs.readFileSync(`/proc/${d}/stat`, 'utf8'); } catch (_) { continue; }
    const f = s.slice(s.lastIndexOf(')') + 2).split(' ');  // after the name: state, ppid, ...
    const ppid = Number(f[1]);
    stat.set(Number(d), (Number(f[11]) + Number(f[12])) / 100);  // utime + stime in clock ticks
    if (!kids.has(ppid)) kids.set(ppid, []);
    kids.get(ppid).push(Number(d));
  }
  let sum = 0;
  const walk = (pid) => { for (const k of kids.get(pid) || []) { sum += stat.get(k) || 0; walk(k); } };
  walk(process.pid);
  return sum;
}

// The page's cost while it is shown (left alone, as a person reading it) and while the window is hidden
// or minimised, in cores (CPU seconds a second). Headless Chromium keeps every page visible, so the
// hidden state is what the page is told on minimising: its visibility reads hidden and it hears the change.
test('browser CPU, shown and hidden', async ({ page }) => {
  const SECONDS = Number(process.env.CPU_SECONDS || 6);
  test.setTimeout(120000);
  await page.setViewportSize({ width: 1060, height: 750 });
  const app = await start();
  try {
    await page.goto(app.url);
    await page.waitForFunction(() => performance.getEntriesByName('korvelin:enter').length > 0, null, { timeout: 20000 });
    await page.waitForTimeout(4000);  // past the entrance and the first loads
    const over = async () => {
      const c0 = browserCpu(), t0 = Date.now();
      await page.waitForTimeout(SECONDS * 1000);
      return (browserCpu() - c0) / ((Date.now() - t0) / 1000);
    };
    const shown = await over();
    await page.evaluate(() => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
      document.dispatchEvent(new Event('visibilitychange'));
    });
    await page.waitForTimeout(500);
    const hidden = await over();
    const verdict = (v, max) => (v < max ? `within the ${max} target` : `OVER the ${max} target`);
    console.log(`browser CPU, page shown:  ${shown.toFixed(3)} cores over ${SECONDS} s (software rendering), ${verdict(shown, 0.3)}`);
    console.log(`browser CPU, page hidden: ${hidden.toFixed(3)} cores over ${SECONDS} s, ${verdict(hidden, 0.05)}`);
  } finally {
    await app.stop();
  }
});
