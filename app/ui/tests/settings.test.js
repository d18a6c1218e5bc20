// The Settings and about sheet and the title bar's update button, over the real program; the update
// server's answers are stood in for at the command channel, so nothing leaves this machine.
const { test, expect } = require('./fixtures');
const fs = require('node:fs');
const path = require('node:path');
const { start } = require('./program');
const { door, entered, readJson } = require('./helpers');

let app;
test.afterEach(async () => { if (app) await app.stop(); app = null; });

const T0 = new Date('2030-03-04T10:00:00');
const NOW = Math.floor(T0.getTime() / 1000);
const state = (over = {}) => ({ version: '0.4.0', auto: true, last_check: NOW - 100, ready: null, busy: false, ...over });
const latest = { status: 'latest', version: null, notes: null, message: 'You have the latest version.' };

const pane = (page) => page.locator('#modb .pane');
const chip = (page, label) => page.locator('#modb .set-tabs .chip', { hasText: label });

test('the sheet opens on Updates, keeps the pane last shown, and the arrow keys wrap', async ({ page }) => {
  app = await start();
  await page.goto(app.url);
  await entered(page);
  await page.click('#gear');
  await expect(page.locator('#mod-t')).toHaveText('Settings and about');
  await expect(page.locator('#mod-card')).toHaveClass(/\bwide\b/);
  await expect(chip(page, 'Updates')).toHaveAttribute('aria-selected', 'true');
  await expect(pane(page)).toContainText('You have version 0.4.0.');
  await chip(page, 'Updates').focus();
  await page.keyboard.press('ArrowLeft');
  await expect(chip(page, 'About')).toBeFocused();
  await expect(pane(page)).toContainText('About Korvelin');
  await expect(pane(page)).toContainText('Version 0.4.0. An honest PC tune-up');
  await page.keyboard.press('ArrowRight');
  await expect(chip(page, 'Updates')).toBeFocused();
  await chip(page, 'Privacy').click();
  await expect(pane(page)).toContainText(app.data);  // the data folder, from about_info
  await page.keyboard.press('Escape');
  await page.evaluate(() => window.AP.openSettings());
  await expect(chip(page, 'Privacy')).toHaveAttribute('aria-selected', 'true');
  await page.keyboard.press('Escape');
  await page.evaluate(() => window.AP.openSettings('crash'));
  await expect(pane(page)).toContainText('No crash notes.');
});

test('"Last checked" in words, and the badge says "Up to date" only after a check', async ({ page }) => {
  app = await start();
  const cases = [
    [0, 'not yet'], [30, 'just now'], [89, 'just now'], [90, '2 minutes ago'], [100, '2 minutes ago'],
    [59 * 60, '59 minutes ago'], [60 * 60, '1 hour ago'], [23.6 * 3600, '24 hours ago'],
  ];
  let last = 0;
  await door(page, { update_state: () => ({ ok: state({ last_check: last }) }) });
  await page.clock.setFixedTime(T0);
  await page.goto(app.url);
  await entered(page);
  for (const [ago, words] of cases) {
    last = ago ? NOW - ago : 0;
    await page.evaluate(() => window.AP.openSettings('up'));
    await expect(pane(page), String(ago)).toContainText(`Last checked: ${words}.`);
    await expect(pane(page).locator('.pane-h .tag'), String(ago)).toHaveText(ago ? 'Up to date' : 'Not checked yet');
  }
  last = NOW - 86400;
  await page.evaluate(() => window.AP.openSettings('up'));
  const date = await page.evaluate((t) => new Date(t * 1000).toLocaleDateString(), last);
  await expect(pane(page)).toContainText(`Last checked: ${date}.`);
});

test('a real check of 100 s ago reads "2 minutes ago"', async ({ page }) => {
  const last = Math.floor(Date.now() / 1000) - 100;
  app = await start({ files: { 'update.json': JSON.stringify({ auto: true, last, ready: null }) } });
  await page.goto(app.url);
  await entered(page);
  await page.click('#gear');
  await expect(pane(page)).toContainText('Last checked: 2 minutes ago.');
});

