// The Diagnose page's live group: the sensor cards with their history charts (the last 150 readings,
// one every 2 s while the page is shown), the verdict line, the temperature rows and the busiest
// background programs. Also the small line chart `spark` that net.js draws the load test's ping with.
(() => {
  'use strict';

  const AP = window.AP;
  const { call, say, mkE, esc, $ } = AP;
  const { isObj, str } = AP;
  const num = (v) => (typeof v === 'number' && Number.isFinite(v) ? v : null);

  const HISTORY = 150;
  const EVERY = 2000;
  const MIN_SLOTS = 30;

  // ---- Line charts ------------------------------------------------------------------------------

  // Draws `values` (numbers, null for a gap) into the canvas, newest at the right edge of `slots`
  // places, between `min` and `max`; `ref` draws a dashed line at that value.
  const spark = (cv, values, o) => {
    const w = cv.clientWidth;
    const h = cv.clientHeight;
    if (!w || !h) return;
    const d = window.devicePixelRatio || 1;
    if (cv.width !== Math.round(w * d) || cv.height !== Math.round(h * d)) {
      cv.width = Math.round(w * d);
      cv.height = Math.round(h * d);
    }
    const g = cv.getContext('2d');
    g.setTransform(d, 0, 0, d, 0, 0);
    g.clearRect(0, 0, w, h);
    // the window is at least a minute wide, so the first readings already draw a line
    const slots = o.slots || Math.max(MIN_SLOTS, Math.min(HISTORY, values.length));
    const lo = o.min;
    const hi = o.max > o.min ? o.max : o.min + 1;
    const pad = 3;
    const y = (v) => pad + (h - 2 * pad) * (1 - (Math.min(hi, Math.max(lo, v)) - lo) / (hi - lo));
    const x = (i) => w * (i + slots - values.length) / (slots - 1);
    g.lineWidth = 1;
    g.strokeStyle = 'rgba(107, 70, 49, .12)';
    g.beginPath();
    g.moveTo(0, h - 0.5);
    g.lineTo(w, h - 0.5);
    g.stroke();
    if (o.ref !== undefined && o.ref !== null && o.ref > lo && o.ref < hi) {
      g.setLineDash([4, 4]);
      g.strokeStyle = o.refColor || 'rgba(168, 63, 8, .45)';
      g.beginPath();
      g.moveTo(0, Math.round(y(o.ref)) + 0.5);
      g.lineTo(w, Math.round(y(o.ref)) + 0.5);
      g.stroke();
      g.setLineDash([]);
    }
    // runs of numbers between the gaps
    const runs = [];
    let cur = null;
    values.forEach((v, i) => {
      if (v === null) {
        cur = null;
        return;
      }
      if (!cur) runs.push(cur = []);
      cur.push([x(i), y(v)]);
    });
    const col = o.color || '#ee7f34';
    for (const r of runs) {
      const fill = g.createLinearGradient(0, 0, 0, h);
      fill.addColorStop(0, o.fill || 'rgba(242, 138, 58, .32)');
      fill.addColorStop(1, 'rgba(242, 138, 58, 0)');
      g.beginPath();
      g.moveTo(r[0][0], h);
      for (const [px, py] of r) g.lineTo(px, py);
      g.lineTo(r[r.length - 1][0], h);
      g.closePath();
      g.fillStyle = fill;
      g.fill();
      g.beginPath();
      r.forEach(([px, py], i) => (i ? g.lineTo(px, py) : g.moveTo(px, py)));
      if (r.length === 1) g.lineTo(r[0][0] - 1, r[0][1]);
      g.strokeStyle = col;
      g.lineWidth = 2;
      g.lineJoin = 'round';
      g.stroke();
    }
    const lastV = values.length ? values[values.length - 1] : null;
    if (lastV !== null) {
      g.beginPath();
      g.arc(Math.min(w - 3.5, x(values.length - 1)), y(lastV), 3.5, 0, Math.PI * 2);
      g.fillStyle = o.dot || col;
      g.fill();
    }
  };
  AP.spark = spark;

  // ---- The group --------------------------------------------------------------------------------

  const root = $('dg-live');
  if (!root) return;
  root.className = 'ck-grp lv';
  root.innerHTML = `
    <div class="grp-h"><div class="grp-t"><h3>Live</h3>
      <p class="soft">Readings every 2 seconds while this page is open. Play a game with Korvelin open to see your PC under load. Nothing leaves this PC.</p></div></div>
    <div id="lv-v" class="lv-v" aria-live="polite"><span class="pill info">Reading</span><span>Looking at your processor and graphics card</span></div>
    <div id="lv-cards" class="lv-cards"></div>
    <div id="lv-temps" class="ck-box"></div>
    <div class="grp-h lv-ph"><div class="grp-t"><h3>What is running in the background</h3>
      <p class="soft">The busiest programs over one second. Korvelin only looks: it never closes anything.</p></div>
      <div class="chips"><button id="lv-res" class="chip small" type="button">Network per app</button>
        <button id="lv-ref" class="chip small" type="button">Refresh</button></div></div>
    <p id="lv-net" class="lv-net soft" hidden></p>
    <div id="lv-procs" class="lv-procs"></div>`;

  const cardsE = $('lv-cards');
  const verdictE = $('lv-v');

  const ghz = (mhz) => `${(mhz / 1000).toFixed(2)} GHz`;
  const clamp01 = (f) => Math.min(1, Math.max(0, f));

  // ---- History ----------------------------------------------------------------------------------

  // each reading: {cpu: {mhz, max, load, temp}, gpus: {key: {temp, clock, load}}}
  const hist = [];
  const gpuKey = (gp, i) => `${i}:${str(gp.name)}`;
  const remember = (s) => {
    const c = isObj(s.cpu) ? s.cpu : {};
    const r = { cpu: { mhz: num(c.mhz), max: num(c.max_mhz), load: num(c.load), temp: num(c.temp_c) }, gpus: {} };
    (Array.isArray(s.gpus) ? s.gpus : []).filter(isObj).forEach((gp, i) => {
      r.gpus[gpuKey(gp, i)] = { temp: num(gp.temp_c), clock: num(gp.clock_mhz), load: num(gp.load) };
    });
    hist.push(r);
    while (hist.length > HISTORY) hist.shift();
  };
  const series = (pick) => hist.map((r) => {
    const v = pick(r);
    return v === undefined ? null : v;
  });

  // The span the history covers, for the chart's caption.
  const span = () => {
    const s = Math.max(0, hist.length - 1) * EVERY / 1000;
    if (!s) return 'just now';
    if (s < 60) return `last ${Math.round(s)} s`;
    const m = Math.round(s / 60);
    return m === 1 ? 'last minute' : `last ${m} minutes`;
  };

  // ---- Cards ------------------------------------------------------------------------------------

  // A card's description: {key, shape (what its structure depends on), label, value, bar, line, ...}
  const cardsOf = (s) => {
    const c = isObj(s.cpu) ? s.cpu : {};
    const mhz = num(c.mhz) || 0;
    const max = num(c.max_mhz) || 0;
    const load = num(c.load);
    const limit = num(c.limit);
    const out = [];
    let line;
    if (max) {
      line = mhz > max ? `Boosting above its rated ${ghz(max)}` : `Rated ${ghz(max)}`;
      if (load !== null && load < 20) line += '. Slower when idle is normal';
    } else {
      line = 'Windows did not share the speed';
    }
    if (limit !== null && limit < 100) line += `. Held to ${Math.round(limit)}%`;
    out.push({
      key: 'cpu-mhz', label: 'Processor speed', value: mhz ? ghz(mhz) : 'Not readable',
      bar: max ? clamp01(mhz / (1.5 * max)) : 0, tick: max ? 1 / 1.5 : null, state: c.throttled === true ? 'slow' : '',
      line,
      chart: { pick: (r) => (r.cpu.mhz ? r.cpu.mhz / 1000 : null), min: 0, max: max ? 1.5 * max / 1000 : 6, ref: max ? max / 1000 : null,
        fmt: (v) => v.toFixed(2), unit: ' GHz' },
    });
    const ld = load === null ? 0 : load;
    out.push({
      key: 'cpu-load', label: 'Processor busy', value: `${Math.round(ld)}%`, bar: clamp01(ld / 100),
      line: ld > 85 ? 'Working hard' : ld > 40 ? 'Busy' : 'Mostly resting',
      chart: { pick: (r) => r.cpu.load, min: 0, max: 100, fmt: Math.round, unit: '%' },
    });
    const t = num(c.temp_c);
    if (t !== null) {
      out.push({
        key: 'board', label: 'Motherboard sensor', value: `${Math.round(t)} C`, bar: clamp01(t / 105),
        state: t >= 95 ? 'hot' : t >= 85 ? 'warm' : '', line: str(s.cpu_temp_note),
        chart: { pick: (r) => r.cpu.temp, min: 20, max: 105, ref: 85, fmt: Math.round, unit: ' C' },
      });
    }
    (Array.isArray(s.gpus) ? s.gpus : []).filter(isObj).forEach((gp, i) => {
      const key = 'gpu-' + gpuKey(gp, i);
      const gk = gpuKey(gp, i);
      const temp = num(gp.temp_c);
      if (temp === null) {
        out.push({
          key, label: gp.vendor === 'Other' || !str(gp.vendor) ? 'Graphics' : `${str(gp.vendor)} graphics`,
          value: str(gp.name), small: true, bar: null, line: str(gp.note) || 'Not readable',
          chart: num(gp.clock_mhz) !== null ? {
            pick: (r) => (r.gpus[gk] ? r.gpus[gk].clock : null), min: 0,
            max: num(gp.max_clock_mhz) || 3000, fmt: Math.round, unit: ' MHz',
          } : null,
        });
        return;
      }
      const clock = num(gp.clock_mhz);
      const cmax = num(gp.max_clock_mhz);
      const gl = num(gp.load);
      let clk = clock ? `Clock ${Math.round(clock)} MHz` : 'Clock not readable';
      if (cmax) clk += ` of ${Math.round(cmax)} MHz boost`;
      if (gl !== null) clk += `, ${Math.round(gl)}% busy`;
      const reasons = (Array.isArray(gp.throttle_reasons) ? gp.throttle_reasons : []).map(str);
      out.push({
        key, label: str(gp.name) || 'Graphics', value: `${Math.round(temp)} C`, bar: clamp01(temp / 100), tick: 0.83,
        state: temp > 89 ? 'hot' : temp > 83 ? 'warm' : '',
        line: temp > 89 ? 'Hot, near its limit' : temp > 83 ? 'Warm. It may lower its speed' : 'Under 83 C is fine while gaming',
        line2: clk, bar2: clock && cmax ? clamp01(clock / cmax) : null, tags: reasons,
        chart: { pick: (r) => (r.gpus[gk] ? r.gpus[gk].temp : null), min: 20, max: 100, ref: 83, fmt: Math.round, unit: ' C' },
      });
    });
    return out;
  };

  const shapeOf = (c) => [c.key, c.bar !== null, c.tick || 0, !!c.line2, c.bar2 !== null && c.bar2 !== undefined,
    (c.tags || []).length, !!c.chart, !!c.small].join('|');

  const bar = (cls) => {
    const b = mkE('div', 'bar ' + (cls || ''));
    b.append(mkE('i'));
    return b;
  };
  const build = (c) => {
    const e = mkE('div', 'lv-card');
    e.dataset.key = c.key;
    e.dataset.shape = shapeOf(c);
    const top = mkE('div', 'lv-top');
    top.append(mkE('span', 'lv-l'), mkE('b', 'lv-val' + (c.small ? ' small' : '')));
    e.append(top);
    if (c.bar !== null) {
      const b = bar('lv-bar');
      if (c.tick) {
        const t = mkE('span', 'tick');
        t.style.left = `${c.tick * 100}%`;
        b.append(t);
      }
      e.append(b);
    }
    e.append(mkE('p', 'lv-line'));
    if (c.line2) e.append(mkE('p', 'lv-line2'));
    if (c.bar2 !== null && c.bar2 !== undefined) e.append(bar('lv-bar2'));
    if ((c.tags || []).length) e.append(mkE('div', 'lv-tags'));
    if (c.chart) {
      const w = mkE('div', 'lv-chart');
      const cv = mkE('canvas');
      cv.setAttribute('role', 'img');
      const cap = mkE('div', 'lv-cap');
      cap.append(mkE('span', 'lv-span'), mkE('span', 'lv-peak'));
      w.append(cv, cap);
      e.append(w);
    }
    return e;
  };
  const update = (e, c) => {
    e.querySelector('.lv-l').textContent = c.label;
    e.querySelector('.lv-val').textContent = c.value;
    e.classList.remove('slow', 'warm', 'hot');
    if (c.state) e.classList.add(c.state);
    const b = e.querySelector('.lv-bar > i');
    if (b) b.style.transform = `scaleX(${c.bar})`;
    e.querySelector('.lv-line').textContent = c.line;
    if (c.line2) e.querySelector('.lv-line2').textContent = c.line2;
    const b2 = e.querySelector('.lv-bar2 > i');
    if (b2) b2.style.transform = `scaleX(${c.bar2})`;
    const tags = e.querySelector('.lv-tags');
    if (tags) {
      tags.innerHTML = c.tags.map((t) => `<span class="tag${/hot|cable/i.test(t) ? ' bad' : ''}">${esc(t)}</span>`).join('');
    }
    e._chart = c.chart;
    chart(e);
  };
  const chart = (e) => {
    const o = e._chart;
    const cv = e.querySelector('canvas');
    if (!o || !cv) return;
    const vals = series(o.pick);
    spark(cv, vals, o);
    const got = vals.filter((v) => v !== null);
    e.querySelector('.lv-span').textContent = span();
    const lo = got.length ? o.fmt(Math.min(...got)) : '';
    const hi = got.length ? o.fmt(Math.max(...got)) : '';
    e.querySelector('.lv-peak').textContent = !got.length ? '' : lo === hi ? `${hi}${o.unit}` : `${lo} to ${hi}${o.unit}`;
    cv.setAttribute('aria-label', got.length ? `${e.querySelector('.lv-l').textContent} over the ${span()}: `
      + `lowest ${lo}${o.unit}, highest ${hi}${o.unit}` : 'No readings yet');
  };
  const redraw = () => cardsE.querySelectorAll('.lv-card').forEach(chart);

  const drawCards = (s) => {
    const want = cardsOf(s);
    const keep = new Set(want.map((c) => c.key));
    cardsE.querySelectorAll('.lv-card').forEach((e) => { if (!keep.has(e.dataset.key)) e.remove(); });
    let prev = null;
    for (const c of want) {
      let e = [...cardsE.children].find((x) => x.dataset.key === c.key);
      if (e && e.dataset.shape !== shapeOf(c)) {
        const n = build(c);
        e.replaceWith(n);
        e = n;
      } else if (!e) {
        e = build(c);
      }
      const at = prev ? prev.nextSibling : cardsE.firstChild;
      if (e !== at) cardsE.insertBefore(e, at);
      update(e, c);
      prev = e;
    }
  };

  const verdict = (s) => {
    const hot = (Array.isArray(s.gpus) ? s.gpus : []).filter(isObj)
      .filter((gp) => (Array.isArray(gp.throttle_reasons) ? gp.throttle_reasons : []).some((r) => /hot/i.test(str(r))));
    if (hot.length) {
      return ['Slowing down', 'look', `${hot.map((gp) => str(gp.name)).join(', ')} is lowering its speed because it is hot.`];
    }
    if (isObj(s.cpu) && s.cpu.throttled === true) {
      return ['Held back', 'look', 'Your processor is running below its normal speed. Heat, a power saving plan or battery power can do this.'];
    }
    return ['Full speed', 'ok', 'Nothing is slowing down right now.'];
  };
  const showVerdict = ([word, st, text]) => {
    verdictE.innerHTML = `<span class="pill ${st}">${esc(word)}</span><span>${esc(text)}</span>`;
  };

  // ---- Polling ----------------------------------------------------------------------------------

  let on = false;
  let polls = 0;  // counted from page load, never reset
  const here = () => AP.pg === 'diag' && !document.hidden;

  const tick = async () => {
    if (!here()) {
      on = false;
      return;
    }
    try {
      const s = await call('mon_now');
      if (isObj(s)) {
        remember(s);
        drawCards(s);
        showVerdict(verdict(s));
      }
    } catch (e) {
      showVerdict(['Not available', 'info', str(e)]);
    }
    polls++;
    if (polls === 2 || polls % 15 === 0) temps();
    setTimeout(tick, EVERY);
  };
  const startPoll = () => {
    if (on || !here()) return;
    on = true;
    if (!procsE.childElementCount && !procBusy) procs();
    tick();
  };

  const temps = () => call('mon_checks').then((lines) => {
    if (!Array.isArray(lines) || typeof AP.row !== 'function') return;
    const box = $('lv-temps');
    box.textContent = '';
    for (const l of lines.filter(isObj)) box.append(AP.row(l));
  }, () => {});

  AP.onOpen('diag', () => {
    setTimeout(startPoll, 300);
    requestAnimationFrame(redraw);
  });
  document.addEventListener('visibilitychange', () => { if (here()) startPoll(); });
  AP.when('resize', () => { if (AP.pg === 'diag') redraw(); });

  // ---- Busiest programs -------------------------------------------------------------------------

  const procsE = $('lv-procs');
  const refB = $('lv-ref');
  let procBusy = false;

  const rate = (kbps) => {
    const k = Math.max(0, Number(kbps) || 0);
    return k >= 10240 ? `${(k / 1024).toFixed(1)} MB/s` : `${Math.round(k)} KB/s`;
  };
  const mem = (mb) => {
    const m = Math.max(0, Number(mb) || 0);
    return m >= 1024 ? `${(m / 1024).toFixed(1)} GB` : `${Math.round(m)} MB`;
  };

  const procs = async () => {
    if (procBusy) return;
    procBusy = true;
    refB.textContent = 'Looking';
    refB.disabled = true;
    try {
      const a = await call('mon_procs');
      const l = isObj(a) && Array.isArray(a.procs) ? a.procs.filter(isObj) : [];
      const top = Math.max(1, ...l.map((p) => num(p.cpu) || 0));
      procsE.textContent = '';
      if (!l.length) procsE.append(mkE('p', 'soft', 'Nothing could be read.'));
      for (const p of l) {
        const e = mkE('div', 'proc');
        const count = Number(p.count) > 1 ? ` (${Number(p.count)} processes)` : '';
        e.innerHTML = `<div class="proc-t"><b>${esc(p.name)}</b>${str(p.kind) ? ` <span class="tag">${esc(p.kind)}</span>` : ''}`
          + `<span class="proc-x">${esc(p.exe)}${esc(count)}</span>`
          + `${str(p.tip) ? `<span class="proc-tip">${esc(p.tip)}</span>` : ''}</div>`
          + `<div class="proc-n"><div class="bar"><i style="transform:scaleX(${clamp01((num(p.cpu) || 0) / top)})"></i></div>`
          + `<span class="proc-c">${(num(p.cpu) || 0).toFixed(1)}%</span><span class="proc-m">${mem(p.mem_mb)}</span></div>`;
        procsE.append(e);
      }
      const net = $('lv-net');
      if (isObj(a)) {
        net.textContent = `All network use right now: ${rate(a.down_kbps)} down, ${rate(a.up_kbps)} up. `
          + 'To see it per app, open Resource Monitor and pick the Network tab.';
        net.hidden = false;
      }
    } catch (e) {
      say(str(e));
    } finally {
      refB.textContent = 'Refresh';
      refB.disabled = false;
      procBusy = false;
    }
  };
  refB.addEventListener('click', procs);
  $('lv-res').addEventListener('click', () => call('mon_resmon').catch((e) => say(str(e))));

  AP.calc = Object.assign(AP.calc || {}, { cardsOf, verdict: verdict, netRate: rate });
  AP.mon = { get polls() { return polls; }, get on() { return on; }, history: () => hist.length };
})();
