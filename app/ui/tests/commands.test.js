// The shell's commands as the page sends them, through the loopback host and the real dispatcher,
// against the simulated PC and a data folder of the test's own.
const { test, expect } = require('./fixtures');
const fs = require('node:fs');
const path = require('node:path');
const { PNG } = require('pngjs');
const { start } = require('./program');
const { entered, readJson, send } = require('./helpers');

let app;
test.beforeEach(async ({ page }) => {
  app = await start();
  await page.goto(app.url);
  await entered(page);
});
test.afterEach(async () => { await app.stop(); });

const CFG_KEYS = ['bg', 'clk', 'mid', 'dim', 'rgb', 'spd', 'size', 'text', 'photo', 'ball', 'h24', 'cover'];

// A 137 x 1274 picture (the cat's strip of frames) as PNG bytes.
function catStrip() {
  const png = new PNG({ width: 137, height: 1274 });
  for (let y = 0; y < png.height; y++) {
    for (let x = 0; x < png.width; x++) {
      const i = (y * png.width + x) * 4;
      png.data[i] = (x * 7) & 255;
      png.data[i + 1] = (y * 3) & 255;
      png.data[i + 2] = 90;
      png.data[i + 3] = (x + y) % 5 === 0 ? 0 : 255;
    }
  }
  return PNG.sync.write(png);
}

test('boot gives exactly its keys, in order', async ({ page }) => {
  const { ok } = await send(page, 'boot', {});
  expect(Object.keys(ok)).toEqual(['page', 'version', 'narvo', 'status', 'solo', 'sound', 'pc']);
  expect(ok).toMatchObject({ page: 'home', version: '0.4.0', solo: false, sound: true, pc: null });
  expect(Object.keys(ok.narvo)).toEqual(CFG_KEYS);
  expect(Object.keys(ok.status)).toEqual(['on', 'screens']);
  expect(ok.status.screens.length).toBeGreaterThan(0);
  for (const s of ok.status.screens) {
    expect(Object.keys(s)).toEqual(['name', 'rc', 'main']);
    expect(s.rc).toHaveLength(4);
  }
});

test('set_sound writes mute into app.json, and boot reads it back', async ({ page }) => {
  for (const on of [false, true, false]) {
    expect(await send(page, 'set_sound', { on })).toEqual({ ok: null });
    expect(readJson(app.data, 'app.json')).toMatchObject({ mute: !on });
    expect((await send(page, 'boot', {})).ok.sound).toBe(on);
  }
});

test('save_narvo stores a 137 x 1274 picture and the look; a broken picture changes nothing', async ({ page }) => {
  const bytes = catStrip();
  // the page saves its own look once it has read the stored one; the test's save comes after that
  await expect.poll(() => fs.existsSync(path.join(app.data, 'cat.png')), { timeout: 20000 }).toBe(true);
  await page.evaluate(() => window.AP.flush());
  const { ok: b } = await send(page, 'boot', {});
  const cfg = { ...b.narvo, bg: 'dusk', dim: 70, text: true };
  expect(await send(page, 'save_narvo', { cfg, art: { cat: bytes.toString('base64') } })).toEqual({ ok: null });
  expect(fs.readFileSync(path.join(app.data, 'cat.png')).equals(bytes)).toBe(true);
  expect(readJson(app.data, 'narvo.json')).toMatchObject({ bg: 'dusk', dim: 70, text: true });
  expect((await send(page, 'boot', {})).ok.narvo).toMatchObject({ bg: 'dusk', dim: 70 });

  const before = fs.readFileSync(path.join(app.data, 'narvo.json'), 'utf8');
  const broken = [
    Buffer.from('not a picture').toString('base64'),
    bytes.subarray(0, 400).toString('base64'),
    '%%%% not base64 %%%%',
  ];
  for (const cat of broken) {
    const r = await send(page, 'save_narvo', { cfg: { ...cfg, bg: 'black' }, art: { cat } });
    expect(r).toEqual({ err: 'That picture could not be read.' });
    expect(fs.readFileSync(path.join(app.data, 'cat.png')).equals(bytes)).toBe(true);
    expect(fs.readFileSync(path.join(app.data, 'narvo.json'), 'utf8')).toBe(before);
  }
  expect(fs.existsSync(path.join(app.data, 'led.png'))).toBe(false);
});

test('start_narvo and stop_narvo show in status, and the page follows', async ({ page }) => {
  expect((await send(page, 'status', {})).ok.on).toBe(false);
  // the real companion starts as a process of its own and is on once its window is there
  expect(await send(page, 'start_narvo', { preview: false })).toEqual({ ok: null });
  await expect.poll(async () => (await send(page, 'status', {})).ok.on, { timeout: 10000 }).toBe(true);
  // the page's poll takes it over: the backdrop's energy aims at full
  await expect.poll(() => page.evaluate(() => [window.AP.S.on, window.AP.bg.goal]), { timeout: 6000 }).toEqual([true, 1]);
  expect(await send(page, 'stop_narvo', {})).toEqual({ ok: null });
  await expect.poll(async () => (await send(page, 'status', {})).ok.on, { timeout: 10000 }).toBe(false);
  await expect.poll(() => page.evaluate(() => [window.AP.S.on, window.AP.bg.goal]), { timeout: 6000 }).toEqual([false, 0.68]);
});

test('argument errors come from the host with the key and the command', async ({ page }) => {
  const cases = [
    ['set_sound', {}, 'invalid args `on` for command `set_sound`: command set_sound missing required key on'],
    ['set_sound', { on: 'yes' }, 'invalid args `on` for command `set_sound`: invalid type: string "yes", expected a boolean'],
    ['ready', { logo: [1, 2] }, null],
    ['no_such_command', {}, 'Command no_such_command not found'],
  ];
  for (const [name, args, text] of cases) {
    const r = await send(page, name, args);
    if (text) expect(r, name).toEqual({ err: text });
    else expect(r.err, name).toMatch(/^invalid args `logo` for command `ready`/);
  }
  expect(readJson(app.data, 'app.json')).toBeNull();
});
