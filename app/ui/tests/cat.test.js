// The cat renderer (cat.js) in the page: its pictures for fixed seeds against golden pixels, the rules
// every drawing keeps (outlines, LED cells, canvas sizes, folded ears, the cushion), the actions'
// rules (walks, naps, watching the pointer), and a contact sheet of breeds, coats and patterns in
// build/page-shots/ for a person to look at. KORVELIN_GOLDEN=1 writes the golden pictures anew.
const { test, expect } = require('./fixtures');
const fs = require('node:fs');
const path = require('node:path');
const { start } = require('./program');
const { entered } = require('./helpers');
const { decode } = require('./pictures');

const GOLD = path.join(__dirname, 'golden');
const SHOTS = process.env.KORVELIN_SHOTS || path.resolve(__dirname, '../../../build/page-shots');

let app;
test.beforeAll(async () => { app = await start(); });
test.afterAll(async () => { await app.stop(); });
test.beforeEach(async ({ page }) => {
  await page.goto(app.url);
  await entered(page);
});

// Draws in the page: each case is [name, options, look, action, seconds]; the result is a PNG data URL.
const CASES = [
  ['korv-sit', {}, {}, 'sit', 1],
  ['maine-walk', { w: 104 }, { breed: 'maine', coat: 'cocoa', eye: 'gold' }, 'walk', 1.2],
  ['siamese-curl-cushion', {}, { breed: 'siamese', coat: 'cocoa', pat: 'points', eye: 'sky', acc: 'bell', nap: 'curl', bed: 'cushion' }, 'sleep', 2],
  ['persian-roll', {}, { breed: 'persian', coat: 'snow', pat: 'solid', eye: 'copper' }, 'roll', 1.6],
  ['british-calico-swat', {}, { breed: 'british', coat: 'smoke', pat: 'calico', eye: 'copper', acc: 'scarf' }, 'swat', 0.35],
  ['fold-stretch', {}, { breed: 'fold', coat: 'midnight', pat: 'tuxedo', eye: 'leaf' }, 'stretch', 1],
  ['bengal-flop', {}, { breed: 'bengal', coat: 'honey', pat: 'spots', eye: 'leaf', nap: 'flop' }, 'sleep', 2],
  ['sphynx-side-bow', {}, { breed: 'sphynx', coat: 'blush', pat: 'solid', eye: 'sky', acc: 'bow', nap: 'side' }, 'sleep', 2],
  ['lilac-tuck', {}, { coat: 'lilac', pat: 'tabby', nap: 'tuck' }, 'sleep', 2],
  ['korv-flat-bell', {}, { acc: 'bell', nap: 'flat' }, 'sleep', 2],
  ['korv-hop', {}, {}, 'hop', 0.3],
  ['korv-pet-heart', {}, {}, 'pet', 0.5],
];

test('fixed seeds draw the golden pixels', async ({ page }) => {
  const urls = await page.evaluate((cases) => cases.map(([, o, look, act, secs], i) => {
    const cv = document.createElement('canvas');
    const cat = new Cat(cv, { ...o, auto: false, rand: Cat.seeded(1000 + i), look: { ...Cat.LOOK, ...look } });
    cat.do(act);
    cat.dur = Infinity;
    for (let k = 0; k < Math.round(secs * 12); k++) cat.step(1 / 12);
    return cv.toDataURL('image/png');
  }), CASES);
  fs.mkdirSync(GOLD, { recursive: true });
  const differ = [];
  CASES.forEach(([name], i) => {
    const got = Buffer.from(urls[i].split(',')[1], 'base64');
    const file = path.join(GOLD, `cat-${name}.png`);
    if (process.env.KORVELIN_GOLDEN === '1') fs.writeFileSync(file, got);
    const want = decode(fs.readFileSync(file));
    const mine = decode(got);
    let n = 0;
    for (let k = 0; k < Math.max(want.data.length, mine.data.length); k++) if (want.data[k] !== mine.data[k]) n++;
    if (want.width !== mine.width || want.height !== mine.height || n) differ.push(`${name}: ${n} bytes differ`);
  });
  expect(differ).toEqual([]);
});

