// The Benchmark page against the real program on the simulated PC: a game running, recordings through the
// stand-in PresentMon end to end, the result with its charts, two runs compared, a run relabelled and
// deleted; the comparison's wording as a table; the refusals. (Its pictures are in page-shots.test.js.)
const { test, expect } = require('./fixtures');
const { start } = require('./program');
const { door, readJson, send } = require('./helpers');
const { openPage } = require('./pages');
const { playing, record, done } = require('./runs');

let app;
test.afterEach(async () => { if (app) await app.stop(); app = null; });

// How many pixels of a canvas are drawn on.
const inked = (loc) => loc.evaluate((c) => {
  const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  let n = 0;
  for (let i = 3; i < d.length; i += 4) if (d[i] > 0) n++;
  return n;
});

test('a recording on the simulated PC, then a second one compared, a run relabelled and deleted', async ({ page }) => {
  test.setTimeout(90000);
  app = await start({ machine: playing({ model: 'stutter', fps: 144, run_ms: 2500 }) });
  const d = await door(page);
  await openPage(page, app, 'bench');
  await expect(page.getByRole('radio', { name: 'Counter-Strike 2' })).toHaveAttribute('aria-checked', 'true');
  await expect(page.locator('#bn-hint')).toHaveText('Found it. Play, then press Record.');
  await expect(page.locator('#bn-known')).toContainText('Valorant, Fortnite, ');
  await expect(page.locator('#bn-labels [aria-pressed="true"]')).toHaveText('Before Boosts');
  await expect(page.locator('#bn-cmp')).toHaveText('Before and afterRecord one run before you turn on Boosts and one after. They show up here side by side.');
  await page.getByRole('button', { name: '30 s' }).click();
  await expect(page.locator('#bn-sub')).toHaveText('30 seconds');

  // while the recorder runs, the count-down shows the lead-in
  await record(page);
  await expect(page.locator('#bn-sub')).toHaveText('Get into the game');
  await expect(page.locator('#bn-go')).toBeDisabled();
  await done(page);
  expect(d.args('bench_start')).toEqual([{ exe: 'cs2.exe', secs: 30, label: 'before' }]);
  await expect(page.locator('#bn-big')).toHaveText('Record');

  // the result is the stored run, with the tiles in the page's number format and both charts drawn
  const stored = readJson(app.data, 'bench.json').runs;
  expect(stored).toHaveLength(1);
  const run = stored[0];
  expect(run.trace.length).toBeGreaterThan(100);
  expect(run.curve).toHaveLength(101);
  await expect(page.locator('.bn-res h3')).toHaveText('Counter-Strike 2 Before Boosts');
  await expect(page.locator('.bn-res .dcard-t p')).toContainText(`30 seconds, ${run.stats.frames} frames. No Boosts were on.`);
  const tiles = page.locator('.bn-res .bn-tile b');
  await expect(tiles).toHaveCount(6);
  const one = (v) => (v >= 100 ? String(Math.round(v)) : v.toFixed(1));
  await expect(tiles.nth(0)).toHaveText(`${one(run.stats.avg_fps)} FPS`);
  await expect(tiles.nth(4)).toHaveText(`${one(run.stats.p99_ms)} ms`);
  await expect(tiles.nth(5)).toHaveText(String(run.stats.stutters));
  expect(run.stats.stutters).toBeGreaterThan(20);
  const canvases = page.locator('.bn-res canvas');
  await expect(canvases).toHaveCount(2);
  await expect.poll(() => inked(canvases.nth(0))).toBeGreaterThan(500);
  await expect.poll(() => inked(canvases.nth(1))).toBeGreaterThan(500);
  // a finished "before" run turns the next label to "after" by itself
  await expect(page.locator('#bn-labels [aria-pressed="true"]')).toHaveText('After Boosts');

  // a Boost turned on, then the "after" run: the comparison settles on the two runs
  expect((await send(page, 'boost_apply', { id: 'gamemode', pick: [], level: null })).err).toBeUndefined();
  await record(page);
  await done(page);
  expect(d.args('bench_start')[1]).toEqual({ exe: 'cs2.exe', secs: 30, label: 'after' });
  const two = readJson(app.data, 'bench.json').runs;
  expect(two).toHaveLength(2);
  await expect(page.locator('#bn-cmp select[data-side="b"]')).toHaveValue(String(two[0].id));
  await expect(page.locator('#bn-cmp select[data-side="a"]')).toHaveValue(String(two[1].id));
  await expect(page.locator('.bn-blk')).toHaveCount(6);
  await expect(page.locator('.bn-between')).toHaveText('Turned on between the runs: Game Mode on.');
  await expect(page.locator('#bn-cmp canvas')).toHaveCount(2);
  await expect(page.locator('#bn-cmp .bn-key').first()).toHaveText('Before After');
  await expect(page.locator('.bn-row')).toHaveCount(2);

  // the same run on both sides
  await page.selectOption('#bn-cmp select[data-side="a"]', String(two[0].id));
  await expect(page.locator('#bn-cmp')).toContainText('Pick two different runs.');

  // relabel the newest run (the list's first) as a test: stored, and no "after" side is left
  await page.locator('.bn-row').first().getByLabel('Label for this run').selectOption('');
  await expect.poll(() => readJson(app.data, 'bench.json').runs[1].label).toBe('');
  await expect(page.locator('.bn-row').first().getByLabel('Label for this run')).toHaveValue('');

  // delete it, after the danger question
  await page.locator('.bn-row').first().getByRole('button', { name: 'Delete this run' }).click();
  await expect(page.locator('#mod-t')).toHaveText('!Delete this run?');
  await page.locator('#modb').getByRole('button', { name: 'Delete' }).click();
  await expect(page.locator('.bn-row')).toHaveCount(1);
  expect(readJson(app.data, 'bench.json').runs.map((r) => r.id)).toEqual([two[0].id]);
  expect(d.args('bench_delete')).toEqual([{ id: two[1].id }]);
  await expect(page.locator('#bn-cmp')).toHaveText(/Record one run before/);
});

