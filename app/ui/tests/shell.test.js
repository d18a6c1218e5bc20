// The road of one command through the real program: the page served by the loopback host, the injected
// bridge, the dispatcher; the host's refusals; and the hand-over of a second start.
const { test, expect } = require('./fixtures');
const http = require('node:http');
const fs = require('node:fs');
const net = require('node:net');
const zlib = require('node:zlib');
const os = require('node:os');
const path = require('node:path');
const { start, runOnce, visit } = require('./program');

let app;
test.beforeEach(async () => { app = await start(); });
test.afterEach(async () => { await app.stop(); });

// A raw request, so that Host and Origin are exactly what the test says.
function raw(method, path, headers = {}, body = '') {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port: app.port, method, path, headers, setHost: !('Host' in headers) },
      (res) => {
        const parts = [];
        res.on('data', (d) => { parts.push(d); });
        res.on('end', () => {
          const bytes = Buffer.concat(parts);
          resolve({ status: res.statusCode, body: bytes.toString(), bytes, headers: res.headers });
        });
      });
    req.on('error', reject);
    req.end(body);
  });
}

test('the page opens and the real dispatcher answers its commands', async ({ page }) => {
  const res = await page.goto(app.url);
  expect(res.status()).toBe(200);
  expect(res.headers()['content-security-policy']).toContain("default-src 'none'");
  expect(res.headers()['content-security-policy']).toContain("frame-ancestors 'none'");
  // the page enters once boot and ready have answered
  await expect(page.locator('body')).not.toHaveClass(/\bpre\b/);

  expect(await page.evaluate(() => window.AP.call('test_echo', { text: 'hello · Korvelin' }))).toBe('hello · Korvelin');
  expect(await page.evaluate(() => window.AP.call('test_wait', { ms: 50 }))).toBe(50);
  const refused = (name, args) => page.evaluate(([n, a]) => window.AP.call(n, a).then(() => 'answered', (e) => e), [name, args]);
  expect(await refused('Test_echo', {})).toBe('Command Test_echo not found');
  expect(await refused('test_echo ', {})).toBe('Command test_echo  not found');
  expect(await refused('test_echo', {})).toBe(
    'invalid args `text` for command `test_echo`: command test_echo missing required key text');
  expect(await refused('test_echo', { text: 5 })).toBe(
    'invalid args `text` for command `test_echo`: invalid type: integer `5`, expected a string');
  // arguments nested past the limit are refused before anything reads them
  const deep = await page.evaluate(() => {
    let v = 1;
    for (let i = 0; i < 100; i++) v = [v];
    return window.AP.call('test_echo', { text: v }).then(() => 'answered', (e) => e);
  });
  expect(deep).toBe('invalid args `args` for command `test_echo`: recursion limit exceeded');
  // the bridge cannot be replaced by the page
  expect(await page.evaluate(() => { try { window.__KORVELIN__ = null; } catch (_) { /* strict */ } return typeof window.__KORVELIN__.invoke; }))
    .toBe('function');
});

test('a call without the framework is refused with the page\'s own sentence', async ({ page }) => {
  await page.route('**/__frame/bridge.js', (route) => route.fulfill({ status: 200, contentType: 'text/javascript', body: '' }));
  await page.goto(app.url);
  expect(await page.evaluate(() => window.AP.call('test_echo', { text: 'x' }).then(() => 'answered', (e) => e)))
    .toBe('Open this in Korvelin');
  await expect(page.locator('body')).not.toHaveClass(/\bpre\b/);
});

// Changes one hex digit, so the text keeps its length and form.
const flip = (hex) => hex.replace(/^./, (c) => (c === '0' ? '1' : '0'));

