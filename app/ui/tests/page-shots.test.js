// Pictures of the Home, Boost (with its per-game graphics and the converter), Benchmark, Diagnose, My PC
// and Clean up pages and their sheets, at the smallest window (720 x 620) and at 1920 x 1080, written to
// build/page-shots/ (or KORVELIN_SHOTS) for a person to look at; at each stop nothing of the page may
// stick out sideways, be cut off or overlap its neighbour.
const { test, expect } = require('./fixtures');
const fs = require('node:fs');
const path = require('node:path');
const { start } = require('./program');
const { openPage, checkup, layoutFaults } = require('./pages');
const { door } = require('./helpers');
const { sw, lvb, shows } = require('./boosts');
const { playing, record, done, storedRuns } = require('./runs');

const OUT = process.env.KORVELIN_SHOTS || path.resolve(__dirname, '../../../build/page-shots');
const SIZES = [[720, 620], [1920, 1080]];

let app;
test.afterEach(async () => { if (app) await app.stop(); app = null; });

// Scrolls the shown page so that the element's top is at the top of the panel, lets it settle, checks
// the layout and writes the picture.
async function stop(page, size, name, sel) {
  if (sel) {
    await page.evaluate((q) => {
      const e = document.querySelector(q);
      const p = e.closest('.page');
      p.scrollTop += e.getBoundingClientRect().top - p.getBoundingClientRect().top - 16;
    }, sel);
  }
  await page.mouse.move(5, 300);
  await page.waitForTimeout(900);
  expect(await layoutFaults(page), name).toEqual([]);
  await page.screenshot({ path: path.join(OUT, `${name}-${size[0]}x${size[1]}.png`) });
}
async function sheet(page, size, name) {
  await page.waitForTimeout(700);
  await page.screenshot({ path: path.join(OUT, `${name}-${size[0]}x${size[1]}.png`) });
  const out = await page.evaluate(() => {
    const c = document.querySelector('#mod-card').getBoundingClientRect();
    return [...document.querySelectorAll('#modb *')].filter((e) => {
      const r = e.getBoundingClientRect();
      return r.width && (r.left < c.left - 1 || r.right > c.right + 1);
    }).map((e) => e.className || e.tagName);
  });
  expect(out, name).toEqual([]);
  await page.keyboard.press('Escape');
}

