// The Boost page's per-game graphics block against the program on the simulated PC: a game's driver
// profile switched on and off and a frame cap set and removed, with the simulated driver equal to the
// start afterwards; the cap field's refusals; the comparison sheet and a Profile Inspector export read
// by the page (UTF-8 or UTF-16, size capped, outside text shown as text); AMD's guide.
const { test, expect } = require('./fixtures');
const fs = require('node:fs');
const path = require('node:path');
const { start } = require('./program');
const { door, readJson } = require('./helpers');
const { openPage } = require('./pages');

const NIP = fs.readFileSync(path.resolve(__dirname, '../../tests/data/nip/export-one-profile.nip'));
const driver = (app) => readJson(app.data, 'sim-machine.json').nvdrs;

let app;
test.afterEach(async () => { if (app) await app.stop(); app = null; });

async function open(page, fake = {}, machine = null) {
  app = await start(machine ? { machine } : {});
  const d = await door(page, fake);
  await openPage(page, app, 'boost');
  await expect(page.locator('#gp-grid .gp-card').first()).toBeVisible({ timeout: 10000 });
  return d;
}
const card = (page, id) => page.locator(`#gp-grid .gp-card[data-id="${id}"]`);

test('a game\'s profile and frame cap on and off: the simulated driver ends as it started', async ({ page }) => {
  test.setTimeout(90000);
  const d = await open(page);
  const start0 = driver(app);
  const V = await page.evaluate(() => window.AP.gpu.V);
  expect(V.vendor).toBe('nvidia');
  const g = V.games.find((x) => x.can === true && x.on !== true && x.running !== true && (x.found || x.on));
  expect(g, 'a game whose profile can be made').toBeTruthy();
  const c = card(page, g.id);
  const sw = c.getByRole('switch', { name: `${g.name} NVIDIA profile` });
  await expect(c).toContainText('Windows will ask permission');

  await sw.click();
  await expect(sw).toHaveAttribute('aria-checked', 'true');
  await expect(page.locator('#toast')).toHaveClass(/\bon\b/, { timeout: 20000 });
  await expect.poll(() => page.evaluate((id) => window.AP.gpu.V.games.find((x) => x.id === id).on, g.id), { timeout: 20000 }).toBe(true);
  expect(driver(app)).not.toEqual(start0);
  expect(d.args('gpu_game')).toEqual([{ id: g.id, on: true }]);

  // the cap field: refusals call nothing, 999.6 is sent as 1000
  const field = c.getByLabel(`Frame rate cap for ${g.name}`);
  for (const bad of ['19.4', '1000.5', '']) {
    await field.fill(bad);
    await c.getByRole('button', { name: 'Use this cap' }).click();
    await expect(page.locator('#toast')).toHaveText('Pick a cap between 20 and 1000 FPS.');
  }
  expect(d.count('gpu_cap')).toBe(0);
  await field.fill('999.6');
  await c.getByRole('button', { name: 'Use this cap' }).click();
  await expect(c).toContainText('Capped at 1000 FPS', { timeout: 20000 });
  await c.getByRole('button', { name: 'Remove cap' }).click();
  await expect(c.getByLabel(`Frame rate cap for ${g.name}`)).toBeVisible({ timeout: 20000 });
  expect(d.args('gpu_cap')).toEqual([{ id: g.id, fps: 1000 }, { id: g.id, fps: null }]);

  await c.getByRole('switch').click();
  await expect.poll(() => page.evaluate((id) => window.AP.gpu.V.games.find((x) => x.id === id).on, g.id), { timeout: 20000 }).toBe(false);
  await expect(c.getByRole('switch')).toHaveAttribute('aria-checked', 'false');
  await expect.poll(() => driver(app), { timeout: 10000 }).toEqual(start0);
});

test('a failed switch goes back with the program\'s sentence', async ({ page }) => {
  await open(page, { gpu_game: () => ({ err: 'Windows did not give permission, so nothing was changed.' }) });
  const V = await page.evaluate(() => window.AP.gpu.V);
  const g = V.games.find((x) => x.can === true && x.on !== true && x.running !== true && (x.found || x.on));
  const sw = card(page, g.id).getByRole('switch');
  await sw.click();
  await expect(page.locator('#toast')).toHaveText('Windows did not give permission, so nothing was changed.');
  await expect(sw).toHaveAttribute('aria-checked', 'false');
});

