// The page shell: the one door to the program (`call`), toasts, local storage, the tabs and page
// switching, the one pop-up sheet and its yes/no question, the title-bar buttons, the sound bus, the
// start-up hand-shake (boot, fonts, ready, entrance), the companion status poll and the frame loop.
// Feature scripts load after this one and reach all of it through window.AP.
(() => {
  'use strict';

  const $ = (id) => document.getElementById(id);
  const body = document.body;
  const ART = window.ART;
  const bg = ART.st;
  const frame = window.__KORVELIN__ || null;
  const win = frame ? frame.win : null;
  const still = ART.still;

  // ---- The command door -------------------------------------------------------------------------

  // Until a valid `boot` answer has been taken the page has not read the user's settings, so it sends
  // nothing that could write over them: only these reads go out before then.
  const EARLY = new Set(['boot', 'ready', 'status', 'about_info', 'update_state']);
  const NOT_STARTED = 'Korvelin did not finish starting, so nothing was changed. Please open it again.';
  let booted = false;

  const call = (name, args) => {
    if (!frame) return Promise.reject('Open this in Korvelin');
    if (!booted && !EARLY.has(name)) return Promise.reject(NOT_STARTED);
    try {
      return frame.invoke(name, args === undefined ? {} : args);
    } catch (e) {
      return Promise.reject(String((e && e.message) || e));
    }
  };

  let toastT = 0;
  const say = (text, ms = 3600) => {
    const t = $('toast');
    t.textContent = text === undefined || text === null ? '' : String(text);
    t.classList.remove('on');
    void t.offsetWidth;  // restart the slide when one toast replaces another
    t.classList.add('on');
    clearTimeout(toastT);
    toastT = setTimeout(() => t.classList.remove('on'), ms);
  };

  const store = (key, ...value) => {
    try {
      if (value.length) {
        localStorage.setItem(key, JSON.stringify(value[0]));
        return value[0];
      }
      const raw = localStorage.getItem(key);
      return raw === null ? null : JSON.parse(raw);
    } catch (_) {
      return null;
    }
  };

  const mkE = (tag, cls, text) => {
    const e = document.createElement(tag);
    if (cls) e.className = cls;
    if (text !== undefined && text !== null) e.textContent = String(text);
    return e;
  };

  const ESC = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' };
  const esc = (v) => String(v === undefined || v === null ? '' : v).replace(/[&<>"]/g, (c) => ESC[c]);

  const wait = (ms) => new Promise((ok) => (still ? ok() : setTimeout(ok, ms)));
  const within = (p, ms) => new Promise((ok, no) => {
    const t = setTimeout(() => no(new Error('timeout')), ms);
    Promise.resolve(p).then((v) => { clearTimeout(t); ok(v); }, (e) => { clearTimeout(t); no(e); });
  });
  const isObj = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
  // the shapes a program answer is read through: text, a list of records
  const str = (v) => (v === undefined || v === null ? '' : String(v));
  const listOf = (v) => (Array.isArray(v) ? v.filter(isObj) : []);

  // Feature scripts hook into the shell's moments: 'boot' (the answer), 'status' (after each poll),
  // 'enter', 'frame' (step in s), 'step' (a cat step in s), 'resize'.
  // 'boot' and 'enter' happen once: a script that hooks in after them is called at once.
  const hooks = new Map();
  const once = new Map();
  const run = (fn, a) => {
    try { fn(...a); } catch (e) { setTimeout(() => { throw e; }); }
  };
  const when = (name, fn) => {
    if (!hooks.has(name)) hooks.set(name, []);
    hooks.get(name).push(fn);
    if (once.has(name)) run(fn, once.get(name));
  };
  const emit = (name, ...a) => {
    if (name === 'boot' || name === 'enter') once.set(name, a);
    for (const fn of hooks.get(name) || []) run(fn, a);
  };

  // ---- Shell state ------------------------------------------------------------------------------

  let solo = false;
  const S = { on: false, screens: [], ready: false, art: false };
  const A = { on: false };
  let snd = true;
  {
    const kept = store('korvelin-sound');
    if (typeof kept === 'boolean') snd = kept;
  }
  let busy = false;      // one window motion at a time
  let selfMin = false;   // the page minimised the window itself

  // ---- Sound bus --------------------------------------------------------------------------------

  let ac = null;
  let bus = null;
  const audio = () => {
    if (!snd) return null;
    if (!ac) {
      const C = window.AudioContext || window.webkitAudioContext;
      if (!C) return null;
      try {
        ac = new C();
        const lp = ac.createBiquadFilter();
        lp.type = 'lowpass';
        lp.frequency.value = 3200;
        lp.Q.value = 0.4;
        const comp = ac.createDynamicsCompressor();
        comp.threshold.value = -18;
        lp.connect(comp);
        comp.connect(ac.destination);
        bus = lp;
      } catch (_) {
        ac = null;
        return null;
      }
    }
    if (ac.state === 'suspended') ac.resume().catch(() => {});
    return ac;
  };
  const osc = (c, type, f) => {
    const o = c.createOscillator();
    o.type = type;
    o.frequency.value = f;
    return o;
  };
  const gain = (c, v) => {
    const g = c.createGain();
    g.gain.value = v;
    return g;
  };

  const tone = (fs, v = 0.05, l = 1.1) => {
    const c = audio();
    if (!c || !(v > 0) || !(l > 0)) return;
    v *= 0.8;
    const t0 = c.currentTime;
    [].concat(fs).forEach((f, i) => {
      const s = t0 + i * 0.07;
      const o = osc(c, 'sine', f);
      const g = gain(c, 0);
      g.gain.setValueAtTime(0, s);
      g.gain.linearRampToValueAtTime(v, s + 0.05);
      g.gain.exponentialRampToValueAtTime(0.0001, s + l);
      o.connect(g).connect(bus);
      const o2 = osc(c, 'sine', f * 2.01);
      const g2 = gain(c, 0);
      g2.gain.setValueAtTime(v * 0.18, s);
      g2.gain.exponentialRampToValueAtTime(0.0001, s + l * 0.4);
      o2.connect(g2).connect(bus);
      o.start(s);
      o2.start(s);
      o.stop(s + l);
      o2.stop(s + l);
    });
  };

  const env = (c, t, peak, up, end) => {
    const g = gain(c, 0);
    g.gain.setValueAtTime(0, t);
    g.gain.linearRampToValueAtTime(peak, t + up);
    g.gain.exponentialRampToValueAtTime(0.0001, t + end);
    return g;
  };

  let lastPurr = -1e9;
  const purr = () => {
    const c = audio();
    if (!c || performance.now() - lastPurr < 1800) return;
    lastPurr = performance.now();
    const t = c.currentTime;
    const n = Math.floor(c.sampleRate * 1.9);
    const buf = c.createBuffer(1, n, c.sampleRate);
    const d = buf.getChannelData(0);
    let l = 0;
    for (let i = 0; i < n; i++) {
      l = (l + 0.04 * (Math.random() * 2 - 1)) / 1.04;
      d[i] = 3.2 * l;
    }
    const src = c.createBufferSource();
    src.buffer = buf;
    const f1 = c.createBiquadFilter();
    f1.type = 'lowpass';
    f1.frequency.value = 190;
    f1.Q.value = 0.3;
    const f2 = c.createBiquadFilter();
    f2.type = 'lowpass';
    f2.frequency.value = 320;
    const am = gain(c, 0.68);
    const lfo = osc(c, 'sine', 26);
    lfo.frequency.setValueAtTime(26, t);
    lfo.frequency.linearRampToValueAtTime(23, t + 1.8);
    lfo.connect(gain(c, 0.32)).connect(am.gain);
    const e = gain(c, 0);
    e.gain.setValueAtTime(0, t);
    e.gain.linearRampToValueAtTime(0.075, t + 0.35);
    e.gain.setValueAtTime(0.075, t + 1.2);
    e.gain.linearRampToValueAtTime(0, t + 1.85);
    src.connect(f1).connect(f2).connect(am).connect(e).connect(bus);
    src.start(t);
    lfo.start(t);
    src.stop(t + 1.9);
    lfo.stop(t + 1.9);
  };

  const trill = () => {
    const c = audio();
    if (!c) return;
    const t = c.currentTime;
    const o = osc(c, 'triangle', 520);
    o.frequency.setValueAtTime(520, t);
    o.frequency.exponentialRampToValueAtTime(760, t + 0.22);
    const am = gain(c, 0.5);
    const lfo = osc(c, 'sine', 28);
    lfo.connect(gain(c, 0.5)).connect(am.gain);
    const lp = c.createBiquadFilter();
    lp.type = 'lowpass';
    lp.frequency.value = 1600;
    o.connect(am).connect(lp).connect(env(c, t, 0.07, 0.04, 0.3)).connect(bus);
    o.start(t);
    lfo.start(t);
    o.stop(t + 0.32);
    lfo.stop(t + 0.32);
  };

  const chirp = () => {
    const c = audio();
    if (!c) return;
    const t = c.currentTime;
    const o = osc(c, 'sine', 900);
    o.frequency.setValueAtTime(900, t);
    o.frequency.exponentialRampToValueAtTime(1350, t + 0.07);
    o.connect(env(c, t, 0.05, 0.015, 0.12)).connect(bus);
    o.start(t);
    o.stop(t + 0.14);
  };

  const mew = () => {
    const c = audio();
    if (!c) return;
    const t = c.currentTime;
    const o = osc(c, 'sawtooth', 470);
    o.frequency.setValueAtTime(470, t);
    o.frequency.exponentialRampToValueAtTime(860, t + 0.09);
    o.frequency.exponentialRampToValueAtTime(640, t + 0.24);
    const vib = osc(c, 'sine', 34);
    const depth = gain(c, 110);
    depth.gain.setValueAtTime(110, t);
    depth.gain.linearRampToValueAtTime(0, t + 0.08);
    vib.connect(depth).connect(o.frequency);
    const bp = c.createBiquadFilter();
    bp.type = 'bandpass';
    bp.Q.value = 3.2;
    bp.frequency.setValueAtTime(1300, t);
    bp.frequency.linearRampToValueAtTime(1900, t + 0.12);
    o.connect(bp).connect(env(c, t, 0.12, 0.025, 0.3)).connect(bus);
    o.start(t);
    vib.start(t);
    o.stop(t + 0.32);
    vib.stop(t + 0.32);
  };

  // ---- Pages and tabs ---------------------------------------------------------------------------

  let PG = ['home', 'diag', 'boost', 'pc', 'clean', 'narvo', 'cat'];
  let pg = 'home';
  const HOOK = new Map();
  const nav = $('nav');
  const pill = $('pill');

  const onOpen = (k, fn) => {
    if (typeof fn !== 'function') return;
    const before = HOOK.get(k);
    HOOK.set(k, before ? (...a) => { before(...a); fn(...a); } : fn);
  };

  const tabOf = (k) => $('tb-' + k);
  const secOf = (k) => $('p-' + k);

  const place = () => {
    const t = tabOf(pg);
    if (!t || !pill) return;
    pill.style.width = `${t.offsetWidth}px`;
    pill.style.transform = `translateX(${t.offsetLeft}px)`;
    // a tab bar narrower than its tabs scrolls so that the selected tab stays in view
    nav.classList.toggle('scrolls', nav.scrollWidth > nav.clientWidth + 1);
    const l = t.offsetLeft - 8;
    const r = t.offsetLeft + t.offsetWidth + 8;
    if (l < nav.scrollLeft) nav.scrollLeft = l;
    else if (r > nav.scrollLeft + nav.clientWidth) nav.scrollLeft = r - nav.clientWidth;
  };
  let placeSoon = 0;
  const placeNext = () => {
    cancelAnimationFrame(placeSoon);
    placeSoon = requestAnimationFrame(place);
  };
  const ro = window.ResizeObserver ? new ResizeObserver(place) : null;

  // Staggered entrances: each tile, group, preset, breed button, check row and tool button of a page
  // carries its number within the page.
  const STAGGER = '.tile, .grp, .preset, .breed, .row, .tool';
  const number = (sec) => {
    if (!sec) return;
    sec.querySelectorAll(STAGGER).forEach((e, i) => e.style.setProperty('--n', i));
  };

  const open_ = (k, force) => {
    if (!PG.includes(k)) return;
    if (k === pg && !force) return;
    const old = pg;
    const io = PG.indexOf(old);
    const ik = PG.indexOf(k);
    const d = Math.sign(ik - io) || 1;
    pg = k;
    for (const p of PG) {
      const t = tabOf(p);
      if (!t) continue;
      t.setAttribute('aria-selected', p === k ? 'true' : 'false');
      t.tabIndex = p === k ? 0 : -1;
    }
    const from = secOf(old);
    const to = secOf(k);
    if (from !== to && to) {
      document.querySelectorAll('#view > .page').forEach((s) => {
        if (s !== from && s !== to) {
          s.hidden = true;
          s.classList.remove('leave', 'arrive');
        }
      });
      for (const s of [from, to]) if (s) s.style.setProperty('--d', d);
      if (from) {
        from.classList.remove('arrive');
        from.classList.add('leave');
        const gone = () => {
          if (pg !== old) {
            from.hidden = true;
            from.classList.remove('leave');
          }
        };
        if (still) gone(); else setTimeout(gone, 250);
      }
      to.hidden = false;
      to.classList.remove('leave', 'arrive');
      number(to);
      void to.offsetWidth;
      to.classList.add('arrive');
      clearTimeout(to._arrive);
      to._arrive = setTimeout(() => to.classList.remove('arrive'), 1400);
      to.scrollTop = 0;
      tone([392 + 55 * ik], 0.025, 0.35);
    }
    body.classList.toggle('tight', solo || k !== 'home');
    $('panel').classList.toggle('dark', k === 'narvo');
    place();
    // the shell's part of each page's opening; the rest is in the pages' own on-open routines
    if (k === 'narvo') refresh();
    if (k === 'boost') setTimeout(() => { if (typeof AP.loadB === 'function') AP.loadB(); }, 200);
    const h = HOOK.get(k);
    if (h) {
      try { h(k); } catch (e) { setTimeout(() => { throw e; }); }
    }
  };

  const tabKeys = (e) => {
    if (e.key !== 'ArrowRight' && e.key !== 'ArrowLeft') return;
    const list = PG.filter((p) => tabOf(p) && !tabOf(p).hidden);
    const k = e.currentTarget.id.slice(3);
    const i = list.indexOf(k);
    if (i < 0 || !list.length) return;
    e.preventDefault();
    const n = list[(i + (e.key === 'ArrowRight' ? 1 : list.length - 1)) % list.length];
    open_(n);
    tabOf(n).focus();
  };
  const wireTab = (t) => {
    const k = t.id.slice(3);
    t.addEventListener('click', () => open_(k));
    t.addEventListener('keydown', tabKeys);
    if (ro) ro.observe(t);
  };

  const addPage = (key, label, html, on, before) => {
    const have = secOf(key);
    if (have) return have;
    const t = mkE('button', 'tab xtab', label);
    t.type = 'button';
    t.id = 'tb-' + key;
    t.setAttribute('role', 'tab');
    t.setAttribute('aria-controls', 'p-' + key);
    t.setAttribute('aria-selected', 'false');
    t.tabIndex = -1;
    const bt = before ? tabOf(before) : null;
    if (bt) nav.insertBefore(t, bt); else nav.appendChild(t);
    if (solo) t.hidden = true;
    const s = mkE('section', 'page');
    s.id = 'p-' + key;
    s.setAttribute('role', 'tabpanel');
    s.setAttribute('aria-labelledby', t.id);
    s.hidden = true;
    s.innerHTML = html || '';
    const bs = before ? secOf(before) : null;
    const view = $('view');
    if (bs) view.insertBefore(s, bs); else view.appendChild(s);
    const at = before ? PG.indexOf(before) : -1;
    if (bt && at >= 0) PG.splice(at, 0, key); else PG.push(key);
    if (solo) PG = PG.filter((p) => p === 'narvo' || p === 'cat');
    onOpen(key, on);
    wireTab(t);
    number(s);
    placeNext();
    return s;
  };

  // ---- The sheet --------------------------------------------------------------------------------

  const mod = $('mod');
  const card = $('mod-card');
  const modb = $('modb');
  let pending = null;  // the close routine of the sheet shown, run once at its close
  let gen = 0;         // which sheet is shown: each opening takes a new number
  let back = null;     // the element that had the focus before the sheet

  const settle = () => {
    const p = pending;
    pending = null;
    if (p) {
      try { p(); } catch (e) { setTimeout(() => { throw e; }); }
    }
  };

  const openMod = (builder, cls, onClose) => {
    // a sheet that replaces another settles the other's question first (as no)
    settle();
    gen++;
    if (mod.hidden) back = document.activeElement;
    modb.textContent = '';
    card.className = 'card' + (cls ? ' ' + cls : '');
    pending = typeof onClose === 'function' ? onClose : null;
    if (typeof builder === 'function') builder(modb);
    mod.hidden = false;
    body.classList.add('sheet-on');
    tone([440, 523], 0.03, 0.5);
    const mine = gen;
    setTimeout(() => {
      if (mine !== gen || mod.hidden) return;
      const f = modb.querySelector('.chip.main:not([disabled])') || $('modx');
      f.focus();
    }, 60);
    return mine;
  };

  const closeMod = () => {
    if (mod.hidden) return;
    mod.hidden = true;
    body.classList.remove('sheet-on');
    gen++;
    settle();
    if (back && back.isConnected && typeof back.focus === 'function') back.focus();
    back = null;
  };

  // The number of the sheet shown, or 0 when none is.
  const sheet = () => (mod.hidden ? 0 : gen);

  const ask = (title, html, yes, danger) => new Promise((resolve) => {
    let answer = false;
    openMod((b) => {
      const h = mkE('h2', 'mod-h');
      h.id = 'mod-t';
      h.innerHTML = (danger ? '<span class="bang" aria-hidden="true">!</span>' : '') + esc(title);
      const q = mkE('div', 'ask-b');
      q.innerHTML = html === undefined || html === null ? '' : String(html);
      const row = mkE('div', 'chips end');
      const y = mkE('button', 'chip main' + (danger ? ' danger' : ''), yes || 'Yes');
      y.type = 'button';
      y.addEventListener('click', () => { answer = true; closeMod(); });
      const n = mkE('button', 'chip', 'Cancel');
      n.type = 'button';
      n.addEventListener('click', closeMod);
      row.append(y, n);
      b.append(h, q, row);
    }, danger ? 'danger' : '', () => resolve(answer));
  });

  $('modx').addEventListener('click', closeMod);
  mod.addEventListener('click', (e) => { if (e.target === mod) closeMod(); });
  document.addEventListener('keydown', (e) => {
    if (mod.hidden) return;
    if (e.key === 'Escape') {
      e.preventDefault();
      closeMod();
    } else if (e.key === 'Tab') {
      // the focus stays inside the sheet while it is open
      const f = [...card.querySelectorAll('button, [href], input, select, textarea, [tabindex]:not([tabindex="-1"])')]
        .filter((x) => !x.disabled && x.offsetParent !== null);
      if (!f.length) return;
      const i = f.indexOf(document.activeElement);
      if (e.shiftKey && i <= 0) { e.preventDefault(); f[f.length - 1].focus(); }
      else if (!e.shiftKey && (i === f.length - 1 || i < 0)) { e.preventDefault(); f[0].focus(); }
    }
  });

  // ---- Title-bar buttons ------------------------------------------------------------------------

  const play = (cls, ms = 460) => {
    if (still) return;
    body.classList.remove('w-in', 'w-soft');
    void body.offsetWidth;
    body.classList.add(cls);
    clearTimeout(play.t);
    play.t = setTimeout(() => body.classList.remove(cls), ms);
  };
  const nextFrame = () => new Promise((ok) => requestAnimationFrame(() => ok()));
  const winOp = (op) => (win ? Promise.resolve().then(() => win[op]()).catch(() => {}) : Promise.resolve());

  $('wmin').addEventListener('click', async () => {
    if (busy) return;
    busy = true;
    try {
      if (!still) {
        body.classList.add('w-min');
        await wait(120);
      }
      selfMin = true;
      await winOp('minimize');
      await wait(60);
    } finally {
      body.classList.remove('w-min');
      busy = false;
    }
  });

  $('wmax').addEventListener('click', async () => {
    if (busy) return;
    busy = true;
    try {
      if (!still) {
        body.classList.add('w-sz');
        await wait(90);
      }
      await winOp('toggleMaximize');
      await wait(70);
      await nextFrame();
    } finally {
      body.classList.remove('w-sz');
      play('w-in');
      busy = false;
    }
  });

  $('wx').addEventListener('click', async () => {
    if (busy) return;
    busy = true;
    if (!still) body.classList.add('w-out');
    const saved = typeof AP.flush === 'function' ? Promise.resolve().then(() => AP.flush()).catch(() => {}) : null;
    await Promise.all([saved, wait(210)]);
    await winOp('close');
    // without the framework nothing closes: come back
    body.classList.remove('w-out');
    busy = false;
  });

  const showSound = () => {
    const b = $('snd');
    b.setAttribute('aria-pressed', snd ? 'true' : 'false');
    b.title = snd ? 'Sound on' : 'Sound off';
  };
  $('snd').addEventListener('click', () => {
    snd = !snd;
    store('korvelin-sound', snd);
    showSound();
    call('set_sound', { on: snd }).catch(() => {});
    if (snd) mew();
  });

  const back2 = () => {
    if (!selfMin) return;
    if (document.hidden) return;
    selfMin = false;
    play('w-in');
  };
  window.addEventListener('focus', back2);
  document.addEventListener('visibilitychange', back2);

  // While the window is being resized, transitions and the glass blur are off; a big jump (maximise by
  // the system, snapping) settles softly once the resizing stops.
  let rszT = 0;
  let lastW = window.innerWidth;
  let lastH = window.innerHeight;
  let jumped = false;
  window.addEventListener('resize', () => {
    body.classList.add('rsz');
    if (Math.abs(window.innerWidth - lastW) > 160 || Math.abs(window.innerHeight - lastH) > 160) jumped = true;
    lastW = window.innerWidth;
    lastH = window.innerHeight;
    place();
    emit('resize');
    clearTimeout(rszT);
    rszT = setTimeout(() => {
      body.classList.remove('rsz');
      if (jumped && !busy && !selfMin) play('w-soft', 460);
      jumped = false;
    }, 140);
  });

  // A file dropped anywhere never opens inside the page (the Narvo page's icon area takes its own
  // drops); the context menu only on input fields.
  for (const ev of ['dragover', 'drop']) {
    window.addEventListener(ev, (e) => {
      if (!e.defaultPrevented) e.preventDefault();
    });
  }
  window.addEventListener('contextmenu', (e) => {
    const t = e.target;
    if (t instanceof Element && t.closest('input, textarea, [contenteditable="true"]')) return;
    e.preventDefault();
  });

  // ---- The companion status poll ----------------------------------------------------------------

  const take = (st) => {
    if (!isObj(st)) return false;
    const was = S.on;
    if (typeof st.on === 'boolean') S.on = st.on;
    if (Array.isArray(st.screens)) S.screens = st.screens.filter(isObj);
    bg.goal = S.on ? 1 : 0.68;
    return was !== S.on;
  };
  const refresh = () => call('status').then((st) => {
    const changed = take(st);
    if (changed) ART.ring(tabOf('home'));
    emit('status', S, changed);
    return S;
  }, () => S);

  // ---- Narvo-only window ------------------------------------------------------------------------

  const soloMode = () => {
    solo = true;
    PG = ['narvo', 'cat'];
    body.classList.add('solo', 'tight');
    document.title = 'Narvo';
    nav.querySelectorAll('.tab').forEach((t) => { t.hidden = !PG.includes(t.id.slice(3)); });
    document.querySelectorAll('#view > .page').forEach((s) => { s.hidden = s.id !== 'p-narvo'; });
    const from = pg;
    pg = 'narvo';
    for (const t of nav.querySelectorAll('.tab')) {
      const on = t.id === 'tb-narvo';
      t.setAttribute('aria-selected', on ? 'true' : 'false');
      t.tabIndex = on ? 0 : -1;
    }
    $('panel').classList.add('dark');
    if (from !== 'narvo') {
      const h = HOOK.get('narvo');
      if (h) {
        try { h('narvo'); } catch (e) { setTimeout(() => { throw e; }); }
      }
    }
    place();
  };

  // ---- Frame loop -------------------------------------------------------------------------------

  let last = 0;
  let gathered = 0;
  let catGathered = 0;
  let looping = false;
  let entered = false;
  // At rest the backdrop drifts less than a pixel between drawings 1/31 s apart, and every drawing has
  // the whole window composited again under the glass (the browser's biggest cost on a machine without
  // a GPU): it is drawn a few times a second then, and at full rate while anything in it moves fast.
  const CALM = 4;
  const loop = (now) => {
    const dt = Math.min(0.1, Math.max(0, (now - last) / 1000));
    last = now;
    bg.E += (bg.goal - bg.E) * Math.min(1, dt * 2.4);
    gathered += dt;
    if (gathered >= (ART.lively() ? 1 / 31 : 1 / CALM) || bg.rip[2] < 1.4) {
      ART.mesh(gathered);
      gathered = 0;
    }
    ART.beads2(dt);
    emit('frame', dt);
    catGathered += dt;
    if (catGathered >= 1 / 12) {
      emit('step', Math.min(0.12, catGathered));
      catGathered = 0;
    }
    if (document.hidden) looping = false;  // nothing moves while the window is hidden or minimised
    else if (calm()) setTimeout(() => requestAnimationFrame(loop), 1000 / 12 - 4);
    else requestAnimationFrame(loop);
  };
  // Nothing on screen needs every frame: no ripple, beads or fast backdrop, and not the Narvo page with
  // its moving preview. The loop then runs at the cats' 12 steps a second, which is all that moves.
  const calm = () => bg.rip[2] >= 1.4 && bg.BL >= 1 && !ART.lively() && ART.beadCount() === 0 && pg !== 'narvo';
  // Hidden or minimised, the page rests: the frame loop ends (above) and every animation pauses; shown
  // again, both go on where they were, without a jump.
  const rest = () => {
    body.classList.toggle('away', document.hidden);
    if (!document.hidden && entered && !looping) {
      looping = true;
      requestAnimationFrame((t) => { last = t; requestAnimationFrame(loop); });
    }
  };
  document.addEventListener('visibilitychange', rest);

  // ---- Start-up ---------------------------------------------------------------------------------

  // The brand logo's centre and radius in device pixels, where the opening animation lands.
  const logo = () => {
    const el = solo ? $('lg1') : $('lg0');
    const r = el.getBoundingClientRect();
    const d = window.devicePixelRatio || 1;
    return [(r.left + r.width / 2) * d, (r.top + r.height / 2) * d, r.width * (solo ? 22 : 28) / 64 * d];
  };

  let startPage = 'home';
  const takeBoot = (b) => {
    if (!isObj(b) || !isObj(b.narvo) || !isObj(b.status)) return false;
    if (typeof b.sound === 'boolean' && typeof store('korvelin-sound') !== 'boolean') snd = b.sound;
    take(b.status);
    bg.E = bg.goal;
    if (b.page === 'narvo') startPage = 'narvo';
    booted = true;
    S.ready = true;
    return true;
  };

  const enter = () => {
    bg.mt = 4;
    bg.E = bg.goal;
    last = performance.now();
    ART.fadeIn();
    body.classList.replace('pre', 'enter');
    if (!body.classList.contains('enter')) body.classList.add('enter');
    if (solo) tone([349, 440, 523, 698], 0.04, 1.2);
    else if (startPage === 'narvo') open_('narvo');
    emit('enter');
    setTimeout(() => body.classList.remove('enter'), 1700);
    setTimeout(() => { if (typeof AP.loadB === 'function') AP.loadB(); }, 2600);
    setInterval(() => { if (!document.hidden) refresh(); }, 2500);
    entered = true;
    if (!looping) {
      looping = true;
      requestAnimationFrame((t) => { last = t; requestAnimationFrame(loop); });
    }
  };

  const start = async () => {
    // marks for tools/page-report.sh: how long the hand-shake takes
    const mark = (n) => { try { performance.mark('korvelin:' + n); } catch (_) { /* no timeline */ } };
    mark('boot');
    let b = null;
    try { b = await call('boot'); } catch (_) { b = null; }
    const ok = takeBoot(b);
    showSound();
    if (ok) {
      emit('boot', b);
      // the first save of the companion look, now that the stored look has been read
      if (typeof AP.saveSoon === 'function') AP.saveSoon(true);
      if (b.solo === true) soloMode();
    }
    await within(document.fonts ? document.fonts.ready : null, 700).catch(() => {});
    mark('ready');
    if (frame) await within(call('ready', { logo: logo() }), 14000).catch(() => {});
    mark('enter');
    enter();
  };

  // A later start with --narvo-page asks this window to show the Narvo page.
  if (frame && typeof frame.listen === 'function') {
    try {
      frame.listen('page', (e) => { if (e && e.payload === 'narvo' && booted) open_('narvo'); });
    } catch (_) { /* no events: nothing to follow */ }
  }

  // ---- window.AP --------------------------------------------------------------------------------

  const AP = {
    call, say, store, mkE, esc, wait, open_, addPage, onOpen, openMod, closeMod, ask, tone, $,
    isObj, str, list: listOf,
    purr, trill, chirp, mew, when, sheet, refresh,
    ring: ART.ring, burst: ART.burst, gradc: ART.gradc,
    S, A, bg,
    rep: null,
    get still() { return still; },
    get pg() { return pg; },
    get solo() { return solo; },
    get snd() { return snd; },
    get booted() { return booted; },
  };
  window.AP = AP;

  nav.querySelectorAll('.tab').forEach(wireTab);
  if (ro) ro.observe(nav);
  document.querySelectorAll('#view > .page').forEach(number);
  showSound();
  place();
  start();
})();
