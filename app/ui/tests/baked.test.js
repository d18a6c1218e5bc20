// The pictures the Narvo page bakes for the companion, through the real program's save_narvo: each
// stored byte for byte as the page made it, in the layout the companion reads, and taken by the
// companion's own reading (narvo-picture-check: scene::png and its size rules); and the pictures a
// user picks: photos, stickers, a huge JPEG, a PNG that claims 30000 x 30000 pixels, files that are
// not pictures.
const { test, expect } = require('./fixtures');
const fs = require('node:fs');
const { start } = require('./program');
const { door, entered, readJson, narvoCtl } = require('./helpers');
const { openPage } = require('./pages');
const { decode, fnv, companionReads, photo, sticker, claims, fileBytes } = require('./pictures');

let app;
test.afterEach(async () => { if (app) await app.stop(); app = null; });

const ctl = narvoCtl;
const narvo = (page) => openPage(page, app, 'narvo');
const px = (img, x, y) => Array.from(img.data.subarray((y * img.width + x) * 4, (y * img.width + x) * 4 + 4));
const saves = (d) => d.args('save_narvo');
const lastSave = (d) => saves(d)[saves(d).length - 1];

// The newest picture sent under art[key] (by the saves from number `from` on), once the file in the
// data folder holds exactly its bytes; decoded, and checked against the companion's own reading.
async function stored(d, key, from = 0) {
  let sent = null;
  await expect.poll(() => {
    const withIt = saves(d).slice(from).filter((s) => s.art && s.art[key]);
    if (!withIt.length) return 'not sent';
    sent = Buffer.from(withIt[withIt.length - 1].art[key], 'base64');
    const file = fileBytes(app.data, `${key}.png`);
    return file && file.equals(sent) ? 'stored' : 'not stored';
  }, { timeout: 10000 }).toBe('stored');
  const img = decode(sent);
  const seen = companionReads(app.data)[`${key}.png`];
  expect(seen).toEqual({ decoded: true, width: img.width, height: img.height, taken: true, rgba: fnv(img.data) });
  return img;
}
// The save that answers the last change: sent after it, and settled.
async function nextSave(page, d, act) {
  const n = saves(d).length;
  await act();
  await expect.poll(() => saves(d).length, { timeout: 8000 }).toBeGreaterThan(n);
  await page.waitForTimeout(450);
  return lastSave(d);
}
const maskWidth = (page, ico) => page.evaluate((k) => {
  const m = window.AP.nv.maskOf(k);
  return Math.round(240 * m.width / m.height);
}, ico);

