// Starts the Linux program (KORVELIN_BIN) on a data folder of its own and finds the page's address.
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const BIN = process.env.KORVELIN_BIN || path.resolve(__dirname, '../../../build/linux/app/korvelin');

function env(data) {
  return { ...process.env, KORVELIN_DATA: data, KORVELIN_NO_BROWSER: '1', KORVELIN_TEST_COMMANDS: '1' };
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

// Starts the program and waits for its address: { url, origin, token, data, stop() }.
// `files` are written into the data folder first (name -> text or bytes); `args` go on its command line;
// `machine` edits the simulated PC (the parsed sim-machine.json) before the program starts on it.
async function start({ files = {}, args = [], machine = null } = {}) {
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
  const p = spawn(BIN, args, { env: env(data), stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '';
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('no address from the program: ' + out)), 15000);
    const look = (d) => {
      out += d;
      const m = /Korvelin is running at (http:\/\/127\.0\.0\.1:(\d+)\/([0-9a-f]{32})\/index\.html)/.exec(out);
      if (!m) return;
      clearTimeout(timer);
      resolve({
        url: m[1], port: Number(m[2]), origin: `http://127.0.0.1:${m[2]}`, token: m[3], data, spawned,
        output: () => out,
        exited: () => new Promise((done) => { if (p.exitCode !== null) done(p.exitCode); else p.on('exit', done); }),
        stop: () => new Promise((done) => {
          if (p.exitCode !== null) { cleanUp(data); done(); return; }
          p.on('exit', () => { cleanUp(data); done(); });
          p.kill('SIGTERM');
        }),
      });
    };
    p.stdout.on('data', look);
    p.stderr.on('data', (d) => { out += d; });
    p.on('exit', (code) => reject(new Error(`the program ended with ${code}: ${out}`)));
  });
}

module.exports = { start, runOnce };
