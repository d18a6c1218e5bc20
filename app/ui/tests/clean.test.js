// The Clean up page against the real program and the simulated drive: the scan, the ticks, the
// two-click clearing that deletes exactly what was ticked (checked on disk), ticks kept by id, the
// drives and Windows' tools; and the sizes as a person reads them.
const fs = require('node:fs');
const path = require('node:path');
const { test, expect } = require('./fixtures');
const { start } = require('./program');
const { door, send, readJson } = require('./helpers');
const { openPage } = require('./pages');

let app;
test.afterEach(async () => { if (app) await app.stop(); app = null; });

const LOCAL = 'sim-drive/Users/Player/AppData/Local';
const files = (dir) => {
  const out = [];
  const walk = (d) => {
    for (const e of fs.readdirSync(d, { withFileTypes: true })) {
      const p = path.join(d, e.name);
      if (e.isDirectory()) walk(p); else out.push(path.relative(dir, p));
    }
  };
  if (fs.existsSync(dir)) walk(dir);
  return out.sort();
};
const item = (page, id) => page.locator(`.cl-item:has(input[data-id="${id}"])`);

test('scans, ticks, confirms and deletes exactly what was ticked on the simulated drive', async ({ page }) => {
  app = await start();
  const d = await door(page);
  const temp = path.join(app.data, LOCAL, 'Temp');
  const dumps = path.join(app.data, LOCAL, 'CrashDumps');
  await openPage(page, app, 'clean');
  await expect(page.locator('#cl-h')).toHaveText('Looking for leftovers');
  await expect(page.locator('#cl-h')).toHaveText('This could go');
  expect(d.count('scan_clean')).toBe(1);
  const scan = (await send(page, 'scan_clean')).ok;
  const size = (b) => page.evaluate((x) => window.AP.calc.size_(x), b);
  const byId = Object.fromEntries(scan.items.map((i) => [i.id, i]));
  await expect(page.locator('.cl-item .cl-t b')).toHaveText(scan.items.map((i) => i.name));
  for (const i of scan.items) await expect(item(page, i.id).locator('.cl-size')).toHaveText(await size(i.sum.bytes));
  const all = scan.items.reduce((s, i) => s + i.sum.bytes, 0);
  await expect(page.locator('#cl-n')).toHaveText(await size(all));
  // the suggestion: temporary files ticked, the others not
  await expect(page.locator('.cl-item input:checked')).toHaveCount(1);
  await expect(item(page, 'temp').locator('input')).toBeChecked();
  await expect(page.locator('#cl-go')).toHaveText(`Clear ${await size(byId.temp.sum.bytes)}`);

  // tick the crash reports too
  await item(page, 'crash').click();
  await expect(item(page, 'crash').locator('input')).toBeChecked();
  const want = byId.temp.sum.bytes + byId.crash.sum.bytes;
  await expect(page.locator('#cl-go')).toHaveText(`Clear ${await size(want)}`);
  const tempBefore = files(temp);
  expect(files(dumps)).toHaveLength(2);

  // the first click only arms it
  await page.click('#cl-go');
  await expect(page.locator('#cl-go')).toHaveText('Yes, clear it');
  await expect(page.locator('#toast')).toHaveText('Click again to clear. This cannot be undone.');
  expect(d.count('do_clean')).toBe(0);
  await page.click('#cl-go');
  await expect(page.locator('#cl-go')).toHaveText('Clearing');
  await expect(page.locator('#toast')).toHaveText(`Cleared ${await size(want)}.`, { timeout: 8000 });
  expect(d.args('do_clean')).toEqual([{ ids: ['temp', 'crash'] }]);

  // on disk: the old temporary files and the dumps are gone; what is under a day old stays; the
  // Recycle Bin was not touched
  const tempAfter = files(temp);
  expect(tempAfter.length).toBe(tempBefore.length - byId.temp.sum.files);
  expect(tempAfter).toEqual(['discord_update.tmp']);
  expect(files(dumps)).toEqual([]);
  const m = readJson(app.data, 'sim-machine.json');
  expect(m.recycle.items).toHaveLength(byId.bin.sum.files);
  expect(m.recycle.emptied).toBe(0);

  // the scan after it: the cleared places are empty, their boxes cannot be ticked; the bin is left
  await expect(page.locator('#cl-h')).toHaveText('This is left');
  await expect(item(page, 'temp').locator('.cl-size')).toHaveText('Empty');
  await expect(item(page, 'temp').locator('input')).toBeDisabled();
  await expect(page.locator('#cl-n')).toHaveText(await size(byId.bin.sum.bytes));
  await expect(page.locator('#cl-go')).toHaveText('Nothing ticked');
  await expect(page.locator('#cl-go')).toBeDisabled();

  // the Recycle Bin asks harder, and an armed chip goes back after 5 s
  await item(page, 'bin').click();
  await page.click('#cl-go');
  await expect(page.locator('#cl-go')).toHaveText('Delete for good?');
  await expect(page.locator('#toast')).toHaveText('This includes your Recycle Bin. It cannot be undone.');
  await expect(page.locator('#cl-go')).toHaveText(`Clear ${await size(byId.bin.sum.bytes)}`, { timeout: 7000 });
  await page.click('#cl-go');
  await expect(page.locator('#cl-go')).toHaveText('Delete for good?');
  await page.click('#cl-go');
  await expect(page.locator('#cl-h')).toHaveText('All tidy', { timeout: 8000 });
  await expect(page.locator('#cl-go')).toHaveText('Nothing to clear');
  expect(d.args('do_clean')[1]).toEqual({ ids: ['bin'] });
  expect(readJson(app.data, 'sim-machine.json').recycle.items).toEqual([]);
});

