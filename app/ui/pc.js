// The My PC page: the parts as the checkup found them, with what the user typed in over them (kept by
// the program through save_pc), the official update page of each part, BIOS steps for the board's
// maker, and three gear tests that run entirely in the page: clicks, keys and controllers.
(() => {
  'use strict';

  const AP = window.AP;
  const { call, say, mkE, esc, $, tone, openMod, closeMod } = AP;
  const { isObj, str, list } = AP;

  // ---- Data -------------------------------------------------------------------------------------

  const ROWS = [
    ['cpu', 'Processor', 'Processor'], ['gpu', 'Graphics', 'Graphics'], ['ram', 'Memory', 'Memory'],
    ['board', 'Motherboard', 'Motherboard'], ['bios', 'BIOS', 'BIOS'], ['win', 'Windows', 'Windows'],
    ['scr', 'Screens', 'Screens'], ['mouse', 'Mouse', 'mice'], ['kb', 'Keyboard', 'keyboards'], ['head', 'Headset', 'audio'],
  ];
  const GEAR = new Set(['mice', 'keyboards', 'audio']);

  const BOARD = [
    [/asus/i, 'ASUS', 'Press Delete or F2 while the PC starts. Set Ai Overclock Tuner to XMP I, XMP II or EXPO.',
      'EZ Flash, in the BIOS Tool menu', 'bios:asus'],
    [/micro-star|\bmsi\b/i, 'MSI', 'Press Delete while the PC starts. Click the XMP, A-XMP or EXPO switch at the top of the screen.',
      'M-Flash, in the BIOS', 'bios:msi'],
    [/gigabyte|aorus/i, 'Gigabyte', 'Press Delete while the PC starts. Set Extreme Memory Profile (X.M.P.) or EXPO to Profile 1.',
      'Q-Flash, in the BIOS', 'bios:gigabyte'],
    [/asrock/i, 'ASRock', 'Press F2 or Delete while the PC starts. Open OC Tweaker and set DRAM Profile to XMP or EXPO.',
      'Instant Flash, in the BIOS Tool menu', 'bios:asrock'],
    [/dell|alienware/i, 'Dell', 'Press F2 while the PC starts. Look for Memory Profile or XMP. Many Dell PCs lock it.',
      'Dell SupportAssist or the Dell support page', 'bios:dell'],
    [/\bhp\b|hewlett/i, 'HP', 'Press F10 while the PC starts. Look for Memory Profile or XMP. Many HP PCs lock it.',
      'HP Support Assistant or the HP support page', 'bios:hp'],
    [/lenovo/i, 'Lenovo', 'Press F1 or F2 while the PC starts. Look for Memory Profile or XMP. Many Lenovo PCs lock it.',
      'Lenovo Vantage or the Lenovo support page', 'bios:lenovo'],
  ];
  const maker = (board) => {
    const m = BOARD.find(([re]) => re.test(str(board)));
    return m ? { name: m[1], mem: m[2], tool: m[3], link: m[4] } : null;
  };

  let PCV = {};       // typed entries: row key -> text
  let rep = null;     // the checkup report the parts come from
  let gear = null;    // the gear list
  let loaded = false;
  let loading = false;
  AP.when('boot', (b) => { PCV = isObj(b.pc) ? { ...b.pc } : {}; });

  const GENERIC = /\bhid\b|usb input|standard|compliant|generic|device$/i;
  const gearName = (devs) => {
    const branded = devs.filter((d) => str(d.brand));
    if (branded.length) return branded.map((d) => str(d.name)).join(', ');
    const plain = devs.find((d) => str(d.name) && !GENERIC.test(str(d.name).trim()));
    return plain ? str(plain.name) : '';
  };
  const found = (src) => {
    if (GEAR.has(src)) return gear ? gearName(list(gear[src])) : '';
    const p = rep ? rep.parts.find((x) => x.name === src) : null;
    return p ? str(p.value) : '';
  };
  const typed = (key) => (typeof PCV[key] === 'string' ? PCV[key] : '');
  const boardNow = () => typed('board') || found('Motherboard');

  const linkOf = (key) => {
    const links = rep && isObj(rep.links) ? rep.links : {};
    if (key === 'gpu') return str(links.gpu);
    if (key === 'bios' || key === 'board') {
      const m = maker(boardNow());
      return m ? m.link : str(links.bios);
    }
    const src = { mouse: 'mice', kb: 'keyboards', head: 'audio' }[key];
    if (!src || !gear) return '';
    const d = list(gear[src]).find((x) => str(x.link));
    return d ? str(d.link) : '';
  };

  // ---- My PC ------------------------------------------------------------------------------------

  const pc = $('p-pc');
  pc.innerHTML = `
    <div class="pg-head">
      <div class="pg-title"><h2>My PC</h2>
        <p id="pc-s" class="soft">What Korvelin found, and what you can fill in yourself. Anything you type stays on this PC.</p></div>
      <div class="chips"><button id="pc-again" class="chip" type="button">Look again</button></div>
    </div>
    <div id="pc-scan" class="scanline" hidden><i></i></div>
    <div class="pc-two"><div id="pc-rows" class="pc-rows"></div>
      <div id="pc-bios" class="dcard pc-bios"></div></div>
    <div class="ck-grp">
      <div class="grp-h"><div class="grp-t"><h3>Gear tests</h3>
        <p class="soft">Quick checks for your mouse, keyboard and controller. They run inside this window and need nothing else.</p></div></div>
      <div class="tools" id="pc-tools"></div>
    </div>`;
  const rowsE = $('pc-rows');
  const lineE = $('pc-s');

  const pill = (key, src) => {
    const t = typed(key);
    const f = found(src);
    if (t && t !== f) return ['Typed in', 'typed'];
    if (f) return ['Found', 'found'];
    return ['Missing', 'missing'];
  };

  const drawRow = (e, key, label, src) => {
    const input = e.querySelector('input');
    if (document.activeElement !== input) input.value = typed(key) || found(src);
    input.placeholder = found(src) ? '' : 'Not found. Type it in';
    const [word, cls] = pill(key, src);
    const p = e.querySelector('.pc-pill');
    p.textContent = word;
    p.className = 'pc-pill pill ' + cls;
    e.classList.toggle('typed', cls === 'typed');
    const link = linkOf(key);
    const b = e.querySelector('.pc-up');
    b.hidden = !link;
    b.dataset.link = link;
  };

  const draw = () => {
    if (!rowsE.childElementCount) {
      for (const [key, label, src] of ROWS) {
        const e = mkE('div', 'pc-row');
        e.dataset.key = key;
        const l = mkE('label', 'pc-l', label);
        const id = 'pc-f-' + key;
        l.htmlFor = id;
        const input = mkE('input', 'pc-f');
        input.id = id;
        input.type = 'text';
        input.maxLength = 80;
        input.spellcheck = false;
        input.setAttribute('aria-label', label);
        input.addEventListener('change', () => change(key, src, input));
        input.addEventListener('keydown', (ev) => { if (ev.key === 'Enter') input.blur(); });
        const p = mkE('span', 'pc-pill pill');
        const up = mkE('button', 'chip small pc-up', 'Update');
        up.type = 'button';
        up.title = 'Opens the official update page';
        up.addEventListener('click', () => call('open_link', { id: up.dataset.link }).catch((err) => say(str(err))));
        e.append(l, input, p, up);
        rowsE.append(e);
      }
    }
    for (const [key, label, src] of ROWS) drawRow(rowsE.querySelector(`[data-key="${key}"]`), key, label, src);
    bios();
  };

  const change = (key, src, input) => {
    const t = input.value.trim();
    if (t && t !== found(src)) PCV[key] = t; else delete PCV[key];
    if (!t) input.value = found(src);
    draw();
    call('save_pc', { pc: PCV }).then(() => say('Saved'), (e) => say(str(e)));
  };

  const bios = () => {
    const el = $('pc-bios');
    const board = boardNow();
    if (!board) {
      el.innerHTML = '<h3>BIOS steps</h3><p class="soft">Type in your motherboard above to see the BIOS steps for it.</p>';
      return;
    }
    const m = maker(board);
    const steps = [
      ['Turn on full memory speed', m ? m.mem
        : 'Press Delete or F2 while the PC starts. Look for a setting called XMP, EXPO or DOCP, and set it to Profile 1.'],
      ['Turn on Resizable BAR', 'Find Re-Size BAR Support or Resizable BAR, and set it to Enabled. Your graphics card has to support it too.'],
      ['Update the BIOS when it is old', `Update with ${m ? m.tool : 'the update tool in your BIOS'}, using a file from the official page. `
        + 'Keep the PC plugged in, and never turn it off while it updates.'],
    ];
    el.innerHTML = `<h3>${m ? `BIOS steps for your ${esc(m.name)} board` : 'BIOS steps'}</h3><ol class="steps">`
      + steps.map(([t, x]) => `<li><b>${esc(t)}</b><span>${esc(x)}</span></li>`).join('')
      + '</ol><p class="soft small">Save and exit with F10. If the PC will not start after a change, it goes back to safe '
      + 'settings by itself after a few tries.</p>';
  };

  const pcLoad = async (force) => {
    if (loading || (loaded && !force)) {
      draw();
      return;
    }
    loading = true;
    lineE.textContent = 'Reading your parts. Nothing is changed.';
    $('pc-scan').hidden = false;
    draw();
    const want = AP.rep && !force ? Promise.resolve(AP.rep) : call('diagnose').then((d) => AP.report(d, null));
    const [r, g] = await Promise.allSettled([want, call('gear')]);
    if (r.status === 'fulfilled') {
      rep = r.value;
      if (!AP.rep) AP.rep = rep;
    }
    if (g.status === 'fulfilled' && isObj(g.value)) gear = g.value;
    loaded = r.status === 'fulfilled' && g.status === 'fulfilled';
    lineE.textContent = loaded ? 'What Korvelin found, and what you can fill in yourself. Anything you type stays on this PC.'
      : 'Could not read your parts right now. You can still type them in.';
    $('pc-scan').hidden = true;
    loading = false;
    draw();
  };
  $('pc-again').addEventListener('click', () => pcLoad(true));
  AP.onOpen('pc', () => {
    draw();
    setTimeout(() => pcLoad(false), 250);
  });

  // ---- Gear tests -------------------------------------------------------------------------------

  const tools = [
    ['Click test', 'Clicks per second, and whether a worn mouse button sends two clicks for one press.', () => clickTest()],
    ['Keyboard test', 'Shows each key you press, and finds stuck or chattering keys.', () => keyTest()],
    ['Controller check', 'Buttons and sticks live, and how much each stick drifts when you let go.', () => padTest()],
  ];
  for (const [t, x, fn] of tools) {
    const b = mkE('button', 'tool');
    b.type = 'button';
    b.innerHTML = `<b>${esc(t)}</b><span>${esc(x)}</span>`;
    b.addEventListener('click', fn);
    $('pc-tools').append(b);
  }

  const heading = (b, text) => {
    const h = mkE('h2', 'mod-h', text);
    h.id = 'mod-t';
    b.append(h);
  };
  const chip = (label, cls, fn) => {
    const c = mkE('button', 'chip' + (cls ? ' ' + cls : ''), label);
    c.type = 'button';
    c.addEventListener('click', fn);
    return c;
  };
  const plural = (n, one, many) => `<b>${n}</b> ${n === 1 ? one : many}`;

  // Clicks in order of {t, down, button}: totals and doubles, per button too.
  const BOUNCE = 40;
  const clicks = (events) => {
    const out = { clicks: 0, presses: 0, doubles: 0, per: {} };
    const last = {};
    for (const e of events) {
      if (!e.down) continue;
      const b = (out.per[e.button] = out.per[e.button] || { clicks: 0, doubles: 0 });
      out.clicks++;
      b.clicks++;
      if (Object.hasOwn(last, e.button) && e.t - last[e.button] < BOUNCE) {
        out.doubles++;
        b.doubles++;
      } else {
        out.presses++;
      }
      last[e.button] = e.t;
    }
    return out;
  };
  const BUTTONS = ['Left', 'Middle', 'Right', 'Back', 'Forward'];
  const buttonName = (n) => BUTTONS[n] || `Button ${n}`;
  const LENGTH = 5000;

  const clickTest = () => {
    let ev = [];
    let t0 = null;
    let cps = null;
    let open = true;
    let raf = 0;
    let pad;
    let res;
    const show = () => {
      raf = 0;
      if (!open) return;
      const a = pad.querySelector('.ct-a');
      const b = pad.querySelector('.ct-b');
      if (t0 === null) {
        a.textContent = 'Click to start';
        b.textContent = 'Left, right and middle buttons all count';
      } else if (cps === null) {
        const left = Math.max(0, LENGTH - (performance.now() - t0));
        if (left <= 0) {
          const inTime = ev.filter((e) => e.t - t0 <= LENGTH);
          cps = Math.round(clicks(inTime).presses * 10000 / LENGTH) / 10;
          tone([523, 659], 0.03, 0.5);
        } else {
          a.textContent = `${(left / 1000).toFixed(1)} s`;
          b.textContent = `${clicks(ev).clicks} clicks`;
          raf = requestAnimationFrame(show);
        }
      }
      if (cps !== null) {
        a.textContent = `${cps} clicks per second`;
        b.textContent = 'Now click slowly to check for double clicks';
      }
      const c = clicks(ev);
      if (!c.clicks) {
        res.innerHTML = '';
        return;
      }
      let h = `<p>${plural(c.clicks, 'click', 'clicks')} from ${plural(c.presses, 'press', 'presses')}.</p>`;
      const bad = Object.keys(c.per).map(Number).sort((x, y) => x - y).filter((k) => c.per[k].doubles);
      if (bad.length) {
        h += `<p><span class="pill look">Double clicks found</span> ${esc(bad.map((k) => `${buttonName(k)}: ${c.per[k].doubles}`).join(', '))}. `
          + 'Two clicks came less than 40 ms apart, faster than a finger can press. That usually means the switch inside the '
          + 'button is wearing out. Cleaning rarely fixes it for long. Many makers replace it under warranty.</p>';
      } else {
        h += '<p><span class="pill ok">No double clicks</span> Every press sent one click.</p>';
      }
      h += '<p class="small soft">Butterfly or jitter clicking can be counted as a double click, so test with normal single presses.</p>';
      res.innerHTML = h;
    };
    openMod((b) => {
      heading(b, 'Click test');
      b.append(mkE('p', 'ask-b', 'Click inside the box as fast as you can for 5 seconds. Then keep clicking slowly to check each button for double clicks.'));
      pad = mkE('div', 'ct-pad');
      pad.setAttribute('role', 'button');
      pad.tabIndex = 0;
      pad.append(mkE('b', 'ct-a'), mkE('span', 'ct-b'));
      res = mkE('div', 'ct-res');
      res.setAttribute('aria-live', 'polite');
      const row = mkE('div', 'chips end');
      row.append(chip('Start over', '', () => {
        ev = [];
        t0 = null;
        cps = null;
        cancelAnimationFrame(raf);
        show();
      }), chip('Close', '', closeMod));
      b.append(pad, res, row);
      pad.addEventListener('mousedown', (e) => {
        e.preventDefault();
        const t = performance.now();
        ev.push({ t, down: true, button: e.button });
        pad.classList.remove('hit');
        void pad.offsetWidth;
        pad.classList.add('hit');
        if (t0 === null) {
          t0 = t;
          if (!raf) raf = requestAnimationFrame(show);
        } else if (cps !== null) {
          show();
        }
      });
      pad.addEventListener('mouseup', (e) => { ev.push({ t: performance.now(), down: false, button: e.button }); });
      pad.addEventListener('contextmenu', (e) => e.preventDefault());
      pad.addEventListener('auxclick', (e) => e.preventDefault());
      show();
    }, 'ct', () => {
      open = false;
      cancelAnimationFrame(raf);
    });
  };

  // ---- Keyboard test ----------------------------------------------------------------------------

  const K = (code, label, w = 1) => [code, label, w];
  const letters = (s) => [...s].map((c) => K('Key' + c, c));
  const KEYS = [
    [K('Escape', 'Esc'), ...Array.from({ length: 12 }, (_, i) => K('F' + (i + 1), 'F' + (i + 1)))],
    [K('Backquote', '`'), ...[...'1234567890'].map((d) => K('Digit' + d, d)), K('Minus', '-'), K('Equal', '='), K('Backspace', 'Back', 2)],
    [K('Tab', 'Tab', 1.5), ...letters('QWERTYUIOP'), K('BracketLeft', '['), K('BracketRight', ']'), K('Backslash', '\\', 1.5)],
    [K('CapsLock', 'Caps', 1.8), ...letters('ASDFGHJKL'), K('Semicolon', ';'), K('Quote', '\''), K('Enter', 'Enter', 2.2)],
    [K('ShiftLeft', 'Shift', 2.3), ...letters('ZXCVBNM'), K('Comma', ','), K('Period', '.'), K('Slash', '/'), K('ShiftRight', 'Shift', 2.7)],
    [K('ControlLeft', 'Ctrl', 1.4), K('MetaLeft', 'Win', 1.2), K('AltLeft', 'Alt', 1.2), K('Space', 'Space', 6.4),
      K('AltRight', 'Alt', 1.2), K('ContextMenu', 'Menu', 1.2), K('ControlRight', 'Ctrl', 1.4),
      K('ArrowLeft', '←'), K('ArrowUp', '↑'), K('ArrowDown', '↓'), K('ArrowRight', '→')],
  ];
  const LABEL = new Map(KEYS.flat().map(([c, l]) => [c, l]));
  const keyName = (code) => LABEL.get(code) || str(code).replace(/^(Key|Digit)/, '');
  const CHATTER = 30;
  const STUCK = 5000;

  // The keyboard test's state: fed key events {code, down, repeat, t}, it keeps what the results need.
  const keyState = () => {
    const s = { held: new Map(), up: new Map(), tested: new Set(), bad: new Set(), most: 0 };
    s.key = (code, down, repeat, t) => {
      if (down) {
        if (repeat) return;
        if (s.up.has(code) && t - s.up.get(code) < CHATTER) s.bad.add(code);
        if (!s.held.has(code)) s.held.set(code, t);
        s.tested.add(code);
        s.most = Math.max(s.most, s.held.size);
      } else {
        s.up.set(code, t);
        s.held.delete(code);
      }
    };
    s.blur = (t) => { for (const c of [...s.held.keys()]) s.key(c, false, false, t); };
    s.results = (t) => {
      const out = [];
      if (s.bad.size) {
        out.push(['Chattering', 'look', `${[...s.bad].map(keyName).join(', ')} sent a second press within 30 ms of letting go. `
          + 'A worn or dirty switch does this. Cleaning under the keycap can help.']);
      }
      const stuck = [...s.held].filter(([, at]) => t - at > STUCK).map(([c]) => keyName(c));
      if (stuck.length) out.push(['Stuck?', 'look', `${stuck.join(', ')} has been down for over 5 seconds without coming up.`]);
      if (s.most >= 2) {
        out.push(['', '', `Most keys held at once: ${s.most}. Some keyboards stop at 6 keys, or lose certain combinations. `
          + 'Gaming keyboards usually handle them all.']);
      }
      return out;
    };
    return s;
  };

  const keyTest = () => {
    const s = keyState();
    let kb;
    let timer = 0;
    let res;
    let lastE;
    const cells = new Map();
    const show = () => {
      const t = performance.now();
      for (const [code, el] of cells) {
        el.classList.toggle('down', s.held.has(code));
        el.classList.toggle('ok', s.tested.has(code));
        el.classList.toggle('bad', s.bad.has(code));
      }
      const n = (id, v) => { kb.querySelector(id).textContent = String(v); };
      n('#kt-held', s.held.size);
      n('#kt-most', s.most);
      n('#kt-tested', s.tested.size);
      res.innerHTML = s.results(t).map(([w, st, x]) => `<p>${w ? `<span class="pill ${st}">${esc(w)}</span> ` : ''}${esc(x)}</p>`).join('');
    };
    const onKey = (e) => {
      if (e.key === 'Escape') return;  // the sheet closes as usual
      e.preventDefault();
      e.stopPropagation();
      const code = e.code || e.key;
      const down = e.type === 'keydown';
      s.key(code, down, e.repeat, performance.now());
      if (down && !e.repeat) {
        const k = e.key === ' ' ? 'Space' : e.key;
        lastE.textContent = `Last key: ${k} (${code})`;
      }
      show();
    };
    const onBlur = () => {
      s.blur(performance.now());
      show();
    };
    openMod((b) => {
      heading(b, 'Keyboard test');
      b.append(mkE('p', 'ask-b', 'Press every key once, then hold a few together. Keys light up when they work. Esc closes this.'));
      kb = mkE('div', 'kt');
      const board = mkE('div', 'kt-board');
      board.setAttribute('aria-hidden', 'true');
      for (const r of KEYS) {
        const re = mkE('div', 'kt-row');
        for (const [code, label, w] of r) {
          const k = mkE('span', 'kt-k', label);
          k.style.flexGrow = String(w);
          cells.set(code, k);
          re.append(k);
        }
        board.append(re);
      }
      const counts = mkE('div', 'kt-n');
      counts.innerHTML = '<div><b id="kt-held">0</b><span>Held now</span></div><div><b id="kt-most">0</b><span>Most at once</span></div>'
        + '<div><b id="kt-tested">0</b><span>Keys tested</span></div>';
      lastE = mkE('p', 'kt-last soft', 'Last key: none yet');
      res = mkE('div', 'kt-res');
      res.setAttribute('aria-live', 'polite');
      kb.append(board, counts, lastE, res);
      const row = mkE('div', 'chips end');
      row.append(chip('Close', '', closeMod));
      b.append(kb, row);
      window.addEventListener('keydown', onKey, true);
      window.addEventListener('keyup', onKey, true);
      window.addEventListener('blur', onBlur);
      timer = setInterval(show, 1000);
    }, 'wide kt-card', () => {
      window.removeEventListener('keydown', onKey, true);
      window.removeEventListener('keyup', onKey, true);
      window.removeEventListener('blur', onBlur);
      clearInterval(timer);
    });
  };

  // ---- Controller check -------------------------------------------------------------------------

  const DRIFT = 2000;
  const drift = (a) => (a < 0.05 ? ['Steady', 'ok', 'No drift you would notice.']
    : a < 0.15 ? ['Slight', 'info', 'Most games ignore this much with their dead zone.']
      : ['Drifting', 'look', 'The stick moves on its own. Cleaning around it or a higher dead zone in the game can help.']);

  const padTest = () => {
    let open = true;
    let raf = 0;
    let shape = '';
    let areaE;
    let textE;
    let resE;
    let measB;
    let meas = null;
    const pads = () => [...(navigator.getGamepads ? navigator.getGamepads() : [])].filter(Boolean);
    const stickOf = (g, i) => [Number(g.axes[i]) || 0, Number(g.axes[i + 1]) || 0];
    const frame = () => {
      raf = 0;
      if (!open) return;
      const all = pads();
      if (all.length) {
        measB.hidden = false;
        textE.textContent = 'Press buttons and move the sticks. To check drift, let go of both sticks and press Measure drift.';
      }
      const now = all.map((g) => `${g.index}/${g.buttons.length}/${g.axes.length}`).join(',');
      if (now !== shape) {
        shape = now;
        areaE.textContent = '';
        for (const g of all) {
          const e = mkE('div', 'gp');
          e.dataset.i = g.index;
          const name = str(g.id).split(' (')[0] || 'Controller';
          let h = `<b class="gp-n">${esc(name)}</b><div class="gp-sticks">`;
          const sticks = g.axes.length >= 4 ? ['Left', 'Right'] : g.axes.length >= 2 ? ['Left'] : [];
          for (const s of sticks) h += `<div class="gp-s"><div class="gp-c"><i></i></div><span>${s} stick</span><b class="gp-v">0.00</b></div>`;
          h += '</div><div class="gp-bs">' + g.buttons.map((_, i) => `<span class="gp-b">${i}</span>`).join('') + '</div>';
          e.innerHTML = h;
          areaE.append(e);
        }
      }
      for (const g of all) {
        const e = areaE.querySelector(`.gp[data-i="${g.index}"]`);
        if (!e) continue;
        e.querySelectorAll('.gp-b').forEach((c, i) => {
          const b = g.buttons[i];
          c.classList.toggle('on', !!(b && b.pressed));
          c.textContent = b && b.value > 0 && b.value < 1 ? b.value.toFixed(2) : String(i);
        });
        e.querySelectorAll('.gp-s').forEach((s, k) => {
          const [x, y] = stickOf(g, k * 2);
          s.querySelector('i').style.transform = `translate(${26 * x}px, ${26 * y}px)`;
          s.querySelector('.gp-v').textContent = Math.hypot(x, y).toFixed(2);
        });
      }
      if (meas) {
        const g = all[0];
        if (g) {
          const n = g.axes.length >= 4 ? 2 : g.axes.length >= 2 ? 1 : 0;
          for (let k = 0; k < n; k++) {
            const v = Math.hypot(...stickOf(g, k * 2));
            const m = (meas.s[k] = meas.s[k] || { sum: 0, n: 0, max: 0 });
            m.sum += v;
            m.n++;
            m.max = Math.max(m.max, v);
          }
        }
        if (performance.now() - meas.t0 >= DRIFT) {
          const done = meas.s;
          meas = null;
          measB.disabled = false;
          measB.textContent = 'Measure again';
          resE.innerHTML = done.length ? done.map((m, k) => {
            const a = m.sum / m.n;
            const [w, st, x] = drift(a);
            return `<p><span class="pill ${st}">${w}</span> ${k ? 'Right' : 'Left'} stick rests at ${a.toFixed(2)} `
              + `(1.00 is pushed all the way). ${esc(x)}</p>`;
          }).join('') : '<p>No sticks were found on this controller.</p>';
        }
      }
      raf = requestAnimationFrame(frame);
    };
    openMod((b) => {
      heading(b, 'Controller check');
      textE = mkE('p', 'ask-b', 'Connect a controller and press any button on it. Windows only shares a controller after a button is pressed.');
      areaE = mkE('div', 'gp-area');
      resE = mkE('div', 'gp-res');
      resE.setAttribute('aria-live', 'polite');
      measB = chip('Measure drift', 'main', () => {
        if (meas) return;
        meas = { t0: performance.now(), s: [] };
        measB.disabled = true;
        measB.textContent = 'Hands off the sticks';
      });
      measB.hidden = true;
      const row = mkE('div', 'chips end');
      row.append(measB, chip('Close', '', closeMod));
      b.append(textE, areaE, resE, row);
      raf = requestAnimationFrame(frame);
    }, 'gp-card', () => {
      open = false;
      cancelAnimationFrame(raf);
    });
  };

  AP.calc = Object.assign(AP.calc || {}, { maker, gearName, clicks, keyState, drift, keyName });
  AP.pcLoad = pcLoad;
})();
