// The live preview of one resting screen on the Narvo page: the background drifting on a 96 x 54
// canvas, the clock, the sleeping cat with its rising letters, and the bouncing icon with its colour
// changes, corner hits and flashes; a short cross-fade when the look changes. The shell's frame loop
// moves it while the Narvo page is visible. Tables and state come from narvo.js (AP.nv).
(() => {
  'use strict';

  const AP = window.AP;
  // Made when the Narvo page first opens, or once the page has entered and settled, whichever comes
  // first: a start does not wait for the preview's drawing, which the first view does not show.
  let made = false;
  const make = () => {
    if (made) return;
    made = true;
    build();
  };
  AP.onOpen('narvo', make);
  AP.when('enter', () => setTimeout(make, 1800));

  function build() {
    const Cat = window.Cat;
    const N = AP.nv;
    const { GR, NEON, BALLC, SP, SZ, L, I } = N;
    const { mkE, tone } = AP;
    const still = AP.still;

    // ---- Colours ----------------------------------------------------------------------------------

    const mixc = Cat.mix;
    const rgbOf = Cat.hex;
    const { css, canvas } = N;
    // The hue wheel both the RGB wave and the rainbow use: lightness l, amplitude a.
    const hue = (h, l, a) => [0, 8, 4].map((n) => {
      const q = (n + h / 30) % 12;
      return Math.round(255 * (l - a * Math.max(-1, Math.min(q - 3, 9 - q, 1))));
    });
    const smooth = (k) => k * k * (3 - 2 * k);
    const colour = () => {
      if (I.rain > 0) return hue(((I.rain * 220) % 360 + 360) % 360, 0.62, 0.38);
      if (I.ico === 'sun') return mixc(BALLC[(I.c + 7) % 8], BALLC[I.c % 8], smooth(Math.max(0, Math.min(1, I.mix))));
      return rgbOf(NEON[I.c % 8]);
    };
    const palette = () => (I.ico === 'sun' ? css(BALLC[I.c % 8]) : NEON[I.c % 8]);

    // ---- The ball ---------------------------------------------------------------------------------

    // R the light, G the cream wave, B the shine, A the disc, on (n + 2P) square pixels.
    const ballMap = (n) => {
      const P = Math.round(n * 46 / 120);
      const side = n + 2 * P;
      const layer = (paint) => {
        const c = canvas(side, side);
        const x = c.getContext('2d', { willReadFrequently: true });
        x.translate(P, P);
        x.scale(n / 56, n / 56);
        x.translate(-4, -4);
        x.beginPath();
        x.arc(32, 32, 28, 0, Math.PI * 2);
        x.clip();
        paint(x);
        return x.getImageData(0, 0, side, side).data;
      };
      const R = layer((x) => {
        const g = x.createRadialGradient(24.2, 18.6, 0, 24.2, 18.6, 47.6);
        g.addColorStop(0, '#000');
        g.addColorStop(1, '#fff');
        x.fillStyle = g;
        x.fillRect(0, 0, 64, 64);
      });
      const G = layer((x) => {
        const g = x.createLinearGradient(0, 36, 0, 64);
        g.addColorStop(0, 'rgba(255,255,255,.96)');
        g.addColorStop(1, 'rgba(255,255,255,.82)');
        x.fillStyle = g;
        x.fill(new Path2D('M0 43C13 34 24 35 34 40s20 5 30-3v33H0z'));
      });
      const B = layer((x) => {
        x.translate(27, 14.5);
        x.rotate(-0.28);
        const g = x.createLinearGradient(0, -7.5, 0, 7.5);
        g.addColorStop(0, 'rgba(255,255,255,.75)');
        g.addColorStop(1, 'rgba(255,255,255,0)');
        x.fillStyle = g;
        x.beginPath();
        x.ellipse(0, 0, 14, 7.5, 0, 0, Math.PI * 2);
        x.fill();
      });
      const A = layer((x) => {
        x.fillStyle = '#fff';
        x.fillRect(0, 0, 64, 64);
      });
      const d = new Uint8ClampedArray(side * side * 4);
      for (let i = 0; i < d.length; i += 4) {
        d[i] = R[i];
        d[i + 1] = G[i + 3];
        d[i + 2] = B[i + 3];
        d[i + 3] = A[i + 3];
      }
      return { w: side, h: side, d };
    };

    const paintBall = (map, c) => {
      const stops = c[0] === 242 && c[1] === 133 && c[2] === 58
        ? [[0, [255, 243, 220]], [0.36, [255, 194, 124]], [0.74, [242, 133, 58]], [1, [217, 96, 31]]]
        : [[0, mixc(c, [255, 255, 255], 0.84)], [0.36, mixc(c, [255, 255, 255], 0.46)], [0.74, c], [1, mixc(c, [20, 0, 30], 0.2)]];
      const table = [];
      for (let v = 0; v < 256; v++) {
        const t = v / 255;
        let k = 1;
        while (k < 3 && t > stops[k][0]) k++;
        const [a, ca] = stops[k - 1];
        const [b, cb] = stops[k];
        table.push(mixc(ca, cb, b > a ? Math.max(0, Math.min(1, (t - a) / (b - a))) : 0));
      }
      const out = new ImageData(map.w, map.h);
      const o = out.data;
      const d = map.d;
      for (let i = 0; i < d.length; i += 4) {
        if (!d[i + 3]) continue;
        let p = table[d[i]];
        p = mixc(p, [255, 244, 226], d[i + 1] / 255);
        p = mixc(p, [255, 255, 255], d[i + 2] / 255);
        o[i] = p[0]; o[i + 1] = p[1]; o[i + 2] = p[2]; o[i + 3] = d[i + 3];
      }
      return out;
    };

    let MAP = null;
    const ballMapOnce = () => (MAP || (MAP = ballMap(240)));
    const ballCanvas = (c) => {
      const cv = canvas(424, 424);
      cv.getContext('2d').putImageData(paintBall(ballMapOnce(), c), 0, 0);
      return cv;
    };

    // ---- The preview's elements -------------------------------------------------------------------

    const scr = document.getElementById('nv-scr');
    scr.innerHTML = `<div class="scr-in">
      <canvas class="bg" width="96" height="54"></canvas>
      <div class="drift">
        <div class="clk" aria-hidden="true"></div>
        <canvas class="cat"></canvas>
        <div class="zz" aria-hidden="true"><span>z</span><span>z</span><span>z</span></div>
      </div>
      <canvas class="ico"></canvas>
    </div>`;
    scr.setAttribute('role', 'img');
    scr.setAttribute('aria-label', 'Preview of a resting screen');
    const inner = scr.firstElementChild;
    const bgc = inner.querySelector('.bg');
    const bgx = bgc.getContext('2d');
    const drift = inner.querySelector('.drift');
    const clk = inner.querySelector('.clk');
    const catc = inner.querySelector('.cat');
    const zz = inner.querySelector('.zz');
    const ico = inner.querySelector('.ico');
    const icx = ico.getContext('2d');

    let mw = 0;
    let mh = 0;
    const measure = () => {
      mw = inner.clientWidth;
      mh = inner.clientHeight;
    };

    // ---- The icon ---------------------------------------------------------------------------------

    const P = { src: null, full: null, iw: 0, ih: 0, pad: 0, lastRain: 0 };

    const paint = () => {
      if (!mw) measure();
      const c = colour();
      if (I.ico === 'sun') {
        ico.width = 424;
        ico.height = 424;
        icx.clearRect(0, 0, 424, 424);
        icx.save();
        icx.fillStyle = css(c);
        icx.shadowColor = css(c);
        for (const b of [84, 40, 16]) {
          icx.shadowBlur = b;
          icx.beginPath();
          icx.arc(212, 212, 119, 0, Math.PI * 2);
          icx.fill();
        }
        icx.restore();
        icx.drawImage(ballCanvas(c), 0, 0);
        P.ih = P.iw = mh * SZ[I.size].v;
        const k = P.ih / 240;
        P.pad = 92 * k;
        ico.style.width = `${424 * k}px`;
        ico.style.height = `${424 * k}px`;
      } else {
        const src = N.fit(P.src || N.maskOf());
        const full = P.full ? N.fit(P.full) : null;
        const H = 120;
        const photo = N.isPhoto();
        const U = N.U;
        const shape = N.shapeOf(src, H, I.fin === 'pixel' && !photo, I.ico === 'text', photo && U && U.flat,
          (x, px, py, cw, ch) => x.fillRect(px + 0.4, py + 0.4, cw - 0.9, ch - 0.9));
        const W = shape.width;
        const sx = shape.getContext('2d');
        if (!photo) {
          sx.globalCompositeOperation = 'source-in';
          sx.fillStyle = css(c);
          sx.fillRect(0, 0, W, H);
          sx.globalCompositeOperation = 'source-atop';
          const g = sx.createLinearGradient(0, 0, 0, H);
          g.addColorStop(0, 'rgba(255,255,255,.42)');
          g.addColorStop(0.5, 'rgba(255,255,255,.06)');
          g.addColorStop(1, 'rgba(0,0,0,.12)');
          sx.fillStyle = g;
          sx.fillRect(0, 0, W, H);
          if (I.fin === 'neon') {
            sx.fillStyle = 'rgba(0,0,0,.13)';
            for (let y = 0; y < H; y += 4) sx.fillRect(0, y, W, 1.3);
          }
        }
        ico.width = W + 92;
        ico.height = H + 92;
        icx.clearRect(0, 0, ico.width, ico.height);
        icx.save();
        icx.shadowColor = css(c);
        for (const b of [42, 20, 8]) {
          icx.shadowBlur = b;
          icx.drawImage(shape, 46, 46);
        }
        icx.restore();
        if (full) {
          const d = canvas(W - 2, H - 2);
          const dx = d.getContext('2d');
          dx.drawImage(full, 0, 0, d.width, d.height);
          dx.globalCompositeOperation = 'source-in';
          dx.fillStyle = 'rgba(6,3,8,.92)';
          dx.fillRect(0, 0, d.width, d.height);
          icx.drawImage(d, 47, 47);
        }
        icx.drawImage(shape, 46, 46);
        let ih = mh * SZ[I.size].v * (I.ico === 'text' ? 0.62 : 1);
        let iw = ih * W / H;
        if (iw > mw / 2) {
          iw = mw / 2;
          ih = iw * H / W;
        }
        P.iw = iw;
        P.ih = ih;
        const k = ih / H;
        P.pad = 46 * k;
        ico.style.width = `${(W + 92) * k}px`;
        ico.style.height = `${(H + 92) * k}px`;
      }
      place();
    };
    const place = () => {
      ico.style.transform = `translate(${I.x * (mw - P.iw) - P.pad}px, ${I.y * (mh - P.ih) - P.pad}px)`;
    };
    const source = (src, full) => {
      P.src = src;
      P.full = full;
      paint();
    };

    const flash = (x, y, big) => {
      if (still) return;
      const f = mkE('div', 'flash');
      const d = 0.34 * mw;
      f.style.width = f.style.height = `${d}px`;
      f.style.left = `${x - d / 2}px`;
      f.style.top = `${y - d / 2}px`;
      f.style.background = `radial-gradient(circle, ${palette()}, transparent 68%)`;
      inner.appendChild(f);
      const a = f.animate(big
        ? [{ transform: 'scale(.5)', opacity: 1 }, { transform: 'scale(3.4)', opacity: 0 }]
        : [{ transform: 'scale(.35)', opacity: 0.75 }, { transform: 'scale(1.1)', opacity: 0 }],
      { duration: big ? 1300 : 520, easing: 'cubic-bezier(.2,.7,.3,1)', fill: 'forwards' });
      a.onfinish = () => f.remove();
    };

    const hitsText = () => {
      const h = document.getElementById('nv-hits');
      if (h) h.textContent = `Corner hits: ${I.hits}`;
    };

    // One motion step of the icon.
    const bounce = (dt) => {
      const s = SP[I.spd].v * mw * dt;
      const rx = Math.max(1, mw - P.iw);
      const ry = Math.max(1, mh - P.ih);
      I.x += I.sx * 0.8 * s / rx;
      I.y += I.sy * 0.6 * s / ry;
      // a wall counts only while moving toward it, so a still frame never hits twice
      let wx = 0;
      let wy = 0;
      if (I.x >= 1 && I.sx > 0) { I.x = 1; I.sx = -1; wx = 1; } else if (I.x <= 0 && I.sx < 0) { I.x = 0; I.sx = 1; wx = -1; }
      if (I.y >= 1 && I.sy > 0) { I.y = 1; I.sy = -1; wy = 1; } else if (I.y <= 0 && I.sy < 0) { I.y = 0; I.sy = 1; wy = -1; }
      I.x = Math.max(0, Math.min(1, I.x));
      I.y = Math.max(0, Math.min(1, I.y));
      let repaint = false;
      if (I.rain > 0) {
        I.rain -= dt;
        P.lastRain += dt;
        if (I.rain <= 0 || P.lastRain >= 0.07) {
          P.lastRain = 0;
          repaint = true;
        }
      } else if (I.ico === 'sun' && I.mix < 1) {
        I.mix = Math.min(1, I.mix + dt / 0.4);
        repaint = true;
      }
      if (wx || wy) {
        I.mix = 0;
        I.c += 1;
        const corner = (wx && wy) || (wx && Math.min(I.y, 1 - I.y) * ry < 0.012 * mh) || (wy && Math.min(I.x, 1 - I.x) * rx < 0.008 * mw);
        const left = I.x * (mw - P.iw);
        const top = I.y * (mh - P.ih);
        if (corner) {
          I.hits += 1;
          hitsText();
          I.rain = 4;
          P.lastRain = 0;
          flash(left + (I.x > 0.5 ? P.iw : 0), top + (I.y > 0.5 ? P.ih : 0), true);
          tone([523, 659, 784, 1047], 0.04, 0.9);
        } else if (wx) {
          flash(left + (wx > 0 ? P.iw : 0), top + P.ih / 2, false);
        } else {
          flash(left + P.iw / 2, top + (wy > 0 ? P.ih : 0), false);
        }
        repaint = true;
      }
      if (repaint) paint(); else place();
    };

    // "Show me a corner hit": on its way to the bottom right corner, 1.1 s from it (sooner in a small
    // preview).
    const corner = () => {
      const v = SP[I.spd].v * mw;
      const rx = Math.max(1, mw - P.iw);
      const ry = Math.max(1, mh - P.ih);
      const s = 1.1 * v;
      let x = 1 - 0.8 * s / rx;
      let y = 1 - 0.6 * s / ry;
      if (x < 0 || y < 0) {
        const t = 0.96 * Math.min(rx / (0.8 * v), ry / (0.6 * v));
        x = 1 - 0.8 * v * t / rx;
        y = 1 - 0.6 * v * t / ry;
      }
      I.x = Math.max(0, Math.min(1, x));
      I.y = Math.max(0, Math.min(1, y));
      I.sx = 1;
      I.sy = 1;
      place();
    };

    // ---- Background -------------------------------------------------------------------------------

    let ft = 4;
    const BLOBS = [[0.9, 0.85, 54, 0.9], [0.1, 0.9, 48, 0.6], [0.66, 0.2, 40, 1.2], [0.18, 0.15, 46, 0.7]];
    const animated = () => L.bg !== 'black' && L.bg !== 'solid';
    const fdraw = (dt) => {
      ft += 0.13 * dt;
      bgx.globalAlpha = 1;
      bgx.fillStyle = '#000';
      bgx.fillRect(0, 0, 96, 54);
      if (L.bg === 'solid') {
        bgx.fillStyle = css(rgbOf(L.rgb), L.dim / 100);
        bgx.fillRect(0, 0, 96, 54);
        return;
      }
      if (L.bg === 'black' || !GR[L.bg]) return;
      const rgb = L.bg === 'rgb';
      const base = rgb ? hue((26 * ft + 200) % 360, 0.52, 0.42) : GR[L.bg].base;
      bgx.fillStyle = css(base);
      bgx.fillRect(0, 0, 96, 54);
      BLOBS.forEach(([x, y, r, rate], i) => {
        const c = rgb ? hue((26 * ft + [0, 80, 150, 280][i]) % 360, 0.52, 0.42) : GR[L.bg].blobs[i];
        const cx = (x + 0.15 * Math.sin(ft * rate + 9 * y)) * 96;
        const cy = (y + 0.15 * Math.cos(ft * rate + 7 * x)) * 54;
        const g = bgx.createRadialGradient(cx, cy, 0, cx, cy, r);
        g.addColorStop(0, css(c, 0.95));
        g.addColorStop(1, css(c, 0));
        bgx.fillStyle = g;
        bgx.fillRect(0, 0, 96, 54);
      });
      bgx.fillStyle = `rgba(0,0,0,${1 - L.dim / 100})`;
      bgx.fillRect(0, 0, 96, 54);
    };

    // ---- Clock ------------------------------------------------------------------------------------

    const HOURS = ['twelve', 'one', 'two', 'three', 'four', 'five', 'six', 'seven', 'eight', 'nine', 'ten', 'eleven'];
    const PHRASES = ['', 'five past', 'ten past', 'quarter past', 'twenty past', 'twenty-five past', 'half past',
      'twenty-five to', 'twenty to', 'quarter to', 'ten to', 'five to'];
    const words = (h, m) => {
      const r = Math.round(m / 5) % 12;
      const w = HOURS[(h + (m > 32 ? 1 : 0)) % 12];
      return r === 0 ? `${w} o'clock` : `${PHRASES[r]} ${w}`;
    };
    const hourText = (h, h24) => String(h24 ? h : (h % 12 || 12));

    const wid = (now = new Date()) => {
      if (!mw) measure();
      const h = now.getHours();
      const m = now.getMinutes();
      const s = now.getSeconds();
      const H = hourText(h, L.h24);
      const MM = String(m).padStart(2, '0');
      const light = N.light();
      const ink = light ? '#3b2114' : '#ffe9cd';
      clk.className = `clk ${L.clk}`;
      clk.style.color = ink;
      clk.style.top = '';
      let html = '';
      if (L.clk === 'min') {
        clk.style.font = `500 ${0.11 * mw}px Figtree, sans-serif`;
        html = `${H}:${MM}`;
      } else if (L.clk === 'pix') {
        clk.style.font = `500 ${0.12 * mw}px 'Pixelify Sans', monospace`;
        clk.style.color = light ? ink : '#ffab5c';
        html = `${H}:${MM}`;
      } else if (L.clk === 'flip') {
        clk.style.font = `600 ${0.094 * mw}px Gabarito, sans-serif`;
        const ch = (H.padStart(2, '0') + MM).split('');
        html = ch.map((c, i) => `<span class="card${i === 2 ? ' gap' : ''}">${c}</span>`).join('');
      } else if (L.clk === 'wrd') {
        clk.style.font = `500 ${0.046 * mw}px Gabarito, sans-serif`;
        html = words(h, m);
      } else if (L.clk === 'orb') {
        clk.style.font = '';
        const ma = (m + s / 60) / 60 * Math.PI * 2;
        const ha = ((h % 12) + m / 60) / 12 * Math.PI * 2;
        const sa = s / 60 * Math.PI * 2;
        const pt = (a, r) => [50 + r * Math.sin(a), 50 - r * Math.cos(a)].map((v) => v.toFixed(3));
        const [ax, ay] = pt(ma, 44);
        const arc = ma > 0.001 ? `<path d="M50 6A44 44 0 ${ma > Math.PI ? 1 : 0} 1 ${ax} ${ay}" fill="none" stroke="#f9a157" stroke-width="1.8" stroke-linecap="round"/>` : '';
        const [hx, hy] = pt(ha, 35);
        const [sx, sy] = pt(sa, 44);
        html = `<svg viewBox="0 0 100 100" style="width:${0.43 * mw}px;height:${0.43 * mw}px">
          <circle cx="50" cy="50" r="44" fill="none" stroke="currentColor" stroke-opacity=".16" stroke-width="1.6"/>${arc}
          <circle cx="50" cy="50" r="35" fill="none" stroke="currentColor" stroke-opacity=".09" stroke-width=".8"/>
          <circle cx="${ax}" cy="${ay}" r="3.1" fill="#ffc27c"/><circle cx="${hx}" cy="${hy}" r="4.2" fill="#f2853a"/>
          <circle cx="${sx}" cy="${sy}" r="1" fill="currentColor"/>
          <text x="50" y="76" text-anchor="middle" font-family="Figtree, sans-serif" font-weight="500" font-size="8" fill="currentColor">${H}:${MM}</text></svg>`;
      }
      if (clk.innerHTML !== html) clk.innerHTML = html;
      const q = Math.floor(performance.now() / 1000 / 20);
      drift.style.transform = `translate(${5 * Math.sin(2.1 * q)}px, ${4 * Math.cos(1.7 * q)}px)`;
    };

    // ---- The cat ----------------------------------------------------------------------------------

    const cat = new Cat(catc, { auto: false, look: AP.look || Cat.LOOK, pose: 'sleep', led: L.mid === 'led' });
    const sleep = (steps) => {
      cat.do('sleep');
      cat.dur = Infinity;
      for (let i = 0; i < steps; i++) cat.step(1 / 12, i < steps - 1);
    };
    sleep(26);
    const stepCat = (dt) => {
      if (cat.t > 45) sleep(0);
      cat.step(dt);
    };
    const placeCat = () => {
      const w = 0.21 * mw;
      const h = w * 91 / 137;
      catc.style.width = `${w}px`;
      catc.style.height = `${h}px`;
      catc.style.left = `${mw / 2 - 0.54 * w}px`;
      catc.style.top = `${mh / 2 - 0.7 * h}px`;
      zz.style.left = `${mw / 2 - 0.3 * w}px`;
      zz.style.top = `${mh / 2 - 0.7 * h}px`;
      zz.style.fontSize = `${0.024 * mw}px`;
    };

    // What sits in the centre: the cat (pixels or LED dots), or the icon.
    const centre = () => {
      const isCat = L.mid === 'cat' || L.mid === 'led';
      catc.hidden = !isCat;
      zz.hidden = !isCat;
      if (isCat) {
        cat.led = L.mid === 'led';
        catc.classList.toggle('led', L.mid === 'led');
      }
      ico.hidden = L.mid !== 'dvd';
      if (L.mid === 'dvd') paint();
    };

    // ---- Cross-fade -------------------------------------------------------------------------------

    let fading = null;
    const fade = () => {
      if (still || !N.SV.ready || !mw || AP.pg !== 'narvo' || document.hidden) return;
      if (fading) fading.remove();
      const o = mkE('div', 'xfade');
      const c = canvas(2 * mw, 2 * mh);
      const x = c.getContext('2d');
      x.imageSmoothingEnabled = true;
      x.drawImage(bgc, 0, 0, c.width, c.height);
      const dr = drift.getBoundingClientRect();
      const ir = inner.getBoundingClientRect();
      if (!catc.hidden) {
        const r = catc.getBoundingClientRect();
        x.imageSmoothingEnabled = catc.classList.contains('led');
        x.drawImage(catc, 2 * (r.left - ir.left), 2 * (r.top - ir.top), 2 * r.width, 2 * r.height);
      }
      o.appendChild(c);
      const cl = clk.cloneNode(true);
      cl.style.transform = `translate(${dr.left - ir.left}px, ${dr.top - ir.top}px)`;
      o.appendChild(cl);
      inner.appendChild(o);
      fading = o;
      requestAnimationFrame(() => requestAnimationFrame(() => o.classList.add('out')));
      setTimeout(() => {
        o.remove();
        if (fading === o) fading = null;
      }, 520);
    };

    // ---- Driving it -------------------------------------------------------------------------------

    const visible = () => AP.pg === 'narvo' && !document.hidden;
    let tick = 0;
    AP.when('frame', (dt) => {
      if (!visible()) return;
      if (L.mid === 'dvd') bounce(dt);
      if (animated()) fdraw(dt);
      tick += dt;
      if (tick >= 1) {
        tick = 0;
        wid();
      }
    });
    AP.when('step', (dt) => {
      if (visible() && (L.mid === 'cat' || L.mid === 'led')) stepCat(dt);
    });
    const resized = () => {
      const w = mw;
      const h = mh;
      measure();
      if (w === mw && h === mh) return;
      placeCat();
      wid();
      if (L.mid === 'dvd') paint();
    };
    if (window.ResizeObserver) new ResizeObserver(resized).observe(inner);

    AP.pv = {
      paint, bounce, fdraw, wid, fade, corner, centre, source, cat, ballMap, paintBall, words, hue,
      ball: (c) => ballCanvas(c),
      opened: () => { measure(); placeCat(); wid(); if (L.mid === 'dvd') paint(); },
      get size() { return [mw, mh]; },
      get box() { return { ...P }; },
    };
    measure();
    placeCat();
    centre();
    fdraw(0);
    wid();
    N.pics();
    if (L.mid === 'dvd') N.dvd();
  }
})();