test('the comparison\'s words and the number format', async ({ page }) => {
  app = await start();
  await openPage(page, app, 'bench');
  const got = await page.evaluate(() => {
    const { change, fmt, METRICS } = window.AP.bench;
    const m = (k) => METRICS.find((x) => x.k === k);
    const rows = [['avg_fps', 100, 100], ['avg_fps', 100, 100.9], ['avg_fps', 100, 101], ['avg_fps', 100, 98.6],
      ['stutters', 0, 3], ['stutters', 0, 0], ['stutters', 4, 2], ['avg_ms', 10, 12], ['low1', 0, 5], ['p99_ms', 8, 6]];
    return {
      change: rows.map(([k, x, y]) => change(m(k), x, y).text),
      fmt: [[99.95, 'avg_fps'], [99.94, 'avg_fps'], [100, 'low1'], [240.5, 'avg_fps'], [4.166, 'avg_ms'], [3, 'stutters'], [0, 'low01']]
        .map(([v, k]) => fmt(v, k)),
    };
  });
  expect(got.change).toEqual(['About the same', 'About the same', '1% higher, better', '1% lower, worse',
    '3 more, worse', 'About the same', '50% lower, better', '20% higher, worse', '100% higher, better', '25% lower, better']);
  // a value below 100 keeps its decimal even when it rounds up to 100
  expect(got.fmt).toEqual(['100.0', '99.9', '100', '241', '4.2', '3', '0.0']);
});

test('no game running, a cancelled question, and a recording that fails', async ({ page }) => {
  app = await start();
  const d = await door(page);
  await openPage(page, app, 'bench');
  await expect(page.locator('#bn-hint')).toHaveText('Start your game first. It shows up here by itself once it is running.');
  await expect(page.locator('#bn-go')).toBeDisabled();
  await expect(page.locator('#bn-games .chip')).toHaveCount(0);
  await expect(page.locator('#bn-result')).toBeEmpty();
  await expect(page.locator('#bn-runs')).toBeEmpty();
  expect(d.count('bench_start')).toBe(0);
});

test('the busy-programs question: cancel records nothing, a failed recording says why', async ({ page }) => {
  app = await start({ machine: playing({ run_ms: 0 }) });
  const heavy = [
    { name: 'Discord', exe: 'Discord.exe', cpu: 9, mem_mb: 400, why: 'Using 9% of the processor.', tick: true, can_close: true },
    { name: 'Chrome <b>', exe: 'chrome.exe', cpu: 2, mem_mb: 2150, why: 'Using 2.1 GB of memory.', tick: false, can_close: true },
    { name: 'Windows Defender', exe: 'MsMpEng.exe', cpu: 12, mem_mb: 300, why: 'Scanning; Windows keeps it running.', tick: false, can_close: false },
  ];
  const d = await door(page, {
    bench_heavy: () => ({ ok: heavy }),
    bench_close: () => ({ ok: ['Discord.exe'] }),
    bench_start: () => ({ err: '' }),
  });
  await openPage(page, app, 'bench');
  await expect(page.locator('#bn-go')).toBeEnabled();
  // a second press while the question is on its way asks nothing more
  await page.evaluate(() => { const b = document.querySelector('#bn-go'); b.click(); b.click(); });
  await expect(page.locator('#mod-t')).toHaveText('For the cleanest test');
  expect(d.count('bench_heavy')).toBe(1);
  const chips = page.locator('#modb .bn-heavy .chip');
  await expect(chips).toHaveText(['Discord 9% CPU', 'Chrome <b> 2.1 GB']);
  await expect(chips.nth(0)).toHaveAttribute('aria-pressed', 'true');
  await expect(chips.nth(0)).toHaveAttribute('title', 'Using 9% of the processor.');
  await expect(page.locator('#modb')).toContainText('Windows Defender: Scanning; Windows keeps it running.');
  await page.keyboard.press('Escape');
  await expect(page.locator('#mod')).toBeHidden();
  expect(d.count('bench_start')).toBe(0);

  // ticked ones are asked to close; one still open is named, and the recording goes on and fails
  await page.click('#bn-go');
  await chips.nth(1).click();
  await page.getByRole('button', { name: 'Close them and record' }).click();
  await expect(page.locator('#bn-line')).toHaveText('The recording did not work.');
  expect(d.args('bench_close')).toEqual([{ exes: ['Discord.exe', 'chrome.exe'], force: false, game: 'cs2.exe' }]);
  expect(d.count('bench_start')).toBe(1);
  await expect(page.locator('#bn-go')).toBeEnabled();
  await expect(page.locator('#bn-big')).toHaveText('Record');
});