test('every request needs the cookie, our origin and our host; start addresses open the page once', async () => {
  const pre = `/${app.prefix}`;
  const ipc = `${pre}/__frame/ipc`;
  const good = app.cookieHeader;
  const token = app.cookie.value;
  const code = app.start.slice(app.start.lastIndexOf('/') + 1);
  const body = JSON.stringify({ id: 1, name: 'test_echo', args: { text: 'x' } });
  const cases = [
    ['GET', '/index.html', { Cookie: good }, 403],
    ['GET', '/', { Cookie: good }, 403],
    ['GET', `${pre}/index.html`, {}, 403],
    ['GET', `${pre}/index.html`, { Cookie: `korvelin=${flip(token)}` }, 403],
    ['GET', `${pre}/index.html`, { Cookie: `korvelin=${token}0` }, 403],
    ['GET', `${pre}/index.html`, { Cookie: `Korvelin=${token}` }, 403],
    ['GET', `${pre}/index.html`, { Cookie: `other=${token}` }, 403],
    ['GET', `/${token}/index.html`, { Cookie: good }, 403],
    ['GET', `/${flip(app.prefix)}/index.html`, { Cookie: good }, 403],
    ['GET', `${pre}/index.html`, { Cookie: good, Host: `evil.example:${app.port}` }, 403],
    ['GET', `${pre}/index.html`, { Cookie: good, Host: `localhost:${app.port}` }, 403],
    ['GET', `${pre}/index.html`, { Cookie: good, Origin: 'http://evil.example' }, 403],
    ['GET', `${pre}/__frame/bridge.js`, {}, 403],
    ['GET', `${pre}/__frame/events`, {}, 403],
    ['POST', ipc, { Origin: app.origin }, 403],
    ['POST', ipc, { Origin: app.origin, Cookie: `korvelin=${flip(token)}` }, 403],
    ['POST', ipc, { Cookie: good, Origin: 'http://evil.example' }, 403],
    ['POST', ipc, { Cookie: good, Origin: `http://127.0.0.1:${app.port + 1}` }, 403],
    ['POST', ipc, { Cookie: good }, 403],
    ['POST', `/${flip(app.prefix)}/__frame/ipc`, { Cookie: good, Origin: app.origin }, 403],
    // the start address the harness used, a code never handed out, the token as a code
    ['GET', `${pre}/__frame/start/${code}`, {}, 403],
    ['GET', `${pre}/__frame/start/${flip(code)}`, {}, 403],
    ['GET', `${pre}/__frame/start/${token}`, {}, 403],
    ['GET', `${pre}/tests/shell.test.js`, { Cookie: good }, 404],
    ['GET', `${pre}/index.html`, { Cookie: good }, 200],
    ['GET', `${pre}/index.html`, { Cookie: `a=1; korvelin=${flip(token)}; ${good}; b=2` }, 200],
    // a used start address in a browser that holds the cookie: a reload, a second tab
    ['GET', `${pre}/__frame/start/${code}`, { Cookie: good }, 303],
  ];
  for (const [method, p, headers, status] of cases) {
    const r = await raw(method, p, headers, method === 'POST' ? body : '');
    expect(r.status, `${method} ${p} ${JSON.stringify(headers)}`).toBe(status);
    if (status === 403) expect(r.body).not.toContain('"ok"');
  }
  const ok = await raw('POST', ipc, { Origin: app.origin, Cookie: good, 'Content-Type': 'application/json' }, body);
  expect([ok.status, ok.body]).toEqual([200, '{"id":1,"ok":"x"}']);

  // the cookie the start address set: the token, for the page's path alone, out of the page's reach
  expect(app.cookie.path).toBe(`/${app.prefix}/`);
  expect(app.cookie.attributes).toEqual(expect.arrayContaining(['HttpOnly', 'SameSite=Strict']));
  expect(app.output()).not.toContain(token);
  const used = await visit(app.start);
  expect(used.status).toBe(403);
  expect(used.body).toBe('This start address of Korvelin was already used (each one opens the page once). '
    + 'Start Korvelin again to get a new one; the running copy hands it over.\n');

  // a new start address from the running program opens the page once, with the same cookie
  const next = await app.fresh();
  expect(next).toMatch(new RegExp(`^${app.origin}/${app.prefix}/__frame/start/[0-9a-f]{32}$`));
  expect(next).not.toBe(app.start);
  const first = await visit(next);
  expect([first.status, first.location, first.cookie && first.cookie.value]).toEqual([303, `/${app.prefix}/index.html`, token]);
  expect((await visit(next)).status).toBe(403);
});

