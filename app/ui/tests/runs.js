// Shared pieces of the Benchmark tests: a game running on the simulated PC, pressing Record, the end of
// a recording, and stored runs with frame times for the pictures.
const { expect } = require('@playwright/test');

// Counter-Strike 2 running on the simulated PC, and how the stand-in recorder behaves.
const CS2 = {
  pid: 7100, parent: 3104, exe: 'cs2.exe', cpu: 34, working_set: 3400000000,
  path: 'C:\\Program Files (x86)\\Steam\\steamapps\\common\\Counter-Strike Global Offensive\\game\\bin\\win64\\cs2.exe',
  description: 'Counter-Strike 2',
};
const playing = (recorder) => (m) => {
  m.processes.list.push(CS2);
  m.recorder = { ...m.recorder, ...recorder };
};

// Presses Record and, when the busy-programs question comes, records without closing anything.
async function record(page) {
  await page.click('#bn-go');
  const skip = page.getByRole('button', { name: 'Record without closing' });
  await expect(skip.or(page.locator('#bn-ring.on'))).toBeVisible();
  if (await skip.isVisible()) await skip.click();
}
const done = (page) => expect(page.locator('#bn-line')).toHaveText(/^Done\. \d+ frames recorded\.$/, { timeout: 30000 });

// Runs written as the program stores them, with frame times for the charts, for the pictures.
function storedRuns() {
  const mk = (id, label, fps, jitter, boosts, heavy) => {
    const base = 1000 / fps;
    const trace = Array.from({ length: 600 }, (_, i) => +(base + jitter * Math.abs(Math.sin(i * 0.37)) + (i % 97 === 40 ? base * 2.2 : 0)).toFixed(2));
    const sorted = [...trace].sort((a, b) => a - b);
    const curve = Array.from({ length: 101 }, (_, p) => sorted[Math.min(599, Math.max(0, Math.ceil(p / 100 * 600) - 1))]);
    return {
      id, game: 'cs2', name: 'Counter-Strike 2', exe: 'cs2.exe', label, started: Math.floor(id / 1000), secs: 60,
      stats: { frames: Math.round(fps * 60), secs: 60.02, avg_fps: fps, low1: fps * 0.62, low01: fps * 0.41, avg_ms: base, p99_ms: sorted[593], stutters: label === 'after' ? 2 : 9 },
      boosts, heavy, trace, curve,
    };
  };
  return JSON.stringify({ runs: [
    mk(1766130000000, 'before', 187.4, 3.1, [], ['Discord']),
    mk(1766133600000, 'after', 211.8, 1.4, ['gamemode', 'power'], []),
  ] }, null, 2);
}

module.exports = { playing, record, done, storedRuns };
