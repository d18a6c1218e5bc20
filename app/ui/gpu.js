// The Boost page's "Per-game graphics" block: one card per game with its driver profile switch, its
// frame cap, its Reflex state and the cap advice, the AMD and Intel guides; and the sheet comparing the
// driver's global settings, or a Profile Inspector export the user picks, with the NVIDIA boost's levels.
(() => {
  'use strict';

  const AP = window.AP;
  const { call, say, mkE, esc, $, tone, onOpen, openMod, sheet } = AP;
  const { isObj, str, list } = AP;
  const whole = (v) => (typeof v === 'number' && Number.isFinite(v) ? v : null);

  const MAX_FILE = 2 * 1024 * 1024;
  const RX = { on: 'ok', off: 'look' };

  let V = null;      // the last graphics report
  let all = false;   // every game shown, not only the ones on this PC
  let busy = false;
  let block = null;

  const mount = () => {
    if (block) return;
    block = mkE('div', 'ck-grp gp');
    block.id = 'gp';
    block.innerHTML = `<div class="grp-h"><div class="grp-t"><h3>Per-game graphics</h3>
        <p class="soft" id="gp-line">Graphics card settings made for each game, and the frame rate cap that fits your screen. Every change can be put back exactly.</p></div></div>
      <div id="gp-grid" class="bgrid"></div>
      <div class="chips gp-more"><button id="gp-all" class="chip small" type="button" hidden></button></div>
      <div id="gp-guide"></div>`;
    const games = $('b-games');
    if (games) games.after(block); else $('p-boost').append(block);
    const adv = $('badv');
    if (adv) {
      const row = mkE('div', 'chips gp-cmp');
      row.innerHTML = '<button id="gp-cmp" class="chip" type="button">Compare with your NVIDIA profile</button>';
      adv.before(row);
      row.querySelector('#gp-cmp').addEventListener('click', compareSheet);
    }
    block.querySelector('#gp-all').addEventListener('click', () => { all = !all; draw(); });
    block.querySelector('#gp-grid').addEventListener('click', act);
  };

  const load = async () => {
    try {
      const v = await call('gpu_view');
      if (isObj(v)) V = v;
    } catch (_) { return; }
    draw();
  };

  const nvidia = () => V && V.vendor === 'nvidia';
  const capField = (g) => whole(g.cap) ?? whole(isObj(g.advice) ? g.advice.cap : null) ?? whole(V.hz) ?? 144;

  const cardHtml = (g) => {
    const nv = nvidia();
    const rx = isObj(g.rx) ? g.rx : {};
    const adv = isObj(g.advice) ? g.advice : {};
    const name = esc(g.name);
    let h = `<div class="bc-h"><h4 class="bc-t">${name}</h4>`;
    if (nv) h += `<button class="sw gp-sw" type="button" role="switch" aria-checked="${g.on === true}" aria-label="${name} NVIDIA profile"${g.running === true || g.can !== true ? ' disabled' : ''}></button>`;
    h += '</div>';
    if (g.running === true) h += '<span class="tag">Game is open</span>';
    if (nv && g.profile) h += `<p class="soft small">${esc(g.profile)}</p>`;
    h += `<p class="gp-rx"><span class="pill ${RX[rx.state] || 'info'}">${esc(rx.text)}</span></p>`;
    if (rx.tip) h += `<p class="soft small">${esc(rx.tip)}</p>`;
    h += `<div class="gp-adv"><b>${esc(adv.title)}</b><p class="small">${esc(adv.text)}</p>`;
    if (nv) {
      const cap = whole(g.cap);
      h += cap !== null
        ? `<div class="gp-cap"><span>Capped at ${esc(cap)} FPS</span><button class="chip small gp-rm" type="button">Remove cap</button></div>`
        : `<div class="gp-cap"><input class="gp-in" type="number" min="20" max="1000" step="1" value="${esc(capField(g))}" aria-label="Frame rate cap for ${name}"><span>FPS</span><button class="chip small gp-use" type="button">Use this cap</button></div>`;
    }
    h += '</div>';
    if (nv && g.can === true && g.on !== true) h += '<p class="soft small">Windows will ask permission</p>';
    return h;
  };

  const draw = () => {
    if (!block || !V) return;
    const gs = list(V.games);
    let shown = all ? gs : gs.filter((g) => g.found === true || g.on === true);
    const empty = !shown.length;
    if (empty) shown = gs.slice(0, 4);
    const grid = block.querySelector('#gp-grid');
    const again = grid.children.length > 0;
    grid.textContent = '';
    shown.forEach((g, i) => {
      const c = mkE('div', 'bcard gp-card' + (g.on === true ? ' on' : '') + (again ? '' : ' new'));
      c.dataset.id = str(g.id);
      c.style.setProperty('--n', i);
      c.innerHTML = cardHtml(g);
      grid.append(c);
    });
    const b = block.querySelector('#gp-all');
    b.hidden = !all && shown.length === gs.length && !empty;
    b.textContent = all ? 'Show only games on this PC' : `Show all ${gs.length} games`;
    const line = block.querySelector('#gp-line');
    const vendor = str(V.vendor);
    if (V.note) line.textContent = str(V.note);
    else if (vendor === 'nvidia') line.textContent = 'Graphics card settings made for each game, and the frame rate cap that fits your screen. Every change can be put back exactly.';
    else if (vendor) line.textContent = 'Per-game profiles are for NVIDIA cards. Here is what each game shows, the cap that fits your screen, and the best settings for your card.';
    else line.textContent = 'Here is what each game shows, and the cap that fits your screen.';
    const guide = block.querySelector('#gp-guide');
    const cards = list(V.guide);
    guide.innerHTML = cards.length ? `<div class="grp-t gp-gh"><h3>${vendor === 'amd' ? 'Your AMD card' : 'Your Intel card'}</h3>
      <p class="soft">Korvelin cannot change these safely from outside the driver app, so here are the exact steps. Names can differ a little between driver versions.</p></div>
      <div class="bgrid">${cards.map((c) => `<div class="bcard"><h4 class="bc-t">${esc(c.name)}</h4><p class="small">${esc(c.what)}</p>
        <ol class="small">${(Array.isArray(c.steps) ? c.steps : []).map((s) => `<li>${esc(s)}</li>`).join('')}</ol></div>`).join('')}</div>` : '';
  };

  const act = async (e) => {
    const c = e.target.closest('.gp-card');
    if (!c || busy) return;
    const id = c.dataset.id;
    const g = list(V && V.games).find((x) => str(x.id) === id);
    if (!g) return;
    let run = null;
    const sw = e.target.closest('.gp-sw');
    if (sw) {
      if (sw.disabled) return;
      const on = sw.getAttribute('aria-checked') !== 'true';
      sw.setAttribute('aria-checked', String(on));
      c.classList.toggle('on', on);
      if (on) {
        AP.burst(sw, 24);
        tone([392, 523, 659], 0.04, 0.9);
      } else tone([523, 392], 0.03, 0.6);
      run = () => call('gpu_game', { id, on });
    } else if (e.target.closest('.gp-use')) {
      const fps = Math.round(Number(c.querySelector('.gp-in').value));
      const raw = c.querySelector('.gp-in').value.trim();
      if (raw === '' || !(fps >= 20 && fps <= 1000)) {
        say('Pick a cap between 20 and 1000 FPS.', 4200);
        return;
      }
      run = () => call('gpu_cap', { id, fps });
    } else if (e.target.closest('.gp-rm')) {
      run = () => call('gpu_cap', { id, fps: null });
    } else return;
    busy = true;
    c.classList.add('dim');
    try {
      const t = await run();
      say(str(t) || 'Done.', 4200);
    } catch (err) {
      say(str(err), 5600);
    } finally {
      busy = false;
      c.classList.remove('dim');
      await load();
    }
  };

  // ---- The comparison sheet ---------------------------------------------------------------------

  const table = (rows, col) => {
    const levels = ['Level 1, Steady', 'Level 2, Competitive', 'Level 3, Max'];
    return `<div class="gp-tw"><table class="gp-t"><thead><tr><th>Setting</th><th>${esc(col)}</th>${levels.map((l) => `<th>${l}</th>`).join('')}</tr></thead><tbody>${
      list(rows).map((r) => {
        const lv = Array.isArray(r.levels) ? r.levels : [];
        const df = Array.isArray(r.differs) ? r.differs : [];
        return `<tr><td>${esc(r.name)}<small>${esc(r.id)}</small></td><td><b>${esc(r.now)}</b></td>${[0, 1, 2].map((i) => {
          const v = str(lv[i]);
          const cls = df[i] === true ? 'hi' : v === 'Left alone' ? 'fade' : '';
          return `<td${cls ? ` class="${cls}"` : ''}>${esc(v)}</td>`;
        }).join('')}</tr>`;
      }).join('')}</tbody></table></div>
      <p class="soft small gp-tn"><span class="hi">Highlighted</span> means that level would change this setting. Shader cache size has its own Boost, with 16 GB, 100 GB and Unlimited.</p>`;
  };

  const compareSheet = () => {
    let here = 0;
    here = openMod((b) => {
      b.innerHTML = `<h2 class="mod-h" id="mod-t">Compare with your NVIDIA profile</h2>
        <p class="soft">Your driver's global settings next to each level of Korvelin's NVIDIA Boost. Nothing is changed.</p>
        <div id="gp-now" class="gp-area"><p class="soft">Reading your settings</p></div>
        <h3 class="gp-fh">Compare a Profile Inspector file</h3>
        <p class="soft">In NVIDIA Profile Inspector, use Export, then pick that .nip file here. It is only read on this PC.</p>
        <div class="chips"><button id="gp-pick" class="chip main" type="button">Pick a .nip file</button>
          <input id="gp-file" type="file" accept=".nip,.xml,text/xml,application/xml" hidden></div>
        <div id="gp-fa" class="gp-area"></div>`;
      const input = b.querySelector('#gp-file');
      b.querySelector('#gp-pick').addEventListener('click', () => input.click());
      input.addEventListener('change', () => pickFile(input, b.querySelector('#gp-fa'), () => sheet() === here));
    }, 'wider');
    const area = $('modb').querySelector('#gp-now');
    call('gpu_compare').then((r) => {
      if (sheet() !== here || !area.isConnected) return;
      if (isObj(r) && r.ok === true) area.innerHTML = table(r.rows, 'Yours now');
      else area.innerHTML = `<p class="soft">${esc((isObj(r) && str(r.note)) || 'Nothing to compare.')}</p>`;
    }, (err) => {
      if (sheet() !== here || !area.isConnected) return;
      area.innerHTML = `<p class="gp-err">${esc(err)}</p>`;
    });
  };

  const pickFile = async (input, area, still) => {
    const f = input.files && input.files[0];
    input.value = '';
    if (!f) return;
    if (f.size > MAX_FILE) {
      say('That file is too big. A profile export is usually well under 1 MB.', 5600);
      return;
    }
    let text;
    // Profile Inspector writes UTF-16 with a byte-order mark; other tools UTF-8
    try {
      const b = new Uint8Array(await f.arrayBuffer());
      const enc = b[0] === 0xff && b[1] === 0xfe ? 'utf-16le' : b[0] === 0xfe && b[1] === 0xff ? 'utf-16be' : 'utf-8';
      text = new TextDecoder(enc).decode(b);
    } catch (_) {
      say('That file could not be read.', 5600);
      return;
    }
    try {
      const got = await call('gpu_nip', { text });
      if (!still()) return;
      const r = isObj(got) ? got : {};
      const others = list(r.others);
      area.innerHTML = (r.note ? `<p class="soft">${esc(r.note)}</p>` : '') + table(r.rows, str(r.source) || 'File')
        + (others.length ? `<details class="gp-oth"><summary>${others.length} other setting${others.length > 1 ? 's' : ''} in the file that Korvelin does not set</summary>
          <ul>${others.map((o) => `<li><b>${esc(o.name)}</b> <small>${esc(o.id)}</small>: ${esc(o.value)}</li>`).join('')}</ul></details>` : '');
    } catch (err) {
      if (still()) area.innerHTML = `<p class="gp-err">${esc(err)}</p>`;
    }
  };

  onOpen('boost', () => setTimeout(() => { mount(); load(); }, 260));

  AP.gpu = { get V() { return V; } };
})();