for (const size of SIZES) {
  const tag = `${size[0]} x ${size[1]}`;

  test(`Diagnose at ${tag}`, async ({ page }) => {
    test.setTimeout(120000);
    fs.mkdirSync(OUT, { recursive: true });
    app = await start();
    await page.setViewportSize({ width: size[0], height: size[1] });
    await openPage(page, app, 'diag');
    await stop(page, size, 'diag-1-start');
    await checkup(page);
    await expect(page.locator('#ck-net > .ck.ping')).toHaveCount(1);
    // the Graphics group arrives after the checkup: wait for it, so that no later stop sees it come in
    await expect(page.locator('#ck-gpu > .ck')).toHaveCount(2);
    await stop(page, size, 'diag-2-checkup');
    await page.locator('#dg-rows .ck').first().locator('.ck-b').click();
    await stop(page, size, 'diag-3-row-open', '#dg-rows .ck');
    await page.selectOption('#ns-game', 'cs2');
    await page.click('#ns-go');
    await expect(page.locator('#ns-go')).toHaveText('Test again', { timeout: 15000 });
    await stop(page, size, 'diag-4-network', '#g-net');
    await page.click('#nl-go');
    await expect(page.locator('#nl-steps li.now')).toHaveText('Downloading', { timeout: 10000 });
    await page.waitForTimeout(2500);
    await stop(page, size, 'diag-5-load-running', '.net-load');
    await expect(page.locator('.nl-grade')).toBeVisible({ timeout: 20000 });
    await stop(page, size, 'diag-6-load-grade', '.net-load');
    await stop(page, size, 'diag-7-security', '#g-sec');
    await page.locator('#ck-gpu .ck').first().locator('.ck-b').click();
    await stop(page, size, 'diag-7b-graphics', '#g-gpu');
    await stop(page, size, 'diag-8-live', '#dg-live');
    await stop(page, size, 'diag-9-programs', '.lv-ph');
    await page.click('#mp-go');
    await sheet(page, size, 'diag-10-mouse-sheet');
  });

  test(`My PC at ${tag}`, async ({ page }) => {
    fs.mkdirSync(OUT, { recursive: true });
    app = await start();
    // a controller for the controller check to show: a button held, the right stick resting off centre
    await page.addInitScript(() => {
      const pad = {
        index: 0, id: 'Xbox Wireless Controller (STANDARD GAMEPAD)', connected: true, axes: [0.01, 0.02, 0.09, -0.11],
        buttons: Array.from({ length: 17 }, (_, i) => ({ pressed: i === 0, value: i === 0 ? 1 : i === 6 ? 0.4 : 0 })),
      };
      navigator.getGamepads = () => [pad, null, null, null];
    });
    await page.setViewportSize({ width: size[0], height: size[1] });
    await openPage(page, app, 'pc');
    await expect(page.locator('.pc-row[data-key="cpu"] .pc-pill')).toHaveText('Found');
    await page.locator('.pc-row[data-key="board"] .pc-f').fill('ASUS ROG STRIX B650E-F GAMING WIFI');
    await page.locator('.pc-row[data-key="board"] .pc-f').press('Enter');
    await expect(page.locator('#pc-bios h3')).toHaveText('BIOS steps for your ASUS board');
    await stop(page, size, 'pc-1-parts');
    await stop(page, size, 'pc-2-bios', '#pc-bios');
    await stop(page, size, 'pc-3-gear-tests', '#pc-tools');
    await page.getByRole('button', { name: /^Click test/ }).click();
    const pad = await page.locator('.ct-pad').boundingBox();
    for (let i = 0; i < 5; i++) await page.mouse.click(pad.x + pad.width / 2, pad.y + pad.height / 2);
    await sheet(page, size, 'pc-4-click-test');
    await page.getByRole('button', { name: /^Keyboard test/ }).click();
    await page.keyboard.down('KeyW');
    await page.keyboard.down('KeyA');
    await sheet(page, size, 'pc-5-keyboard-test');
    await page.getByRole('button', { name: /^Controller check/ }).click();
    await page.getByRole('button', { name: 'Measure drift' }).click();
    await expect(page.getByRole('button', { name: 'Measure again' })).toBeVisible({ timeout: 5000 });
    await sheet(page, size, 'pc-6-controller-check');
  });

  test(`Home at ${tag}`, async ({ page }) => {
    test.setTimeout(60000);
    fs.mkdirSync(OUT, { recursive: true });
    app = await start();
    await page.setViewportSize({ width: size[0], height: size[1] });
    await openPage(page, app, 'home');
    await expect.poll(() => page.evaluate(() => !!window.AP.BZ), { timeout: 8000 }).toBe(true);
    await stop(page, size, 'home-1-off');
    await page.click('#korv');
    await expect(page.locator('#modb .kauto .krow')).toHaveCount(2);
    await sheet(page, size, 'home-2-korv-picks');
    await page.click('#korv');
    await page.getByRole('button', { name: 'Turn on Korv Mode' }).click();
    await expect(page.locator('#korv')).toHaveAttribute('aria-checked', 'true', { timeout: 20000 });
    await expect(page.locator('#t-narvo')).toHaveAttribute('aria-checked', 'true', { timeout: 6000 });
    await stop(page, size, 'home-3-korv-on');
    await stop(page, size, 'home-4-tiles', '.tiles');
  });

  test(`Boost at ${tag}`, async ({ page }) => {
    test.setTimeout(90000);
    fs.mkdirSync(OUT, { recursive: true });
    app = await start();
    const item = (name, state, more) => ({ kind: 'boost', id: name, name, level: 1, level_name: '', big: false, admin: false,
      restart: false, state, why: '', ...more });
    await door(page, {
      boost_apply: (a) => (a.id === 'nic' ? { err: 'Nothing was changed, because Windows did not get permission.' } : null),
      // the profile check as the shell will answer it
      profile_check: () => ({ ok: { items: [item('Game Mode on', 'same', { why: 'Already on.' }),
        item('NVIDIA profile for games', 'new', { big: true, admin: true, level: 3, level_name: 'Max' }),
        item('High performance power plan', 'change', { level: 2, level_name: 'Ultimate Performance', why: 'On now at level 1.' }),
        item('Widgets off', 'skip', { why: 'Windows 10 does not have Widgets.' })], korv: ['Narvo', 'Game Mode on'], auto: true, hotkey: 'Ctrl+Alt+P' } }),
    });
    await page.setViewportSize({ width: size[0], height: size[1] });
    await openPage(page, app, 'boost');
    await expect(page.locator('#bwin .bcard').first()).toBeVisible();
    await stop(page, size, 'boost-1-off');
    await expect(page.locator('#gp-grid .gp-card').first()).toBeVisible({ timeout: 10000 });
    await stop(page, size, 'boost-1a-graphics', '#gp');
    await stop(page, size, 'boost-1b-sensitivity', '#sens');
    await page.click('#gc-cs2 .bc-sw');
    await expect(page.locator('#toast')).toHaveText('Done. Counter-Strike 2 will start with the Competitive settings.', { timeout: 10000 });
    await stop(page, size, 'boost-1-game-on', '#gc-cs2');
    // some on: one with a level, one plain, and a big one
    await lvb(page, 'power', 2).click();
    for (const id of ['power', 'gamemode', 'startup']) {
      await sw(page, id).click();
      await shows(page, id, true);
    }
    await sw(page, 'nvidia').click();
    await page.getByRole('button', { name: 'Turn it on anyway' }).click();
    await expect(page.locator('#toast')).toHaveText('On. It is working now.', { timeout: 20000 });
    await page.waitForTimeout(1200);
    await stop(page, size, 'boost-2-on');
    await page.locator('#bc-startup .why-b').click();
    await stop(page, size, 'boost-3-windows', '#bc-startup');
    // a failed switch: back off, with the program's sentence
    await sw(page, 'nic').click();
    await expect(page.locator('#toast')).toHaveText('Nothing was changed, because Windows did not get permission.');
    await shows(page, 'nic', false);
    await stop(page, size, 'boost-4-advanced-failed', '#badv');
    await page.click('#bc-msi .bc-sw');
    await sheet(page, size, 'boost-5-big-question');
    await page.click('#bload');
    await page.getByLabel('Profile text').fill('{"app":"korvelin","v":1,"boosts":[{"id":"nvidia","level":3}]}');
    await page.getByRole('button', { name: 'Check it' }).click();
    await expect(page.locator('#modb .prow')).toHaveCount(4);
    await sheet(page, size, 'boost-6-load-profile');
  });

  test(`Benchmark at ${tag}`, async ({ page }) => {
    test.setTimeout(60000);
    fs.mkdirSync(OUT, { recursive: true });
    app = await start({ files: { 'bench.json': storedRuns() }, machine: playing({ run_ms: 9000 }) });
    await page.setViewportSize({ width: size[0], height: size[1] });
    await openPage(page, app, 'bench');
    await expect(page.locator('.bn-blk')).toHaveCount(6);
    await stop(page, size, 'bench-1-start');
    await stop(page, size, 'bench-2-result', '#bn-result');
    await stop(page, size, 'bench-3-compare', '#bn-cmp');
    await stop(page, size, 'bench-4-runs', '#bn-runs');
    await page.evaluate(() => { document.querySelector('#p-bench').scrollTop = 0; });
    await record(page);
    await expect(page.locator('#bn-sub')).toHaveText('Recording', { timeout: 8000 });
    await stop(page, size, 'bench-5-recording', '.bn-rec');
    await done(page);
  });

  test(`Clean up at ${tag}`, async ({ page }) => {
    fs.mkdirSync(OUT, { recursive: true });
    app = await start();
    await page.setViewportSize({ width: size[0], height: size[1] });
    await openPage(page, app, 'clean');
    await expect(page.locator('#cl-h')).toHaveText('This could go');
    await stop(page, size, 'clean-1-scan');
    await page.locator('.cl-item:has(input[data-id="bin"])').click();
    await page.click('#cl-go');
    await stop(page, size, 'clean-2-armed');
    await stop(page, size, 'clean-3-drives', '#cl-drives');
    await stop(page, size, 'clean-4-tools', '#cl-tools');
  });
}