test('page files come as built in (Brotli) to a client that takes it, decoded otherwise; pages get the bridge', async () => {
  const cookie = { Cookie: app.cookieHeader };
  for (const file of ['app.js', 'app.css', 'fonts.css', 'narvo-icon.png']) {
    const plain = await raw('GET', `/${app.prefix}/${file}`, cookie);
    const packed = await raw('GET', `/${app.prefix}/${file}?v=2`, { ...cookie, 'Accept-Encoding': 'gzip, deflate, br' });
    const refused = await raw('GET', `/${app.prefix}/${file}`, { ...cookie, 'Accept-Encoding': 'gzip, br;q=0' });
    expect([plain.status, packed.status, refused.status], file).toEqual([200, 200, 200]);
    expect(plain.bytes.equals(fs.readFileSync(path.join(__dirname, '..', file))), file).toBe(true);
    expect(packed.headers['content-encoding'], file).toBe('br');
    expect(zlib.brotliDecompressSync(packed.bytes).equals(plain.bytes), file).toBe(true);
    expect(refused.headers['content-encoding'], file).toBeUndefined();
    expect(packed.headers['content-security-policy']).toContain("default-src 'none'");
  }
  const page = await raw('GET', `/${app.prefix}/index.html`, { ...cookie, 'Accept-Encoding': 'br' });
  expect(page.headers['content-encoding']).toBeUndefined();
  expect(page.body).toContain(`<script src="/${app.prefix}/__frame/bridge.js"></script>`);
});

