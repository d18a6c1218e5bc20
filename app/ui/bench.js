// The Benchmark page: pick a running game, close busy programs, record its frame times with a count-down,
// and read the result, a before/after comparison and the kept runs, with the frame times drawn as a line
// over the run and as a sorted curve.
(() => {
  'use strict';

  const AP = window.AP;
  const { call, say, mkE, esc, $, tone, ask, openMod, closeMod } = AP;
  const { isObj, str, list } = AP;
  const num = (v) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
  const times = (v) => (Array.isArray(v) ? v.filter((x) => typeof x === 'number' && Number.isFinite(x) && x >= 0) : []);

  const LEAD = 5;  // seconds between the permission prompt and the recorder's start
  const LENGTHS = [30, 60, 90];
  const METRICS = [
    { k: 'avg_fps', t: 'Average FPS', u: 'FPS', hi: true, x: 'Frames per second, on average. Higher is smoother.' },
    { k: 'low1', t: '1% low', u: 'FPS', hi: true, x: 'The worst 1% of moments. This is what you feel as stutter. Higher is better.' },
    { k: 'low01', t: '0.1% low', u: 'FPS', hi: true, x: 'The very worst moments, like a sudden hitch. Higher is better.' },
    { k: 'avg_ms', t: 'Average frame time', u: 'ms', hi: false, x: 'How long one frame takes, on average. Lower is better.' },
    { k: 'p99_ms', t: '99th percentile frame time', u: 'ms', hi: false, x: '99 of every 100 frames were this fast or faster. Lower is better.' },
    { k: 'stutters', t: 'Stutters', u: '', hi: false, x: 'Frames that took more than 2.5 times as long as a normal one. Fewer is better.' },
  ];
  const LABELS = [['before', 'Before Boosts'], ['after', 'After Boosts'], ['', 'Test']];
  const labelText = (l) => (l === 'before' ? 'Before Boosts' : l === 'after' ? 'After Boosts' : 'Test');
  const labelCls = (l) => (l === 'before' ? 'bf' : l === 'after' ? 'af' : 'ts');
  const C_BEFORE = '#d9cdbf';
  const C_AFTER = '#ffb469';
  const C_BETTER = '#8fd17d';
  const C_WORSE = '#ffb08a';

  // ---- Formats ----------------------------------------------------------------------------------

  // 100 and above as whole numbers, below with one decimal (99.95 reads "100.0": the decimal is kept
  // because the value is below 100); stutters always whole.
  const fmt = (v, k) => {
    const n = num(v);
    if (k === 'stutters' || Math.abs(n) >= 100) return String(Math.round(n));
    return n.toFixed(1);
  };
  const withUnit = (v, m) => fmt(v, m.k) + (m.u ? ' ' + m.u : '');
  const WHEN = new Intl.DateTimeFormat(undefined, { day: 'numeric', month: 'short', hour: '2-digit', minute: '2-digit' });
  const when = (secs) => WHEN.format(new Date(num(secs) * 1000));
  const nameList = (a) => a.join(', ');

  // The change from x (before) to y (after) of one metric: {d, same, better, text}.
  const change = (m, x, y) => {
    const d = x !== 0 ? (y - x) / x * 100 : y !== 0 ? 100 : 0;
    const same = m.k === 'stutters' ? x === y : Math.abs(d) < 1;
    const better = !same && (m.hi ? y > x : y < x);
    let text;
    if (same) text = 'About the same';
    else if (m.k === 'stutters' && x === 0) text = `${fmt(y, m.k)} more`;
    else text = `${Math.round(Math.abs(d))}% ${d > 0 ? 'higher' : 'lower'}`;
    if (!same) text += better ? ', better' : ', worse';
    return { d, same, better, text };
  };

  // ---- The page ---------------------------------------------------------------------------------

  const RING = 2 * Math.PI * 70;
  const html = `
    <div class="pg-head">
      <div class="pg-title"><h2>Benchmark</h2>
        <p class="soft">Records how smoothly a game runs, then shows the numbers. Record once before you turn on Boosts and once after, to see what really changed.</p>
        <p class="soft small">It uses Intel PresentMon, which reads frame timing from Windows. It never touches the game. Reading frame timing needs administrator rights, so Windows asks for permission once per run. Nothing leaves this PC.</p></div>
    </div>
    <div class="bn-top">
      <div class="dcard bn-set">
        <h3>Your game</h3>
        <div class="chips" id="bn-games" role="radiogroup" aria-label="Your game"></div>
        <p class="soft small" id="bn-hint"></p>
        <details class="bn-known"><summary>Games Korvelin knows</summary><p class="soft small" id="bn-known" hidden></p></details>
        <h3>This run is</h3>
        <div class="chips" id="bn-labels">${LABELS.map(([l, t]) => `<button class="chip small" type="button" data-l="${l}" aria-pressed="false">${t}</button>`).join('')}</div>
        <h3>How long</h3>
        <div class="chips" id="bn-lens">${LENGTHS.map((s) => `<button class="chip small" type="button" data-s="${s}" aria-pressed="false">${s} s</button>`).join('')}</div>
        <p class="soft small">Tips: play the same map and stand in the same spot for both runs, with the same settings. Korvelin offers to close busy apps before each run.</p>
      </div>
      <div class="dcard bn-rec">
        <div class="bn-ring" id="bn-ring">
          <svg viewBox="0 0 160 160" aria-hidden="true"><circle class="bn-bg" cx="80" cy="80" r="70"/>
            <circle class="bn-fg" id="bn-fg" cx="80" cy="80" r="70" stroke-dasharray="${RING}" stroke-dashoffset="${RING}"/></svg>
          <button id="bn-go" class="bn-go" type="button" disabled><b id="bn-big">Record</b><span id="bn-sub">60 seconds</span></button>
        </div>
        <p class="soft small bn-line" id="bn-line" role="status">Say yes when Windows asks. Recording starts 5 seconds later, so you have time to get back into the game.</p>
      </div>
    </div>
    <div id="bn-result"></div>
    <div id="bn-cmp"></div>
    <div id="bn-runs"></div>`;

  // page state
  let games = [];
  let runs = [];
  let exe = '';
  let label = 'before';
  let secs = 60;
  let busy = false;
  let userLabel = false;
  let cmpB = null;  // run ids of the comparison's sides
  let cmpA = null;
  let shown = null; // the run the result card shows (null: the newest)
  const NAMES = new Map();
  let named = false;
  let poll = 0;
  let raf = 0;

  const sec = AP.addPage('bench', 'Benchmark', html, () => opened(), 'pc');
  const q = (s) => sec.querySelector(s);

  const byId = (id) => runs.find((r) => r.id === id) || null;
  const boostName = (id) => NAMES.get(id) || id;

  // ---- Games and the label ----------------------------------------------------------------------

  const drawGames = () => {
    const on = games.filter((g) => g.running === true);
    const box = q('#bn-games');
    box.innerHTML = on.map((g) => `<button class="chip small" type="button" role="radio" aria-checked="${str(g.exe) === exe}" data-exe="${esc(g.exe)}"><i class="dot" aria-hidden="true"></i>${esc(g.name)}</button>`).join('');
    q('#bn-hint').textContent = !on.length ? 'Start your game first. It shows up here by itself once it is running.'
      : on.length === 1 ? 'Found it. Play, then press Record.' : 'Pick the game to record.';
    const off = games.filter((g) => g.running !== true).map((g) => str(g.name));
    q('#bn-known').textContent = off.length ? off.join(', ') + '.' : '';
    q('#bn-go').disabled = busy || !exe;
  };

  const softLabel = () => {
    if (userLabel) return;
    const e = exe.toLowerCase();
    const last = runs.find((r) => str(r.exe).toLowerCase() === e && e);
    label = last && last.label === 'before' ? 'after' : 'before';
    drawLabel();
  };
  const drawLabel = () => {
    sec.querySelectorAll('#bn-labels .chip').forEach((b) => b.setAttribute('aria-pressed', String(b.dataset.l === label)));
  };
  const drawLength = () => {
    sec.querySelectorAll('#bn-lens .chip').forEach((b) => b.setAttribute('aria-pressed', String(Number(b.dataset.s) === secs)));
    if (!busy) q('#bn-sub').textContent = `${secs} seconds`;
  };

  const loadGames = async () => {
    if (busy) return;
    let g = [];
    try { g = list(await call('bench_games')); } catch (_) { g = []; }
    if (busy) return;
    games = g;
    const on = games.filter((x) => x.running === true);
    if (!on.some((x) => str(x.exe) === exe)) exe = on.length ? str(on[0].exe) : '';
    drawGames();
    softLabel();
  };

  // a closed fold-out's text is hidden outright, so that nothing measures it
  q('.bn-known').addEventListener('toggle', (e) => { q('#bn-known').hidden = !e.currentTarget.open; });
  q('#bn-games').addEventListener('click', (e) => {
    const b = e.target.closest('[data-exe]');
    if (!b || busy) return;
    exe = b.dataset.exe;
    drawGames();
    const was = userLabel;
    userLabel = false;
    softLabel();
    userLabel = was;
  });
  q('#bn-labels').addEventListener('click', (e) => {
    const b = e.target.closest('[data-l]');
    if (!b) return;
    label = b.dataset.l;
    userLabel = true;
    drawLabel();
  });
  q('#bn-lens').addEventListener('click', (e) => {
    const b = e.target.closest('[data-s]');
    if (!b || busy) return;
    secs = Number(b.dataset.s);
    drawLength();
  });

  // ---- Charts -----------------------------------------------------------------------------------

  // Draws frame-time series on a canvas: `kind` 'line' (x over the run) or 'curve' (x the share of
  // frames, sorted). Each series is {data, color, name}. The y axis is in ms, from 0 to a round top.
  const CH = new Map();
  const drawChart = (cv) => {
    const spec = CH.get(cv);
    if (!spec || !cv.isConnected) return;
    const dpr = window.devicePixelRatio || 1;
    const W = Math.max(1, cv.clientWidth);
    const H = Math.max(1, cv.clientHeight);
    cv.width = Math.round(W * dpr);
    cv.height = Math.round(H * dpr);
    const g = cv.getContext('2d');
    if (!g) return;
    g.setTransform(dpr, 0, 0, dpr, 0, 0);
    g.clearRect(0, 0, W, H);
    const series = spec.series.filter((s) => s.data.length > 0);
    const L = 44;
    const R = 10;
    const T = 10;
    const B = 24;
    const pw = W - L - R;
    const ph = H - T - B;
    if (pw < 20 || ph < 20) return;
    let top = 0;
    for (const s of series) for (const v of s.data) top = Math.max(top, v);
    const steps = [1, 2, 2.5, 5, 10, 20, 25, 50, 100, 200, 250, 500, 1000, 2000, 5000];
    const step = steps.find((st) => top / st <= 4) || 5000;
    top = Math.max(step, Math.ceil(top / step) * step);
    g.font = '600 11.5px Figtree, sans-serif';
    g.textBaseline = 'middle';
    g.textAlign = 'right';
    g.lineWidth = 1;
    for (let v = 0; v <= top + 1e-9; v += step) {
      const y = T + ph - v / top * ph;
      g.strokeStyle = v === 0 ? 'rgba(107,70,49,.35)' : 'rgba(107,70,49,.12)';
      g.beginPath();
      g.moveTo(L, Math.round(y) + 0.5);
      g.lineTo(L + pw, Math.round(y) + 0.5);
      g.stroke();
      g.fillStyle = '#8a6a55';
      g.fillText(`${+v.toFixed(1)} ms`, L - 6, y);
    }
    g.textAlign = 'center';
    g.textBaseline = 'top';
    const ticks = spec.kind === 'curve' ? [0, 25, 50, 75, 100] : [0, 0.25, 0.5, 0.75, 1];
    for (const t of ticks) {
      const f = spec.kind === 'curve' ? t / 100 : t;
      const x = L + f * pw;
      const txt = spec.kind === 'curve' ? `${t}%` : `${Math.round(t * spec.secs)} s`;
      g.fillStyle = '#8a6a55';
      g.fillText(txt, Math.min(Math.max(x, L + 10), L + pw - 10), T + ph + 6);
    }
    g.lineJoin = 'round';
    for (const s of series) {
      const n = s.data.length;
      g.strokeStyle = s.color;
      g.lineWidth = 2;
      g.beginPath();
      s.data.forEach((v, i) => {
        const x = L + (n === 1 ? 0.5 : i / (n - 1)) * pw;
        const y = T + ph - Math.min(v, top) / top * ph;
        if (i) g.lineTo(x, y); else g.moveTo(x, y);
      });
      g.stroke();
    }
  };
  const ro = window.ResizeObserver ? new ResizeObserver((es) => es.forEach((e) => drawChart(e.target))) : null;
  // A chart card: a canvas of that kind with its caption and the key of its series.
  const chart = (title, kind, series, secsLong) => {
    const box = mkE('figure', 'bn-chart');
    const cap = mkE('figcaption');
    cap.innerHTML = `<b>${esc(title)}</b>` + (series.length > 1
      ? `<span class="bn-key">${series.map((s) => `<i style="background:${s.color}"></i>${esc(s.name)}`).join(' ')}</span>` : '');
    const cv = mkE('canvas');
    cv.setAttribute('role', 'img');
    cv.setAttribute('aria-label', title);
    box.append(cap, cv);
    CH.set(cv, { kind, series, secs: secsLong });
    if (ro) ro.observe(cv);
    requestAnimationFrame(() => drawChart(cv));
    return box;
  };
  const charts = (pairs, secsLong) => {
    const row = mkE('div', 'bn-charts');
    const have = pairs.some((p) => p.trace.length);
    if (!have) {
      row.append(mkE('p', 'soft small', 'This run was recorded before Korvelin kept frame times, so there is nothing to draw.'));
      return row;
    }
    row.append(chart('Frame time over the run', 'line', pairs.map((p) => ({ data: p.trace, color: p.color, name: p.name })), secsLong),
      chart('Frame times, sorted', 'curve', pairs.map((p) => ({ data: p.curve, color: p.color, name: p.name })), secsLong));
    return row;
  };

  // ---- Drawing ----------------------------------------------------------------------------------

  const pill = (l) => `<span class="pill bn-${labelCls(l)}">${esc(labelText(l))}</span>`;
  const runLine = (r) => `${esc(r.name)}, ${esc(labelText(r.label))}, ${esc(when(r.started))}, ${esc(fmt(r.stats.avg_fps, 'avg_fps'))} FPS`;

  const drawResult = () => {
    const box = q('#bn-result');
    box.textContent = '';
    const r = (shown !== null && byId(shown)) || runs[0];
    if (!r) return;
    const c = mkE('div', 'dcard bn-res');
    const on = r.boosts.map(boostName);
    const heavy = r.heavy;
    c.innerHTML = `<div class="dcard-h"><div class="dcard-t"><h3>${esc(r.name)} ${pill(r.label)}</h3>
      <p class="soft">${esc(when(r.started))}, ${Math.round(num(r.stats.secs))} seconds, ${esc(r.stats.frames)} frames. ${on.length ? `Boosts on: ${esc(nameList(on))}.` : 'No Boosts were on.'}</p></div></div>
      <div class="bn-tiles">${METRICS.map((m) => `<div class="bn-tile"><b>${esc(fmt(r.stats[m.k], m.k))}${m.u ? ` <small>${m.u}</small>` : ''}</b><span class="bn-tt">${esc(m.t)}</span><span class="soft small">${esc(m.x)}</span></div>`).join('')}</div>
      ${heavy.length ? `<p class="bn-heads">Heads up: ${esc(nameList(heavy))} ${heavy.length > 1 ? 'were' : 'was'} busy during this run, which can lower the numbers. For the best result, close ${heavy.length > 1 ? 'them' : 'it'} and record again.</p>` : ''}`;
    c.append(charts([{ trace: r.trace, curve: r.curve, color: '#ee7f34', name: r.name }], num(r.stats.secs)));
    box.append(c);
  };

  // The comparison's sides kept while their runs exist; a missing side is settled from the runs.
  const settle = () => {
    if (!byId(cmpA)) {
      const a = runs.find((r) => r.label === 'after');
      cmpA = a ? a.id : null;
    }
    if (!byId(cmpB)) {
      const a = byId(cmpA);
      const b = (a && runs.find((r) => r.label === 'before' && str(r.exe).toLowerCase() === str(a.exe).toLowerCase() && r.id < a.id))
        || runs.find((r) => r.label === 'before');
      cmpB = b ? b.id : null;
    }
  };

  const drawCmp = () => {
    const box = q('#bn-cmp');
    box.textContent = '';
    const c = mkE('div', 'dcard bn-cmpc');
    c.innerHTML = '<h3>Before and after</h3>';
    box.append(c);
    if (runs.length < 2) {
      c.append(mkE('p', 'soft', 'Record one run before you turn on Boosts and one after. They show up here side by side.'));
      return;
    }
    settle();
    const pick = mkE('div', 'bn-pick');
    for (const [side, t] of [['b', 'Before'], ['a', 'After']]) {
      const lab = mkE('label', 'bn-sel');
      const cur = side === 'b' ? cmpB : cmpA;
      lab.innerHTML = `<span>${t}</span><select data-side="${side}">${runs.map((r) => `<option value="${esc(r.id)}"${r.id === cur ? ' selected' : ''}>${runLine(r)}</option>`).join('')}</select>`;
      pick.append(lab);
    }
    c.append(pick);
    const x = byId(cmpB);
    const y = byId(cmpA);
    if (!x || !y || x === y) {
      c.append(mkE('p', 'soft', 'Pick two different runs.'));
      return;
    }
    const grid = mkE('div', 'bn-blocks');
    for (const m of METRICS) {
      const a = num(x.stats[m.k]);
      const b = num(y.stats[m.k]);
      const ch = change(m, a, b);
      const top = Math.max(a, b) || 1;
      const col = ch.same ? C_AFTER : ch.better ? C_BETTER : C_WORSE;
      const blk = mkE('div', 'bn-blk');
      blk.innerHTML = `<div class="bn-bh"><b>${esc(m.t)}</b><span class="bn-d ${ch.same ? '' : ch.better ? 'up' : 'down'}">${esc(ch.text)}</span></div>
        <div class="bn-bar"><i style="background:${C_BEFORE}" data-w="${a / top}"></i><span>${esc(withUnit(a, m))}</span></div>
        <div class="bn-bar"><i style="background:${col}" data-w="${b / top}"></i><span>${esc(withUnit(b, m))}</span></div>`;
      grid.append(blk);
    }
    c.append(grid);
    const on = y.boosts.filter((id) => !x.boosts.includes(id)).map(boostName);
    const off = x.boosts.filter((id) => !y.boosts.includes(id)).map(boostName);
    let t = on.length ? `Turned on between the runs: ${nameList(on)}.` : 'No Boosts were turned on between these runs.';
    if (off.length) t += ` Turned off: ${nameList(off)}.`;
    if (str(x.exe).toLowerCase() !== str(y.exe).toLowerCase()) t += ' These runs are from different games, so the numbers do not compare well.';
    c.append(mkE('p', 'soft bn-between', t));
    c.append(charts([
      { trace: x.trace, curve: x.curve, color: '#b59f88', name: 'Before' },
      { trace: y.trace, curve: y.curve, color: '#ee7f34', name: 'After' },
    ].filter((p) => p.trace.length), Math.max(num(x.stats.secs), num(y.stats.secs))));
    // the bars grow in on the next frame (at once with reduced motion)
    const grow = () => grid.querySelectorAll('.bn-bar i').forEach((i) => { i.style.transform = `scaleX(${Math.max(0.02, Number(i.dataset.w))})`; });
    if (AP.still) grow(); else requestAnimationFrame(() => requestAnimationFrame(grow));
  };

  const drawRuns = () => {
    const box = q('#bn-runs');
    box.textContent = '';
    if (!runs.length) return;
    const g = mkE('div', 'ck-grp');
    g.innerHTML = '<div class="grp-h"><div class="grp-t"><h3>Your runs</h3><p class="soft">The last 30 are kept on this PC.</p></div></div>';
    const ul = mkE('div', 'bn-list');
    for (const r of runs) {
      const row = mkE('div', 'bn-row');
      row.dataset.id = String(r.id);
      row.innerHTML = `<div class="bn-rt"><b>${esc(r.name)}</b><span class="soft small">${esc(when(r.started))}, ${esc(fmt(r.stats.avg_fps, 'avg_fps'))} FPS, 1% low ${esc(fmt(r.stats.low1, 'low1'))}</span></div>
        <select class="bn-lab" aria-label="Label for this run">${LABELS.map(([l, t]) => `<option value="${l}"${(r.label === l || (l === '' && r.label !== 'before' && r.label !== 'after')) ? ' selected' : ''}>${t}</option>`).join('')}</select>
        <button class="chip small bn-show" type="button">Show</button>
        <button class="chip small bn-del" type="button" aria-label="Delete this run">Delete</button>`;
      ul.append(row);
    }
    g.append(ul);
    box.append(g);
  };

  const drawAll = () => {
    for (const cv of CH.keys()) if (ro) ro.unobserve(cv);
    CH.clear();
    drawResult();
    drawCmp();
    drawRuns();
  };

  // A run as the page uses it, whatever the answer held.
  const asRun = (r) => ({
    id: num(r.id), name: str(r.name), exe: str(r.exe), label: str(r.label), started: num(r.started),
    stats: isObj(r.stats) ? r.stats : {},
    boosts: Array.isArray(r.boosts) ? r.boosts.map(str) : [],
    heavy: Array.isArray(r.heavy) ? r.heavy.map(str) : [],
    trace: times(r.trace), curve: times(r.curve),
  });
  const setRuns = (v) => { runs = list(v).map(asRun); };

  q('#bn-cmp').addEventListener('change', (e) => {
    const s = e.target.closest('select[data-side]');
    if (!s) return;
    const id = Number(s.value);
    if (s.dataset.side === 'b') cmpB = id; else cmpA = id;
    drawAll();
  });

  let rowBusy = false;
  q('#bn-runs').addEventListener('change', async (e) => {
    const s = e.target.closest('select.bn-lab');
    if (!s || rowBusy) return;
    const id = Number(s.closest('.bn-row').dataset.id);
    rowBusy = true;
    try {
      setRuns(await call('bench_label', { id, label: s.value }));
      drawAll();
      softLabel();
    } catch (err) {
      say(str(err), 5000);
      drawRuns();
    } finally { rowBusy = false; }
  });
  q('#bn-runs').addEventListener('click', async (e) => {
    const row = e.target.closest('.bn-row');
    if (!row) return;
    const id = Number(row.dataset.id);
    if (e.target.closest('.bn-show')) {
      shown = id;
      drawResult();
      q('#bn-result').scrollIntoView({ behavior: AP.still ? 'auto' : 'smooth', block: 'start' });
      return;
    }
    const del = e.target.closest('.bn-del');
    if (!del || rowBusy) return;
    if (!await ask('Delete this run?', '<p>It is removed from this PC. This cannot be undone.</p>', 'Delete', true)) return;
    rowBusy = true;
    del.disabled = true;
    try {
      setRuns(await call('bench_delete', { id }));
      if (shown === id) shown = null;
      drawAll();
      softLabel();
    } catch (err) {
      say(str(err), 5000);
      del.disabled = false;
    } finally { rowBusy = false; }
  });

  // ---- Recording --------------------------------------------------------------------------------

  const ringTo = (f) => q('#bn-fg').setAttribute('stroke-dashoffset', String(RING * (1 - Math.min(1, Math.max(0, f)))));

  const countDown = (t0) => {
    const step = () => {
      if (!busy) return;
      const e = (performance.now() - t0) / 1000;
      const total = LEAD + secs;
      const big = q('#bn-big');
      const sub = q('#bn-sub');
      if (e < LEAD) {
        big.textContent = String(Math.ceil(LEAD - e));
        sub.textContent = 'Get into the game';
        ringTo(0);
      } else if (e < total) {
        big.textContent = `${Math.ceil(total - e)} s`;
        sub.textContent = 'Recording';
        ringTo((e - LEAD) / secs);
      } else {
        big.textContent = 'Almost';
        sub.textContent = 'Working it out';
        ringTo(1);
      }
      raf = requestAnimationFrame(step);
    };
    step();
  };

  // The busy-programs question: resolves to the executables to close ([] for none), or null to stop.
  const askHeavy = (heavy) => new Promise((resolve) => {
    let answer = null;
    const closable = heavy.filter((h) => h.can_close === true);
    openMod((b) => {
      const h = mkE('h2', 'mod-h', 'For the cleanest test');
      h.id = 'mod-t';
      const p = mkE('p', '', 'These are busy right now and can lower your numbers. Tick the ones to close. They are asked to close, so they can save first.');
      const chips = mkE('div', 'chips bn-heavy');
      for (const x of closable) {
        const c = mkE('button', 'chip small');
        c.type = 'button';
        c.dataset.exe = str(x.exe);
        c.title = str(x.why);
        c.setAttribute('aria-pressed', String(x.tick === true));
        const use = num(x.cpu) >= 8 ? `${Math.round(num(x.cpu))}% CPU` : `${(num(x.mem_mb) / 1024).toFixed(1)} GB`;
        c.innerHTML = `${esc(x.name)} <small>${esc(use)}</small>`;
        c.addEventListener('click', () => c.setAttribute('aria-pressed', String(c.getAttribute('aria-pressed') !== 'true')));
        chips.append(c);
      }
      const stay = heavy.filter((x) => x.can_close !== true).map((x) => mkE('p', 'soft small', `${str(x.name)}: ${str(x.why)}`));
      const row = mkE('div', 'chips end');
      const y = mkE('button', 'chip main', closable.length ? 'Close them and record' : 'Record');
      y.type = 'button';
      y.addEventListener('click', () => {
        answer = [...chips.querySelectorAll('[aria-pressed="true"]')].map((c) => c.dataset.exe);
        closeMod();
      });
      const skip = mkE('button', 'chip', 'Record without closing');
      skip.type = 'button';
      skip.addEventListener('click', () => { answer = []; closeMod(); });
      const n = mkE('button', 'chip', 'Cancel');
      n.type = 'button';
      n.addEventListener('click', closeMod);
      row.append(y, skip, n);
      b.append(h, p, chips, ...stay, row);
    }, '', () => resolve(answer));
  });

  let asking = false;  // the busy-programs question is being prepared or shown
  const record = async () => {
    if (busy || asking || !exe) return;
    const game = exe;
    asking = true;
    let heavy = [];
    try { heavy = list(await call('bench_heavy', { game })); } catch (_) { heavy = []; }
    let close = [];
    try {
      if (heavy.length) close = await askHeavy(heavy);
    } finally { asking = false; }
    if (close === null) return;
    if (close.length) {
      try {
        const left = await call('bench_close', { exes: close, force: false, game });
        const names = Array.isArray(left) ? left.map(str) : [];
        say(names.length ? `Still open: ${names.join(', ')}. Recording anyway.` : 'Closed. Starting the recording.', 4200);
      } catch (err) {
        say(str(err), 4200);
      }
    }
    if (busy) return;
    busy = true;
    const go = q('#bn-go');
    go.disabled = true;
    q('#bn-ring').classList.add('on');
    const line = q('#bn-line');
    line.textContent = 'Say yes when Windows asks, then switch to the game and play normally. Recording starts 5 seconds later.';
    countDown(performance.now());
    try {
      const run = asRun(await call('bench_start', { exe: game, secs, label }));
      busy = false;
      cancelAnimationFrame(raf);
      let got = null;
      try { got = await call('bench_runs'); } catch (_) { got = null; }
      setRuns(got);
      if (!runs.length) runs = [run];
      if (run.label === 'after') cmpA = run.id;
      if (run.label === 'before') cmpB = run.id;
      userLabel = false;
      shown = run.id;
      line.textContent = `Done. ${num(run.stats.frames)} frames recorded.`;
      tone([523, 659, 784], 0.03, 0.6);
      drawAll();
      softLabel();
      AP.burst(q('#bn-ring'), 18);
    } catch (err) {
      busy = false;
      cancelAnimationFrame(raf);
      const t = str(err) || 'The recording did not work.';
      line.textContent = t;
      say(t, 5000);
      tone([392, 330], 0.03, 0.5);
    } finally {
      busy = false;
      q('#bn-ring').classList.remove('on');
      ringTo(0);
      q('#bn-big').textContent = 'Record';
      q('#bn-sub').textContent = `${secs} seconds`;
      go.disabled = !exe;
      loadGames();
    }
  };
  q('#bn-go').addEventListener('click', record);

  // ---- Opening ----------------------------------------------------------------------------------

  const opened = async () => {
    loadGames();
    try { setRuns(await call('bench_runs')); } catch (_) { runs = []; }
    drawAll();
    softLabel();
    if (!named) {
      named = true;
      try {
        const b = await call('boosts');
        for (const k of ['cards', 'games']) for (const c of list(isObj(b) ? b[k] : null)) NAMES.set(str(c.id), str(c.name));
        drawResult();
        drawCmp();
      } catch (_) { /* ids stay as they are */ }
    }
    clearInterval(poll);
    poll = setInterval(() => {
      if (AP.pg !== 'bench') { clearInterval(poll); poll = 0; return; }
      if (!document.hidden) loadGames();
    }, 4000);
  };

  drawLabel();
  drawLength();

  AP.bench = { change, fmt, METRICS };
})();
