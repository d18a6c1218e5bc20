// Korv, the page's pixel-art cat: soft ellipses and capsules as signed distance fields, melted part by
// part, lit from the upper left by the slope of the field, snapped to four tones with a checker dither
// and outlined, into a 137 x 91 buffer shown with hard pixel edges or as LED dots. Poses, naps,
// actions, breathing, blinks, tail flicks, sparks and a heart. No DOM work until a drawing is put on
// its canvas, and every random choice goes through the cat's own source (`rand`).
(() => {
  'use strict';

  const S = 1.75;      // pixels per unit
  const CW = 137;      // buffer width (78 units)
  const CH = 91;       // buffer height (52 units)
  const FLOOR = 47.3;  // units, y grows downwards
  const TAU = Math.PI * 2;

  const hex = (h) => [1, 3, 5].map((i) => parseInt(h.slice(i, i + 2), 16));
  // a toward b by t, per channel, rounded
  const mix = (a, b, t) => [0, 1, 2].map((i) => Math.round(a[i] + (b[i] - a[i]) * t));
  const has = (o, k) => typeof k === 'string' && Object.prototype.hasOwnProperty.call(o, k);

  // ---- Tables -----------------------------------------------------------------------------------

  const BREEDS = {
    korv: { name: 'Korv', desc: 'Fluffy, curious, the original', p: { tail: 1.06, ruff: 0.6 }, pat: 'tabby', coat: 'apricot', eye: 'bark' },
    maine: { name: 'Maine Coon', desc: 'Big, tufted, huge tail', p: { tail: 1.28, ruff: 1, tuft: true, earH: 1.12 }, pat: 'tabby', coat: 'cocoa', eye: 'gold' },
    siamese: { name: 'Siamese', desc: 'Slim, with blue eyes', p: { body: 0.86, tail: 0.62, earH: 1.15, earW: 1.12 }, pat: 'points', coat: 'cocoa', eye: 'sky' },
    persian: { name: 'Persian', desc: 'Round face, cloud of fur', p: { body: 1.12, head: 1.08, tail: 1.22, ruff: 1, earH: 0.62, earW: 0.8, flat: true }, pat: 'solid', coat: 'snow', eye: 'copper' },
    british: { name: 'British Shorthair', desc: 'Chunky and calm', p: { body: 1.16, head: 1.1, tail: 0.9, earH: 0.7, earW: 0.9 }, pat: 'solid', coat: 'smoke', eye: 'copper' },
    fold: { name: 'Scottish Fold', desc: 'Tiny folded ears', p: { body: 1.05, head: 1.08, tail: 0.92, fold: true }, pat: 'tabby', coat: 'smoke', eye: 'gold' },
    bengal: { name: 'Bengal', desc: 'Sleek, with wild spots', p: { body: 0.93, tail: 0.76 }, pat: 'spots', coat: 'honey', eye: 'leaf' },
    sphynx: { name: 'Sphynx', desc: 'All ears, no fluff', p: { body: 0.88, tail: 0.42, earH: 1.25, earW: 1.35 }, pat: 'solid', coat: 'blush', eye: 'sky' },
  };
  const PROP = { body: 1, head: 1, tail: 1, ruff: 0, earH: 1, earW: 1, tuft: false, flat: false, fold: false };

  const COATS = {
    apricot: { label: 'Apricot', fur: '#f2943e', mark: '#ce6424', cream: '#fff1da', line: '#6c3219' },
    honey: { label: 'Honey', fur: '#e2b064', mark: '#8f5a28', cream: '#fff3dc', line: '#5c3719' },
    cocoa: { label: 'Cocoa', fur: '#a06c49', mark: '#5e3a28', cream: '#f6e3cb', line: '#3b2219' },
    smoke: { label: 'Smoke', fur: '#98a0ab', mark: '#69717e', cream: '#eef0f3', line: '#3a404b' },
    midnight: { label: 'Midnight', fur: '#4a4350', mark: '#332d39', cream: '#f3ebe6', line: '#1d1822' },
    snow: { label: 'Snow', fur: '#f8f0e6', mark: '#dccbb8', cream: '#fffdf9', line: '#8c7463' },
    blush: { label: 'Blush', fur: '#efb7a4', mark: '#d48d7c', cream: '#ffece3', line: '#8a4c42' },
    lilac: { label: 'Lilac', fur: '#b9a4cf', mark: '#8d76a8', cream: '#f5eefb', line: '#503f66' },
  };
  const EYES = {
    bark: { label: 'Bark', c: '#8a4a22' }, gold: { label: 'Gold', c: '#ffc53d' }, leaf: { label: 'Leaf', c: '#79c25a' },
    sky: { label: 'Sky', c: '#5bb8ee' }, copper: { label: 'Copper', c: '#ef7a2d' },
  };
  const PATS = { tabby: 'Tabby', solid: 'Solid', tuxedo: 'Tuxedo', calico: 'Calico', points: 'Points', spots: 'Spots' };
  const ACC = { none: 'None', bell: 'Bell', scarf: 'Scarf', bow: 'Bow' };
  const NAPS = { any: 'Surprise me', curl: 'Curled up', flop: 'Flopped over', tuck: 'Tucked in', flat: 'Flat out', side: 'On its side' };
  const NK = ['curl', 'flop', 'tuck', 'flat', 'side'];
  const BEDS = { floor: 'Floor', cushion: 'Cushion' };
  const LOOK = Object.freeze({ breed: 'korv', coat: 'apricot', pat: 'tabby', eye: 'bark', acc: 'none', nap: 'any', bed: 'floor' });

  // Materials
  const F = 1; const CR = 2; const M = 3; const PINK = 4; const DARK = 5; const WHITE = 6;
  const D = 13; const EYE = 14; const RED = 15; const GOLD = 16; const BLUSH = 17; const CUSH = 18; const CUSH2 = 19;
  const FURRY = new Set([F, CR, M, D, RED, GOLD, CUSH, CUSH2]);

  const SIT = {
    bx: 33.5, by: 39.5, brx: 9.6, bry: 7.8, br: 0, cx: 32, cy: 32, crx: 6.6, cry: 7.6, hx: 32, hy: 21.5, hr: 0,
    p1x: 28.8, p1y: 45.4, p2x: 35, p2y: 45.4, p3x: 25.4, p3y: 45.6, p4x: 41, p4y: 45.6,
    tx: 40, ty: 43, ta: -0.05, tc: -0.21, eye: 1, look: 0, ly: 0, belly: 0,
  };
  const POSE_COLS = ['bx', 'by', 'brx', 'bry', 'cx', 'cy', 'crx', 'cry', 'hx', 'hy', 'p1x', 'p2x', 'p3x', 'p4x', 'tx', 'ty', 'ta', 'tc'];
  const poseOf = (row, other) => {
    const p = { ...SIT, ...other };
    POSE_COLS.forEach((k, i) => { p[k] = row[i]; });
    return Object.freeze(p);
  };
  const POSE = {
    sit: Object.freeze({ ...SIT }),
    walk: poseOf([42, 36, 9.4, 6.8, 32, 35.5, 8, 6.6, 21.5, 27, 27.5, 33, 42, 47, 49, 33, -1.05, 0.03]),
    sleep: poseOf([43, 38, 13, 9, 32, 39, 10, 7.5, 23, 36, 22, 29, 43, 48, 52, 42, 0.1, -0.28], { eye: 0 }),
    loaf: poseOf([42, 38.4, 12, 8.8, 32, 39, 9, 8, 23.5, 30.5, 27, 33, 42, 47, 51, 42, 0.05, -0.27]),
    roll: poseOf([43, 39.6, 11.5, 7.6, 32, 39.8, 9, 7, 20.5, 38, 29, 35, 43, 49, 53, 41.5, -0.2, -0.11]),
    stretch: poseOf([46, 33, 8.2, 7.4, 34, 39.5, 9, 6, 22, 36.5, 13, 19, 44.5, 50, 52, 28, -1.25, -0.05], { hr: -0.05, eye: 0 }),
  };
  const POSE_OF = { walk: 'walk', sleep: 'sleep', loaf: 'loaf', roll: 'roll', stretch: 'stretch' };
  const DUR = { sit: 4, loaf: 6, look: 2.8, walk: 3.6, roll: 3.6, stretch: 2.2, sleep: 11, flick: 1.8, pet: 1.8, swat: 0.95, bump: 1.3, hop: 0.9 };
  const PICK = [['flick', 3], ['walk', 3], ['roll', 2.6], ['look', 2], ['stretch', 1.4], ['sit', 1]];

  // ---- Coat patterns ----------------------------------------------------------------------------
  // Each pattern gives the material of a pixel of one kind of part: body(a, b, stripe), head(a, b),
  // tail(segment 0..9), ear(side -1 or +1), and the flat parts leg, paw, muzzle, belly, chest.
  const frac = (v) => v - Math.floor(v);
  const spot = (a, b) => {
    const u = (a + 60) / 4.3;
    const v = (b + 60) / 3.7 + 0.5 * (((Math.floor(u) % 2) + 2) % 2);
    const f = frac(u) - 0.5;
    const g = frac(v) - 0.5;
    return f * f + g * g < 0.085;
  };
  const PATTERN = {
    solid: { body: () => F, head: () => F, tail: () => F, ear: () => F, leg: F, paw: F, muzzle: CR, belly: CR, chest: F },
    tabby: {
      body: (a, b, s) => (s ? M : F),
      head: (a, b) => ((b < -3.4 && (Math.abs(a) < 0.8 || Math.abs(Math.abs(a) - 3) < 0.7)) || (Math.abs(a) > 7.6 && Math.abs(b - 0.6) < 0.6) ? M : F),
      tail: (i) => (i > 6 ? CR : i % 3 === 2 ? M : F),
      ear: () => F, leg: F, paw: CR, muzzle: CR, belly: CR, chest: CR,
    },
    tuxedo: {
      body: () => F,
      head: (a, b) => (Math.abs(a) < 0.5 + 0.5 * Math.max(0, b) && b > -3 ? CR : F),
      tail: (i) => (i > 7 ? CR : F),
      ear: () => F, leg: F, paw: CR, muzzle: CR, belly: CR, chest: CR,
    },
    points: {
      body: () => CR,
      head: (a, b) => (a * a / 13 + (b - 2.6) * (b - 2.6) / 17 < 1 ? M : CR),
      tail: () => M,
      ear: () => M, leg: M, paw: M, muzzle: M, belly: CR, chest: CR,
    },
    calico: {
      body: (a, b) => (Math.sin(0.62 * a + 1) + Math.sin(0.7 * b) > 0.75 ? F : Math.sin(0.55 * a - 1.6) - Math.cos(0.5 * b) > 0.5 ? D : CR),
      head: (a, b) => (a < -1.5 && b < 1.2 ? F : a > 2.8 && b < 0.4 ? D : CR),
      tail: (i) => (i % 4 < 2 ? F : i % 4 === 2 ? D : CR),
      ear: (k) => (k < 0 ? F : D), leg: CR, paw: CR, muzzle: CR, belly: CR, chest: CR,
    },
    spots: {
      body: (a, b) => (b < 4 && spot(a, b) ? M : F),
      head: (a, b) => (b < -3 && Math.abs(Math.abs(a) - 2) < 0.8 ? M : F),
      tail: (i) => (i % 2 === 1 || i > 7 ? M : F),
      ear: () => F, leg: F, paw: CR, muzzle: CR, belly: CR, chest: CR,
    },
  };

  // ---- Shapes -----------------------------------------------------------------------------------

  const E = (x, y, a, b, t = 0) => ({ e: true, x, y, a, b, c: Math.cos(t), s: Math.sin(t), reach: Math.max(a, b) });
  const C = (x1, y1, x2, y2, r1, r2) => ({ e: false, x1, y1, x2, y2, r1, r2, reach: Math.max(r1, r2) });

  const sdf = (sh, px, py) => {
    if (sh.e) {
      const dx = px - sh.x;
      const dy = py - sh.y;
      const u = dx * sh.c + dy * sh.s;
      const v = -dx * sh.s + dy * sh.c;
      const ua = u / sh.a;
      const vb = v / sh.b;
      const k = Math.sqrt(ua * ua + vb * vb);
      const ga = ua / sh.a;
      const gb = vb / sh.b;
      const g = Math.sqrt(ga * ga + gb * gb);
      return g < 0.00001 ? -Math.min(sh.a, sh.b) : k * (k - 1) / g;
    }
    const vx = sh.x2 - sh.x1;
    const vy = sh.y2 - sh.y1;
    const l2 = vx * vx + vy * vy;
    let t = l2 > 0 ? ((px - sh.x1) * vx + (py - sh.y1) * vy) / l2 : 0;
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    const ex = px - (sh.x1 + vx * t);
    const ey = py - (sh.y1 + vy * t);
    return Math.sqrt(ex * ex + ey * ey) - (sh.r1 + (sh.r2 - sh.r1) * t);
  };
  const extent = (shapes) => {
    let x0 = Infinity; let y0 = Infinity; let x1 = -Infinity; let y1 = -Infinity;
    for (const sh of shapes) {
      const xs = sh.e ? [sh.x] : [sh.x1, sh.x2];
      const ys = sh.e ? [sh.y] : [sh.y1, sh.y2];
      for (const x of xs) { x0 = Math.min(x0, x - sh.reach); x1 = Math.max(x1, x + sh.reach); }
      for (const y of ys) { y0 = Math.min(y0, y - sh.reach); y1 = Math.max(y1, y + sh.reach); }
    }
    return [x0, y0, x1, y1];
  };

  // Uniform Catmull-Rom through the points (end points repeated), at parameter s in 0..1.
  const spline = (pts, s) => {
    const n = pts.length - 1;
    const f = Math.min(n - 1e-9, Math.max(0, s * n));
    const i = Math.floor(f);
    const t = f - i;
    const p0 = pts[Math.max(0, i - 1)];
    const p1 = pts[i];
    const p2 = pts[i + 1];
    const p3 = pts[Math.min(n, i + 2)];
    const c = (a, b, cc, d) => 0.5 * (2 * b + (-a + cc) * t + (2 * a - 5 * b + 4 * cc - d) * t * t + (-a + 3 * b - 3 * cc + d) * t * t * t);
    return [c(p0[0], p1[0], p2[0], p3[0]), c(p0[1], p1[1], p2[1], p3[1])];
  };

  // Mulberry32: a small seeded source of numbers in 0..1, for tests and reproducible pictures.
  const seeded = (seed) => {
    let a = seed >>> 0;
    return () => {
      a = (a + 0x6d2b79f5) >>> 0;
      let t = a;
      t = Math.imul(t ^ (t >>> 15), t | 1);
      t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
      return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
  };

  const HEART = ['.##.##.', '#o##wo#', '#ooooo#', '#ooood#', '.#oddd.', '..#dd..', '...#...'];
  const HEART_C = { '#': '#6d2437', o: '#ee6470', d: '#b93c57', w: '#ffffff' };

  // ---- The renderer -----------------------------------------------------------------------------

  class Cat {
    constructor(canvas, o = {}) {
      this.cv = canvas;
      this.rand = typeof o.rand === 'function' ? o.rand : Math.random;
      this.w = o.w || 78;
      this.auto = o.auto !== false;
      this._led = !!o.led;
      this.W = Math.round(this.w * S);
      const n = CW * CH;
      this.own = new Uint8Array(n);
      this.mat = new Uint8Array(n);
      this.sh = new Float32Array(n);
      this.ln = new Float32Array(n);
      this.dist = new Float32Array(n);
      this.px = new Uint8ClampedArray(n * 4);
      this.tones = new Map();
      this.setLook(o.look || LOOK, true);
      this.q = { ...POSE[POSE_OF[o.pose] || 'sit'] };
      this.act = 'sit';
      this.t = 0;
      this.dur = 4;
      this.age = this.rand() * 9;
      this.x = (this.w - 78) / 2;
      this.dir = 1;
      this.flick = 0;
      this.nf = 1.5;
      this.blink = 2;
      this.shut = false;
      this.nap = null;
      this.sparks = [];
      this.heart = 0;
      this.gx = 0; this.gy = 0; this.gw = 0;
      this.curious = null;
      this.swatAt = -1e9;
      this.from = this.x; this.to = this.x;
      this.pn = 0;
      this.oy = 0;
      this.size();
      this.do(o.pose || 'sit');
      this.dur = 4;
      this.step(0);
    }

    size() {
      if (!this.cv) return;
      const u = this._led ? 4 : 1;
      this.cv.width = this.W * u;
      this.cv.height = CH * u;
      this.ctx = this.cv.getContext('2d');
    }

    get led() { return this._led; }
    set led(v) {
      if (!!v === this._led) return;
      this._led = !!v;
      this.size();
      this.draw();
    }

    setLook(look, quiet) {
      const l = { ...LOOK };
      for (const k of Object.keys(LOOK)) if (look && typeof look[k] === 'string') l[k] = look[k];
      if (!has(BREEDS, l.breed)) l.breed = LOOK.breed;
      if (!has(COATS, l.coat)) l.coat = LOOK.coat;
      if (!has(PATS, l.pat)) l.pat = LOOK.pat;
      if (!has(EYES, l.eye)) l.eye = LOOK.eye;
      if (!has(ACC, l.acc)) l.acc = LOOK.acc;
      if (!has(NAPS, l.nap)) l.nap = LOOK.nap;
      if (!has(BEDS, l.bed)) l.bed = LOOK.bed;
      this.look = l;
      this.P = { ...PROP, ...BREEDS[l.breed].p };
      this.pat = PATTERN[l.pat];
      const co = COATS[l.coat];
      const fur = hex(co.fur);
      const line = hex(co.line);
      const pal = [];
      pal[F] = fur;
      pal[CR] = l.pat === 'solid' ? mix(fur, [255, 250, 242], 0.28) : hex(co.cream);
      pal[M] = hex(co.mark);
      pal[PINK] = [243, 150, 140];
      pal[DARK] = mix(line, [20, 10, 10], 0.45);
      pal[WHITE] = [255, 255, 255];
      pal[D] = mix(line, fur, 0.18);
      pal[EYE] = hex(EYES[l.eye].c);
      pal[RED] = [224, 82, 60];
      pal[GOLD] = [255, 214, 108];
      pal[BLUSH] = mix(fur, [255, 120, 110], 0.45);
      pal[CUSH] = [250, 226, 196];
      pal[CUSH2] = [226, 176, 132];
      this.pal = pal;
      this.line = line;
      this.dk = mix(line, [70, 34, 62], 0.45);
      this.tones.clear();
      if (!quiet) this.draw();
    }

    // ---- Actions --------------------------------------------------------------------------------

    do(action) {
      this.act = action;
      this.t = 0;
      this.dur = has(DUR, action) ? DUR[action] : 3;
      const r = this.rand;
      if (action === 'sleep') {
        if (this.look.nap !== 'any') this.nap = this.look.nap;
        else {
          const pool = NK.filter((k) => k !== this.nap);
          this.nap = pool[Math.floor(r() * pool.length) % pool.length];
        }
      } else if (action === 'walk') {
        const room = this.w - 78;
        this.from = this.x;
        if (room > 8) {
          this.to = this.x > room / 2 ? r() * 0.3 * room : room - r() * 0.3 * room;
        } else {
          this.to = this.x;
        }
        if (this.to !== this.x) this.dir = this.to < this.x ? 1 : -1;
        this.dur = Math.max(1.6, Math.abs(this.to - this.from) / 15);
      } else if (action === 'flick') {
        this.flick = 1;
      } else if (action === 'pet') {
        for (let i = 0; i < 7; i++) this.sparks.push({ x: 16 + 32 * r(), y: 16 + 8 * r(), v: 4 + 6 * r(), l: 0.8 + 0.6 * r() });
        this.heart = 1.7;
      } else if (action === 'bump') {
        this.heart = 1.7;
      } else if (action === 'hop') {
        for (let i = 0; i < 10; i++) this.sparks.push({ x: 14 + 40 * r(), y: 30 + 12 * r(), v: 6 + 8 * r(), l: 0.5 + 0.5 * r() });
      }
    }

    pick() {
      const list = PICK.filter(([a]) => a !== this.act);
      const sum = list.reduce((s, [, w]) => s + w, 0);
      let v = this.rand() * sum;
      for (const [a, w] of list) {
        v -= w;
        if (v < 0) return a;
      }
      return list[list.length - 1][0];
    }

    bored() { this.curious = this.rand() < 0.65; }

    // One step of dt seconds; `quiet` leaves the drawing for later (to settle a pose unseen).
    step(dt, quiet) {
      this.t += dt;
      this.age += dt;
      if (this.t > this.dur) {
        if (this.auto) this.do(this.pick());
        else if (this.act !== 'sit' && this.act !== 'sleep' && this.act !== 'loaf') this.do('sit');
      }
      const act = this.act;
      const T = { ...POSE[POSE_OF[act] || 'sit'] };
      const u = this.dur > 0 ? Math.min(1, this.t / this.dur) : 1;
      const m = this.dir === -1 ? -1 : 1;
      let k = 0.34;
      const asleep = act === 'sleep';
      const br = Math.sin(this.age * (asleep ? 1.7 : 2.6));
      T.bry += 0.45 * br;
      T.cry += 0.3 * br;
      if (!asleep) T.hy += 0.35 * br;
      if (act === 'look') {
        const s = u < 0.5 ? -1 : 1;
        T.hx += 2.4 * s;
        T.look = s;
      }
      if (this.gw > 0) {
        this.gw -= dt;
        if (act !== 'sleep' && act !== 'roll' && act !== 'pet') {
          const g = this.gx * m;
          T.look = g;
          T.ly = this.gy;
          T.hx += 1.1 * g;
          T.hy += 0.5 * this.gy;
        }
      }
      if (act === 'swat') {
        const e = Math.sin(Math.PI * Math.min(1, 1.15 * u));
        const sw = e * Math.sin(3 * Math.PI * u);
        T.p1x = T.hx - 5 + 3.2 * sw;
        T.p1y = 45.4 - 19 * e;
        T.hy += 0.8 * e;
        T.by += 0.5 * e;
        T.look = (this.gw > 0 ? this.gx : -0.6) * m;
        k = 0.75;
      } else if (act === 'bump') {
        const e = Math.sin(TAU * u) * Math.sin(Math.PI * u);
        T.hx -= 3 * e;
        T.hr = -0.22 * e;
        T.eye = 0;
        T.hy += 0.6 * Math.abs(e);
      } else if (act === 'hop') {
        const e = Math.sin(Math.PI * Math.min(1, 1.3 * u));
        T.by -= 9 * e; T.cy -= 9 * e; T.hy -= 9.5 * e;
        T.p1y -= 7.5 * e; T.p2y -= 7.5 * e; T.p3y -= 7.5 * e; T.p4y -= 7.5 * e;
        k = 0.8;
      } else if (act === 'pet') {
        T.eye = 0;
        T.hr = 0.1 * Math.sin(7 * this.age);
        T.hy += 1;
      } else if (act === 'walk') {
        this.x = this.from + (this.to - this.from) * u;
        const w = 9 * this.age;
        [0, Math.PI, 1.1 * Math.PI, 0.1].forEach((ph, i) => {
          T[`p${i + 1}x`] += 2.8 * Math.cos(w + ph);
          T[`p${i + 1}y`] -= 2.6 * Math.max(0, Math.sin(w + ph));
        });
        const b = 0.8 * Math.abs(Math.sin(w));
        T.by -= b; T.cy -= b; T.hy -= 1.2 * b;
        k = 0.6;
      } else if (act === 'roll') {
        const e = u < 0.14 ? u / 0.14 : u < 0.78 ? 1 : u < 0.94 ? 1 - (u - 0.78) / 0.16 : 0;
        const s = e * e * (3 - 2 * e);
        const c = Math.cos(Math.PI * s);
        const wg = s * Math.sin(9 * this.age);
        T.hr = -0.75 * s + 0.05 * s * Math.sin(2.2 * this.age);
        T.belly = s;
        T.hx -= 1.5 * s;
        const y0 = 45.4 + 7.4 * (c - 1);
        T.p1y = y0 - 1.4 * wg; T.p1x += -1.2 * s + 0.6 * wg;
        T.p3y = y0 - 1.4 * wg; T.p3x += 1.2 * s + 0.6 * wg;
        T.p2y = y0 + 1.4 * wg; T.p2x += -1.2 * s - 0.6 * wg;
        T.p4y = y0 + 1.4 * wg; T.p4x += 1.2 * s - 0.6 * wg;
        T.eye = s > 0.6 ? 0 : 1;
        T.ta = -0.05 + 0.5 * s;
        k = 0.42;
      }
      const q = this.q;
      for (const key of Object.keys(T)) q[key] += (key === 'hr' ? 0.5 : k) * (T[key] - q[key]);
      this.blink -= dt;
      if (this.blink < 0) this.blink = 2 + 4 * this.rand();
      this.shut = this.blink < 0.14;
      this.nf -= dt;
      if (this.nf < 0) {
        this.nf = 2.5 + 5 * this.rand();
        this.flick = 1;
      }
      this.flick *= Math.pow(0.28, dt);
      if (this.heart > 0) this.heart = Math.max(0, this.heart - dt);
      for (const sp of this.sparks) {
        sp.l -= dt;
        sp.y -= sp.v * dt;
      }
      this.sparks = this.sparks.filter((sp) => sp.l > 0);
      if (!quiet) this.draw();
    }

    // The pointer at screen point (x, y), the canvas's screen rectangle r. 1 when a swat started.
    watch(x, y, r) {
      if (this.act === 'sleep' || !r || !(r.width > 0)) return 0;
      const m = this.dir === -1;
      const hxu = m ? this.x + 78 - this.q.hx : this.x + this.q.hx;
      const hX = r.left + hxu * S * (r.width / this.W);
      const hY = r.top + this.q.hy * S * (r.height / CH);
      const dx = x - hX;
      const dy = y - hY;
      const d = Math.hypot(dx, dy);
      const clamp = (v) => Math.max(-1, Math.min(1, v));
      if (d < 520) {
        if (this.curious === null) this.curious = this.rand() < 0.7;
        if (this.curious) {
          this.gx = clamp(dx / 160);
          this.gy = clamp(dy / 140);
          this.gw = 1.6;
        }
      }
      const now = performance.now();
      if (now - this.swatAt < 2600) return 0;
      if (d < 0.6 * r.height && ['sit', 'look', 'flick', 'loaf'].includes(this.act)) {
        this.swatAt = now;
        this.dir = x < hX ? 1 : -1;
        this.gx = clamp(dx / 90);
        this.do('swat');
        return 1;
      }
      return 0;
    }

    // ---- Drawing --------------------------------------------------------------------------------

    draw() {
      this.own.fill(0);
      this.mat.fill(0);
      this.sh.fill(0);
      this.ln.fill(0);
      this.pn = 0;
      this.oy = 0;
      if (this.act === 'sleep' && this.t > 0.35) this.napDraw(this.nap || 'curl');
      else this.raster();
      this.shade();
      this.put();
    }

    box(shapes, pad) {
      const [x0, y0, x1, y1] = extent(shapes);
      const oy = this.oy;
      return [
        Math.max(1, Math.floor((x0 - pad) * S - 0.5)), Math.max(1, Math.floor((y0 - pad + oy) * S - 0.5)),
        Math.min(CW - 2, Math.ceil((x1 + pad) * S - 0.5)), Math.min(CH - 2, Math.ceil((y1 + pad + oy) * S - 0.5)),
      ];
    }

    // One part: the shapes melted by k; `mat` a material or a rule (x, y, depth, gx, gy).
    part(shapes, k, mat, o = {}) {
      const id = ++this.pn;
      const round = o.round === undefined ? 6.5 : o.round;
      const line = o.line === undefined ? 0.5 : o.line;
      const cast = o.cast === undefined ? 0.5 : o.cast;
      const lift = o.lift || 0;
      const soft = o.soft;
      const [i0, j0, i1, j1] = this.box(shapes, 2.5);
      if (i0 > i1 || j0 > j1) return;
      const Dd = this.dist;
      const oy = this.oy;
      for (let j = j0 - 1; j <= j1 + 1; j++) {
        const y = (j + 0.5) / S - oy;
        for (let i = i0 - 1; i <= i1 + 1; i++) {
          const x = (i + 0.5) / S;
          let d = sdf(shapes[0], x, y);
          for (let n = 1; n < shapes.length; n++) {
            const e = sdf(shapes[n], x, y);
            if (k > 0) {
              const h = Math.max(k - Math.abs(d - e), 0) / k;
              d = Math.min(d, e) - h * h * k / 4;
            } else d = Math.min(d, e);
          }
          if (o.fuzz) d -= o.fuzz(x, y);
          if (o.flat !== 0 && y > FLOOR) d = Math.max(d, y - FLOOR);
          Dd[j * CW + i] = d;
        }
      }
      for (let j = j0; j <= j1; j++) {
        const y = (j + 0.5) / S - oy;
        for (let i = i0; i <= i1; i++) {
          const p = j * CW + i;
          const d = Dd[p];
          if (d >= 0) {
            if (d < 2.1 && this.own[p] && cast) this.sh[p] -= (1 - d / 2.1) * cast;
            continue;
          }
          const x = (i + 0.5) / S;
          const gx = (Dd[p + 1] - Dd[p - 1]) * S / 2;
          const gy = (Dd[p + CW] - Dd[p - CW]) * S / 2;
          const qq = Math.min(1, -d / round);
          const f = 1 - 0.9 * qq * qq;
          let s = (-0.42 * gx - 0.86 * gy) * f * (soft === undefined ? 1 : soft);
          if (soft === undefined) s -= Math.max(0, (y - 41) / 6) * 0.2;
          this.sh[p] = s + lift;
          this.ln[p] = this.own[p] && -d < 0.62 ? (typeof line === 'function' ? line(gx, gy, x, y) : line) : 0;
          this.own[p] = id;
          this.mat[p] = typeof mat === 'function' ? mat(x, y, -d, gx, gy) : mat;
        }
      }
    }

    // Paints a material onto owned pixels inside the shapes; never grows the silhouette.
    mark(shapes, m) {
      const [i0, j0, i1, j1] = this.box(shapes, 0.5);
      const oy = this.oy;
      for (let j = Math.max(0, j0 - 1); j <= Math.min(CH - 1, j1 + 1); j++) {
        const y = (j + 0.5) / S - oy;
        for (let i = Math.max(0, i0 - 1); i <= Math.min(CW - 1, i1 + 1); i++) {
          const p = j * CW + i;
          if (!this.own[p]) continue;
          const x = (i + 0.5) / S;
          let d = Infinity;
          for (const sh of shapes) d = Math.min(d, sdf(sh, x, y));
          if (d >= 0) continue;
          this.mat[p] = m;
          this.ln[p] = 0;
          if (m === CR || m === PINK || m === BLUSH) this.sh[p] = Math.max(this.sh[p], -0.12);
        }
      }
    }

    // Tabby stripes of a body around (cx, cy): the stripe flag of a point at a depth.
    coat(cx, cy, L0 = 6.2) {
      const pat = this.pat;
      if (this.look.pat !== 'tabby') return (x, y) => pat.body(x - cx, y - cy, false);
      return (x, y, depth) => {
        const a = Math.atan2(1.35 * (y - cy), x - cx);
        const u = 3.35 * a + 0.4;
        const r = Math.round(u);
        const f = Math.abs(u - r);
        const L = r % 2 !== 0 ? L0 : 0.68 * L0;
        const on = a > -3.4 && a < 0.35 && depth < L && f < 0.27 * (1 - depth / L) + 0.05;
        return pat.body(x - cx, y - cy, on);
      };
    }

    tailPath(pts, R, o = {}) {
      const tail = this.P.tail;
      const rad = (s) => (1 + (R - 1) * Math.max(0.28, tail) * (0.72 + 0.42 * Math.sin(Math.PI * Math.min(1, 0.95 * s)))) * (s > 0.93 ? 0.86 : 1);
      const smp = [];
      for (let i = 0; i < 15; i++) smp.push(spline(pts, i / 14));
      const shapes = [];
      for (let i = 0; i < 14; i++) shapes.push(C(smp[i][0], smp[i][1], smp[i + 1][0], smp[i + 1][1], rad(i / 14), rad((i + 1) / 14)));
      const pat = this.pat;
      const mat = (x, y) => {
        let best = 0;
        let bd = Infinity;
        for (let i = 0; i < 15; i++) {
          const d = (x - smp[i][0]) ** 2 + (y - smp[i][1]) ** 2;
          if (d < bd) { bd = d; best = i; }
        }
        return pat.tail(Math.min(9, Math.floor(10 * best / 14)));
      };
      const opts = { round: 4.2, line: 0.42, ...o };
      if (tail > 0.8) {
        const f = 1.15 * (tail - 0.6);
        opts.fuzz = (x, y) => 0.42 * f * Math.max(0, Math.sin(1.9 * x + 1.5 * y) * Math.sin(0.9 * x - 2.1 * y));
      }
      this.part(shapes, 0.6, mat, opts);
    }

    wear(x, y, across) {
      const acc = this.look.acc;
      if (acc === 'none') return;
      const band = (g) => (across
        ? [C(x - 5, y - 0.6, x, y + 0.6, 1.2 + g, 1.4 + g), C(x, y + 0.6, x + 5, y - 0.6, 1.4 + g, 1.2 + g)]
        : [C(x - 1, y - 5, x + 0.6, y + 4, 1.4 + g, 1.4 + g)]);
      if (acc === 'scarf') {
        this.part(band(1), 1, RED, { round: 2, line: 0.5 });
        const sw = 0.5 * Math.sin(2 * this.age);
        this.part([C(x + 2.6, y + 1, x + 3.6 + sw, y + 6.5, 1.7, 1.6)], 0, (px, py) => (Math.floor(py) % 3 === 0 ? GOLD : RED), { round: 2, line: 0.5 });
        return;
      }
      this.part(band(0), 0.5, RED, { round: 2, line: 0.4 });
      const Y = across ? y + 2.2 : y + 4.6;
      if (acc === 'bell') {
        this.part([E(x, Y, 1.9, 1.9)], 0, GOLD, { round: 2, line: 0.7 });
        this.mark([E(x, Y + 0.6, 0.5, 0.5)], DARK);
      } else {
        this.part([E(x - 2.5, Y - 0.6, 2.2, 1.7, 0.35), E(x + 2.5, Y - 0.6, 2.2, 1.7, -0.35)], 0.2, RED, { round: 2, line: 0.6 });
        this.mark([E(x, Y - 0.6, 0.8, 0.9)], GOLD);
      }
    }

    head(x, y, turn, eye, look, ly) {
      const P = this.P;
      const H = P.head;
      const c = Math.cos(turn);
      const s = Math.sin(turn);
      const at = (dx, dy) => [x + dx * c - dy * s, y + dx * s + dy * c];
      const e = (dx, dy, a, b, t = 0) => { const [px, py] = at(dx, dy); return E(px, py, a, b, turn + t); };
      const cap = (ax, ay, bx, by, r1, r2) => { const [p1, q1] = at(ax, ay); const [p2, q2] = at(bx, by); return C(p1, q1, p2, q2, r1, r2); };
      const shapes = [e(0, 0, 9.6 * H, 8.2 * H), e(-4 * H, 2.5 * H, 6.3 * H, 5.3 * H), e(4 * H, 2.5 * H, 6.3 * H, 5.3 * H)];
      const inner = [];
      for (const k of [-1, 1]) {
        if (P.fold) {
          shapes.push(cap(5.4 * k * H, -5 * H, 7.6 * k * H, -7 * H, 3.3, 1.5));
          inner.push([cap(8.2 * k * H, -5.6 * H, 6.6 * k * H, -7.4 * H, 0.8, 0.5), M]);
        } else {
          const ew = P.earW;
          const eh = P.earH;
          const tipX = k * (5.3 + 1.7 * ew) * H;
          const tipY = (-6.3 - 3.1 * eh) * H;
          shapes.push(cap(4.9 * k * ew * H, -3.6 * H, tipX, tipY, 3.7 * ew, 1.7));
          inner.push([cap(k * (4.6 + 0.9 * ew) * H, -6 * H, k * (5.2 + 1.6 * ew) * H, (-6.4 - 2.2 * eh) * H, 1.6 * ew, 0.95), PINK]);
          if (P.tuft) shapes.push(cap(tipX, tipY, k * (6 + 1.9 * ew) * H, (-8.4 - 3.1 * eh) * H, 0.8, 0.35));
        }
        if (P.ruff > 0.8) {
          shapes.push(cap(8 * k * H, 3 * H, 11 * k * H, 5.4 * H, 2.4, 0.7));
          shapes.push(cap(6.4 * k * H, 5 * H, 8.4 * k * H, 8 * H, 2, 0.7));
        }
      }
      const pat = this.pat;
      const mat = (px, py) => {
        const dx = px - x;
        const dy = py - y;
        const a = (dx * c + dy * s) / H;
        const b = (-dx * s + dy * c) / H;
        if (b < -7 && !P.fold) return pat.ear(a < 0 ? -1 : 1);
        return pat.head(a, b);
      };
      this.part(shapes, 1.5, mat, { round: 8, line: 0.6, lift: 0.16, soft: 0.62, cast: 0.6 });
      for (const [sh, m] of inner) this.mark([sh], m);
      const my = P.flat ? 2.6 : 3.1;
      this.mark([e(-1.7, my + 1.1, 2.8, 2.2), e(1.7, my + 1.1, 2.8, 2.2)], pat.muzzle);
      if (this.look.pat === 'tabby') this.mark([e(0, my + 2.4, 3.6, 1.9)], pat.muzzle);
      this.mark([e(-6.5 * H, my + 0.5, 1.35, 0.8), e(6.5 * H, my + 0.5, 1.35, 0.8)], BLUSH);
      const open = eye > 0.5 && !this.shut;
      for (const k of [-1, 1]) {
        const ex = 4.8 * k * H + 0.9 * look;
        const ey = 1.1 + 0.55 * ly;
        if (open) {
          this.mark([e(ex, ey, 1.6, 2.05)], DARK);
          this.mark([e(ex + 0.15, ey + 0.95, 0.95, 0.75)], EYE);
          this.mark([e(ex - 0.5, ey - 0.8, 0.62, 0.62)], WHITE);
        } else {
          this.mark([cap(ex - 2, ey - 0.1, ex - 0.9, ey + 1, 0.42, 0.42), cap(ex - 0.9, ey + 1, ex + 0.9, ey + 1, 0.42, 0.42),
            cap(ex + 0.9, ey + 1, ex + 2, ey - 0.1, 0.42, 0.42)], DARK);
        }
      }
      this.mark([e(0, my - 0.35, 0.95, 0.62)], PINK);
      this.mark([cap(0, my + 0.2, 0, my + 0.95, 0.31, 0.31),
        cap(0, my + 0.95, -0.95, my + 1.5, 0.31, 0.31), cap(-0.95, my + 1.5, -1.75, my + 1, 0.31, 0.31),
        cap(0, my + 0.95, 0.95, my + 1.5, 0.31, 0.31), cap(0.95, my + 1.5, 1.75, my + 1, 0.31, 0.31)], DARK);
    }

    // A leg from its hip to its paw.
    leg(px, py, hx, hy, raised, o) {
      const w = this.P.body;
      const lr = 2.5 * (w > 1 ? 1.08 : w);
      const pat = this.pat;
      const shapes = [C(hx, hy, px, raised ? py : py - 0.6, lr + 0.5, lr), E(px - 0.7, py, 3 * (w > 1 ? 1.06 : w), 2)];
      const mat = raised ? (x, y) => (y < py + 2.4 ? pat.paw : pat.leg) : (x, y) => (y > py - 1.9 ? pat.paw : pat.leg);
      this.part(shapes, 1.2, mat, { round: 3.6, cast: 0.3, ...o });
    }

    raster() {
      const q = this.q;
      const P = this.P;
      const w = P.body;
      const raised = q.p1y < 38;
      const walking = this.act === 'walk';
      const amp = 0.06 + 0.3 * this.flick;
      // tail
      let a = q.ta + 0.8 * amp * Math.sin(1.6 * this.age);
      let tx = q.tx;
      let ty = q.ty;
      const pts = [[tx, ty]];
      for (let i = 0; i < 9; i++) {
        a += q.tc + amp * Math.sin(this.age * (1.6 + 5 * this.flick) - 0.55 * i);
        tx += 2.35 * Math.cos(a);
        ty = Math.min(FLOOR - 3, ty + 2.35 * Math.sin(a));
        pts.push([tx, ty]);
      }
      this.tailPath(pts, 4.3);
      // legs behind the body
      const back = (n, hipY, o) => this.leg(q[`p${n}x`], q[`p${n}y`], q.bx + (n === 3 ? -2.6 : 2.4), hipY, false, o);
      const frontHip = raised ? q.cy - 1 : q.cy + 3;
      const front = (n, o) => this.leg(q[`p${n}x`], q[`p${n}y`], q.cx + 0.2 + (n === 1 ? -2.6 : 2.4), frontHip, n === 1 && raised, o);
      if (walking) {
        back(4, q.by + 2, { lift: -0.34, line: 0.3 });
        front(2, { lift: -0.34, line: 0.38 });
        back(3, q.by + 2, { line: 0.3 });
      } else if (!raised) {
        back(3, q.by + 2, { line: 0.3 });
        back(4, q.by + 2, { line: 0.3 });
      }
      // body and chest
      const bry = q.bry * (w > 1 ? 1 + (w - 1) * 0.5 : w);
      const mx = (q.bx + q.cx) / 2;
      const my = (q.by + q.cy) / 2;
      this.part([E(q.bx, q.by, q.brx * w, bry, q.br), E(q.cx, q.cy, q.crx * w + 0.5 * P.ruff, q.cry + 0.4 * P.ruff)], 5,
        this.coat(mx, my + 1), { round: 8, line: 0.35 });
      const high = q.cy - q.hy > 6;
      if (q.belly > 0.12) this.mark([E(mx + 1, q.by - 3 + 4 * (1 - q.belly), 12 * q.belly, 3.8 * q.belly)], this.pat.belly);
      else if (high) this.mark([E(q.hx, q.cy - 0.5, 3.4 + 1.6 * P.ruff, 5.4 + P.ruff)], this.pat.chest);
      if (raised) {
        back(3, q.by - 1, { line: 0.35 });
        back(4, q.by - 1, { line: 0.35 });
      }
      front(1, { line: 0.38 });
      if (!walking) front(2, { line: 0.38 });
      if (high && this.act !== 'roll') this.wear(q.hx, q.hy + 7.6 * P.head, true);
      else this.wear(q.hx + 8.2 * P.head, q.hy + 2.5, false);
      this.head(q.hx, q.hy, q.hr, q.eye, q.look, q.ly);
    }

    napDraw(pose) {
      const w = this.P.body;
      const bw = w > 1 ? 1 + 0.6 * (w - 1) : w;
      const br = Math.sin(1.7 * this.age);
      const hy = 0.28 * br;
      const tw = 1.5 * this.flick * Math.sin(3 * this.age);
      const pat = this.pat;
      const solid = this.look.pat === 'solid';
      if (this.look.bed === 'cushion') {
        this.part([C(11, 47.6, 67, 47.6, 3.4, 3.4)], 0, (x, y) => (y > 48.6 ? CUSH2 : CUSH), { line: 0, flat: 0 });
        this.oy = -3.3;
      }
      const body = (shapes, k, cx, cy, L) => this.part(shapes, k, this.coat(cx, cy, L), { round: 10, line: 0.4 });
      const haunchLine = (gx, gy) => (gy < 0.35 && gx < 0.55 ? 0.5 : 0.06);
      const haunch = (shapes, k, mat, o) => this.part(shapes, k, mat, { line: haunchLine, ...o });
      const paw = (shapes, test) => this.part(shapes, 1, (x, y) => (test(x, y) ? pat.paw : pat.leg), { round: 3.4, line: 0.42, cast: 0.35 });
      const all = () => true;
      if (pose === 'flop') {
        this.tailPath([[58, 40], [64, 39.5 + 0.3 * tw], [68, 42], [66, 45], [60, 45.4]], 3.9);
        body([E(47.5, 33.8 - 0.2 * br, 14.4 * bw, 13.2 * bw + 0.4 * br), E(34, 36.8, 13 * bw, 9.6 * bw)], 8, 42, 35, 7);
        const coat = this.coat(48, 38, 3.6);
        haunch([E(50.5, 39, 9.6 * bw, 8.2 * bw), E(45.5, 45, 5.6, 2.5)], 2.2,
          (x, y, dd, gx, gy) => (y > 43.6 && x < 47 ? pat.paw : coat(x, y, dd, gx, gy)),
          { round: 7, cast: 0.35, line: (gx, gy, x) => (x < 45 && gy < 0.8 ? 0.55 : 0.08) });
        this.wear(28.5, 37.5, false);
        paw([C(34.5, 39.5, 27, 44.4, 4.2, 3), E(25.5, 44.8, 3.6, 2.5)], (x) => x < 27.5);
        this.head(19.5, 38.4 + 0.6 * hy, -0.4, 0, 0, 0);
      } else if (pose === 'tuck') {
        body([E(45.5, 35.4 - 0.2 * br, 17 * bw, 11.6 * bw + 0.4 * br), E(33, 38, 11.5, 8.6)], 6, 43, 36, 7);
        haunch([E(52.5, 38.8, 9.6 * bw, 8.4 * bw)], 0, this.coat(50, 38, 4), { round: 7, cast: 0.3 });
        this.tailPath([[61.5, 39], [64, 43], [59.5, 45], [52, 44.8], [45.5 + tw, 44.2]], 3.7, { line: 0.55 });
        this.wear(32.5, 36, false);
        this.head(24.5, 33.8 + hy, -0.06, 0, 0, 0);
        paw([E(19.5, 44.4, 3.7, 2.5)], all);
        paw([E(28.2, 44.7, 3.7, 2.4)], all);
      } else if (pose === 'flat') {
        this.tailPath([[59, 40], [66, 39.5], [71, 36], [72.5 + tw, 30.5]], 3.3);
        paw([C(57, 43.6, 66, 45, 3.6, 2.5), E(67, 45, 3.2, 2.2)], (x) => x > 63.5);
        body([E(49.5, 38.2 - 0.15 * br, 14.6 * bw, 8.8 * bw + 0.35 * br), E(36, 40, 11, 7)], 6, 46, 39, 5.5);
        haunch([E(57.5, 40.6, 7.6 * bw, 6.6 * bw)], 0, this.coat(55, 40, 3.4), { round: 6, cast: 0.25 });
        paw([C(24, 42.4, 13, 45, 3.6, 2.5), E(12, 45, 3.2, 2.2)], (x) => x < 15.5);
        paw([C(37, 42.6, 47, 45, 3.6, 2.5), E(48, 45, 3.2, 2.2)], (x) => x > 44.5);
        this.head(30.5, 37.4 + 0.6 * hy, 0, 0, 0, 0);
        this.wear(30.5, 45.2, true);
      } else if (pose === 'side') {
        this.tailPath([[60, 41], [66, 44], [71.5, 43.4], [75, 38.5 + tw]], 3.4);
        body([E(47.5, 38.2 - 0.2 * br, 15.6 * bw, 9 * bw + 0.4 * br), E(33.5, 39, 11.5 * bw, 8 * bw)], 7, 44, 39, 5.5);
        this.mark([E(42, 44, 12, 3.8)], pat.belly);
        haunch([E(54, 39.6, 8.2 * bw, 7.4 * bw)], 0, this.coat(52, 39, 3.6), { round: 6, cast: 0.3 });
        paw([C(52, 43, 43, 44.8, 3, 2.3), E(42, 44.9, 3.2, 2.2)], (x) => x < 45);
        this.wear(29, 38, false);
        paw([C(37, 41.5, 31.5, 44.4, 3.2, 2.5), E(30.6, 44.2, 3.3, 2.7)], (x) => x < 33.5);
        this.mark([E(30.2, 44.9, 1.2, 0.85), E(28.4, 43.4, 0.5, 0.5), E(30, 42.7, 0.5, 0.5), E(31.6, 43, 0.5, 0.5)], PINK);
        this.head(20.5, 37.8 + 0.6 * hy, -0.46, 0, 0, 0);
      } else {
        body([E(43, 33.4 - 0.2 * br, 18.4 * bw, 12.6 * bw + 0.35 * br), E(31, 38, 11, 8.5)], 5, 42, 34, 8);
        const coat = this.coat(46, 36, 4.6);
        haunch([E(48.5, 37, 11 * bw, 9.2 * bw)], 0, (x, y, dd, gx, gy) => {
          if (solid) return F;
          if (dd > 1.6 && (x - 46) ** 2 / 52 + (y - 38.6) ** 2 / 30 < 1) return CR;
          return coat(x, y, dd, gx, gy);
        }, { round: 8, cast: 0.3 });
        this.wear(33, 37, false);
        this.tailPath([[61, 35], [60.5, 41], [54, 44.2], [45, 44.6], [36, 44.4], [29.5 + tw, 43.6]], 4.1, { line: 0.6, cast: 0.5 });
        this.head(26.5, 34.6 + hy, -0.34, 0, 0, 0);
      }
    }

    tone(m, t) {
      const key = m * 4 + t;
      let c = this.tones.get(key);
      if (!c) {
        const v = this.pal[m] || this.pal[F];
        const k = m === CR ? 0.65 : 1;
        c = t === 0 ? mix(v, [255, 250, 238], 0.34) : t === 1 ? v.slice() : mix(v, this.dk, (t === 2 ? 0.17 : 0.34) * k);
        this.tones.set(key, c);
      }
      return c;
    }

    shade() {
      const px = this.px;
      const own = this.own;
      const line = this.line;
      for (let j = 0; j < CH; j++) {
        for (let i = 0; i < CW; i++) {
          const p = j * CW + i;
          const o = p * 4;
          if (!own[p]) {
            px[o] = px[o + 1] = px[o + 2] = px[o + 3] = 0;
            continue;
          }
          const m = this.mat[p] || F;
          const v = this.pal[m] || this.pal[F];
          let c;
          const edge = i === 0 || j === 0 || i === CW - 1 || j === CH - 1 ||
            !own[p - 1] || !own[p + 1] || !own[p - CW] || !own[p + CW];
          if (edge) {
            c = m === CUSH || m === CUSH2 ? [140, 88, 56] : mix(line, v, 0.08);
          } else if (FURRY.has(m)) {
            const s = this.sh[p] + ((i + j) % 2 ? 0.035 : -0.035);
            c = this.tone(m, s > 0.6 ? 0 : s > -0.16 ? 1 : s > -0.52 ? 2 : 3);
            if (this.ln[p]) c = mix(c, line, this.ln[p]);
          } else {
            c = v;
          }
          px[o] = c[0]; px[o + 1] = c[1]; px[o + 2] = c[2]; px[o + 3] = 255;
        }
      }
    }

    // The buffer pixel shown at canvas column x (-1 when none).
    src(x) {
      const X = Math.round(this.x * S);
      const bi = this.dir === -1 ? CW - 1 - (x - X) : x - X;
      return bi >= 0 && bi < CW ? bi : -1;
    }

    put() {
      const cx = this.ctx;
      if (!cx) return;
      const W = this.W;
      const px = this.px;
      // a step that changed no pixel (the cat at rest between breaths) leaves the canvas alone, so the
      // browser has nothing to composite again
      const at = `${Math.round(this.x * S)} ${this.dir} ${!!this._led}`;
      if (this._shown && this._at === at && this._shown.length === px.length && this._shown.every((v, i) => v === px[i])) return;
      this._shown = Uint8ClampedArray.from(px);
      this._at = at;
      if (!this._led) {
        const img = cx.createImageData(W, CH);
        const d = img.data;
        for (let x = 0; x < W; x++) {
          const bi = this.src(x);
          if (bi < 0) continue;
          for (let y = 0; y < CH; y++) {
            const s = (y * CW + bi) * 4;
            const o = (y * W + x) * 4;
            d[o] = px[s]; d[o + 1] = px[s + 1]; d[o + 2] = px[s + 2]; d[o + 3] = px[s + 3];
          }
        }
        cx.putImageData(img, 0, 0);
      } else {
        cx.clearRect(0, 0, W * 4, CH * 4);
        const dots = new Path2D();
        const by = new Map();
        for (let x = 0; x < W; x++) {
          const bi = this.src(x);
          for (let y = 0; y < CH; y++) {
            const s = (y * CW + bi) * 4;
            if (bi >= 0 && px[s + 3]) {
              const k = (px[s] << 16) | (px[s + 1] << 8) | px[s + 2];
              let p = by.get(k);
              if (!p) { p = new Path2D(); by.set(k, p); }
              p.moveTo(4 * x + 2 + 1.7, 4 * y + 2);
              p.arc(4 * x + 2, 4 * y + 2, 1.7, 0, TAU);
            } else if (x % 2 === 0 && y % 2 === 0) {
              dots.rect(4 * x + 1, 4 * y + 1, 2, 2);
            }
          }
        }
        cx.fillStyle = 'rgba(255,214,170,0.07)';
        cx.fill(dots);
        for (const [k, p] of by) {
          cx.fillStyle = `rgb(${k >> 16},${(k >> 8) & 255},${k & 255})`;
          cx.fill(p);
        }
      }
      this.extras();
    }

    // Sparks and the heart, over the cat.
    extras() {
      const cx = this.ctx;
      const u = this._led ? 4 : 1;
      const X = Math.round(this.x * S);
      const col = (ux) => {
        const b = Math.round(ux * S);
        return X + (this.dir === -1 ? CW - 1 - b : b);
      };
      for (const sp of this.sparks) {
        const x = col(sp.x);
        const y = Math.round(sp.y * S);
        cx.fillStyle = sp.l > 0.5 ? '#ffb35c' : '#ffe3bd';
        cx.fillRect((x - 1) * u, y * u, 3 * u, u);
        cx.fillRect(x * u, (y - 1) * u, u, 3 * u);
      }
      const h = this.heart;
      if (h > 0) {
        const x = col(this.q.hx + 11) - 7;
        const y = Math.round((this.q.hy - 13 - 3 * Math.min(1, 2.4 * (1.7 - h))) * S);
        cx.globalAlpha = Math.min(1, 3 * h);
        HEART.forEach((row, r) => {
          for (let c = 0; c < 7; c++) {
            const ch = row[c];
            if (ch === '.') continue;
            cx.fillStyle = HEART_C[ch];
            cx.fillRect((x + 2 * c) * u, (y + 2 * r) * u, 2 * u, 2 * u);
          }
        });
        cx.globalAlpha = 1;
      }
    }
  }

  Object.assign(Cat, {
    S, CW, CH, FLOOR, BREEDS, COATS, EYES, PATS, ACC, NAPS, NK, BEDS, LOOK, POSE, DUR, seeded, has, hex, mix,
    MAT: { F, CR, M, PINK, DARK, WHITE, D, EYE, RED, GOLD, BLUSH, CUSH, CUSH2 },
  });
  window.Cat = Cat;
})();