test('the update button shows after a background check finds an update, and goes when none is ready', async ({ page }) => {
  app = await start();
  let ready = { version: '0.5.0', notes: '<b>Faster</b> checkup\nSecond line' };
  const d = await door(page, {
    update_check: () => ({ ok: { status: 'ready', version: '0.5.0', notes: ready && ready.notes, message: 'Version 0.5.0 is ready to install.' } }),
    update_state: () => ({ ok: state({ ready }) }),
    update_install: () => ({ err: 'The installer could not start: it is gone' }),
  });
  // time stands still from before the page loads, so the quiet check is due exactly 6000 ms on
  await page.clock.install({ time: T0 });
  await page.clock.pauseAt(T0.getTime() + 1000);
  await page.goto(app.url);
  await entered(page);
  await page.clock.runFor(5999);
  await expect(page.locator('#upd')).toBeHidden();
  expect(d.count('update_check')).toBe(0);
  await page.clock.runFor(1);
  await expect(page.locator('#upd')).toBeVisible();
  expect(d.args('update_check')).toEqual([{ force: false }]);
  await expect(page.locator('#upd')).toHaveAttribute('aria-label', 'Update to version 0.5.0');
  await expect(page.locator('#upd')).toHaveAttribute('title', 'Version 0.5.0 is ready. Click to restart and update.');
  await expect(page.locator('#gear')).toHaveClass(/\bdotted\b/);

  // the sheet: the ready box with the notes as text, line breaks kept, and a failed install
  await page.click('#gear');
  await expect(pane(page).locator('.tag')).toHaveText('Version 0.5.0 is ready');
  await expect(pane(page).locator('.notes')).toHaveText('<b>Faster</b> checkup\nSecond line');
  expect(await pane(page).locator('.notes b').count()).toBe(0);
  await expect(chip(page, 'Updates').locator('.cdot')).toHaveCount(1);
  await pane(page).locator('.chip', { hasText: 'Restart and update' }).click();
  await expect(page.locator('#toast')).toHaveText('The installer could not start: it is gone');
  await expect(pane(page).locator('.chip.main')).toHaveText('Restart and update');
  await page.keyboard.press('Escape');

  // the title-bar button ignores clicks while it is busy
  await page.evaluate(() => { const b = document.getElementById('upd'); b.click(); b.click(); });
  await expect.poll(() => d.count('update_install')).toBe(2);
  await expect(page.locator('#upd')).toHaveText('Update');

  // three hours later the state says nothing is ready
  ready = null;
  await page.clock.fastForward(3 * 3600 * 1000);
  await expect(page.locator('#upd')).toBeHidden();
  await expect(page.locator('#gear')).not.toHaveClass(/\bdotted\b/);
  expect(d.args('update_check')).toEqual([{ force: false }, { force: false }]);
});

test('Check now: disabled while it runs; a failed check says so', async ({ page }) => {
  app = await start();
  let answer = 'hold';
  const d = await door(page, { update_check: () => answer });
  await page.goto(app.url);
  await entered(page);
  await page.click('#gear');
  const now = pane(page).locator('.chip', { hasText: /Check now|Checking/ });
  await now.click();
  await expect(now).toBeDisabled();
  await expect(now).toHaveText('Checking');
  expect(d.args('update_check')).toEqual([{ force: true }]);
  await d.release('update_check', { err: 'Korvelin could not reach the internet.' });
  await expect(page.locator('#toast')).toHaveText('Korvelin could not check for updates.');
  await expect(pane(page).locator('.chip', { hasText: 'Check now' })).toBeEnabled();
  answer = { ok: { status: 'error', version: null, notes: null, message: '' } };
  await pane(page).locator('.chip', { hasText: 'Check now' }).click();
  await expect(page.locator('#toast')).toHaveText('Korvelin could not check for updates.');
  answer = { ok: latest };
  await pane(page).locator('.chip', { hasText: 'Check now' }).click();
  await expect(page.locator('#toast')).toHaveText('You have the latest version.');
});