test('the browser gets a one-time start address: the token is in no argument and no output', async ({ browser }) => {
  await app.stop();
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'korvelin-browser-'));
  try {
    // a stand-in Chromium that notes its process id and stays, as the real one does while its window is open
    fs.writeFileSync(path.join(dir, 'chromium'), '#!/bin/sh\necho $$ >> "$(dirname "$0")/pids"\nwhile :; do sleep 1; done\n', { mode: 0o755 });
    app = await start({ exchange: false, browser: dir });
    const argv = async (n) => {
      await expect.poll(() => (fs.existsSync(path.join(dir, 'pids')) ? fs.readFileSync(path.join(dir, 'pids'), 'utf8').trim().split('\n').length : 0)).toBe(n);
      const pid = fs.readFileSync(path.join(dir, 'pids'), 'utf8').trim().split('\n')[n - 1];
      return fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0');
    };
    const args = await argv(1);
    expect(args).toContain(`--app=${app.start}`);
    expect(app.output()).toContain('Close its window or press Ctrl+C here to stop it.');

    // the browser's first load sets the cookie and lands on the page; a reload and the start address
    // again work in the same browser
    const context = await browser.newContext();
    const page = await context.newPage();
    const res = await page.goto(app.start);
    expect(res.url()).toBe(app.url);
    expect(res.status()).toBe(200);
    expect(await page.evaluate(() => window.AP.call('test_echo', { text: 'through the cookie' }))).toBe('through the cookie');
    const [cookie] = await context.cookies();
    expect(cookie).toMatchObject({ name: 'korvelin', path: `/${app.prefix}/`, httpOnly: true, sameSite: 'Strict' });
    expect(await page.evaluate(() => document.cookie)).toBe('');
    await page.reload();
    expect(await page.evaluate(() => window.AP.call('test_echo', { text: 'again' }))).toBe('again');
    expect((await page.goto(app.start)).url()).toBe(app.url);

    // another browser without the cookie is refused in words
    const other = await browser.newContext();
    const stranger = await other.newPage();
    const refused = await stranger.goto(app.start);
    expect(refused.status()).toBe(403);
    await expect(stranger.locator('body')).toContainText('already used');
    expect((await raw('GET', `/${app.prefix}/index.html`)).status).toBe(403);

    // a later start: a fresh address, printed and given to the browser, never the token
    const second = await runOnce(app.data, []);
    expect(second.code).toBe(0);
    const handed = /Korvelin is already running at (\S+)/.exec(second.out)[1];
    expect(handed).not.toBe(app.start);
    expect(await argv(2)).toContain(`--app=${handed}`);
    expect((await stranger.goto(handed)).url()).toBe(app.url);
    await expect(stranger.locator('body')).not.toHaveClass(/\bpre\b/);

    const token = cookie.value;
    expect(token).toMatch(/^[0-9a-f]{32}$/);
    for (const [what, text] of [['first browser', args.join(' ')], ['second browser', (await argv(2)).join(' ')],
      ['program', fs.readFileSync(`/proc/${app.pid}/cmdline`, 'utf8')], ['output', app.output()], ['second start', second.out]]) {
      expect(text, what).not.toContain(token);
    }
    await context.close();
    await other.close();
  } finally {
    await app.stop();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('a second start hands its arguments to the first, prints a fresh start address and exits 0', async ({ page }) => {
  await page.goto(app.url);
  await page.evaluate(() => {
    window.pages = [];
    window.__KORVELIN__.listen('page', (e) => window.pages.push(e.payload));
  });
  await page.waitForTimeout(500);  // the event poll is waiting by now
  const second = await runOnce(app.data, ['--narvo-page']);
  expect(second.code).toBe(0);
  expect(second.out).not.toContain('Korvelin is running');
  // the second start says where the running one is: a start address of its own, unused
  const handed = /Korvelin is already running at (http:\/\/127\.0\.0\.1:\d+\/[0-9a-f]{32}\/__frame\/start\/[0-9a-f]{32})\n/.exec(second.out);
  expect(handed && handed[1].startsWith(`${app.origin}/${app.prefix}/`)).toBe(true);
  expect(handed[1]).not.toBe(app.start);
  expect(second.out).not.toContain(app.cookie.value);
  expect(app.output()).toContain('Press Ctrl+C to stop it.');
  await expect.poll(() => page.evaluate(() => window.pages)).toEqual(['narvo']);
  const third = await runOnce(app.data, []);
  expect(third.code).toBe(0);
  await expect.poll(() => page.evaluate(() => window.pages)).toEqual(['narvo', 'home']);
  expect((await visit(handed[1])).status).toBe(303);
});

test('thirty-two slow heads and thirty-two idle event waits leave the page answered within a second', async ({ page }) => {
  await page.goto(app.url);
  await expect(page.locator('body')).not.toHaveClass(/\bpre\b/);
  const sockets = [];
  const open = () => {
    const s = net.connect(app.port, '127.0.0.1');
    s.on('error', () => {});
    s.on('data', () => {});
    s.on('end', () => { s.ended = true; });
    sockets.push(s);
    return s;
  };
  let drip;
  try {
    // waits past any event this test makes: they stay parked for their whole 20 s
    const { next } = JSON.parse((await raw('GET', `/${app.prefix}/__frame/events`, { Cookie: app.cookieHeader })).body);
    for (let i = 0; i < 32; i++) {
      open().write(`GET /${app.prefix}/__frame/events?after=${next + 1000} HTTP/1.1\r\nHost: 127.0.0.1:${app.port}\r\n`
        + `Cookie: ${app.cookieHeader}\r\n\r\n`);
    }
    // heads without the cookie that come one line every two seconds
    const slow = Array.from({ length: 32 }, () => open());
    for (const s of slow) s.write(`GET /${app.prefix}/index.html HTTP/1.1\r\n`);
    let line = 0;
    drip = setInterval(() => { line++; for (const s of slow) if (!s.destroyed) s.write(`X-Slow-${line}: 1\r\n`); }, 2000);
    for (let round = 0; round < 10; round++) {
      const took = await page.evaluate(() => {
        const t0 = performance.now();
        return window.AP.call('test_echo', { text: 'still here' }).then((v) => [v, performance.now() - t0]);
      });
      expect(took[0]).toBe('still here');
      expect(took[1], `round ${round}`).toBeLessThan(1000);
      await page.waitForTimeout(500);
    }
    // the slow heads were closed at their deadline
    expect(slow.every((s) => s.ended)).toBe(true);
  } finally {
    clearInterval(drip);
    for (const s of sockets) s.destroy();
  }
});
