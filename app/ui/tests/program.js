// Starts the Linux program (KORVELIN_BIN) on a data folder of its own and finds the page's address.
const { spawn } = require('node:child_process');
const http = require('node:http');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const BIN = process.env.KORVELIN_BIN || path.resolve(__dirname, '../../../build/linux/app/korvelin');

// `browser`: a folder whose `chromium` the program starts in place of a browser (PATH goes there first).
function env(data, browser = null) {
  const e = { ...process.env, KORVELIN_DATA: data, KORVELIN_NO_BROWSER: '1', KORVELIN_TEST_COMMANDS: '1' };
  if (browser) {
    delete e.KORVELIN_NO_BROWSER;
    e.PATH = `${browser}:${e.PATH}`;
  }
  return e;
}

// A raw GET of a start address (no redirect followed): { status, location, cookie, body }, where
// cookie is { name, value, path, attributes } of the first Set-Cookie, if any.
function visit(address, headers = {}) {
  return new Promise((resolve, reject) => {
    http.get(address, { headers }, (res) => {
      let body = '';
      res.on('data', (d) => { body += d; });
      res.on('end', () => {
        const set = (res.headers['set-cookie'] || [])[0];
        let cookie = null;
        if (set) {
          const [pair, ...rest] = set.split(';').map((x) => x.trim());
          const eq = pair.indexOf('=');
          const p = rest.find((a) => /^path=/i.test(a));
          cookie = { name: pair.slice(0, eq), value: pair.slice(eq + 1), path: p ? p.slice(5) : null, attributes: rest };
        }
        resolve({ status: res.statusCode, location: res.headers.location || null, cookie, body });
      });
    }).on('error', reject);
  });
}

// Browser contexts of this worker that should hold the cookie of every program started (see fixtures.js).
const contexts = new Set();
const running = new Set();
function cookieFor(app) {
  return { name: app.cookie.name, value: app.cookie.value, domain: '127.0.0.1', path: app.cookie.path, httpOnly: true, sameSite: 'Strict' };
}
async function admit(context) {
  contexts.add(context);
  const list = [...running].filter((a) => a.cookie).map(cookieFor);
  if (list.length) await context.addCookies(list);
  return () => contexts.delete(context);
}