test('the automatic-check switch is stored by the program', async ({ page }) => {
  app = await start();
  await page.goto(app.url);
  await entered(page);
  await page.click('#gear');
  const sw = pane(page).locator('.sw');
  await expect(sw).toHaveAttribute('aria-checked', 'true');
  await sw.click();
  await expect(sw).toHaveAttribute('aria-checked', 'false');
  await expect.poll(() => readJson(app.data, 'update.json')).toMatchObject({ auto: false });
  await page.keyboard.press('Escape');
  await page.click('#gear');
  await expect(pane(page).locator('.sw')).toHaveAttribute('aria-checked', 'false');
  await pane(page).locator('.sw').click();
  await expect.poll(() => readJson(app.data, 'update.json')).toMatchObject({ auto: true });
});

test('a crash note with markup is shown as text, copied, reported and deleted', async ({ page, context }) => {
  const note = 'Korvelin 0.4.0: <img src=x onerror="window.__xss=1"><script>window.__xss=2</script> at app.cpp:12:3';
  app = await start({ files: { 'crash.txt': note } });
  await context.grantPermissions(['clipboard-read', 'clipboard-write']);
  const d = await door(page);
  await page.addInitScript(() => {
    window.__csp = 0;
    document.addEventListener('securitypolicyviolation', () => { window.__csp++; });
  });
  await page.goto(app.url);
  await entered(page);
  await page.evaluate(() => window.AP.openSettings('crash'));
  await expect(pane(page).locator('.note')).toHaveText(note);
  expect(await pane(page).locator('.note *').count()).toBe(0);
  await expect(chip(page, 'Crash reports').locator('.cdot')).toHaveCount(0);  // not known when it opened
  await page.keyboard.press('Escape');
  await page.evaluate(() => window.AP.openSettings());
  await expect(chip(page, 'Crash reports').locator('.cdot')).toHaveCount(1);

  await pane(page).locator('.chip', { hasText: /^Copy$/ }).click();
  await expect(page.locator('#toast')).toHaveText('Copied.');
  expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(note);

  // the note went away behind the page's back: the program's own sentence, unchanged
  fs.rmSync(path.join(app.data, 'crash.txt'));
  await pane(page).locator('.chip', { hasText: 'Copy and report' }).click();
  await expect(page.locator('#toast')).toHaveText('There is no crash note.');
  expect(d.args('sell_open')).toEqual([{ id: 'crash' }]);

  fs.writeFileSync(path.join(app.data, 'crash.txt'), note);
  await pane(page).locator('.chip', { hasText: 'Delete note' }).click();
  await expect(page.locator('#toast')).toHaveText('Note deleted.');
  await expect(pane(page)).toContainText('No crash notes.');
  expect(fs.existsSync(path.join(app.data, 'crash.txt'))).toBe(false);
  expect(await page.evaluate(() => [window.__xss, window.__csp])).toEqual([undefined, 0]);
});

test('closing the sheet before its state arrives draws nothing; another sheet is left alone', async ({ page }) => {
  app = await start();
  const d = await door(page, { update_state: () => 'hold', about_info: () => 'hold' });
  await page.goto(app.url);
  await entered(page);
  await page.evaluate(() => window.AP.openSettings('about'));
  await expect(pane(page)).toContainText('About Korvelin');
  await expect(pane(page)).not.toContainText('Version');
  await page.evaluate(() => window.AP.openMod((b) => { b.innerHTML = '<h2 id="mod-t">Something else</h2>'; }));
  await d.release('update_state');
  await d.release('about_info');
  await page.waitForTimeout(300);
  await expect(page.locator('#mod-t')).toHaveText('Something else');
  await expect(page.locator('#modb .pane')).toHaveCount(0);
  await page.keyboard.press('Escape');
  await page.evaluate(() => window.AP.openSettings());
  await expect(pane(page)).toContainText('Version 0.4.0.');
});
