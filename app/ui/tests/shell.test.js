// The road of one command through the real program: the page served by the loopback host, the injected
// bridge, the dispatcher; the host's refusals; and the hand-over of a second start.
const { test, expect } = require('@playwright/test');
const http = require('node:http');
const { start, runOnce } = require('./program');

let app;
test.beforeEach(async () => { app = await start(); });
test.afterEach(async () => { await app.stop(); });

// A raw request, so that Host and Origin are exactly what the test says.
function raw(method, path, headers = {}, body = '') {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port: app.port, method, path, headers, setHost: !('Host' in headers) },
      (res) => { let b = ''; res.on('data', (d) => { b += d; }); res.on('end', () => resolve({ status: res.statusCode, body: b })); });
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

test('requests without the token, from another origin or for another host are refused', async () => {
  const ipc = `/${app.token}/__frame/ipc`;
  const body = JSON.stringify({ id: 1, name: 'test_echo', args: { text: 'x' } });
  const other = app.token.replace(/^./, (c) => (c === '0' ? '1' : '0'));
  const cases = [
    ['GET', '/index.html', {}, 403],
    ['GET', '/', {}, 403],
    ['GET', `/${other}/index.html`, {}, 403],
    ['GET', `/${app.token}/index.html`, { Host: `evil.example:${app.port}` }, 403],
    ['GET', `/${app.token}/index.html`, { Host: `localhost:${app.port}` }, 403],
    ['GET', `/${app.token}/index.html`, { Origin: 'http://evil.example' }, 403],
    ['POST', ipc, { Origin: 'http://evil.example' }, 403],
    ['POST', ipc, { Origin: `http://127.0.0.1:${app.port + 1}` }, 403],
    ['POST', ipc, {}, 403],
    ['POST', `/${other}/__frame/ipc`, { Origin: app.origin }, 403],
    ['GET', `/${app.token}/tests/shell.test.js`, {}, 404],
    ['GET', `/${app.token}/index.html`, {}, 200],
  ];
  for (const [method, path, headers, status] of cases) {
    const r = await raw(method, path, headers, method === 'POST' ? body : '');
    expect(r.status, `${method} ${path} ${JSON.stringify(headers)}`).toBe(status);
    if (status === 403) expect(r.body).not.toContain('"ok"');
  }
  const ok = await raw('POST', ipc, { Origin: app.origin, 'Content-Type': 'application/json' }, body);
  expect(ok).toEqual({ status: 200, body: '{"id":1,"ok":"x"}' });
});

test('a second start hands its arguments to the first, prints its address and exits 0', async ({ page }) => {
  await page.goto(app.url);
  await page.evaluate(() => {
    window.pages = [];
    window.__KORVELIN__.listen('page', (e) => window.pages.push(e.payload));
  });
  await page.waitForTimeout(500);  // the event poll is waiting by now
  const second = await runOnce(app.data, ['--narvo-page']);
  expect(second.code).toBe(0);
  expect(second.out).not.toContain('Korvelin is running');
  // the second start says where the running one is
  expect(second.out).toContain(`Korvelin is already running at ${app.url}`);
  expect(app.output()).toContain('Press Ctrl+C to stop it.');
  await expect.poll(() => page.evaluate(() => window.pages)).toEqual(['narvo']);
  const third = await runOnce(app.data, []);
  expect(third.code).toBe(0);
  await expect.poll(() => page.evaluate(() => window.pages)).toEqual(['narvo', 'home']);
});