test('each centre sends its own picture, stored byte for byte and taken by the companion', async ({ page }) => {
  app = await start();
  const d = await door(page);
  await narvo(page);
  // one nap pose for both cats, so the LED cat can be compared with the pixel cat
  await page.click(ctl('nap', 'tuck'));
  await expect.poll(() => saves(d).filter((s) => s.art.cat).length).toBeGreaterThan(1);
  const cat = await stored(d, 'cat');
  expect([cat.width, cat.height]).toEqual([137, 1274]);
  const alphas = new Set();
  for (let i = 3; i < cat.data.length; i += 4) alphas.add(cat.data[i]);
  expect([...alphas].sort((a, b) => a - b)).toEqual([0, 255]);
  // 14 frames of one breath: the first breathed out, the last breathed in, the body grows between
  const frame = (img, i, fh) => img.data.subarray(i * fh * img.width * 4, (i + 1) * fh * img.width * 4);
  const opaque = (f) => f.filter((_, k) => k % 4 === 3 && f[k] === 255).length;
  expect(opaque(frame(cat, 13, 91))).toBeGreaterThan(opaque(frame(cat, 0, 91)));
  expect(Buffer.from(frame(cat, 0, 91)).equals(Buffer.from(frame(cat, 13, 91)))).toBe(false);

  await page.click(ctl('mid', 'led'));
  const led = await stored(d, 'led');
  expect([led.width, led.height]).toEqual([548, 5096]);
  expect(Object.keys(lastSave(d).art)).toEqual(['led']);
  // every cat pixel a dot at (4x + 2, 4y + 2) in its own colour; faint squares on the even empty cells
  const wrong = [];
  for (const f of [0, 6, 13]) {
    for (let y = 0; y < 91; y++) {
      for (let x = 0; x < 137; x++) {
        const c = px(cat, x, 91 * f + y);
        const dot = px(led, 4 * x + 2, 364 * f + 4 * y + 2);
        const cell = px(led, 4 * x + 1, 364 * f + 4 * y + 1);
        const want = c[3] === 255 ? c : x % 2 === 0 && y % 2 === 0 ? [255, 214, 170, 18] : null;
        const got = c[3] === 255 ? dot : cell;
        // the faint squares are 7 % opaque: their colour comes back from the canvas within 1
        const off = want ? got.some((v, i) => Math.abs(v - want[i]) > (c[3] === 255 ? 0 : 1)) : got[3] !== 0;
        if (off) wrong.push([f, x, y, got, want]);
      }
    }
  }
  expect(wrong.slice(0, 5)).toEqual([]);

  // the ball is the companion's own: no picture
  const ball = await nextSave(page, d, () => page.click(ctl('mid', 'dvd')));
  expect(ball.art).toEqual({});
  expect(ball.cfg).toMatchObject({ mid: 'dvd', ball: true, text: false, photo: false });
  expect(fileBytes(app.data, 'icon.png')).toBeNull();

  await page.click(ctl('ico', 'heart'));
  const heart = await stored(d, 'icon');
  const W = await maskWidth(page, 'heart');
  expect([heart.width, heart.height]).toEqual([W + 184, 424]);
  const odd = { alpha: 0, green: 0, outside: 0, dim: 0 };
  let shape = 0;
  for (let y = 0; y < heart.height; y++) {
    for (let x = 0; x < heart.width; x++) {
      const [r, g, b, a] = px(heart, x, y);
      if (a !== 255) odd.alpha++;
      if (g !== 0) odd.green++;
      if (r > 0) {
        shape++;
        if (!(x >= 92 && x < 92 + W && y >= 92 && y < 332)) odd.outside++;
        if (b < r) odd.dim++;
      }
    }
  }
  expect(odd).toEqual({ alpha: 0, green: 0, outside: 0, dim: 0 });
  expect(shape).toBeGreaterThan(W * 240 * 0.5);
  expect(px(heart, 40, 212)[2]).toBeGreaterThan(0);  // the glow reaches into the margin
  expect(lastSave(d).cfg).toMatchObject({ ball: false, text: false, photo: false });

  // the cat icon: its detail silhouette shows through the eyes and mouth cut out of the shape
  await page.click(ctl('ico', 'cat'));
  await expect.poll(() => saves(d).filter((s) => s.art.icon).length).toBeGreaterThan(1);
  const catIcon = await stored(d, 'icon');
  let holes = 0;
  for (let i = 0; i < catIcon.data.length; i += 4) if (catIcon.data[i + 1] > 200 && catIcon.data[i] < 60) holes++;
  expect(holes).toBeGreaterThan(150);

  // the pixel style: whole cells, 24 rows of them
  const beforePixel = saves(d).length;
  await page.click(ctl('fin', 'pixel'));
  const pix = await stored(d, 'icon', beforePixel);
  const rows = new Set();
  for (let y = 92; y < 332; y++) if (px(pix, 92 + Math.round(W / 2), y)[0] > 128) rows.add(Math.floor((y - 92) / 10));
  expect(rows.size).toBeGreaterThan(12);
  expect(rows.size).toBeLessThanOrEqual(24);

  // a blank text shows "GG", the same picture as "GG" itself
  await page.click(ctl('fin', 'neon'));
  await page.click(ctl('ico', 'text'));
  const gg = Buffer.from((await nextSave(page, d, () => page.fill('#nv-text', 'GG'))).art.icon, 'base64');
  const blank = Buffer.from((await nextSave(page, d, () => page.fill('#nv-text', '   '))).art.icon, 'base64');
  expect(blank.equals(gg)).toBe(true);
  expect(lastSave(d).cfg).toMatchObject({ text: true, ball: false });
  await stored(d, 'icon');

  // nothing in the centre: no picture changes
  const before = fs.readdirSync(app.data).filter((f) => f.endsWith('.png')).map((f) => [f, fileBytes(app.data, f)]);
  expect((await nextSave(page, d, () => page.click(ctl('mid', 'none')))).art).toEqual({});
  for (const [f, b] of before) expect(fileBytes(app.data, f).equals(b)).toBe(true);
});

