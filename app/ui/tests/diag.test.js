// The Diagnose page against the real program and the simulated PC: the checkup's rows as the program
// answers them, the groups and the ping, failures shown and the page still usable, the live monitor's
// polling, the game-server test, the test under load to its grade, and the recorder dialog.
const { test, expect } = require('./fixtures');
const { start } = require('./program');
const { door, send, entered } = require('./helpers');
const { windows10, openPage, checkup } = require('./pages');

let app;
test.afterEach(async () => { if (app) await app.stop(); app = null; });

const LABEL = { ok: 'Good', look: 'Worth a look', info: 'Good to know' };
const RANK = { look: 0, info: 1, ok: 2 };
const sortLines = (l) => l.map((x, i) => [x, i]).sort((a, b) => RANK[a[0].state] - RANK[b[0].state] || a[1] - b[1]).map((x) => x[0]);

// The rows drawn in a box: id, state, name, found and the state's label.
const rowsIn = (page, box) => page.locator(`${box} > .ck`).evaluateAll((rows) => rows.map((r) => ({
  id: r.dataset.id,
  state: ['ok', 'look', 'info'].find((s) => r.classList.contains(s)),
  name: r.querySelector('.ck-t b').textContent,
  found: r.querySelector('.ck-f').textContent,
  label: r.querySelector('.ck-s').textContent,
})));

