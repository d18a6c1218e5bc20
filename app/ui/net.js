// The Diagnose page's two network cards under the Network box: the game-server test (each region's
// ping for the chosen game) and the test under load (bufferbloat) with its live gauge, steps, ping
// trace and grade. The cards live as long as the page; the checkup re-attaches them on each run.
(() => {
  'use strict';

  const AP = window.AP;
  const { call, mkE, esc, store, tone } = AP;
  const { isObj, str } = AP;
  const num = (v) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);

  // good below 40 ms, middling below 90 ms, high above
  const band = (ms) => (ms < 40 ? 'good' : ms < 90 ? 'mid' : 'high');

  // ---- Game servers -----------------------------------------------------------------------------

  const srv = mkE('div', 'dcard net-srv');
  srv.innerHTML = `
    <div class="dcard-h"><div class="dcard-t"><h3>Game servers</h3>
      <p class="soft">Your ping to each region of the game you play, fastest first. It sends a few tiny ping packets to each region, and nothing about you.</p></div>
      <div class="chips"><select id="ns-game" class="pick" aria-label="Game"></select>
        <button id="ns-go" class="chip small" type="button">Test servers</button></div></div>
    <p id="ns-src" class="soft small" hidden></p>
    <div id="ns-list" class="ns-list" aria-live="polite"></div>`;
  const gameE = srv.querySelector('#ns-game');
  const goE = srv.querySelector('#ns-go');
  const listE = srv.querySelector('#ns-list');
  const srcE = srv.querySelector('#ns-src');

  let games = null;
  const loadGames = () => {
    if (games) return;
    games = [];
    call('net_games').then((l) => (Array.isArray(l) ? l.filter(isObj) : []), () => []).then((l) => {
      games = l;
      const kept = store('korvelin-net-game');
      gameE.innerHTML = l.map((g) => `<option value="${esc(g.id)}">${esc(g.name)}</option>`).join('');
      if (typeof kept === 'string' && l.some((g) => str(g.id) === kept)) gameE.value = kept;
    });
  };
  gameE.addEventListener('change', () => store('korvelin-net-game', gameE.value));

  const region = (r, max) => {
    const e = mkE('div', 'ns-row');
    const dead = num(r.loss) >= 100;
    const ms = num(r.ms);
    const w = dead ? 1 : Math.max(0.04, Math.min(1, ms / max));
    e.innerHTML = `<div class="ns-t"><b>${esc(r.region)}</b><span class="small soft">${esc(r.host)}`
      + `${r.via === 'tcp' ? ' (timed by connecting, ping is blocked there)' : ''}</span></div>`
      + `<div class="ns-bar"><i class="${dead ? 'dead' : band(ms)}" style="width:${(w * 100).toFixed(1)}%"></i></div>`
      + (dead ? '<div class="ns-ms"><b>No answer</b></div>'
        : `<div class="ns-ms"><b>${ms} ms</b><span class="small soft">${num(r.jitter)} ms jitter, ${num(r.loss)}% loss</span></div>`);
    return e;
  };

  let srvBusy = false;
  const servers = async () => {
    const game = gameE.value;
    if (srvBusy || !game) return;
    srvBusy = true;
    goE.textContent = 'Testing';
    goE.disabled = true;
    srcE.hidden = true;
    listE.innerHTML = '<p class="soft ns-wait">Pinging every region a few times. This takes a few seconds.</p>';
    try {
      const a = await call('net_servers', { game });
      const l = isObj(a) && Array.isArray(a.list) ? a.list.filter(isObj) : [];
      srcE.textContent = isObj(a) ? str(a.source) : '';
      srcE.hidden = !srcE.textContent;
      listE.textContent = '';
      const up = l.filter((r) => num(r.loss) < 100);
      if (!up.length) {
        listE.append(mkE('p', 'ns-none', 'No region answered. Your connection may be down, or a firewall blocks these tests.'));
      } else {
        const max = Math.max(60, ...up.map((r) => num(r.ms)));
        const best = up[0];
        let sum = `Best region: ${str(best.region)} at ${num(best.ms)} ms.`;
        if (num(best.ms) > 80) sum += ' That is high for a shooter. If you are on Wi-Fi, try a cable, and check that no VPN is on.';
        listE.append(mkE('p', 'ns-sum', sum));
        const rows = mkE('div', 'ns-rows');
        l.slice(0, 6).forEach((r) => rows.append(region(r, max)));
        listE.append(rows);
        if (l.length > 6) {
          const more = mkE('button', 'chip small', `Show all ${l.length} regions`);
          more.type = 'button';
          more.addEventListener('click', () => {
            l.slice(6).forEach((r) => rows.append(region(r, max)));
            more.remove();
          });
          listE.append(more);
        }
        tone([num(best.ms) < 50 ? 523 : 392], 0.03, 0.4);
      }
    } catch (e) {
      listE.textContent = '';
      listE.append(mkE('p', 'ns-none', str(e)));
    } finally {
      goE.textContent = 'Test again';
      goE.disabled = false;
      srvBusy = false;
    }
  };
  goE.addEventListener('click', servers);

  // ---- Test under load --------------------------------------------------------------------------

  const ARC = Math.PI * 80;  // the half circle's length
  const load = mkE('div', 'dcard net-load');
  load.innerHTML = `
    <div class="dcard-h"><div class="dcard-t"><h3>Test under load</h3>
      <p class="soft">Checks whether your ping jumps when the line is busy, which is called bufferbloat. It uses your internet for about 20 seconds with Cloudflare's speed test and sends no personal data. Pause big downloads and streams first.</p></div>
      <div class="chips"><button id="nl-go" class="chip small" type="button">Test under load</button></div></div>
    <div id="nl-run" class="nl-run" hidden>
      <div class="nl-gauge">
        <svg viewBox="0 0 200 116" aria-hidden="true">
          <path class="g-bg" d="M20 100 A80 80 0 0 1 180 100"/>
          <path id="nl-arc" class="g-fg good" d="M20 100 A80 80 0 0 1 180 100" stroke-dasharray="${ARC}" stroke-dashoffset="${ARC}"/>
          <g id="nl-needle" class="g-nd"><line x1="100" y1="100" x2="100" y2="34"/><circle cx="100" cy="100" r="6"/></g>
          <text x="20" y="114" class="g-s">0</text><text x="180" y="114" class="g-s" text-anchor="end">300 ms</text>
        </svg>
        <div class="nl-ms"><b id="nl-ms">0</b> ms</div>
      </div>
      <div class="nl-side">
        <ol class="nl-steps" id="nl-steps"><li data-p="idle">Resting</li><li data-p="down">Downloading</li><li data-p="up">Uploading</li></ol>
        <div class="bar nl-bar" role="progressbar" aria-label="Progress" aria-valuemin="0" aria-valuemax="100" aria-valuenow="0"><i id="nl-pct"></i></div>
        <p id="nl-line" class="nl-line" aria-live="polite"></p>
        <div class="nl-trace"><canvas id="nl-cv" role="img" aria-label="Ping during the test"></canvas>
          <div class="lv-cap"><span>ping during the test</span><span id="nl-peak"></span></div></div>
      </div>
    </div>
    <div id="nl-res" class="nl-res" hidden></div>`;
  const lgo = load.querySelector('#nl-go');
  const runE = load.querySelector('#nl-run');
  const resE = load.querySelector('#nl-res');
  const PHASES = ['idle', 'down', 'up', 'done'];
  let trace = [];

  const gauge = (phase, ms, pct, mbps) => {
    const f = Math.min(1, Math.sqrt(Math.max(0, ms) / 300));
    const arc = load.querySelector('#nl-arc');
    arc.setAttribute('stroke-dashoffset', String(ARC * (1 - f)));
    arc.setAttribute('class', 'g-fg ' + band(ms));
    load.querySelector('#nl-needle').style.transform = `rotate(${f * 180 - 90}deg)`;
    load.querySelector('#nl-ms').textContent = String(Math.round(ms));
    const at = PHASES.indexOf(phase);
    load.querySelectorAll('#nl-steps li').forEach((li, i) => {
      li.className = i < at ? 'done' : i === at ? 'now' : '';
    });
    const p = Math.max(0, Math.min(100, pct));
    load.querySelector('#nl-pct').style.transform = `scaleX(${p / 100})`;
    load.querySelector('.nl-bar').setAttribute('aria-valuenow', String(Math.round(p)));
    const rate = mbps ? `: ${mbps} Mbps` : '';
    load.querySelector('#nl-line').textContent = phase === 'idle' ? 'Measuring your normal ping first.'
      : phase === 'down' ? `Download running${rate}. Watching ping.`
        : phase === 'up' ? `Upload running${rate}. Watching ping.` : '';
  };
  const drawTrace = () => {
    const cv = load.querySelector('#nl-cv');
    const vals = trace.map((t) => t.ms);
    const top = Math.max(60, ...vals);
    AP.spark(cv, vals, { min: 0, max: top * 1.1, slots: Math.max(84, trace.length), color: '#d9601f' });
    load.querySelector('#nl-peak').textContent = vals.length ? `peak ${Math.max(...vals)} ms` : '';
  };

  let loadBusy = false;
  const loadTest = async () => {
    if (loadBusy) return;
    loadBusy = true;
    lgo.textContent = 'Testing';
    lgo.disabled = true;
    runE.hidden = false;
    resE.hidden = true;
    trace = [];
    gauge('idle', 0, 0, 0);
    requestAnimationFrame(drawTrace);
    let going = true;
    const poll = async () => {
      while (going) {
        await new Promise((ok) => setTimeout(ok, 250));
        if (!going) break;
        try {
          const l = await call('net_bloat_live');
          // a record of no phase (or of the last run, "done") is not this run's
          if (going && isObj(l) && ['idle', 'down', 'up'].includes(l.phase)) {
            gauge(l.phase, num(l.ms), num(l.pct), num(l.mbps));
            trace.push({ ms: num(l.ms), phase: l.phase });
            drawTrace();
          }
        } catch (_) { /* the next poll tries again */ }
      }
    };
    poll();
    try {
      const r = await call('net_bloat');
      going = false;
      const a = isObj(r) ? r : {};
      const idle = num(a.idle_ms);
      const down = num(a.down_ms);
      const up = num(a.up_ms);
      gauge('done', Math.max(down, up), 100, 0);
      const extra = Math.max(down - idle, up - idle, 0);
      const g = str(a.grade);
      const gc = g.startsWith('A') ? 'ga' : g === 'B' ? 'gb' : 'gc';
      resE.innerHTML = `<div class="nl-grade ${gc}" role="img" aria-label="Grade ${esc(g)}">${esc(g)}</div>`
        + `<div class="nl-rt"><h4>${extra <= 4 ? 'Ping stays put when the line is busy' : `Ping rises by ${extra} ms when the line is busy`}</h4>`
        + '<div class="nl-fig">'
        + [['Resting', `${idle} ms`], ['Downloading', `${down} ms`], ['Uploading', `${up} ms`],
          ['Download speed', `${num(a.down_mbps)} Mbps`], ['Upload speed', `${num(a.up_mbps)} Mbps`]]
          .map(([k, v]) => `<div><span class="small soft">${k}</span><b>${esc(v)}</b></div>`).join('')
        + `</div><p>${esc(a.advice)}</p><p class="small soft">Grades follow the Waveform bufferbloat test: A+ under 5 ms extra, `
        + 'A under 30, B under 60, C under 200, D under 400, F above.</p></div>';
      resE.hidden = false;
      if (AP.pg === 'diag') resE.scrollIntoView({ block: 'nearest', behavior: AP.still ? 'auto' : 'smooth' });
      if (g.startsWith('A')) {
        tone([523, 659, 784], 0.04, 0.8);
        AP.burst(resE.querySelector('.nl-grade'), 30);
      } else {
        tone([392, 330], 0.04, 0.8);
      }
    } catch (e) {
      going = false;
      resE.textContent = '';
      resE.append(mkE('p', 'ns-none', str(e)));
      resE.hidden = false;
    } finally {
      going = false;
      lgo.textContent = 'Test again';
      lgo.disabled = false;
      loadBusy = false;
    }
  };
  lgo.addEventListener('click', loadTest);
  AP.when('resize', () => { if (!runE.hidden && AP.pg === 'diag') drawTrace(); });

  // the Network group asks for its cards each time it is drawn
  AP.netCards = () => {
    loadGames();
    requestAnimationFrame(() => { if (!runE.hidden) drawTrace(); });
    return [srv, load];
  };
})();