test('ticks are kept by id across scans, a new place comes unticked, and sizes at unit edges', async ({ page }) => {
  app = await start();
  const place = (id, bytes, files = 1) => ({ id, name: id, about: 'a', tick: id === 'temp', sum: { files, bytes, skipped: 0 } });
  let answer = { ok: { items: [place('temp', 5e6), place('bin', 7e6), place('crash', 1048575)], drives: [] } };
  const d = await door(page, { scan_clean: () => answer, do_clean: () => ({ ok: { bytes: 1048575, files: 1, skipped: 3 } }) });
  await openPage(page, app, 'clean');
  await expect(item(page, 'crash').locator('.cl-size')).toHaveText('1.0 MB');
  await expect(page.locator('#cl-drives')).toHaveText('No drives could be read.');
  await item(page, 'temp').click();
  await item(page, 'bin').click();
  // the places come back in another order, with one more
  answer = { ok: { items: [place('crash', 10), place('logs', 3e6), place('bin', 7e6), place('temp', 5e6)], drives: [] } };
  await page.click('#cl-again');
  await expect(page.locator('.cl-item .cl-t b')).toHaveText(['crash', 'logs', 'bin', 'temp']);
  const ticks = await page.locator('.cl-item input').evaluateAll((l) => l.map((x) => [x.dataset.id, x.checked]));
  expect(ticks).toEqual([['crash', false], ['logs', false], ['bin', true], ['temp', false]]);
  await expect(page.locator('#cl-go')).toHaveText('Clear 6.7 MB');
  await page.click('#cl-go');
  await expect(page.locator('#cl-go')).toHaveText('Delete for good?');
  await page.click('#cl-go');
  await expect(page.locator('#toast')).toHaveText('Cleared 1.0 MB. 3 files were in use, so they were left alone.');
  expect(d.args('do_clean')).toEqual([{ ids: ['bin'] }]);
  // the clearing's own scan keeps the ticks by id too
  await expect(item(page, 'bin').locator('input')).toBeChecked();

  const sizes = await page.evaluate(() => [0, 1, 1023, 1024, 1536, 1048575, 1048576, 10380902, 10485760, 10694967296,
    1073741824 * 1023.96, 1099511627776, 5e15].map(window.AP.calc.size_));
  expect(sizes).toEqual(['0 bytes', '1 bytes', '1023 bytes', '1 KB', '2 KB', '1.0 MB', '1.0 MB', '9.9 MB', '10 MB', '10 GB',
    '1.0 TB', '1.0 TB', '4547 TB']);
});

test('a refused tool shows the program\'s sentence, the drives are described, and the page stays usable', async ({ page }) => {
  app = await start();
  let refuse = true;
  const d = await door(page, { open_tool: () => (refuse ? { err: 'Cancelled. Nothing was started.' } : null) });
  await openPage(page, app, 'clean');
  await expect(page.locator('#cl-h')).toHaveText('This could go');
  await expect(page.locator('.cl-drive .cl-dt b')).toHaveText(['C: drive, with Windows', 'D: drive']);
  await expect(page.locator('.cl-drive p')).toHaveText([
    'Solid-state drive. It does not need defragmenting. Windows tunes it in its own way.',
    'Hard drive. Defragmenting can help this one.',
  ]);
  await expect(page.locator('.cl-drive').first().locator('span')).toHaveText('291 GB free of 932 GB');
  await page.getByRole('button', { name: /^Repair Windows files/ }).click();
  await expect(page.locator('#toast')).toHaveText('Cancelled. Nothing was started.');
  refuse = false;
  await page.getByRole('button', { name: 'Optimize or defrag' }).click();
  await page.getByRole('button', { name: /^Crash history/ }).click();
  await expect.poll(() => d.args('open_tool')).toEqual([{ id: 'repair' }, { id: 'defrag' }, { id: 'history' }]);
  // what the simulated PC's shell was asked to open
  await expect.poll(() => readJson(app.data, 'sim-machine.json').shell.opened.map((o) => o.target.split('\\').pop()))
    .toEqual(['dfrgui.exe', 'perfmon.exe']);

  // a failed scan says so, and the next one works
  await page.unroute('**/__frame/ipc');
  await door(page, { scan_clean: () => ({ err: 'The temporary folder could not be read.' }) });
  await page.click('#cl-again');
  await expect(page.locator('#cl-h')).toHaveText('Could not look right now');
  await expect(page.locator('#toast')).toHaveText('The temporary folder could not be read.');
  await page.unroute('**/__frame/ipc');
  await page.click('#cl-again');
  await expect(page.locator('#cl-h')).toHaveText('This could go');
});