test.describe('the checkup', () => {
  test('draws the fifteen rows the program answers, look before info before ok, with their reasons and fixes', async ({ page }) => {
    app = await start({ machine: windows10 });
    const d = await door(page);
    await openPage(page, app, 'diag');
    await expect(page.locator('#dg-h')).toHaveText('Let\'s see how your PC is doing');
    const truth = (await send(page, 'diagnose')).ok;
    const ns = (await send(page, 'netsec')).ok;
    expect(truth.checks).toHaveLength(15);
    expect(truth.checks.map((c) => c.id)).toContain('win');

    await checkup(page);
    const want = sortLines(truth.checks);
    expect(await rowsIn(page, '#dg-rows')).toEqual(want.map((c) => ({ id: c.id, state: c.state, name: c.name, found: c.found, label: LABEL[c.state] })));
    const parts = await page.locator('#dg-parts .part').evaluateAll((p) => p.map((x) => [x.children[0].textContent, x.children[1].textContent]));
    expect(parts).toEqual(truth.parts.map((p) => [p.name, p.value]));

    // every row opens to its reason and fix, the program's sentences as they are
    for (const c of want) {
      const r = page.locator(`#dg-rows > .ck[data-id="${c.id}"]`);
      await r.locator('.ck-b').click();
      await expect(r.locator('.ck-b')).toHaveAttribute('aria-expanded', 'true');
      await expect(r.locator('.ck-why')).toHaveText(c.why);
      if (c.fix) await expect(r.locator('.ck-fix')).toHaveText('What to do: ' + c.fix);
      else await expect(r.locator('.ck-fix')).toHaveCount(0);
      await expect(r.locator('.chip', { hasText: 'Open Windows settings' })).toHaveCount(c.open ? 1 : 0);
    }
    // the link chips follow the report's links
    await expect(page.locator('.ck[data-id="gpu"] .chip')).toHaveText(['Get the newest driver']);
    await expect(page.locator('.ck[data-id="bios"] .chip')).toHaveText(['Find your BIOS update']);
    await expect(page.locator('.ck[data-id="gear"] .chip')).toHaveText(['Open the update app page']);
    await page.locator('.ck[data-id="gpu"] .chip').click();
    await page.locator('.ck[data-id="win"] .chip', { hasText: 'Open Windows settings' }).click();
    await expect.poll(() => [d.args('open_link'), d.args('open_setting')]).toEqual([[{ id: truth.links.gpu }], [{ id: 'update' }]]);
    // closing a row
    await page.locator('.ck[data-id="win"] .ck-b').click();
    await expect(page.locator('.ck[data-id="win"] .ck-more')).toBeHidden();

    // the header counts every "look" line of the checkup and of the network and security checkup
    const n = [...truth.checks, ...ns.net, ...ns.sec].filter((c) => c.state === 'look').length;
    await expect(page.locator('#dg-h')).toHaveText(n === 1 ? '1 thing worth a look' : `${n} things worth a look`);
    await expect(page.locator('#dg-s')).toHaveText('Open any line to see what it means and what to do.');

    // the groups, and the ping line that goes first in the network box 400 ms after the checkup
    await expect(page.locator('#g-net > .grp-h h3')).toHaveText('Network');
    await expect(page.locator('#g-sec > .grp-h h3')).toHaveText('Security');
    expect((await rowsIn(page, '#ck-sec')).map((r) => r.id)).toEqual(sortLines(ns.sec).map((c) => c.id));
    await expect(page.locator('#ck-net > .ck').first()).toHaveAttribute('data-id', 'ping');
    await expect(page.locator('#g-net .chip', { hasText: /^Test again$/ })).toBeEnabled();
    expect((await rowsIn(page, '#ck-net')).slice(1).map((r) => r.id)).toEqual(sortLines(ns.net).map((c) => c.id));
    // the Graphics group after the checkup: the program's graphics rows, look before info before ok
    const gpu = (await send(page, 'gpu_checks')).ok;
    expect(gpu.map((c) => c.id)).toEqual(['rebar', 'vrr']);
    await expect(page.locator('#g-gpu .grp-h h3')).toHaveText('Graphics');
    await expect(page.locator('#ck-gpu > .ck')).toHaveCount(gpu.length);
    expect(await rowsIn(page, '#ck-gpu')).toEqual(sortLines(gpu).map((c) => ({ id: c.id, state: c.state, name: c.name, found: c.found, label: LABEL[c.state] })));

    // a second ping replaces the ping row in place
    await page.locator('#g-net .chip', { hasText: 'Test again' }).click();
    await expect.poll(() => d.count('net_ping')).toBe(2);
    await expect(page.locator('#g-net .chip', { hasText: /^Test again$/ })).toBeEnabled();
    await expect(page.locator('#ck-net > .ck.ping')).toHaveCount(1);

    // the copied report: the parts, then one line per checkup, network and security line
    await page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
    await page.click('#dg-copy');
    await expect(page.locator('#toast')).toHaveText('Report copied');
    const text = await page.evaluate(() => navigator.clipboard.readText());
    const lines = text.split('\n');
    expect(lines[0]).toBe('Korvelin checkup');
    expect(lines.slice(1, 1 + truth.parts.length)).toEqual(truth.parts.map((p) => `${p.name}: ${p.value}`));
    expect(lines[1 + truth.parts.length]).toBe('');
    const rest = lines.slice(2 + truth.parts.length);
    expect(rest.slice(0, 15)).toEqual(truth.checks.map((c) => `[${LABEL[c.state]}] ${c.name}: ${c.found}`));
    expect(rest).toHaveLength(15 + ns.net.length + 1 + ns.sec.length);
    expect(rest).toContainEqual(expect.stringMatching(/^\[Good\] Ping, jitter and loss: /));
  });

  test('a checkup that fails says so, and the next one runs', async ({ page }) => {
    app = await start();
    let fail = true;
    await door(page, { diagnose: () => (fail ? { err: 'The checkup could not read this PC.' } : null) });
    await openPage(page, app, 'diag');
    await page.click('#dg-run');
    await expect(page.locator('#dg-h')).toHaveText('The checkup stopped early');
    await expect(page.locator('#dg-s')).toHaveText('The checkup could not read this PC.');
    await expect(page.locator('#dg-run')).toBeEnabled();
    await expect(page.locator('#dg-copy')).toBeHidden();
    await expect(page.locator('#dg-scan')).toBeHidden();
    fail = false;
    await checkup(page);
    await expect(page.locator('#dg-rows > .ck')).toHaveCount(14);
    await expect(page.locator('#dg-copy')).toBeVisible();
  });

  test('a second Defender scan is refused by the program: its sentence in the toast, and the next scan works', async ({ page }) => {
    app = await start();
    await openPage(page, app, 'diag');
    await checkup(page);
    // a scan already running in the program (the simulated one takes 2.5 s)
    const first = send(page, 'defender_scan');
    const chip = page.locator('#g-sec .grp-h .chip');
    await expect(chip).toHaveText('Quick scan with Defender');
    await chip.click();
    await expect(page.locator('#mod-t')).toHaveText('Quick scan with Defender');
    await page.locator('#modb .chip.main').click();
    await expect(page.locator('#toast')).toHaveText('A scan is already running.');
    await expect(page.locator('#ck-sec .def-l')).toHaveClass(/\berror\b/);
    await expect(page.locator('#ck-sec .def-l .chip')).toHaveText('Open Windows Security');
    await expect(chip).toHaveText('Scan again');
    await expect(chip).toBeEnabled();
    expect((await first).ok).toEqual({ state: 'clean', text: 'Quick scan finished. No threats found.' });

    await chip.click();
    await page.locator('#modb .chip.main').click();
    await expect(chip).toHaveText('Scanning');
    await expect(chip).toBeDisabled();
    await expect(page.locator('#ck-sec .def-l')).toHaveText('Scanning. You can keep using your PC.');
    await expect(page.locator('#ck-sec .def-l')).toHaveText('Quick scan finished. No threats found.', { timeout: 10000 });
    await expect(page.locator('#ck-sec .def-l')).toHaveClass(/\bclean\b/);
    await expect(page.locator('#ck-sec .def-l .chip')).toHaveCount(0);
    await expect(page.locator('#toast')).toHaveText('Quick scan finished. No threats found.');
  });

  test('the recorder dialog closes the ticked apps, asks before forcing, and shows names as text', async ({ page }) => {
    app = await start();
    const rec = {
      id: 'rec', name: 'Recording apps', state: 'look', found: 'OBS Studio and Medal can both record',
      why: 'Two at once double the work.', fix: 'Keep one.', open: 'captures',
    };
    const closes = [];
    const d = await door(page, {
      diagnose: async () => ({ ok: { parts: [], checks: [rec], links: {}, board: '' } }),
      recorders_running: () => ({ ok: [{ name: '<b>OBS</b>', sure: true }, { name: 'Medal', sure: false }] }),
      recorders_close: (a) => {
        closes.push(a);
        return { ok: a.force ? [] : ['Medal'] };
      },
    });
    await openPage(page, app, 'diag');
    await checkup(page);
    await page.locator('.ck[data-id="rec"] .ck-b').click();
    await page.locator('.ck[data-id="rec"] .chip', { hasText: 'Close the extras' }).click();
    await expect(page.locator('#mod-t')).toHaveText('Close recording apps');
    await expect(page.locator('#modb .rec-l .chip')).toHaveText(['<b>OBS</b>', 'Medal (usually idle)']);
    await expect(page.locator('#modb .rec-l b')).toHaveCount(0);
    await page.locator('#modb .chip.main').click();
    await expect(page.locator('#mod-t')).toHaveText(/^!Some did not close$/);
    await expect(page.locator('#mod-card')).toHaveClass(/\bdanger\b/);
    await expect(page.locator('#modb .ask-b')).toHaveText('Medal stayed open. They may be in the system tray. Close them anyway? Anything unsaved in them is lost.');
    await page.locator('#modb .chip.main', { hasText: 'Close anyway' }).click();
    await expect(page.locator('#toast')).toHaveText('Closed. To stop them coming back, switch them off in Boost, Startup apps.');
    expect(closes).toEqual([{ names: ['<b>OBS</b>', 'Medal'], force: false }, { names: ['Medal'], force: true }]);
    // a new checkup 600 ms later
    await expect.poll(() => d.count('diagnose')).toBe(2);

    // untick everything: nothing is closed
    await expect(page.locator('#dg-run')).toBeEnabled();
    await expect(page.locator('#dg-rows > .ck[data-id="rec"]')).toBeVisible();
    await page.locator('.ck[data-id="rec"] .ck-b').click();
    await page.locator('.ck[data-id="rec"] .chip', { hasText: 'Close the extras' }).click();
    await expect(page.locator('#modb .rec-l .chip')).toHaveCount(2);
    for (const c of await page.locator('#modb .rec-l .chip').all()) await c.click();
    await expect(page.locator('#modb .rec-l .chip[aria-pressed="true"]')).toHaveCount(0);
    await page.locator('#modb .chip.main').click();
    await expect(page.locator('#mod')).toBeHidden();
    await page.waitForTimeout(300);
    expect(closes).toHaveLength(2);
  });
});

