// The Narvo page: which screens the companion calms, the look of its resting scene, the bouncing
// icon, the switch, the eight-second try and the map of monitors; and the pictures it bakes for the
// companion (cat.png, led.png, icon.png, photo.png), sent with the look through save_narvo.
// The live preview on the left is preview.js (AP.pv); the cat's look is studio.js (AP.look).
(() => {
  'use strict';

  const AP = window.AP;
  const Cat = window.Cat;
  const { call, say, mkE, esc, $, tone, store } = AP;
  const { isObj } = AP;
  const has = Cat.has;

  // ---- Tables (the companion draws with the same numbers) ----------------------------------------

  const GR = {
    black: { label: 'Black' },
    korvelin: { label: 'Korvelin', base: [255, 236, 208], blobs: [[244, 132, 52], [255, 184, 110], [255, 212, 160], [255, 252, 244]] },
    ember: { label: 'Ember', base: [26, 7, 4], blobs: [[190, 52, 16], [96, 20, 10], [240, 110, 30], [40, 10, 8]] },
    dusk: { label: 'Dusk', base: [34, 20, 44], blobs: [[236, 120, 96], [96, 52, 120], [250, 176, 120], [30, 20, 60]] },
    ocean: { label: 'Ocean', base: [4, 18, 34], blobs: [[18, 110, 150], [8, 52, 96], [60, 180, 190], [4, 20, 50]] },
    aurora: { label: 'Aurora', base: [4, 16, 22], blobs: [[40, 190, 140], [20, 80, 120], [130, 90, 200], [6, 30, 40]] },
    rose: { label: 'Rose', base: [40, 12, 26], blobs: [[230, 90, 130], [120, 30, 80], [255, 160, 150], [60, 16, 50]] },
    rgb: { label: 'RGB wave' },
    solid: { label: 'Your color' },
  };
  const CL = { off: 'Off', min: 'Minimal', pix: 'Pixel', flip: 'Flip', orb: 'Orbit', wrd: 'Words' };
  const MI = { cat: 'Sleeping cat', led: 'LED cat', dvd: 'Bouncing icon', none: 'Nothing' };
  const PR = [
    ['sleep', 'Catnap', 'black', 'off', 'cat', 100], ['night', 'Night clock', 'black', 'pix', 'cat', 100],
    ['orbit', 'Orbit', 'black', 'orb', 'cat', 100], ['warm', 'Warm sun', 'korvelin', 'min', 'cat', 100],
    ['deep', 'Deep sea', 'ocean', 'flip', 'cat', 80], ['north', 'Northern', 'aurora', 'wrd', 'led', 80],
    ['rgb', 'RGB wave', 'rgb', 'min', 'cat', 70], ['dvd', 'Bounce', 'black', 'off', 'dvd', 100],
    ['pure', 'Pure black', 'black', 'off', 'none', 100],
  ].map(([key, label, bg, clk, mid, dim]) => ({ key, label, bg, clk, mid, dim }));
  const NEON = ['#ff3df2', '#24e5ff', '#ffe52e', '#37ff7a', '#ff8a1f', '#5b8cff', '#ff4561', '#b768ff'];
  const BALLC = [[242, 133, 58], [255, 61, 180], [36, 200, 255], [255, 205, 46], [55, 225, 122], [91, 140, 255], [255, 69, 97], [183, 104, 255]];
  const SP = { calm: { label: 'Calm', v: 0.085 }, classic: { label: 'Classic', v: 0.15 }, fast: { label: 'Fast', v: 0.25 } };
  const SZ = { s: { label: 'Small', v: 0.15 }, m: { label: 'Medium', v: 0.22 }, l: { label: 'Large', v: 0.32 } };
  const FI = { neon: 'Neon', pixel: 'Pixel' };
  const star = () => {
    let d = '';
    for (let i = 0; i < 10; i++) {
      const a = i * Math.PI / 5;
      const r = i % 2 ? 4.6 : 11;
      d += `${i ? 'L' : 'M'}${(12 + Math.sin(a) * r).toFixed(4)} ${(12.6 - Math.cos(a) * r).toFixed(4)}`;
    }
    return d + 'Z';
  };
  const IC = {
    sun: { label: 'Korvelin', d: 'M12 1a11 11 0 1 0 .01 0Z' },
    heart: { label: 'Heart', d: 'M12 21.5C5 15.5 1.5 12 1.5 7.9 1.5 4.6 4 2.5 6.8 2.5 9 2.5 11 3.8 12 6 13 3.8 15 2.5 17.2 2.5 20 2.5 22.5 4.6 22.5 7.9 22.5 12 19 15.5 12 21.5Z' },
    cat: {
      label: 'Cat',
      d: 'M3.6 10C3.4 7 3.8 4.2 4.6 3 6.4 3.4 8 4.4 9.4 5.7 11 5.3 13 5.3 14.6 5.7 16 4.4 17.6 3.4 19.4 3 20.2 4.2 20.6 7 20.4 10 22.4 16 18 21 12 21S1.6 16 3.6 10Z',
      detail: (c) => {
        c.lineWidth = 1.2;
        c.lineCap = 'round';
        c.lineJoin = 'round';
        c.stroke(new Path2D('M6.2 12.4q1.7 1.7 3.4 0M14.4 12.4q1.7 1.7 3.4 0M10.2 16.2q.9 1.1 1.8 0q.9 1.1 1.8 0'));
      },
    },
    star: { label: 'Star', d: star() },
    bolt: { label: 'Bolt', d: 'M14 1 4 13.5h6.2L8.5 23 20 9.5h-6.6L16.5 1Z' },
    moon: { label: 'Moon', d: 'M21 14.8A9.8 9.8 0 1 1 9.2 3 7.8 7.8 0 0 0 21 14.8Z' },
    ghost: {
      label: 'Ghost',
      d: 'M3.5 22V11a8.5 8.5 0 0 1 17 0v11l-2.85-2.4L14.85 22 12 19.6 9.15 22 6.35 19.6Z',
      detail: (c) => {
        c.beginPath();
        c.ellipse(9, 11, 1.4, 2, 0, 0, Math.PI * 2);
        c.ellipse(15, 11, 1.4, 2, 0, 0, Math.PI * 2);
        c.fill();
      },
    },
    text: { label: 'Your text' },
    up: { label: 'Upload' },
  };

  // ---- State ------------------------------------------------------------------------------------

  const L = { bg: 'black', clk: 'off', mid: 'cat', dim: 100, rgb: '#ff7a1a', h24: false, cover: [] };
  const I = { ico: 'sun', fin: 'neon', spd: 'classic', size: 'm', text: 'GG', keep: false, x: 0.2, y: 0.3, sx: 1, sy: 1, c: 0, mix: 1, rain: 0, hits: 0 };
  let U = null;  // the upload: { cv (scaled, trimmed unless flat), flat }
  // Save state. The pictures are wanted while `want` differs from `done` (the mark), or when the centre
  // differs from the last centre a save decided; both move only when save_narvo has answered.
  const SV = { ready: false, want: 1, done: 0, last: null, timer: 0, chain: Promise.resolve() };
  const S = AP.S;
  const RGB6 = /^#[0-9a-fA-F]{6}$/;
  const TYPES = ['image/png', 'image/jpeg', 'image/webp', 'image/gif', 'image/svg+xml'];

  {
    const k = store('korvelin-narvo');
    if (isObj(k)) {
      if (has(IC, k.ico)) I.ico = k.ico;
      if (has(FI, k.fin)) I.fin = k.fin;
      if (has(SP, k.spd)) I.spd = k.spd;
      if (has(SZ, k.size)) I.size = k.size;
      if (typeof k.text === 'string') I.text = [...k.text].slice(0, 12).join('');
      if (typeof k.keep === 'boolean') I.keep = k.keep;
    }
    SV.keptIcon = isObj(k);
  }

  const isPhoto = () => L.mid === 'dvd' && I.ico === 'up' && !!U && (U.flat || I.keep);

  // ---- Canvas helpers ---------------------------------------------------------------------------

  const canvas = (w, h) => {
    const c = document.createElement('canvas');
    c.width = Math.max(1, Math.round(w));
    c.height = Math.max(1, Math.round(h));
    return c;
  };
  const ctx2 = (c) => c.getContext('2d', { willReadFrequently: true });

  // The canvas cut to the bounding box of its pixels with alpha above 40; an empty one as it is.
  const trim = (c) => {
    const { width: w, height: h } = c;
    const d = ctx2(c).getImageData(0, 0, w, h).data;
    let x0 = w; let y0 = h; let x1 = -1; let y1 = -1;
    for (let y = 0; y < h; y++) {
      for (let x = 0; x < w; x++) {
        if (d[(y * w + x) * 4 + 3] > 40) {
          if (x < x0) x0 = x;
          if (x > x1) x1 = x;
          if (y < y0) y0 = y;
          if (y > y1) y1 = y;
        }
      }
    }
    if (x1 < 0) return c;
    const o = canvas(x1 - x0 + 1, y1 - y0 + 1);
    o.getContext('2d').drawImage(c, x0, y0, o.width, o.height, 0, 0, o.width, o.height);
    return o;
  };

  // A mask at most four times as wide as it is high: a wider one is set in the middle of a taller box,
  // so a thin line or a long text still gives a picture of a sensible size.
  const MAXR = 4;
  const fit = (src) => {
    if (!src || src.width <= src.height * MAXR) return src;
    const o = canvas(src.width, Math.ceil(src.width / MAXR));
    o.getContext('2d').drawImage(src, 0, Math.round((o.height - src.height) / 2));
    return o;
  };

  const masks = new Map();
  const iconMask = (key, full) => {
    const id = key + (full ? '+' : '');
    if (masks.has(id)) return masks.get(id);
    const c = canvas(384, 384);
    const x = c.getContext('2d');
    x.scale(16, 16);
    x.fillStyle = '#fff';
    x.strokeStyle = '#fff';
    x.fill(new Path2D(IC[key].d));
    if (IC[key].detail && !full) {
      x.globalCompositeOperation = 'destination-out';
      IC[key].detail(x);
    }
    const m = trim(c);
    masks.set(id, m);
    return m;
  };
  let textCache = null;
  // the text mask's face, which nothing else on the page asks the browser to load
  const textFont = document.fonts ? document.fonts.load('700 190px Gabarito').catch(() => {}) : Promise.resolve();
  const textMask = (text) => {
    const t = String(text).trim() ? String(text) : 'GG';
    if (textCache && textCache.t === t) return textCache.m;
    const c = canvas(1400, 300);
    const x = c.getContext('2d');
    x.fillStyle = '#fff';
    x.font = "700 190px Gabarito, Figtree, sans-serif";
    x.textBaseline = 'middle';
    x.fillText(t, 20, 150, 1360);
    const m = trim(c);
    textCache = { t, m };
    return m;
  };
  // The mask of the icon choice, and the full silhouette of a choice with details.
  const maskOf = (ico = I.ico) => {
    if (ico === 'up') return U ? U.cv : textMask('?');
    if (ico === 'text') return textMask(I.text);
    return iconMask(ico, false);
  };
  const fullOf = (ico = I.ico) => (IC[ico] && IC[ico].detail ? iconMask(ico, true) : null);

  const b64 = (c) => {
    const u = c.toDataURL('image/png');
    const p = 'data:image/png;base64,';
    return u.startsWith(p) ? u.slice(p.length) : null;
  };

  // ---- Baking the companion's pictures ----------------------------------------------------------

  const CATN = 14;
  const bakeCat = (led) => {
    const cv = document.createElement('canvas');
    const cat = new Cat(cv, { auto: false, look: AP.look || Cat.LOOK, pose: 'sleep', led });
    cat.do('sleep');
    cat.dur = Infinity;
    for (let i = 0; i < 26; i++) cat.step(1 / 12, true);
    cat.sparks = [];
    cat.heart = 0;
    cat.flick = 0;
    cat.nf = Infinity;
    const fw = led ? 548 : 137;
    const fh = led ? 364 : 91;
    const strip = canvas(fw, fh * CATN);
    const sx = strip.getContext('2d');
    for (let i = 0; i < CATN; i++) {
      cat.age = (-Math.PI / 2 + Math.PI * i / (CATN - 1) + 2 * Math.PI) / 1.7;
      cat.flick = 0;
      cat.draw();
      sx.drawImage(cv, 0, fh * i);
    }
    return strip;
  };

  // The shape of an icon at height h: pixel cells, or the mask itself (clipped round when flat).
  const shapeOf = (src, h, pixel, isText, flat, cell) => {
    const W = Math.max(1, Math.round(h * src.width / src.height));
    const c = canvas(W, h);
    const x = c.getContext('2d');
    if (pixel) {
      const rows = isText ? 16 : 24;
      const cols = Math.max(1, Math.round(rows * W / 240));
      const g = canvas(cols, rows);
      const gx = ctx2(g);
      gx.imageSmoothingQuality = 'high';
      gx.drawImage(src, 0, 0, cols, rows);
      const a = gx.getImageData(0, 0, cols, rows).data;
      const cw = W / cols;
      const ch = h / rows;
      x.fillStyle = '#fff';
      for (let j = 0; j < rows; j++) {
        for (let i = 0; i < cols; i++) {
          if (a[(j * cols + i) * 4 + 3] > 120) cell(x, i * cw, j * ch, cw, ch);
        }
      }
    } else {
      if (flat) {
        x.beginPath();
        x.roundRect(0, 0, W, h, h / 10);
        x.clip();
      }
      x.imageSmoothingQuality = 'high';
      x.drawImage(src, 0, 0, W, h);
    }
    return c;
  };

  // icon.png (R shape, G detail silhouette, B glow, A 255) and, for a photo, photo.png.
  const bakeIcon = (src0, full0, style, isText, photo, flat) => {
    const src = fit(src0);
    const full = full0 ? fit(full0) : null;
    const P = 92;
    const inset = 0.4 * 240 / 120;
    const shape = shapeOf(src, 240, style === 'pixel' && !photo, isText, flat,
      (x, px, py, cw, ch) => x.fillRect(px + inset, py + inset, cw - 2 * inset, ch - 2 * inset));
    const W = shape.width;
    const LW = W + 2 * P;
    const LH = 240 + 2 * P;
    const layer = () => {
      const c = canvas(LW, LH);
      return [c, ctx2(c)];
    };
    const [, sx] = layer();
    sx.drawImage(shape, P, P);
    let dx = null;
    if (full) {
      [, dx] = layer();
      dx.imageSmoothingQuality = 'high';
      dx.drawImage(full, P + 1, P + 1, Math.max(1, W - 2), 238);
    }
    const [, gx] = layer();
    gx.shadowColor = '#fff';
    for (const b of [84, 40, 16]) {
      gx.shadowBlur = b;
      gx.drawImage(shape, P, P);
    }
    const s = sx.getImageData(0, 0, LW, LH).data;
    const g = gx.getImageData(0, 0, LW, LH).data;
    const d = dx ? dx.getImageData(0, 0, LW, LH).data : null;
    const [out, ox] = layer();
    const img = ox.createImageData(LW, LH);
    const o = img.data;
    for (let i = 0; i < o.length; i += 4) {
      o[i] = photo ? 0 : s[i + 3];
      o[i + 1] = d ? d[i + 3] : 0;
      o[i + 2] = g[i + 3];
      o[i + 3] = 255;
    }
    ox.putImageData(img, 0, 0);
    let ph = null;
    if (photo) {
      const [c, x] = layer();
      x.drawImage(shape, P, P);
      ph = c;
    }
    return { icon: out, photo: ph };
  };

  const bakeArt = () => {
    const art = {};
    const put = (k, c) => {
      const t = c && b64(c);
      if (t) art[k] = t;
    };
    if (L.mid === 'cat') put('cat', bakeCat(false));
    else if (L.mid === 'led') put('led', bakeCat(true));
    else if (L.mid === 'dvd' && I.ico !== 'sun') {
      const photo = isPhoto();
      const r = bakeIcon(maskOf(), fullOf(), I.fin, I.ico === 'text', photo, !!(U && U.flat));
      put('icon', r.icon);
      if (r.photo) put('photo', r.photo);
    }
    return art;
  };

  // ---- Saving -----------------------------------------------------------------------------------

  const cfg = () => ({
    bg: L.bg, clk: L.clk, mid: L.mid, dim: L.dim, rgb: L.rgb, spd: I.spd, size: I.size,
    text: I.ico === 'text', photo: isPhoto(), ball: I.ico === 'sun', h24: L.h24, cover: L.cover.slice(),
  });

  const save = () => {
    clearTimeout(SV.timer);
    SV.timer = 0;
    store('korvelin-narvo', { ico: I.ico, fin: I.fin, spd: I.spd, size: I.size, text: I.text, keep: I.keep });
    const run = async () => {
      // a text icon waits (a moment at most) for its face
      if (L.mid === 'dvd' && I.ico === 'text') await Promise.race([textFont, new Promise((ok) => setTimeout(ok, 1500))]);
      const want = SV.want;
      const mid = L.mid;
      const pics = want !== SV.done || mid !== SV.last;
      const c = cfg();
      let art = {};
      if (pics) {
        try { art = bakeArt(); } catch (e) { art = {}; }
      }
      try {
        await call('save_narvo', { cfg: c, art });
        if (pics) {
          SV.done = Math.max(SV.done, want);
          SV.last = mid;
        }
      } catch (e) {
        say('Could not save that look. ' + String(e), 5200);
      }
    };
    SV.chain = SV.chain.then(run, run);
    return SV.chain;
  };
  const saveSoon = (pictures) => {
    if (pictures) SV.want++;
    if (!SV.ready) return;
    clearTimeout(SV.timer);
    SV.timer = setTimeout(save, 380);
  };
  const flush = () => {
    if (SV.timer) save();
    return SV.chain;
  };

  // ---- The page ---------------------------------------------------------------------------------

  const sec = $('p-narvo');
  sec.classList.add('nv');
  const opts = (obj) => Object.keys(obj).map((k) => [k, typeof obj[k] === 'string' ? obj[k] : obj[k].label]);
  const chipsHTML = (grp, list, cls = '') => list.map(([k, label]) =>
    `<button type="button" class="chip small ${cls}" data-g="${grp}" data-v="${esc(k)}" aria-pressed="false">${esc(label)}</button>`).join('');
  sec.innerHTML = `
<div class="two nv-cols">
  <div class="nv-left">
    <div class="scr" id="nv-scr"></div>
    <div class="nv-sw">
      <div class="nv-swt"><h2 id="nv-swh">Narvo</h2><p class="soft" id="nv-line">Off</p></div>
      <button type="button" class="sw big" id="nv-sw" role="switch" aria-checked="false" aria-labelledby="nv-swh" aria-describedby="nv-line"></button>
    </div>
    <button type="button" class="chip main nv-try" id="nv-try">Try it for 8 seconds</button>
    <div class="nv-tip">
      <img src="narvo-icon.png" alt="" width="40" height="40">
      <div>
        <p class="nv-tip-h in-app">Narvo is its own app too</p>
        <p class="soft in-app">Open it from your desktop or Start menu any time. You do not need Korvelin open.</p>
        <p class="nv-tip-h in-solo">Narvo runs on its own</p>
        <p class="soft in-solo">Turn it on, then close this window if you like. It keeps going until you turn it off.</p>
        <button type="button" class="chip small in-solo" id="nv-open">Open Korvelin</button>
      </div>
    </div>
    <div class="grp nv-mon">
      <h3 id="nv-monh">Which screens to calm</h3>
      <div class="nv-map" id="nv-map" role="group" aria-labelledby="nv-monh"><div class="nv-map-in"></div></div>
      <p class="soft nv-note" id="nv-mapnote"></p>
    </div>
    <p class="soft nv-off">To turn it off: press Ctrl+Alt+F, double-click a resting screen, or use the little Korv next to your clock.</p>
  </div>
  <div class="nv-right">
    <div class="grp"><h3>Presets</h3><div class="nv-presets" id="nv-pr">${PR.map((p) => `
      <button type="button" class="preset" data-g="pr" data-v="${p.key}" aria-pressed="false"><span class="sw-th" aria-hidden="true"><i></i></span><span>${esc(p.label)}</span></button>`).join('')}
    </div></div>
    <div class="grp"><h3 id="nv-bgh">Background: Black</h3>
      <div class="nv-sws" id="nv-bg" role="group" aria-labelledby="nv-bgh">${Object.keys(GR).filter((k) => k !== 'solid').map((k) => `
        <button type="button" class="swatch" data-g="bg" data-v="${k}" aria-pressed="false" title="${esc(GR[k].label)}" aria-label="${esc(GR[k].label)}"></button>`).join('')}
        <label class="nv-rgb"><input type="color" id="nv-rgb" value="#ff7a1a"><span>Any RGB color</span></label>
      </div>
    </div>
    <div class="grp"><h3>Clock</h3><div class="chips">${chipsHTML('clk', opts(CL))}
      <button type="button" class="chip small" id="nv-h24" aria-pressed="false">24-hour time</button></div></div>
    <div class="grp"><h3>In the center</h3><div class="chips">${chipsHTML('mid', opts(MI))}</div></div>
    <div class="grp nv-dvd" id="nv-dvd">
      <h3>Bouncing icon</h3>
      <div class="nv-icons" id="nv-icons">${Object.keys(IC).map((k) => `
        <button type="button" class="nv-ico" data-g="ico" data-v="${k}" aria-pressed="false"><span class="pic" aria-hidden="true"></span><span>${esc(IC[k].label)}</span></button>`).join('')}
      </div>
      <label class="fld nv-text" id="nv-textrow"><span>Your text</span><input type="text" id="nv-text" maxlength="12" spellcheck="false" autocomplete="off"></label>
      <div class="nv-up" id="nv-uprow">
        <div class="chips">
          <button type="button" class="chip small" id="nv-choose">Choose a picture</button>
          <button type="button" class="chip small" id="nv-keep" aria-pressed="false">Keep original colors</button>
        </div>
        <p class="soft nv-note" id="nv-upnote" aria-live="polite">PNG, JPG, WebP, GIF or SVG. You can also drop one here. It stays on this device.</p>
        <input type="file" id="nv-file" accept="${TYPES.join(',')}" hidden>
      </div>
      <div class="nv-sub" id="nv-style"><h4>Style</h4><div class="chips">${chipsHTML('fin', opts(FI))}</div></div>
      <div class="nv-sub"><h4>Speed</h4><div class="chips">${chipsHTML('spd', opts(SP))}</div></div>
      <div class="nv-sub"><h4>Size</h4><div class="chips">${chipsHTML('size', opts(SZ))}</div></div>
      <div class="nv-sub nv-hits"><h4 id="nv-hits" aria-live="polite">Corner hits: 0</h4>
        <button type="button" class="chip small" id="nv-corner">Show me a corner hit</button></div>
    </div>
    <div class="grp nv-nap"><h3>Nap pose</h3><div class="chips">${chipsHTML('nap', opts(Cat.NAPS), 'look')}</div></div>
    <div class="grp nv-nap"><h3>Nap spot</h3><div class="chips">${chipsHTML('bed', opts(Cat.BEDS), 'look')}</div></div>
    <div class="grp"><h3><label for="nv-dim">Brightness</label></h3>
      <div class="nv-dim"><input type="range" id="nv-dim" min="15" max="100" step="1" value="100" aria-label="Background brightness">
        <output id="nv-dimv" for="nv-dim">100%</output></div>
      <p class="soft nv-note">Everything drifts a few pixels now and then, to be kinder to OLED screens.</p>
    </div>
  </div>
</div>`;
  // the nap chips edit the cat's look, like the studio's
  sec.querySelectorAll('[data-g="nap"], [data-g="bed"]').forEach((b) => { b.dataset.look = b.dataset.g; });

  if (AP.stick) AP.stick(sec.querySelector('.nv-left'));
  const q = (sel) => sec.querySelector(sel);
  const all = (sel) => sec.querySelectorAll(sel);
  const press = (el, on) => el.setAttribute('aria-pressed', on ? 'true' : 'false');

  // ---- Swatches and thumbnails ------------------------------------------------------------------

  const rgbOf = Cat.hex;
  const css = (c, a = 1) => `rgba(${c[0]},${c[1]},${c[2]},${a})`;
  const swatch = (k) => {
    if (k === 'black') return '#000';
    if (k === 'solid') return L.rgb;
    if (k === 'rgb') return 'linear-gradient(110deg, #ff4d4d, #ffb13d, #54d66a, #3fa9ff, #b05cff)';
    const g = GR[k];
    return `radial-gradient(circle at 80% 85%, ${css(g.blobs[0])}, transparent 62%), `
      + `radial-gradient(circle at 25% 20%, ${css(g.blobs[2])}, transparent 55%), ${css(g.blobs[1])}`;
  };

  // ---- Screens ----------------------------------------------------------------------------------

  const screens = () => S.screens.filter((s) => isObj(s) && typeof s.name === 'string' && Array.isArray(s.rc) && s.rc.length === 4);
  const plan = () => {
    const sc = screens();
    if (sc.length < 2) return [];
    const chosen = sc.filter((s) => L.cover.includes(s.name));
    if (chosen.length && chosen.length < sc.length) return chosen.map((s) => s.name);
    return sc.filter((s) => !s.main).map((s) => s.name);
  };
  const count = (n) => (n === 1 ? '1 screen' : `${n} screens`);

  let mapKey = '';
  const drawMap = () => {
    const sc = screens();
    const box = q('#nv-map');
    const inner = box.firstElementChild;
    const pl = plan();
    if (!sc.length) {
      inner.textContent = '';
      mapKey = '';
    } else {
      const nums = sc.map((s) => s.rc.map(Number));
      const l = Math.min(...nums.map((r) => r[0]));
      const t = Math.min(...nums.map((r) => r[1]));
      const bw = Math.max(1, Math.max(...nums.map((r) => r[0] + r[2])) - l);
      const bh = Math.max(1, Math.max(...nums.map((r) => r[1] + r[3])) - t);
      const k = Math.max(0, Math.min((box.clientWidth - 4) / bw, 108 / bh));
      const key = JSON.stringify([sc, pl, k]);
      if (key !== mapKey) {
        mapKey = key;
        const had = document.activeElement && inner.contains(document.activeElement) ? document.activeElement.dataset.i : null;
        inner.textContent = '';
        inner.style.width = `${bw * k}px`;
        inner.style.height = `${bh * k}px`;
        sc.forEach((s, i) => {
          const r = nums[i];
          const label = s.main ? 'Main' : `Screen ${i + 1}`;
          const on = pl.includes(s.name);
          const b = mkE('button', 'mon', label);
          b.type = 'button';
          b.dataset.i = String(i);
          b.style.left = `${(r[0] - l) * k}px`;
          b.style.top = `${(r[1] - t) * k}px`;
          b.style.width = `${Math.max(0, r[2] * k - 5)}px`;
          b.style.height = `${Math.max(0, r[3] * k - 5)}px`;
          press(b, on);
          b.setAttribute('aria-label', `${label}, ${on ? 'will be calmed' : 'stays on'}`);
          b.title = s.name;
          b.addEventListener('click', () => pickScreen(s.name));
          inner.appendChild(b);
          if (had === b.dataset.i) b.focus();
        });
      }
    }
    q('#nv-mapnote').textContent = sc.length >= 2 ? 'Dark screens get calmed. One screen always stays on.'
      : 'Only one screen found. Plug in another to use Narvo.';
  };
  const pickScreen = (name) => {
    const sc = screens();
    if (sc.length < 2) return;
    const pl = plan();
    const next = pl.includes(name) ? pl.filter((n) => n !== name) : sc.map((s) => s.name).filter((n) => n === name || pl.includes(n));
    if (!next.length || next.length >= sc.length) {
      say('One screen has to stay on, and one has to rest.');
      return;
    }
    L.cover = next;
    texts();
    saveSoon(false);
    tone([330], 0.03, 0.3);
  };

  // The switch and its line; the map of screens.
  const texts = () => {
    const n = plan().length;
    const sw = q('#nv-sw');
    if (!swBusy) sw.setAttribute('aria-checked', S.on ? 'true' : 'false');
    q('#nv-line').textContent = S.on ? `On. ${count(n)} resting`
      : screens().length >= 2 ? `Off. Will calm ${count(n)}` : 'Needs a second screen';
    drawMap();
  };

  // ---- The controls -----------------------------------------------------------------------------

  const light = () => {
    const c = L.bg === 'solid' ? rgbOf(L.rgb) : L.bg === 'korvelin' ? [255, 215, 170] : [0, 0, 0];
    return (0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2]) * L.dim / 100 > 135;
  };
  let rgbSeen = false;

  // Redraws every control from the state; `fade` asks the preview for its cross-fade.
  const draw = (fade) => {
    if (fade && AP.pv) AP.pv.fade();
    all('.preset').forEach((b) => {
      const p = PR.find((x) => x.key === b.dataset.v);
      press(b, p.bg === L.bg && p.clk === L.clk && p.mid === L.mid);
      const th = b.querySelector('.sw-th');
      th.style.background = swatch(p.bg);
      const hint = th.firstElementChild;
      hint.className = '';
      hint.textContent = '';
      if (p.clk === 'off') {
        if (p.mid === 'cat' || p.mid === 'led') hint.textContent = 'zZ';
        else if (p.mid === 'dvd') hint.className = 'ball';
      } else hint.textContent = p.clk === 'orb' ? '◯' : p.clk === 'wrd' ? 'ten' : '8:20';
      th.classList.toggle('dark-hint', p.bg === 'korvelin');
    });
    all('[data-g="bg"]').forEach((b) => {
      press(b, b.dataset.v === L.bg);
      b.style.background = swatch(b.dataset.v);
    });
    q('#nv-bgh').textContent = `Background: ${GR[L.bg].label}`;
    const rgbIn = q('#nv-rgb');
    if (rgbIn.value.toLowerCase() !== L.rgb.toLowerCase()) rgbIn.value = L.rgb.toLowerCase();
    q('.nv-rgb').classList.toggle('on', L.bg === 'solid');
    const lk = AP.look || Cat.LOOK;
    all('[data-look]').forEach((b) => press(b, lk[b.dataset.look] === b.dataset.v));
    all('[data-g="clk"]').forEach((b) => press(b, b.dataset.v === L.clk));
    all('[data-g="mid"]').forEach((b) => press(b, b.dataset.v === L.mid));
    press(q('#nv-h24'), L.h24);
    const dim = q('#nv-dim');
    if (Number(dim.value) !== L.dim) dim.value = String(L.dim);
    q('#nv-dimv').textContent = `${L.dim}%`;
    const scr = q('#nv-scr');
    scr.classList.toggle('light', light());
    const cat = L.mid === 'cat' || L.mid === 'led';
    all('.nv-nap').forEach((g) => { g.hidden = !cat; });
    q('#nv-dvd').hidden = L.mid !== 'dvd';
    if (L.mid === 'dvd') dvd();
    if (AP.pv) {
      AP.pv.centre();
      AP.pv.fdraw(0);
      AP.pv.wid();
    }
    texts();
    saveSoon(false);
  };

  // The bouncing-icon controls; the preview takes the mask of the choice; the pictures change.
  const dvd = () => {
    all('[data-g="ico"]').forEach((b) => press(b, b.dataset.v === I.ico));
    q('#nv-style').hidden = I.ico === 'sun';
    all('[data-g="fin"]').forEach((b) => press(b, b.dataset.v === I.fin));
    all('[data-g="spd"]').forEach((b) => press(b, b.dataset.v === I.spd));
    all('[data-g="size"]').forEach((b) => press(b, b.dataset.v === I.size));
    q('#nv-textrow').hidden = I.ico !== 'text';
    q('#nv-uprow').hidden = I.ico !== 'up';
    const keep = q('#nv-keep');
    keep.hidden = !U || U.flat;
    press(keep, I.keep);
    if (AP.pv) AP.pv.source(maskOf(), fullOf());
    saveSoon(true);
  };

  // The 30 px pictures of the icon buttons (drawn once the fonts and the ball are there).
  const pics = () => {
    all('[data-g="ico"]').forEach((b) => {
      const k = b.dataset.v;
      const pic = b.querySelector('.pic');
      pic.textContent = '';
      if (k === 'up') {
        pic.innerHTML = '<svg viewBox="0 0 24 24"><path d="M12 16V5M7.5 9.5 12 5l4.5 4.5M5 19h14"/></svg>';
        return;
      }
      if (k === 'text') {
        pic.textContent = 'Aa';
        return;
      }
      const c = canvas(60, 60);
      const x = c.getContext('2d');
      if (k === 'sun') {
        if (!AP.pv) return;
        x.drawImage(AP.pv.ball(BALLC[0]), 92, 92, 240, 240, 1, 1, 58, 58);
      } else {
        const m = iconMask(k, false);
        const s = 56 / Math.max(m.width, m.height);
        const w = m.width * s;
        const h = m.height * s;
        x.drawImage(m, (60 - w) / 2, (60 - h) / 2, w, h);
        x.globalCompositeOperation = 'source-in';
        x.fillStyle = '#ffe9cd';
        x.fillRect(0, 0, 60, 60);
      }
      pic.appendChild(c);
    });
  };

  // ---- Events -----------------------------------------------------------------------------------

  const refocus = (g, v) => {
    const b = sec.querySelector(`[data-g="${g}"][data-v="${v}"]`);
    if (b && document.activeElement !== b) b.focus();
  };
  const pickLook = (k, v) => {
    const look = { ...(AP.look || Cat.LOOK), [k]: v };
    if (AP.setLook) AP.setLook(look);
    if (AP.dress) AP.dress(false);
    if (AP.naptime) AP.naptime();
  };
  const pickFile = () => q('#nv-file').click();

  sec.addEventListener('click', (e) => {
    const b = e.target.closest('[data-g]');
    if (!b || !sec.contains(b)) return;
    const g = b.dataset.g;
    const v = b.dataset.v;
    if (g === 'pr') {
      const p = PR.find((x) => x.key === v);
      Object.assign(L, { bg: p.bg, clk: p.clk, mid: p.mid, dim: p.dim });
      draw(true);
    } else if (g === 'bg' || g === 'clk' || g === 'mid') {
      if (L[g] === v) return refocus(g, v);
      L[g] = v;
      draw(true);
    } else if (g === 'nap' || g === 'bed') {
      pickLook(g, v);
    } else if (g === 'ico' || g === 'fin' || g === 'spd' || g === 'size') {
      I[g] = v;
      dvd();
      if (g === 'ico' && v === 'up' && !U) pickFile();
      if (g === 'ico' && v === 'text') { const t = q('#nv-text'); if (t.value !== I.text) t.value = I.text; }
    } else return;
    refocus(g, v);
  });
  q('#nv-rgb').addEventListener('input', (e) => {
    if (!RGB6.test(e.target.value)) return;
    L.rgb = e.target.value;
    const first = L.bg !== 'solid' && !rgbSeen;
    rgbSeen = true;
    L.bg = 'solid';
    draw(first);
  });
  q('#nv-dim').addEventListener('input', (e) => {
    const v = Math.round(Number(e.target.value));
    if (!Number.isFinite(v)) return;
    L.dim = Math.max(15, Math.min(100, v));
    draw(false);
  });
  q('#nv-h24').addEventListener('click', () => {
    L.h24 = !L.h24;
    draw(false);
  });
  q('#nv-text').addEventListener('input', (e) => {
    I.text = [...e.target.value].slice(0, 12).join('');
    if (AP.pv) AP.pv.source(maskOf(), fullOf());
    saveSoon(true);
  });
  q('#nv-keep').addEventListener('click', () => {
    I.keep = !I.keep;
    dvd();
  });
  q('#nv-choose').addEventListener('click', pickFile);
  q('#nv-corner').addEventListener('click', () => { if (AP.pv) AP.pv.corner(); });
  q('#nv-file').addEventListener('change', (e) => {
    const f = e.target.files && e.target.files[0];
    e.target.value = '';
    if (f) loadUp(f);
  });
  const dz = q('#nv-dvd');
  dz.addEventListener('dragover', (e) => {
    e.preventDefault();
    dz.classList.add('drop');
  });
  dz.addEventListener('dragleave', (e) => { if (!dz.contains(e.relatedTarget)) dz.classList.remove('drop'); });
  dz.addEventListener('drop', (e) => {
    e.preventDefault();
    dz.classList.remove('drop');
    const f = e.dataTransfer && e.dataTransfer.files && e.dataTransfer.files[0];
    if (!f) return;
    I.ico = 'up';
    dvd();
    loadUp(f);
  });

  // ---- Upload -----------------------------------------------------------------------------------

  const NOTE_TYPE = 'Please choose a PNG, JPG, WebP, GIF or SVG under 8 MB.';
  const NOTE_BAD = 'That file could not be opened as a picture. Try a PNG or JPG.';
  const NOTE_HUGE = 'That picture has too many pixels to open. Please choose one under 40 megapixels.';
  const MAX_SIDE = 16384;
  const MAX_PIXELS = 40e6;
  const note = (t) => { q('#nv-upnote').textContent = t; };

  // The pixel size a raster file says it has, read from its header before anything decodes it;
  // null when the header is not one of a PNG, GIF, WebP or JPEG file.
  const header = (b) => {
    const u8 = new Uint8Array(b);
    const be16 = (i) => (u8[i] << 8) | u8[i + 1];
    const le16 = (i) => u8[i] | (u8[i + 1] << 8);
    const be32 = (i) => ((u8[i] << 24) >>> 0) + (u8[i + 1] << 16) + (u8[i + 2] << 8) + u8[i + 3];
    const at = (i, s) => [...s].every((ch, k) => u8[i + k] === ch.charCodeAt(0));
    if (u8.length >= 24 && at(0, '\x89PNG\r\n\x1a\n') && at(12, 'IHDR')) return [be32(16), be32(20)];
    if (u8.length >= 10 && (at(0, 'GIF87a') || at(0, 'GIF89a'))) return [le16(6), le16(8)];
    if (u8.length >= 30 && at(0, 'RIFF') && at(8, 'WEBP')) {
      if (at(12, 'VP8 ')) return [le16(26) & 0x3fff, le16(28) & 0x3fff];
      if (at(12, 'VP8L')) {
        const v = u8[21] | (u8[22] << 8) | (u8[23] << 16) | (u8[24] << 24);
        return [(v & 0x3fff) + 1, ((v >>> 14) & 0x3fff) + 1];
      }
      if (at(12, 'VP8X')) return [1 + (u8[24] | (u8[25] << 8) | (u8[26] << 16)), 1 + (u8[27] | (u8[28] << 8) | (u8[29] << 16))];
      return null;
    }
    if (u8.length >= 4 && u8[0] === 0xff && u8[1] === 0xd8) {
      let i = 2;
      while (i + 9 < u8.length) {
        if (u8[i] !== 0xff) return null;
        const m = u8[i + 1];
        if (m === 0xff) { i++; continue; }
        if (m === 0xd8 || m === 0x01 || (m >= 0xd0 && m <= 0xd7)) { i += 2; continue; }
        if (m >= 0xc0 && m <= 0xcf && m !== 0xc4 && m !== 0xc8 && m !== 0xcc) return [be16(i + 7), be16(i + 5)];
        if (m === 0xd9 || m === 0xda) return null;
        i += 2 + be16(i + 2);
      }
    }
    return null;
  };

  const decode = (blob) => new Promise((ok, no) => {
    const url = URL.createObjectURL(blob);
    const img = new Image();
    img.onload = () => { URL.revokeObjectURL(url); ok(img); };
    img.onerror = () => { URL.revokeObjectURL(url); no(new Error('decode')); };
    img.src = url;
  });

  // Scales the picture to at most 320 px, finds whether it is flat and keeps it; the scaled picture.
  const setUp = (img) => {
    let w = img.naturalWidth || img.width;
    let h = img.naturalHeight || img.height;
    if (!w || !h) { w = 300; h = 300; }
    const k = Math.min(1, 320 / Math.max(w, h));
    const c = canvas(Math.max(1, Math.round(w * k)), Math.max(1, Math.round(h * k)));
    const x = ctx2(c);
    x.imageSmoothingQuality = 'high';
    x.drawImage(img, 0, 0, c.width, c.height);
    const d = x.getImageData(0, 0, c.width, c.height).data;
    let clear = 0;
    for (let i = 3; i < d.length; i += 4) if (d[i] < 60) clear++;
    const flat = clear < 0.04 * c.width * c.height;
    U = { cv: flat ? c : trim(c), flat };
    note(flat ? 'Your picture keeps its colors, and the glow changes on every bounce.'
      : 'See-through background found, so the whole icon changes color.');
    dvd();
    return c;
  };

  let upBusy = 0;
  const loadUp = async (file) => {
    if (!TYPES.includes(file.type) || file.size > 8000000) {
      note(NOTE_TYPE);
      return;
    }
    const mine = ++upBusy;
    note('Opening your picture…');
    let img;
    try {
      if (file.type !== 'image/svg+xml') {
        const size = header(await file.arrayBuffer());
        if (!size || !size[0] || !size[1]) throw new Error('not a picture');
        if (size[0] > MAX_SIDE || size[1] > MAX_SIDE || size[0] * size[1] > MAX_PIXELS) {
          if (mine === upBusy) note(NOTE_HUGE);
          return;
        }
      }
      img = await decode(file);
    } catch (_) {
      if (mine === upBusy) note(NOTE_BAD);
      return;
    }
    if (mine !== upBusy) return;
    const c = setUp(img);
    store('korvelin-icon', c.toDataURL('image/png'));
  };

  {
    const kept = store('korvelin-icon');
    if (typeof kept === 'string' && kept.startsWith('data:image/png')) {
      const img = new Image();
      img.onload = () => { if (!U) setUp(img); };
      img.src = kept;
    } else if (I.ico === 'up') {
      I.ico = 'sun';
    }
  }

  // ---- The switch, the try and Open Korvelin ----------------------------------------------------

  let swBusy = false;
  const narvoSwitch = async (on, el) => {
    if (swBusy) return;
    if (on && screens().length < 2) {
      say('Narvo needs a second screen. Open the Narvo page to try it for 8 seconds.', 4600);
      texts();
      return;
    }
    swBusy = true;
    const sw = q('#nv-sw');
    sw.setAttribute('aria-checked', on ? 'true' : 'false');
    AP.ring(el || sw);
    if (on) tone([349, 440, 523], 0.05, 1.1); else tone([262], 0.05, 0.7);
    if (AP.windowCat) AP.windowCat(on);
    if (on) setTimeout(AP.mew, 380);
    try {
      if (on) {
        await flush();
        await call('start_narvo', { preview: false });
        AP.burst(el || sw);
        S.on = true;
        say(`Narvo is on. You can close ${AP.solo ? 'this window' : 'Korvelin'} and it keeps going.`, 5200);
      } else {
        await call('stop_narvo');
        S.on = false;
      }
    } catch (e) {
      say(String(e));
    }
    swBusy = false;
    texts();
    setTimeout(AP.refresh, 900);
  };
  q('#nv-sw').addEventListener('click', () => narvoSwitch(q('#nv-sw').getAttribute('aria-checked') !== 'true', q('#nv-sw')));

  q('#nv-try').addEventListener('click', async () => {
    const b = q('#nv-try');
    if (b.disabled) return;
    b.disabled = true;
    setTimeout(() => {
      b.disabled = false;
      b.textContent = 'Try it for 8 seconds';
      AP.refresh();
    }, 8600);
    try {
      await flush();
      await call('start_narvo', { preview: true });
      AP.burst(b, 14);
      b.textContent = 'Resting for 8 seconds';
    } catch (e) {
      say(String(e));
    }
  });

  q('#nv-open').addEventListener('click', () => call('open_korvelin').catch((e) => say(String(e))));

  // ---- Start-up and the shell's moments ---------------------------------------------------------

  AP.when('boot', (b) => {
    const n = b.narvo;
    if (has(GR, n.bg)) L.bg = n.bg;
    if (has(CL, n.clk)) L.clk = n.clk;
    if (has(MI, n.mid)) L.mid = n.mid;
    if (typeof n.dim === 'number' && Number.isFinite(n.dim)) L.dim = Math.max(15, Math.min(100, Math.round(n.dim)));
    if (typeof n.rgb === 'string' && RGB6.test(n.rgb)) L.rgb = n.rgb;
    if (typeof n.h24 === 'boolean') L.h24 = n.h24;
    L.cover = Array.isArray(n.cover) ? n.cover.filter((c) => typeof c === 'string') : [];
    // without the page's own icon choices (a new profile), keep the ones the settings file has
    if (!SV.keptIcon) {
      if (has(SP, n.spd)) I.spd = n.spd;
      if (has(SZ, n.size)) I.size = n.size;
      if (n.ball === false && n.text === true) I.ico = 'text';
    }
    q('#nv-text').value = I.text;
    SV.ready = true;
    draw(false);
    saveSoon(true);
  });
  AP.when('status', () => texts());
  AP.when('resize', () => drawMap());
  AP.onOpen('narvo', () => {
    if (AP.pv) AP.pv.opened();
    drawMap();
  });
  if (document.fonts && document.fonts.ready) {
    Promise.all([document.fonts.ready, textFont]).then(() => {
      textCache = null;
      pics();
      if (L.mid === 'dvd' && (I.ico === 'text' || (I.ico === 'up' && !U)) && AP.pv) AP.pv.source(maskOf(), fullOf());
    });
  }

  q('#nv-text').value = I.text;
  Object.assign(AP, { saveSoon, flush, narvoSwitch, plan, texts });
  AP.nv = {
    GR, CL, MI, PR, NEON, BALLC, SP, SZ, FI, IC, L, I, get U() { return U; }, SV, canvas, css,
    isPhoto, maskOf, fullOf, iconMask, textMask, fit, shapeOf, bakeCat, bakeIcon, bakeArt, cfg, header, light, draw, pics, dvd,
  };
})();