test('every drawing: sizes, outlines, LED cells, the floor and the cushion', async ({ page }) => {
  const r = await page.evaluate(() => {
    const out = {};
    const mk = (o) => new Cat(document.createElement('canvas'), { auto: false, rand: Cat.seeded(5), ...o });
    out.sizes = [mk({}), mk({ w: 104 }), mk({ led: true }), mk({ w: 104, led: true })].map((c) => [c.cv.width, c.cv.height]);
    const c = mk({});
    c.led = true;
    out.switched = [c.cv.width, c.cv.height];

    // outlines: every owned pixel with an empty neighbour (or on the border) has the outline colour
    const mix = (a, b, t) => a.map((v, i) => Math.round(v + (b[i] - v) * t));
    const looks = [{}, { breed: 'maine', coat: 'snow', nap: 'curl', bed: 'cushion', acc: 'scarf' }, { breed: 'sphynx', pat: 'calico', acc: 'bow' }];
    out.outlines = [];
    for (const look of looks) {
      for (const act of ['sit', 'walk', 'roll', 'sleep', 'swat']) {
        const k = mk({ look: { ...Cat.LOOK, ...look } });
        k.do(act);
        k.dur = Infinity;
        for (let i = 0; i < 12; i++) k.step(1 / 12);
        let bad = 0;
        let edges = 0;
        for (let j = 0; j < Cat.CH; j++) {
          for (let i = 0; i < Cat.CW; i++) {
            const p = j * Cat.CW + i;
            if (!k.own[p]) continue;
            const edge = i === 0 || j === 0 || i === Cat.CW - 1 || j === Cat.CH - 1 || !k.own[p - 1] || !k.own[p + 1] || !k.own[p - Cat.CW] || !k.own[p + Cat.CW];
            if (!edge) continue;
            edges++;
            const m = k.mat[p] || 1;
            const want = m === 18 || m === 19 ? [140, 88, 56] : mix(k.line, k.pal[m], 0.08);
            if ([0, 1, 2].some((q) => k.px[p * 4 + q] !== want[q]) || k.px[p * 4 + 3] !== 255) bad++;
          }
        }
        out.outlines.push([act, edges > 100, bad]);
      }
    }

    // LED cells: dots over cat pixels, faint squares only where both cell coordinates are even
    const led = mk({ led: true });
    const d = led.ctx.getImageData(0, 0, led.cv.width, led.cv.height).data;
    let wrong = 0;
    for (let y = 0; y < 91; y++) {
      for (let x = 0; x < 137; x++) {
        const owned = led.px[(y * 137 + x) * 4 + 3] === 255;
        const cell = d[((4 * y + 1) * led.cv.width + 4 * x + 1) * 4 + 3];
        const dot = d[((4 * y + 2) * led.cv.width + 4 * x + 2) * 4 + 3];
        if (owned ? dot !== 255 : (x % 2 === 0 && y % 2 === 0 ? Math.abs(cell - 18) > 1 : cell !== 0)) wrong++;
      }
    }
    out.led = wrong;

    // the floor: nothing of a standing cat below it; on the cushion the cat lies 3.3 units higher and
    // the cushion itself goes below the floor
    const lowest = (k, pred) => {
      let low = -1;
      for (let p = 0; p < k.own.length; p++) if (k.own[p] && pred(k.mat[p])) low = Math.max(low, Math.floor(p / Cat.CW));
      return low;
    };
    const sleeper = (bed) => {
      const k = mk({ look: { ...Cat.LOOK, nap: 'flat', bed } });
      k.do('sleep');
      k.dur = Infinity;
      for (let i = 0; i < 12; i++) k.step(1 / 12);
      return k;
    };
    const floorCat = sleeper('floor');
    const cushCat = sleeper('cushion');
    out.floor = [lowest(mk({}), () => true), Math.floor(Cat.FLOOR * Cat.S)];
    out.cushion = [lowest(floorCat, () => true), lowest(cushCat, (m) => m !== 18 && m !== 19), lowest(cushCat, (m) => m === 18 || m === 19)];
    return out;
  });
  expect(r.sizes).toEqual([[137, 91], [182, 91], [548, 364], [728, 364]]);
  expect(r.switched).toEqual([548, 364]);
  expect(r.outlines.filter(([, many, bad]) => !many || bad)).toEqual([]);
  expect(r.led).toBe(0);
  expect(r.floor[0]).toBeLessThanOrEqual(r.floor[1]);
  const [floorLow, cushCatLow, cushLow] = r.cushion;
  expect(floorLow - cushCatLow).toBe(Math.round(3.3 * 1.75));
  expect(cushLow).toBeGreaterThan(floorLow + 2);
});