test('the comparison sheet and a Profile Inspector export picked by the user', async ({ page }) => {
  test.setTimeout(60000);
  const d = await open(page);
  await page.getByRole('button', { name: 'Compare with your NVIDIA profile' }).click();
  await expect(page.locator('#mod-t')).toHaveText('Compare with your NVIDIA profile');
  const now = page.locator('#gp-now table');
  await expect(now).toBeVisible({ timeout: 10000 });
  await expect(now.locator('th')).toHaveText(['Setting', 'Yours now', 'Level 1, Steady', 'Level 2, Competitive', 'Level 3, Max']);
  expect(await now.locator('tbody tr').count()).toBeGreaterThan(3);

  // the export as Profile Inspector writes it (UTF-16 with its mark), with an unknown setting whose
  // name is markup: shown as text
  const text = NIP.toString('utf8').replace(/^\uFEFF/, '');
  const odd = text.replace('</Settings>', `  <ProfileSetting>\r\n        <SettingNameInfo>&lt;img src=x onerror=alert(1)&gt;</SettingNameInfo>\r\n        <SettingID>0x10203040</SettingID>\r\n        <SettingValue>0x00000007</SettingValue>\r\n        <ValueType>Dword</ValueType>\r\n      </ProfileSetting>\r\n    </Settings>`);
  const utf16 = Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from(odd, 'utf16le')]);
  const pick = (name, buffer) => page.setInputFiles('#gp-file', { name, mimeType: 'application/octet-stream', buffer });
  await pick('export.nip', utf16);
  const fa = page.locator('#gp-fa');
  await expect(fa.locator('table')).toBeVisible({ timeout: 10000 });
  await expect(fa.locator('th').nth(1)).toHaveText('Apex Legends & friends');
  await expect(fa.locator('details summary')).toHaveText(/^\d+ other settings? in the file that Korvelin does not set$/);
  await fa.locator('details summary').click();
  await expect(fa.locator('details li', { hasText: '<img src=x onerror=alert(1)>' })).toHaveCount(1);
  await expect(fa.locator('img')).toHaveCount(0);
  expect(d.args('gpu_nip')[0].text).toBe(odd);

  // the same file again is read again; exactly 2 MiB is sent, a byte more is refused
  await pick('export.nip', utf16);
  await expect.poll(() => d.count('gpu_nip')).toBe(2);
  const padded = (n) => Buffer.concat([Buffer.from(text), Buffer.alloc(n - Buffer.byteLength(text), 0x20)]);
  await pick('big.nip', padded(2 * 1024 * 1024));
  await expect.poll(() => d.count('gpu_nip')).toBe(3);
  await pick('bigger.nip', padded(2 * 1024 * 1024 + 1));
  await expect(page.locator('#toast')).toHaveText('That file is too big. A profile export is usually well under 1 MB.');
  expect(d.count('gpu_nip')).toBe(3);
});

test('a comparison answer that comes after its sheet was replaced is dropped', async ({ page }) => {
  const d = await open(page, { gpu_compare: () => 'hold' });
  await page.getByRole('button', { name: 'Compare with your NVIDIA profile' }).click();
  await expect(page.locator('#gp-now')).toHaveText('Reading your settings');
  await page.evaluate(() => { window.AP.ask('Another question', '<p id="other">Still here</p>', 'Yes'); });
  await d.release('gpu_compare', { ok: { ok: false, note: 'late', rows: [] } });
  await page.waitForTimeout(300);
  await expect(page.locator('#other')).toBeVisible();
  await expect(page.locator('#modb')).not.toContainText('late');
});

test('on AMD: no switch and no cap row, the advice and the guide', async ({ page }) => {
  await open(page, {
    gpu_view: () => ({ ok: {
      vendor: 'amd', hz: 165, note: '', guide: [{ id: 'a', name: 'Radeon Anti-Lag', what: 'Lower input delay.', steps: ['Open AMD Software.', 'Go to Gaming.'] }],
      games: [1, 2, 3, 4, 5, 6].map((i) => ({ id: 'g' + i, name: 'Game ' + i, found: false, on: false, can: false, running: false, profile: '',
        rx: { state: 'none', text: 'No Reflex', tip: '' }, advice: { title: 'Cap at 162 FPS', text: 'Just under your screen.', cap: 162 }, cap: null })),
    } }),
  });
  await expect(page.locator('#gp-grid .gp-card')).toHaveCount(4);
  await expect(page.locator('#gp-grid [role="switch"]')).toHaveCount(0);
  await expect(page.locator('#gp-grid .gp-in')).toHaveCount(0);
  await expect(page.locator('#gp-grid .gp-card').first()).toContainText('No ReflexCap at 162 FPSJust under your screen.');
  await expect(page.locator('#gp-line')).toHaveText(/^Per-game profiles are for NVIDIA cards\./);
  await expect(page.locator('#gp-guide h3')).toHaveText('Your AMD card');
  await expect(page.locator('#gp-guide ol li')).toHaveText(['Open AMD Software.', 'Go to Gaming.']);
  await page.click('#gp-all');
  await expect(page.locator('#gp-grid .gp-card')).toHaveCount(6);
  await expect(page.locator('#gp-all')).toHaveText('Show only games on this PC');
});