test.describe('the live group', () => {
  // the simulated sensors follow a 240-second play session on the wall clock; these tests read them at
  // a calm moment of it (the desktop before the game), whatever the time
  const calm = (m) => { m.sensors.at = 20; };
  test('polls every 2 s while the page is shown, fetches the temperature rows on poll 2, and stops when hidden', async ({ page }) => {
    app = await start({ machine: calm });
    const d = await door(page);
    await page.clock.install();
    await page.goto(app.url);
    await entered(page);
    await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1000));
    await page.click('#tb-diag');
    const polls = async (n) => {
      await expect.poll(() => d.count('mon_now')).toBe(n);
      await expect.poll(() => page.evaluate(() => window.AP.mon.history())).toBe(n);
    };
    await page.clock.runFor(299);
    await page.waitForTimeout(100);
    expect(d.count('mon_now')).toBe(0);
    await page.clock.runFor(1);
    await polls(1);
    await expect(page.locator('#lv-v .pill')).toHaveText('Full speed');
    const speed = page.locator('.lv-card[data-key="cpu-mhz"]');
    await expect(speed.locator('.lv-l')).toHaveText('Processor speed');
    await expect(speed.locator('.lv-val')).toHaveText(/^\d\.\d\d GHz$/);
    await expect(page.locator('.lv-card[data-key^="gpu-"] .lv-l')).toHaveText('NVIDIA GeForce RTX 4070 SUPER');
    expect(d.count('mon_checks')).toBe(0);
    await page.clock.runFor(1900);
    expect(d.count('mon_now')).toBe(1);
    await page.clock.runFor(100);
    await polls(2);
    await expect.poll(() => d.count('mon_checks')).toBe(1);
    await expect(page.locator('#lv-temps > .ck').first()).toHaveAttribute('data-id', 'temps');
    for (let i = 3; i <= 5; i++) {
      await page.clock.runFor(2000);
      await polls(i);
    }
    expect(d.count('mon_checks')).toBe(1);
    // the card updated in place and its chart has a line in it
    const el = await speed.elementHandle();
    expect(await page.evaluate(() => document.querySelector('.lv-card[data-key="cpu-mhz"]'))).toBeTruthy();
    const inked = () => page.evaluate(() => {
      const cv = document.querySelector('.lv-card[data-key="cpu-load"] canvas');
      const px = cv.getContext('2d').getImageData(0, 0, cv.width, cv.height).data;
      let n = 0;
      for (let i = 3; i < px.length; i += 4) if (px[i] > 200) n++;
      return n;
    });
    expect(await inked()).toBeGreaterThan(50);
    await expect(speed.locator('.lv-span')).toHaveText('last 8 s');
    expect(await el.evaluate((e) => e.isConnected)).toBe(true);

    // the document hidden: the poll stops at its next turn and starts again when it is visible
    await page.evaluate(() => {
      Object.defineProperty(document, 'hidden', { value: true, configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    });
    await page.clock.runFor(10000);
    await page.waitForTimeout(200);
    expect(d.count('mon_now')).toBe(5);
    expect(await page.evaluate(() => window.AP.mon.on)).toBe(false);
    await page.evaluate(() => {
      Object.defineProperty(document, 'hidden', { value: false, configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    });
    await polls(6);

    // another page shown: it stops; back on Diagnose it starts 300 ms after the opening, once
    await page.click('#tb-pc');
    await page.clock.runFor(10000);
    await page.waitForTimeout(200);
    expect(d.count('mon_now')).toBe(6);
    await page.click('#tb-diag');
    await page.click('#tb-clean');
    await page.click('#tb-diag');
    await page.clock.runFor(300);
    await polls(7);
    await page.clock.runFor(2000);
    await polls(8);
    await page.clock.runFor(2000);
    await polls(9);
  });

  test('a failed reading says "Not available" and the poll goes on; the programs list refreshes', async ({ page }) => {
    app = await start({ machine: calm });
    let fail = false;
    const d = await door(page, { mon_now: () => (fail ? { err: 'The sensors could not be read.' } : null) });
    await openPage(page, app, 'diag');
    await expect(page.locator('#lv-v .pill')).toHaveText('Full speed');
    fail = true;
    await expect(page.locator('#lv-v')).toHaveText('Not availableThe sensors could not be read.', { timeout: 5000 });
    const at = d.count('mon_now');
    fail = false;
    await expect.poll(() => d.count('mon_now'), { timeout: 5000 }).toBeGreaterThan(at);
    await expect(page.locator('#lv-v .pill')).toHaveText('Full speed');

    // the busiest programs, as the program answers them
    await expect(page.locator('#lv-procs .proc').first().locator('b').first()).toHaveText('Google Chrome');
    await expect(page.locator('#lv-procs .proc').first().locator('.proc-x')).toHaveText('chrome.exe (2 processes)');
    await expect(page.locator('#lv-net')).toHaveText('All network use right now: 0 KB/s down, 0 KB/s up. To see it per app, open Resource Monitor and pick the Network tab.');
    await page.click('#lv-ref');
    await expect(page.locator('#lv-ref')).toHaveText('Refresh');
    await expect.poll(() => d.count('mon_procs')).toBe(2);
  });

  test('the cards follow the simulated PC into its heat episode', async ({ page }) => {
    // the simulated session at 160 s: the card is hot and at its limit, the processor held back
    app = await start({ machine: (m) => { m.sensors.at = 160; } });
    await openPage(page, app, 'diag');
    await expect(page.locator('#lv-v .pill')).toHaveText('Slowing down');
    await expect(page.locator('#lv-v')).toContainText('NVIDIA GeForce RTX 4070 SUPER is lowering its speed because it is hot.');
    const gpu = page.locator('.lv-card[data-key^="gpu-"]');
    await expect(gpu.locator('.lv-tags .tag.bad')).not.toHaveCount(0);
    await expect(page.locator('.lv-card[data-key="cpu-mhz"]')).toHaveClass(/\bslow\b/);
    await expect(page.locator('.lv-card[data-key="cpu-mhz"] .lv-line')).toContainText('. Held to ');
  });
});

test.describe('network tests', () => {
  test('game servers: the regions fastest first, six at a time, the game remembered', async ({ page }) => {
    app = await start();
    await openPage(page, app, 'diag');
    await checkup(page);
    await page.selectOption('#ns-game', 'cs2');
    expect(await page.evaluate(() => localStorage.getItem('korvelin-net-game'))).toBe('"cs2"');
    await page.click('#ns-go');
    await expect(page.locator('#ns-go')).toHaveText('Testing');
    await expect(page.locator('#ns-go')).toHaveText('Test again', { timeout: 15000 });
    const truth = (await send(page, 'net_servers', { game: 'cs2' })).ok;
    const best = truth.list[0];
    await expect(page.locator('.ns-sum')).toHaveText(`Best region: ${best.region} at ${best.ms} ms.`);
    await expect(page.locator('#ns-src')).toHaveText(truth.source);
    await expect(page.locator('.ns-row')).toHaveCount(6);
    await page.getByRole('button', { name: `Show all ${truth.list.length} regions` }).click();
    await expect(page.locator('.ns-row')).toHaveCount(truth.list.length);
    // the page keeps the program's order: the steady regions by ms, then the lossy ones
    const shown = await page.locator('.ns-row').evaluateAll((l) => l.map((r) => ({
      region: r.querySelector('.ns-t b').textContent,
      ms: parseInt(r.querySelector('.ns-ms b').textContent, 10),
      loss: parseInt(r.querySelector('.ns-ms span').textContent.split(', ')[1], 10),
    })));
    expect(new Set(shown.map((r) => r.region))).toEqual(new Set(truth.list.map((r) => r.region)));
    const steady = shown.filter((r) => r.loss < 21);
    expect(steady.map((r) => r.ms)).toEqual([...steady.map((r) => r.ms)].sort((a, b) => a - b));
    expect(shown.slice(steady.length).every((r) => r.loss >= 21)).toBe(true);

    // a new page life remembers the game
    await page.reload();
    await page.click('#tb-diag');
    await checkup(page);
    await expect(page.locator('#ns-game')).toHaveValue('cs2');
  });

  test('game servers: nobody answering, a high best ping, and a refusal', async ({ page }) => {
    app = await start();
    let answer = null;
    await door(page, { net_servers: () => answer });
    await openPage(page, app, 'diag');
    await checkup(page);
    const row = (region, ms, loss) => ({ region, host: 'h', via: 'ping', ms, jitter: 1, loss });
    answer = { ok: { source: 's', list: [row('A', 0, 100), row('B', 0, 100)] } };
    await page.click('#ns-go');
    await expect(page.locator('#ns-list')).toHaveText('No region answered. Your connection may be down, or a firewall blocks these tests.');
    answer = { ok: { source: 's', list: [row('Far', 81, 0), row('Gone', 0, 100)] } };
    await page.click('#ns-go');
    await expect(page.locator('.ns-sum')).toHaveText('Best region: Far at 81 ms. That is high for a shooter. If you are on Wi-Fi, try a cable, and check that no VPN is on.');
    await expect(page.locator('.ns-row').last().locator('.ns-ms')).toHaveText('No answer');
    answer = { ok: { source: 's', list: [row('Near', 80, 0)] } };
    await page.click('#ns-go');
    await expect(page.locator('.ns-sum')).toHaveText('Best region: Near at 80 ms.');
    answer = { err: 'Steam\'s relay list came back empty. Try again in a minute.' };
    await page.click('#ns-go');
    await expect(page.locator('#ns-list')).toHaveText('Steam\'s relay list came back empty. Try again in a minute.');
    await expect(page.locator('#ns-go')).toBeEnabled();
  });

  test('the test under load runs to its grade, showing its phases as it goes', async ({ page }) => {
    test.setTimeout(90000);
    app = await start();
    const d = await door(page);
    await openPage(page, app, 'diag');
    await checkup(page);
    // one already running in the program: the page shows its refusal and can run afterwards
    const other = send(page, 'net_bloat');
    await page.waitForTimeout(300);
    await page.click('#nl-go');
    await expect(page.locator('#nl-res')).toHaveText('The test is already running.');
    await expect(page.locator('#nl-go')).toHaveText('Test again');
    await expect(page.locator('#nl-go')).toBeEnabled();
    await other;

    await page.click('#nl-go');
    await expect(page.locator('#nl-go')).toBeDisabled();
    const now = page.locator('#nl-steps li.now');
    await expect(now).toHaveText('Resting', { timeout: 5000 });
    await expect(page.locator('#nl-line')).toHaveText('Measuring your normal ping first.');
    await expect(now).toHaveText('Downloading', { timeout: 10000 });
    await expect(page.locator('#nl-line')).toHaveText(/^Download running: \d+(\.\d)? Mbps\. Watching ping\.$/, { timeout: 5000 });
    await expect(page.locator('#nl-steps li.done')).toHaveText(['Resting']);
    const pct = Number(await page.locator('.nl-bar').getAttribute('aria-valuenow'));
    expect(pct).toBeGreaterThanOrEqual(24);
    await expect(now).toHaveText('Uploading', { timeout: 12000 });
    expect(Number(await page.locator('.nl-bar').getAttribute('aria-valuenow'))).toBeGreaterThan(pct);
    await expect(page.locator('.nl-grade')).toBeVisible({ timeout: 15000 });
    expect(d.count('net_bloat_live')).toBeGreaterThan(40);

    // the grade, and the figures it comes from
    const fig = Object.fromEntries(await page.locator('.nl-fig div').evaluateAll((l) => l.map((x) => [x.children[0].textContent, x.children[1].textContent])));
    const ms = (k) => Number(fig[k].replace(' ms', ''));
    const extra = Math.max(ms('Downloading') - ms('Resting'), ms('Uploading') - ms('Resting'), 0);
    const grade = extra < 5 ? 'A+' : extra < 30 ? 'A' : extra < 60 ? 'B' : extra < 200 ? 'C' : extra < 400 ? 'D' : 'F';
    await expect(page.locator('.nl-grade')).toHaveText(grade);
    await expect(page.locator('.nl-grade')).toHaveAttribute('aria-label', `Grade ${grade}`);
    await expect(page.locator('.nl-rt h4')).toHaveText(extra <= 4 ? 'Ping stays put when the line is busy' : `Ping rises by ${extra} ms when the line is busy`);
    expect(fig['Download speed']).toMatch(/^\d+(\.\d)? Mbps$/);
    await expect(page.locator('#nl-steps li.done')).toHaveText(['Resting', 'Downloading', 'Uploading']);
    await expect(page.locator('.nl-bar')).toHaveAttribute('aria-valuenow', '100');
    await expect(page.locator('#nl-go')).toHaveText('Test again');
    const polled = d.count('net_bloat_live');
    await page.waitForTimeout(700);
    expect(d.count('net_bloat_live')).toBe(polled);
  });
});

test('the ordering, the rate snapping of the mouse test and the report text', async ({ page }) => {
  app = await start();
  await page.goto(app.url);
  const r = await page.evaluate(() => {
    const { sorted, rate, snap } = window.AP.calc;
    const stamps = (gap, n = 80) => Array.from({ length: n }, (_, i) => i * gap);
    return {
      order: sorted([{ id: 'a', state: 'ok' }, { id: 'b', state: 'info' }, { id: 'c', state: 'look' }, { id: 'd', state: 'ok' },
        { id: 'e', state: 'look' }, { id: 'f', state: 'odd' }]).map((l) => l.id),
      medians: [8, 4, 2, 1.3, 1, 0.6, 0.125, 3].map((g) => rate(stamps(g))),
      few: rate(stamps(1, 60)),
      enough: rate(stamps(1, 61)),
      // pauses (40 ms or more) and duplicate stamps are left out
      gaps: rate([...stamps(1, 40), ...stamps(1, 40).map((t) => t + 500), ...stamps(1, 30).map((t) => t + 1000), 1029, 1029]),
      tie: snap(375),
    };
  });
  expect(r.order).toEqual(['c', 'e', 'b', 'f', 'a', 'd']);
  expect(r.medians).toEqual([125, 250, 500, 1000, 1000, 2000, 8000, 333]);
  expect(r.few).toBeNull();
  expect(r.enough).toBe(1000);
  expect(r.gaps).toBe(1000);
  expect(r.tie).toBe(375);
});