test('breeds: folded ears are head, not ear; proportions change the body', async ({ page }) => {
  const r = await page.evaluate(() => {
    const draw = (look) => {
      const k = new Cat(document.createElement('canvas'), { auto: false, rand: Cat.seeded(9), look: { ...Cat.LOOK, ...look } });
      for (let i = 0; i < 12; i++) k.step(1 / 12);
      return k;
    };
    // with the points pattern ears are marking and the head far above the eyes is cream
    const marksUp = (k) => {
      let n = 0;
      const top = Math.floor((k.q.hy - 7 * k.P.head) * Cat.S);
      for (let p = 0; p < top * Cat.CW; p++) if (k.own[p] && k.mat[p] === Cat.MAT.M) n++;
      return n;
    };
    const area = (k) => k.own.reduce((s, v) => s + (v ? 1 : 0), 0);
    return {
      fold: marksUp(draw({ breed: 'fold', pat: 'points' })),
      pointy: marksUp(draw({ breed: 'korv', pat: 'points' })),
      sphynx: area(draw({ breed: 'sphynx' })),
      british: area(draw({ breed: 'british' })),
    };
  });
  expect(r.fold).toBeLessThan(10);
  expect(r.pointy).toBeGreaterThan(40);
  expect(r.british).toBeGreaterThan(r.sphynx);
});

test('actions: walks need room, naps never repeat, a sleeping cat ignores the pointer, swats cool down', async ({ page }) => {
  const r = await page.evaluate(() => {
    const mk = (o) => new Cat(document.createElement('canvas'), { auto: false, rand: Cat.seeded(21), ...o });
    const narrow = mk({ w: 84 });
    const x0 = narrow.x;
    narrow.do('walk');
    const wide = mk({ w: 104 });
    const wx = wide.x;
    wide.do('walk');
    const naps = [];
    const napper = mk({});
    for (let i = 0; i < 200; i++) {
      napper.do('sleep');
      naps.push(napper.nap);
    }
    const fav = mk({ look: { ...Cat.LOOK, nap: 'side' } });
    fav.do('sleep');
    // the pointer right at the head of a 182 x 121 px canvas
    const rect = { left: 0, top: 0, width: 137 * 2, height: 91 * 2 };
    const head = (k) => [(k.x + k.q.hx) * 1.75 * 2, k.q.hy * 1.75 * 2];
    const sleeper = mk({});
    sleeper.do('sleep');
    const sw0 = sleeper.watch(...head(sleeper), rect);
    const awake = mk({});
    awake.curious = true;
    const sw1 = awake.watch(...head(awake), rect);
    const act1 = awake.act;
    for (let i = 0; i < 12; i++) awake.step(1 / 12);
    const sw2 = awake.watch(...head(awake), rect);
    const far = mk({});
    const sw3 = far.watch(head(far)[0] + 0.7 * 182, head(far)[1], rect);
    return {
      narrow: [narrow.x === x0, narrow.to === x0, narrow.dur], wide: [wx, wide.to, wide.dur],
      repeats: naps.filter((n, i) => i && n === naps[i - 1]).length, kinds: new Set(naps).size, fav: fav.nap,
      sleeper: [sw0, sleeper.gw], swat: [sw1, act1, sw2], far: [sw3, far.act],
    };
  });
  expect(r.narrow).toEqual([true, true, 1.6]);
  const [from, to, dur] = r.wide;
  expect(from).toBe(13);
  // from the middle of 26 units of room it heads for the far 30 %
  expect(to > 26 * 0.7 || to < 26 * 0.3).toBe(true);
  expect(dur).toBeCloseTo(Math.max(1.6, Math.abs(to - from) / 15), 6);
  expect(r.repeats).toBe(0);
  expect(r.kinds).toBe(5);
  expect(r.fav).toBe('side');
  expect(r.sleeper).toEqual([0, 0]);
  expect(r.swat).toEqual([1, 'swat', 0]);
  expect(r.far).toEqual([0, 'sit']);
});