test.describe('pictures users pick', () => {
  const choose = async (page, file) => {
    const chooser = page.waitForEvent('filechooser');
    await page.click('#nv-choose');
    await (await chooser).setFiles(file);
  };
  // The upload choice with no picture yet: the chooser opens, and the "?" it shows is saved first.
  const upTo = async (page, d) => {
    await page.click(ctl('mid', 'dvd'));
    const chooser = page.waitForEvent('filechooser');
    await page.click(ctl('ico', 'up'));
    await expect.poll(() => saves(d).some((s) => s.art.icon)).toBe(true);
    await page.waitForTimeout(300);
    return chooser;
  };

  test('a flat photo: icon.png keeps only the glow, photo.png the picture with round corners', async ({ page }) => {
    app = await start();
    const d = await door(page);
    await narvo(page);
    const chooser = await upTo(page, d);
    const n = saves(d).length;
    await chooser.setFiles({ name: 'beach.png', mimeType: 'image/png', buffer: photo(200, 120) });
    await expect(page.locator('#nv-upnote')).toHaveText('Your picture keeps its colors, and the glow changes on every bounce.');
    await expect(page.locator('#nv-keep')).toBeHidden();
    const ph = await stored(d, 'photo', n);
    const icon = await stored(d, 'icon', n);
    expect(lastSave(d).cfg).toMatchObject({ mid: 'dvd', photo: true, ball: false, text: false });
    expect([icon.width, icon.height]).toEqual([400 + 184, 424]);
    expect([ph.width, ph.height]).toEqual([icon.width, icon.height]);
    let glow = 0;
    let coloured = 0;
    for (let i = 0; i < icon.data.length; i += 4) {
      if (icon.data[i] || icon.data[i + 1]) coloured++;
      if (icon.data[i + 2]) glow++;
    }
    expect(coloured).toBe(0);
    expect(glow).toBeGreaterThan(400 * 240);
    // the rounded corner is see-through; inside, the photo's own colours; outside, nothing
    expect(px(ph, 93, 93)[3]).toBe(0);
    expect(px(ph, 92 + 24, 93)[3]).toBe(255);
    expect(px(ph, 92 + 200, 92 + 40)).toEqual(expect.arrayContaining([255]));
    expect(px(ph, 50, 50)[3]).toBe(0);
    expect(companionReads(app.data)['photo.png'].width).toBe(icon.width);
  });

  test('a see-through sticker: its silhouette in R and no photo, until "Keep original colors"', async ({ page }) => {
    app = await start();
    const d = await door(page);
    await narvo(page);
    const chooser = await upTo(page, d);
    const n = saves(d).length;
    await chooser.setFiles({ name: 'badge.png', mimeType: 'image/png', buffer: sticker(200) });
    await expect(page.locator('#nv-upnote')).toHaveText('See-through background found, so the whole icon changes color.');
    await page.waitForTimeout(500);
    const icon = await stored(d, 'icon', n);
    expect(Object.keys(lastSave(d).art)).toEqual(['icon']);
    expect(lastSave(d).cfg.photo).toBe(false);
    // trimmed to the badge: a square shape whose middle is solid and whose corners are empty
    expect(icon.width).toBe(240 + 184);
    expect(px(icon, 212, 212)[0]).toBe(255);
    expect(px(icon, 95, 95)[0]).toBe(0);
    await page.click('#nv-keep');
    await expect(page.locator('#nv-keep')).toHaveAttribute('aria-pressed', 'true');
    await stored(d, 'photo');
    const kept = lastSave(d);
    expect(kept.cfg.photo).toBe(true);
    expect(Object.keys(kept.art)).toEqual(['icon', 'photo']);
    expect(decode(Buffer.from(kept.art.icon, 'base64')).data.filter((_, i) => i % 4 === 0).some((v) => v)).toBe(false);
  });

  test('a 6000 x 4000 JPEG, a PNG claiming 30000 x 30000, files that are no pictures, wrong types', async ({ page }) => {
    app = await start();
    await page.addInitScript(() => {
      window.__urls = 0;
      const make = URL.createObjectURL.bind(URL);
      URL.createObjectURL = (b) => { window.__urls++; return make(b); };
    });
    const d = await door(page);
    await narvo(page);
    const jpeg = Buffer.from(await page.evaluate(async () => {
      const c = document.createElement('canvas');
      c.width = 6000;
      c.height = 4000;
      const x = c.getContext('2d');
      const g = x.createLinearGradient(0, 0, 6000, 4000);
      g.addColorStop(0, '#1d3b6a');
      g.addColorStop(0.6, '#f2853a');
      g.addColorStop(1, '#ffe9cd');
      x.fillStyle = g;
      x.fillRect(0, 0, 6000, 4000);
      x.fillStyle = '#2a170e';
      for (let i = 0; i < 40; i++) x.fillRect(i * 150, 2600 + 300 * Math.sin(i), 120, 1400);
      const blob = await new Promise((ok) => c.toBlob(ok, 'image/jpeg', 0.85));
      const b = new Uint8Array(await blob.arrayBuffer());
      let s = '';
      for (let i = 0; i < b.length; i += 0x8000) s += String.fromCharCode(...b.subarray(i, i + 0x8000));
      return btoa(s);
    }), 'base64');
    expect(jpeg.length).toBeLessThan(8000000);
    const chooser = await upTo(page, d);
    const n = saves(d).length;
    await chooser.setFiles({ name: 'DSC_0412.JPG', mimeType: 'image/jpeg', buffer: jpeg });
    await expect(page.locator('#nv-upnote')).toHaveText('Your picture keeps its colors, and the glow changes on every bounce.', { timeout: 15000 });
    const size = await page.evaluate(() => [window.AP.nv.U.cv.width, window.AP.nv.U.cv.height]);
    expect(size).toEqual([320, 213]);
    await stored(d, 'photo', n);
    const icon = await stored(d, 'icon', n);
    expect([icon.width, icon.height]).toEqual([Math.round(240 * 320 / 213) + 184, 424]);
    const kept = await page.evaluate(() => JSON.parse(localStorage.getItem('korvelin-icon')));
    expect(kept.startsWith('data:image/png;base64,')).toBe(true);
    expect(decode(Buffer.from(kept.slice(22), 'base64')).width).toBe(320);

    // refused: the previous picture stays, and nothing is decoded
    const urls = await page.evaluate(() => window.__urls);
    const saved = saves(d).length;
    for (const [file, note] of [
      [{ name: 'bomb.png', mimeType: 'image/png', buffer: claims(30000, 30000) },
        'That picture has too many pixels to open. Please choose one under 40 megapixels.'],
      [{ name: 'wide.png', mimeType: 'image/png', buffer: claims(20000, 100) },
        'That picture has too many pixels to open. Please choose one under 40 megapixels.'],
      [{ name: 'notes.png', mimeType: 'image/png', buffer: Buffer.from('These are my notes, not a picture.\r\n') },
        'That file could not be opened as a picture. Try a PNG or JPG.'],
      [{ name: 'cut.jpg', mimeType: 'image/jpeg', buffer: Buffer.concat([jpeg.subarray(0, 2), Buffer.from('garbage garbage garbage')]) },
        'That file could not be opened as a picture. Try a PNG or JPG.'],
      [{ name: 'readme.txt', mimeType: 'text/plain', buffer: Buffer.from('hello') },
        'Please choose a PNG, JPG, WebP, GIF or SVG under 8 MB.'],
      [{ name: 'huge.png', mimeType: 'image/png', buffer: Buffer.concat([photo(20, 20), Buffer.alloc(8000001)]) },
        'Please choose a PNG, JPG, WebP, GIF or SVG under 8 MB.'],
    ]) {
      await page.locator('#nv-upnote').evaluate((e) => { e.textContent = ''; });
      await choose(page, file);
      await expect(page.locator('#nv-upnote'), file.name).toHaveText(note);
    }
    expect(await page.evaluate(() => window.__urls)).toBe(urls);
    expect(await page.evaluate(() => [window.AP.nv.U.cv.width, window.AP.nv.U.cv.height])).toEqual([320, 213]);
    await page.waitForTimeout(500);
    expect(saves(d).length).toBe(saved);
  });

  test('an SVG without a size, a dropped file, and the upload kept for the next start', async ({ page }) => {
    app = await start();
    const d = await door(page);
    await narvo(page);
    await (await upTo(page, d)).setFiles({
      name: 'moon.svg', mimeType: 'image/svg+xml',
      buffer: Buffer.from('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><circle cx="5" cy="5" r="4" fill="#fc6"/></svg>'),
    });
    await expect(page.locator('#nv-upnote')).toHaveText('See-through background found, so the whole icon changes color.');
    await stored(d, 'icon');

    await page.click(ctl('ico', 'star'));
    const dropped = await page.evaluateHandle(async (b64) => {
      const bin = atob(b64);
      const bytes = new Uint8Array(bin.length);
      for (let i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i);
      const dt = new DataTransfer();
      dt.items.add(new File([bytes], 'sunset.png', { type: 'image/png' }));
      return dt;
    }, photo(160, 90).toString('base64'));
    const n = saves(d).length;
    await page.dispatchEvent('#nv-dvd', 'drop', { dataTransfer: dropped });
    await expect(page.locator(ctl('ico', 'up'))).toHaveAttribute('aria-pressed', 'true');
    await expect(page.locator('#nv-upnote')).toHaveText('Your picture keeps its colors, and the glow changes on every bounce.');
    const ph = await stored(d, 'photo', n);
    expect(ph.width).toBe(Math.round(240 * 160 / 90) + 184);

    await page.reload();
    await entered(page);
    await page.click('#tb-narvo');
    await expect(page.locator(ctl('ico', 'up'))).toHaveAttribute('aria-pressed', 'true');
    await expect(page.locator('#nv-upnote')).toHaveText('Your picture keeps its colors, and the glow changes on every bounce.');
    expect(await page.evaluate(() => [window.AP.nv.U.cv.width, window.AP.nv.U.cv.height])).toEqual([160, 90]);
    await expect.poll(() => readJson(app.data, 'narvo.json')).toMatchObject({ mid: 'dvd', photo: true });
  });
});