// Runs the program to its end: { code, out }.
function runOnce(data, args) {
  return new Promise((resolve, reject) => {
    const p = spawn(BIN, args, { env: env(data), stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    p.stdout.on('data', (d) => { out += d; });
    p.stderr.on('data', (d) => { out += d; });
    const timer = setTimeout(() => { p.kill('SIGKILL'); reject(new Error('the program did not end: ' + out)); }, 15000);
    p.on('exit', (code) => { clearTimeout(timer); resolve({ code, out }); });
  });
}

// The update state a test starts with: checked just now, so the page's quiet check 6 s after start
// stays on this machine (the program goes to the network only for a check more than a day old).
function freshUpdateState() {
  return JSON.stringify({ auto: true, last: Math.floor(Date.now() / 1000), ready: null }, null, 2);
}

// Ends every process still running on a data folder (the companion the program started outlives
// it), then removes the folder.
function cleanUp(data) {
  const mark = Buffer.from(`KORVELIN_DATA=${data}\0`);
  let ids = [];
  try { ids = fs.readdirSync('/proc').filter((n) => /^\d+$/.test(n)); } catch (_) { ids = []; }
  for (const id of ids) {
    let environ;
    try { environ = fs.readFileSync(`/proc/${id}/environ`); } catch (_) { continue; }
    if (environ.indexOf(mark) === 0 || environ.includes(Buffer.concat([Buffer.from([0]), mark]))) {
      try { process.kill(Number(id), 'SIGKILL'); } catch (_) { /* already gone */ }
    }
  }
  fs.rmSync(data, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
}

// Starts the program and waits for its one-time start address, which the harness exchanges for the
// page's cookie (unless `exchange` is false): { url (the page), start (the start address, used), prefix,
// origin, port, cookie, cookieHeader, data, admit(context), fresh(), stop() }. Every browser context of
// the page fixture (fixtures.js) gets the cookie, so that `page.goto(app.url)` opens the page.
// `files` are written into the data folder first (name -> text or bytes); `args` go on its command line;
// `machine` edits the simulated PC (the parsed sim-machine.json) before the program starts on it;
// `browser` is a folder with a stand-in `chromium` the program starts with the start address.
async function start({ files = {}, args = [], machine = null, exchange = true, browser = null } = {}) {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'korvelin-page-'));
  const all = { 'update.json': freshUpdateState(), ...files };
  for (const [name, body] of Object.entries(all)) {
    if (body === null) continue;
    fs.mkdirSync(path.dirname(path.join(data, name)), { recursive: true });
    fs.writeFileSync(path.join(data, name), body);
  }
  if (machine) {
    // a run that only writes the checkup report makes the simulated PC and its drive
    const report = path.join(data, 'first-report.json');
    const r = await runOnce(data, ['--report', report]);
    if (r.code !== 0) throw new Error('the simulated PC could not be made: ' + r.out);
    fs.rmSync(report, { force: true });
    const file = path.join(data, 'sim-machine.json');
    // numbers past 2^53 (a Wi-Fi card's unknown speed is 2^64 - 1) pass through as their digits
    const big = /([:[,]\s*)(\d{16,})(?=\s*[,\]}])/g;
    const m = JSON.parse(fs.readFileSync(file, 'utf8').replace(big, '$1"big:$2"'));
    machine(m);
    fs.writeFileSync(file, JSON.stringify(m, null, 2).replace(/"big:(\d+)"/g, '$1'));
  }
  const spawned = performance.timeOrigin + performance.now();
  const p = spawn(BIN, args, { env: env(data, browser), stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '';
  const app = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('no address from the program: ' + out)), 15000);
    const look = (d) => {
      out += d;
      const m = /Korvelin is running at (http:\/\/127\.0\.0\.1:(\d+)\/([0-9a-f]{32})\/__frame\/start\/[0-9a-f]{32})\n/.exec(out);
      if (!m) return;
      clearTimeout(timer);
      const origin = `http://127.0.0.1:${m[2]}`;
      const a = {
        start: m[1], port: Number(m[2]), origin, prefix: m[3], url: `${origin}/${m[3]}/index.html`, data, spawned,
        cookie: null, cookieHeader: '',
        output: () => out,
        pid: p.pid,
        admit: (context) => context.addCookies([cookieFor(a)]),
        // a new start address from the running program, asked as a later start asks (the lock file's
        // hand-over); the program takes it as a start without arguments
        fresh: () => fresh(data),
        exited: () => new Promise((done) => { if (p.exitCode !== null) done(p.exitCode); else p.on('exit', done); }),
        stop: () => new Promise((done) => {
          running.delete(a);
          if (p.exitCode !== null || p.signalCode !== null) { cleanUp(data); done(); return; }
          p.on('exit', () => { cleanUp(data); done(); });
          p.kill('SIGTERM');
        }),
      };
      resolve(a);
    };
    p.stdout.on('data', look);
    p.stderr.on('data', (d) => { out += d; });
    p.on('exit', (code) => reject(new Error(`the program ended with ${code}: ${out}`)));
  });
  if (exchange) {
    const r = await visit(app.start);
    if (r.status !== 303 || !r.cookie) throw new Error(`the start address gave ${r.status}: ${r.body}`);
    app.cookie = r.cookie;
    app.cookieHeader = `${r.cookie.name}=${r.cookie.value}`;
    running.add(app);
    await Promise.all([...contexts].map((c) => c.addCookies([cookieFor(app)]).catch(() => {})));
  }
  return app;
}

// A fresh start address from the program running on a data folder, through its lock file's hand-over.
async function fresh(data) {
  const lock = fs.readdirSync(data).find((n) => n.endsWith('.lock'));
  const { port, token } = JSON.parse(fs.readFileSync(path.join(data, lock), 'utf8'));
  const body = JSON.stringify({ args: [], cwd: data });
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port, method: 'POST', path: `/${token}/__frame/handover`,
      headers: { 'Content-Type': 'application/json' } }, (res) => {
      let b = '';
      res.on('data', (d) => { b += d; });
      res.on('end', () => (res.statusCode === 200 ? resolve(b) : reject(new Error(`hand-over gave ${res.statusCode}: ${b}`))));
    });
    req.on('error', reject);
    req.end(body);
  });
}

module.exports = { start, runOnce, visit, admit };