test('a contact sheet of breeds, coats, patterns, accessories and naps', async ({ page }) => {
  const url = await page.evaluate(() => {
    const sc = 2;
    const cw = 137 * sc;
    const ch = 91 * sc + 22;
    const coats = Object.keys(Cat.COATS);
    const pats = Object.keys(Cat.PATS);
    const rows = [];
    rows.push(Object.keys(Cat.BREEDS).map((b) => [Cat.BREEDS[b].name, { breed: b, coat: Cat.BREEDS[b].coat, pat: Cat.BREEDS[b].pat, eye: Cat.BREEDS[b].eye }, 'sit']));
    for (const p of pats) rows.push(coats.map((c) => [`${Cat.COATS[c].label} ${Cat.PATS[p]}`, { coat: c, pat: p }, 'sit']));
    rows.push(Object.keys(Cat.ACC).map((a) => [`Accessory: ${Cat.ACC[a]}`, { acc: a }, 'sit'])
      .concat(Cat.NK.map((n) => [Cat.NAPS[n], { nap: n, acc: 'scarf' }, 'sleep'])));
    rows.push(Cat.NK.map((n) => [`${Cat.NAPS[n]}, cushion`, { nap: n, bed: 'cushion', breed: 'maine', coat: 'smoke', pat: 'tabby', eye: 'gold' }, 'sleep'])
      .concat(['roll', 'stretch', 'walk'].map((a) => [a, { breed: 'bengal', coat: 'honey', pat: 'spots', eye: 'leaf' }, a])));
    const cols = Math.max(...rows.map((r) => r.length));
    const out = document.createElement('canvas');
    out.width = cols * cw;
    out.height = rows.length * ch;
    const o = out.getContext('2d');
    o.fillStyle = '#f3dcc0';
    o.fillRect(0, 0, out.width, out.height);
    o.imageSmoothingEnabled = false;
    o.font = '600 13px Figtree, sans-serif';
    o.textAlign = 'center';
    rows.forEach((row, j) => row.forEach(([label, look, act], i) => {
      const cv = document.createElement('canvas');
      const k = new Cat(cv, { auto: false, rand: Cat.seeded(i + 10 * j), look: { ...Cat.LOOK, ...look } });
      k.do(act);
      k.dur = Infinity;
      k.shut = false;
      for (let s = 0; s < 18; s++) k.step(1 / 12);
      if (j % 2) {
        o.fillStyle = 'rgba(255,255,255,.25)';
        o.fillRect(i * cw, j * ch, cw, ch);
      }
      o.drawImage(cv, i * cw, j * ch, cw, 91 * sc);
      o.fillStyle = '#3b2114';
      o.fillText(label, i * cw + cw / 2, j * ch + ch - 7);
    }));
    return out.toDataURL('image/png');
  });
  fs.mkdirSync(SHOTS, { recursive: true });
  fs.writeFileSync(path.join(SHOTS, 'cat-contact-sheet.png'), Buffer.from(url.split(',')[1], 'base64'));
});
