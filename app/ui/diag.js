// The Diagnose page: the checkup (parts, check rows, the Network, Security and Graphics groups), the
// check row that other pages reuse (AP.row), the ping test, the recorder dialog, the Defender quick
// scan, the copied report and the mouse polling-rate test. The live group is mon.js's; the game-server
// and load cards are net.js's, placed under the Network box whenever it is drawn.
(() => {
  'use strict';

  const AP = window.AP;
  const { call, say, mkE, esc, $, tone, wait, ask, openMod, closeMod } = AP;
  const { isObj, str, list } = AP;

  // ---- Check lines --------------------------------------------------------------------------------

  const STATES = { ok: ['Good', '✓'], look: ['Worth a look', '!'], info: ['Good to know', 'i'] };
  const RANK = { look: 0, info: 1, ok: 2 };
  // a state word the page does not know is shown as information
  const stateOf = (s) => (Object.hasOwn(STATES, s) ? s : 'info');
  // look, then info, then ok; equal states keep the program's order
  const sorted = (lines) => list(lines).map((l, i) => [l, i])
    .sort((a, b) => RANK[stateOf(a[0].state)] - RANK[stateOf(b[0].state)] || a[1] - b[1]).map((x) => x[0]);
  const looks = (lines) => list(lines).filter((l) => l.state === 'look').length;

  // line id -> the Boost that fixes it
  const ROUTE = { accel: 'mouse', rec: 'gamebar', power: 'power', game: 'gamemode', start: 'startup' };
  const LINKS = { gpu: 'Get the newest driver', bios: 'Find your BIOS update', gear: 'Open the update app page' };

  const chip = (label, cls, fn) => {
    const b = mkE('button', 'chip small' + (cls ? ' ' + cls : ''), label);
    b.type = 'button';
    if (fn) b.addEventListener('click', fn);
    return b;
  };
  const shown = (e) => say(str(e));

  let rowN = 0;
  const row = (line) => {
    const l = isObj(line) ? line : {};
    const st = stateOf(l.state);
    const [label, badge] = STATES[st];
    const id = str(l.id);
    const el = mkE('div', `row ck ${st}`);
    el.dataset.id = id;
    const b = mkE('button', 'ck-b');
    b.type = 'button';
    b.setAttribute('aria-expanded', 'false');
    b.innerHTML = `<span class="badge" aria-hidden="true">${badge}</span>`
      + `<span class="ck-t"><b>${esc(l.name)}</b><span class="ck-f">${esc(l.found)}</span></span>`
      + `<span class="ck-s">${label}</span><span class="car" aria-hidden="true">▾</span>`;
    const more = mkE('div', 'ck-more');
    more.id = `ck-more-${++rowN}`;
    more.hidden = true;
    b.setAttribute('aria-controls', more.id);
    if (str(l.why)) more.append(mkE('p', 'ck-why', l.why));
    if (str(l.fix)) {
      const p = mkE('p', 'ck-fix');
      p.innerHTML = `<b>What to do: </b>${esc(l.fix)}`;
      more.append(p);
    }
    const acts = mkE('div', 'chips');
    let main = false;
    if (id === 'rec' && st !== 'ok') {
      acts.append(chip('Close the extras', 'main', () => closeRec()));
      main = true;
    }
    const route = ROUTE[id];
    const fixable = st !== 'ok' && route && (id !== 'rec' || l.open === 'captures');
    if (fixable && typeof AP.goBoost === 'function') {
      const label2 = id === 'rec' ? 'Turn off Game Bar recording' : 'Fix it';
      acts.append(chip(label2, main ? '' : 'main', () => AP.goBoost(route, true)));
    }
    if (typeof l.open === 'string' && l.open) {
      acts.append(chip('Open Windows settings', '', () => call('open_setting', { id: l.open }).catch(shown)));
    }
    const links = AP.rep && isObj(AP.rep.links) ? AP.rep.links : {};
    if (Object.hasOwn(LINKS, id) && typeof links[id] === 'string' && links[id]) {
      acts.append(chip(LINKS[id], '', () => call('open_link', { id: links[id] }).catch(shown)));
    }
    if (acts.childElementCount) more.append(acts);
    b.addEventListener('click', () => {
      const open = more.hidden;
      more.hidden = !open;
      el.classList.toggle('open', open);
      b.setAttribute('aria-expanded', open ? 'true' : 'false');
      tone([open ? 392 : 330], 0.02, 0.3);
    });
    el.append(b, more);
    return el;
  };

  // ---- The page ---------------------------------------------------------------------------------

  const sec = $('p-diag');
  sec.innerHTML = `
    <div class="pg-head">
      <div class="pg-title"><h2 id="dg-h">Let's see how your PC is doing</h2>
        <p id="dg-s" class="soft">It only reads. Nothing is changed, and nothing leaves this PC.</p></div>
      <div class="chips"><button id="dg-copy" class="chip" type="button" hidden>Copy report</button>
        <button id="dg-run" class="chip main" type="button">Run checkup</button></div>
    </div>
    <div id="dg-parts" class="dg-parts"></div>
    <div id="dg-scan" class="scanline" hidden><i></i></div>
    <div id="dg-rows" class="ck-box"></div>
    <div id="dg-groups"></div>
    <div id="dg-live"></div>
    <div class="grp dcard mp-card" id="dg-mouse">
      <div class="dcard-t"><h3>Mouse polling rate</h3>
        <p class="soft">How often your mouse reports to the PC. Press Test, then move your mouse in quick circles over the pad.</p>
        <p class="mp-last" id="mp-last" hidden></p></div>
      <button id="mp-go" class="chip" type="button">Test my mouse</button>
    </div>`;

  const runB = $('dg-run');
  const copyB = $('dg-copy');
  const partsE = $('dg-parts');
  const rowsE = $('dg-rows');
  const groupsE = $('dg-groups');
  const scanE = $('dg-scan');
  const head = (h, s) => {
    $('dg-h').textContent = h;
    $('dg-s').textContent = s;
  };

  // A report from the program's answers: the checkup, with the network and security lines added.
  const report = (d, ns) => ({
    parts: list(d && d.parts),
    checks: list(d && d.checks),
    links: isObj(d) && isObj(d.links) ? d.links : {},
    board: isObj(d) ? str(d.board) : '',
    net: isObj(ns) ? list(ns.net) : [],
    sec: isObj(ns) ? list(ns.sec) : [],
  });
  AP.report = report;

  const drawParts = (parts) => {
    partsE.textContent = '';
    parts.forEach((p, i) => {
      const c = mkE('div', 'part');
      c.style.setProperty('--i', i);
      c.append(mkE('span', 'part-n', p.name), mkE('b', 'part-v', p.value));
      partsE.append(c);
    });
  };

  const appear = (box, el, n) => {
    el.classList.add('new');
    el.style.setProperty('--n', n);
    box.append(el);
  };

  // One group of lines: a header (with its chip) and a box of sorted rows, appended one by one.
  const group = (key, title, text) => {
    const g = mkE('div', 'ck-grp');
    g.id = 'g-' + key;
    const h = mkE('div', 'grp-h');
    const t = mkE('div', 'grp-t');
    t.append(mkE('h3', '', title), mkE('p', 'soft', text));
    const c = mkE('div', 'chips');
    h.append(t, c);
    const box = mkE('div', 'ck-box');
    box.id = 'ck-' + key;
    g.append(h, box);
    groupsE.append(g);
    return { g, box, chips: c };
  };
  // rows appended `gap` ms apart, each with its tone (frequency of its number, and length)
  const fill = async (box, lines, gap, f, len) => {
    let n = 0;
    for (const l of sorted(lines)) {
      if (n) await wait(gap);
      const r = row(l);
      if (l.id === 'ping') r.classList.add('ping');
      appear(box, r, n);
      tone([f(n)], 0.02, len);
      n++;
    }
  };

  let busy = false;
  let gpuShown = false;
  let pingB = null;

  const run = async () => {
    if (busy) return;
    busy = true;
    runB.disabled = true;
    copyB.hidden = true;
    partsE.textContent = '';
    rowsE.textContent = '';
    groupsE.textContent = '';
    gpuShown = false;
    pingB = null;
    scanE.hidden = false;
    head('Taking a look around', 'Reading your settings. Nothing is being changed.');
    try {
      const [d, ns] = await Promise.all([call('diagnose'), call('netsec').catch(() => null), wait(1100)]);
      const r = report(d, ns);
      AP.rep = r;
      drawParts(r.parts);
      await fill(rowsE, r.checks, 130, (n) => 330 + 26 * n, 0.35);
      if (r.net.length) {
        const g = group('net', 'Network', 'How steady your connection is for online games. The ping test sends ten empty '
          + 'packets to 1.1.1.1 and nothing else.');
        pingB = chip('Test my ping', '', () => pingNow());
        g.chips.append(pingB);
        if (typeof AP.netCards === 'function') g.g.append(...AP.netCards());
        await fill(g.box, r.net, 90, () => 392, 0.3);
      }
      if (r.sec.length) {
        const g = group('sec', 'Security', 'Keeps your accounts safe, and what anti-cheat needs.');
        defender(g);
        await fill(g.box, r.sec, 90, () => 392, 0.3);
        g.box.append(def.line);
      }
      const n = looks(r.checks) + looks(r.net) + looks(r.sec);
      const things = n === 1 ? `${n} thing worth a look` : `${n} things worth a look`;
      if (!r.checks.length) head('Nothing could be read', 'Open any line to see what it means.');
      else if (n > 0) head(things, 'Open any line to see what it means and what to do.');
      else head('Everything looks good', 'Open any line to see what it means.');
      AP.ckLine = n > 0 ? things : 'Everything looked good';
      copyB.hidden = !r.checks.length;
      runB.textContent = 'Run again';
      if (r.net.length) setTimeout(pingNow, 400);
      AP.ring(runB);
      if (!n && r.checks.length) {
        AP.burst(runB, 44);
        tone([523, 659, 784], 0.04, 1);
      }
    } catch (e) {
      head('The checkup stopped early', str(e));
    } finally {
      scanE.hidden = true;
      runB.disabled = false;
      busy = false;
      graphics();
    }
  };
  runB.addEventListener('click', run);

  // The Graphics group, when the graphics checks answer something; their failure adds nothing.
  const graphics = () => {
    call('gpu_checks').then((lines) => {
      const l = list(lines);
      if (!l.length || gpuShown || busy) return;
      gpuShown = true;
      const g = group('gpu', 'Graphics', 'How your graphics card and main screen are set up. It only reads.');
      sorted(l).forEach((x, i) => appear(g.box, row(x), i));
    }, () => {});
  };

  // ---- Ping -------------------------------------------------------------------------------------

  let pinging = false;
  const pingNow = async () => {
    const box = $('ck-net');
    if (pinging || !box || !pingB) return;
    pinging = true;
    const b = pingB;
    b.textContent = 'Testing';
    b.disabled = true;
    try {
      const l = await call('net_ping');
      if (isObj(l)) {
        const rep = AP.rep;
        if (rep) {
          const at = rep.net.findIndex((x) => x.id === 'ping');
          if (at >= 0) rep.net[at] = l; else rep.net.unshift(l);
        }
        const now = $('ck-net');
        if (now) {
          const r = row(l);
          r.classList.add('ping');
          const old = now.querySelector('.ck.ping');
          if (old) old.replaceWith(r); else now.prepend(r);
        }
        tone([l.state === 'ok' ? 523 : 392], 0.03, 0.4);
      }
    } catch (e) {
      shown(e);
    } finally {
      b.textContent = 'Test again';
      b.disabled = false;
      pinging = false;
    }
  };

  // ---- Opening at a group (the Home tiles) ------------------------------------------------------

  let goT = 0;
  const goCk = (key) => {
    AP.open_('diag');
    clearInterval(goT);
    const to = () => {
      const g = $('g-' + key);
      if (!g) return false;
      g.scrollIntoView({ behavior: AP.still ? 'auto' : 'smooth', block: 'start' });
      return true;
    };
    // a report without this group (My PC's reading has none) runs the checkup first
    if (AP.rep && $('g-' + key)) {
      setTimeout(to, 350);
      return;
    }
    setTimeout(() => {
      runB.click();
      const t0 = Date.now();
      goT = setInterval(() => {
        if ((!busy && to()) || Date.now() - t0 > 20000) clearInterval(goT);
      }, 300);
    }, 450);
  };
  // the Diagnose tile: open the page, and run the first checkup
  const goDiag = () => {
    AP.open_('diag');
    if (!AP.rep) setTimeout(() => runB.click(), 450);
  };

  // ---- Recording apps ---------------------------------------------------------------------------

  const names = (l) => l.map(str).join(', ');
  const closeRec = async () => {
    let open = [];
    try {
      const r = await call('recorders_running');
      if (Array.isArray(r)) open = r.filter(isObj);
    } catch (_) { /* nothing open, as far as the page can tell */ }
    if (!open.length) {
      say('None of them are open any more.');
      setTimeout(run, 300);
      return;
    }
    const ticked = new Set(open.map((p) => str(p.name)));
    const html = '<p>Tick the ones to close. Keep the one you record with.</p><div class="chips rec-l">'
      + open.map((p, i) => `<button type="button" class="chip small" aria-pressed="true" data-i="${i}">${esc(p.name)}`
        + `${p.sure === false ? ' <small>(usually idle)</small>' : ''}</button>`).join('')
      + '</div><p>They are asked to close, so they can save first. If one is recording right now, stop it in that app first.</p>';
    const q = ask('Close recording apps', html, 'Close them');
    document.querySelectorAll('#modb .rec-l .chip').forEach((c) => c.addEventListener('click', () => {
      const n = str(open[Number(c.dataset.i)].name);
      const on = c.getAttribute('aria-pressed') !== 'true';
      c.setAttribute('aria-pressed', on ? 'true' : 'false');
      if (on) ticked.add(n); else ticked.delete(n);
    }));
    if (!(await q) || !ticked.size) return;
    let left;
    try {
      left = await call('recorders_close', { names: [...ticked], force: false });
    } catch (e) {
      shown(e);
      return;
    }
    left = Array.isArray(left) ? left.map(str) : [];
    if (left.length) {
      const yes = await ask('Some did not close', `<p>${esc(names(left))} stayed open. They may be in the system tray. `
        + 'Close them anyway? Anything unsaved in them is lost.</p>', 'Close anyway', true);
      if (yes) {
        try {
          const r = await call('recorders_close', { names: left, force: true });
          if (Array.isArray(r)) left = r.map(str);
        } catch (_) { /* the list stays as it was */ }
      }
    }
    say(left.length ? `Still open: ${names(left)}. Close it from its tray icon.`
      : 'Closed. To stop them coming back, switch them off in Boost, Startup apps.', 5600);
    setTimeout(run, 600);
  };

  // ---- Defender quick scan ----------------------------------------------------------------------

  const def = { running: false, state: '', text: '', line: null, b: null };
  const DEF_LOOK = new Set(['clean', 'threats', 'error']);
  const defLine = () => {
    const l = mkE('div', 'def-l');
    l.setAttribute('aria-live', 'polite');
    def.line = l;
    defShow();
  };
  const defShow = () => {
    const l = def.line;
    if (!l) return;
    l.textContent = '';
    l.className = 'def-l ' + (def.running ? 'run' : DEF_LOOK.has(def.state) ? def.state : 'other');
    l.hidden = !def.running && !def.text;
    l.append(mkE('span', 'def-t', def.running ? 'Scanning. You can keep using your PC.' : def.text));
    if (!def.running && (def.state === 'threats' || def.state === 'error')) {
      l.append(chip('Open Windows Security', 'main', () => call('open_setting', { id: 'security' }).catch(shown)));
    }
    if (def.b) {
      def.b.disabled = def.running;
      def.b.textContent = def.running ? 'Scanning' : def.text ? 'Scan again' : 'Quick scan with Defender';
    }
  };
  const defender = (g) => {
    def.b = chip('Quick scan with Defender', '', scanNow);
    g.chips.append(def.b);
    defLine();
  };
  const scanNow = async () => {
    if (def.running) return;
    const yes = await ask('Quick scan with Defender', '<p>Microsoft Defender checks the places threats hide most often. '
      + 'It usually takes a few minutes, and your PC may be a little slower while it runs. Nothing is sent anywhere by '
      + 'Korvelin.</p>', 'Start the scan');
    if (!yes || def.running) return;
    def.running = true;
    defShow();
    let a;
    try {
      const r = await call('defender_scan');
      a = isObj(r) ? { state: str(r.state), text: str(r.text) } : { state: 'error', text: str(r) };
    } catch (e) {
      a = { state: 'error', text: str(e) };
    }
    def.running = false;
    def.state = a.state;
    def.text = a.text;
    defShow();
    say(a.text, 6000);
    if (a.state === 'clean') tone([523, 659, 784], 0.04, 0.8);
  };

  // ---- Copy report ------------------------------------------------------------------------------

  const reportText = (r) => {
    const out = ['Korvelin checkup'];
    for (const p of r.parts) out.push(`${str(p.name)}: ${str(p.value)}`);
    out.push('');
    for (const l of [...r.checks, ...r.net, ...r.sec]) out.push(`[${STATES[stateOf(l.state)][0]}] ${str(l.name)}: ${str(l.found)}`);
    return out.join('\n');
  };
  copyB.addEventListener('click', async () => {
    if (!AP.rep) return;
    try {
      await navigator.clipboard.writeText(reportText(AP.rep));
      say('Report copied');
    } catch (_) {
      say('Copying did not work here');
    }
  });

  // ---- Mouse polling rate -----------------------------------------------------------------------

  const RATES = [125, 250, 500, 1000, 2000, 4000, 8000];
  // The rate from time stamps in ms: null with fewer than 60 usable intervals.
  const rate = (stamps) => {
    const iv = [];
    for (let i = 1; i < stamps.length; i++) {
      const d = stamps[i] - stamps[i - 1];
      if (d > 0 && d < 40) iv.push(d);
    }
    if (iv.length < 60) return null;
    iv.sort((a, b) => a - b);
    return snap(1000 / iv[Math.floor(iv.length / 2)]);
  };
  // the nearest usual rate (the lower one on a tie) when it is within 25 % of it, else hz rounded
  const snap = (hz) => {
    let best = RATES[0];
    for (const r of RATES) if (Math.abs(r - hz) < Math.abs(best - hz)) best = r;
    return Math.abs(best - hz) / best <= 0.25 ? best : Math.round(hz);
  };
  const verdict = (r) => (r < 500
    ? ['Slow', 'look', 'That is slow for gaming. Set 1000 Hz in your mouse\'s app if it has one. Cheaper mice can be fixed at 125 Hz.']
    : r <= 1000 ? ['Great', 'ok', 'That is the sweet spot for most players and games.']
      : ['Very high', 'info', 'Very high rates can cost processor time and cause stutter in some games. If you notice it, try 1000 Hz.']);

  const RING = 2 * Math.PI * 92;
  const mouseTest = () => {
    let stamps = [];
    let moving = 0;
    let last = -1;
    let done = false;
    let drawQ = 0;
    let pad;
    let off = () => {};
    const sheet = openMod((b) => {
      const h = mkE('h2', 'mod-h', 'Mouse polling rate');
      h.id = 'mod-t';
      b.append(h, mkE('p', 'ask-b', 'Move your mouse in quick circles inside the pad. The ring fills while you move.'));
      pad = mkE('div', 'mp-pad');
      pad.innerHTML = `<svg viewBox="0 0 200 200" aria-hidden="true"><circle class="mp-bg" cx="100" cy="100" r="92"/>`
        + `<circle class="mp-fg" cx="100" cy="100" r="92" stroke-dasharray="${RING}" stroke-dashoffset="${RING}"/></svg>`
        + '<div class="mp-c"><b class="mp-a">Circle here</b><span class="mp-b">0%</span></div>';
      const res = mkE('div', 'mp-res');
      res.setAttribute('aria-live', 'polite');
      const again = chip('Test again', 'main', () => {
        closeMod();
        setTimeout(mouseTest, 60);
      });
      again.hidden = true;
      const row2 = mkE('div', 'chips end');
      row2.append(again, chip('Close', '', closeMod));
      b.append(pad, res, row2);

      const show = () => {
        drawQ = 0;
        if (done) return;
        const p = Math.min(1, moving / 2600);
        pad.querySelector('.mp-fg').setAttribute('stroke-dashoffset', String(RING * (1 - p)));
        pad.querySelector('.mp-a').textContent = p < 0.5 ? 'Keep circling' : p < 0.9 ? 'Nearly there' : 'Almost';
        pad.querySelector('.mp-b').textContent = `${Math.round(p * 100)}%`;
        if (p >= 1) finish();
      };
      const finish = () => {
        done = true;
        off();
        const r = rate(stamps);
        pad.querySelector('.mp-fg').setAttribute('stroke-dashoffset', '0');
        if (r === null) {
          pad.querySelector('.mp-a').textContent = 'Try again';
          pad.querySelector('.mp-b').textContent = 'Not enough movement';
          again.hidden = false;
          return;
        }
        const [word, st, text] = verdict(r);
        pad.querySelector('.mp-a').textContent = `About ${r} Hz`;
        pad.querySelector('.mp-b').textContent = word;
        res.innerHTML = `<span class="pill ${st}">${esc(word)}</span> ${esc(text)}`;
        again.hidden = false;
        const lastE = $('mp-last');
        lastE.textContent = `Last test: about ${r} Hz. ${text}`;
        lastE.hidden = false;
        if (r >= 500) {
          tone([523, 659, 784], 0.03, 0.6);
          AP.burst(pad, 22);
        } else {
          tone([392, 330], 0.03, 0.6);
        }
      };
      const take = (t) => {
        if (done) return;
        if (last >= 0 && t - last < 60) moving += t - last;
        last = t;
        stamps.push(t);
        if (!drawQ) drawQ = requestAnimationFrame(show);
      };
      const raw = 'onpointerrawupdate' in window;
      const onRaw = (e) => take(e.timeStamp);
      const onMove = (e) => {
        const all = typeof e.getCoalescedEvents === 'function' ? e.getCoalescedEvents() : [];
        if (!all.length) take(e.timeStamp);
        for (const c of all) take(c.timeStamp);
      };
      const ev = raw ? 'pointerrawupdate' : 'pointermove';
      const fn = raw ? onRaw : onMove;
      pad.addEventListener(ev, fn);
      off = () => pad.removeEventListener(ev, fn);
    }, 'mp', () => {
      done = true;
      off();
      stamps = [];
    });
    return sheet;
  };
  $('mp-go').addEventListener('click', mouseTest);

  // ---- Hooks ------------------------------------------------------------------------------------

  Object.assign(AP, { row, goCk, goDiag, runCk: run });
  AP.calc = Object.assign(AP.calc || {}, { sorted, rate, snap, reportText });
})();
