// The sensitivity converter on the Boost page: the same hand movement turns the view by the same angle in
// another game; with the eDPI and the mouse travel for a full turn, all worked out in the page. The first
// opening of the Boost page offers the value read from a game's own settings file.
(() => {
  'use strict';

  const AP = window.AP;
  const { call, mkE, esc, $, tone, store, onOpen } = AP;

  // degrees the view turns for one mouse count at sensitivity 1
  const YAW = new Map([
    ['cs2', ['Counter-Strike 2', 0.022, '']],
    ['valorant', ['Valorant', 0.07, '']],
    ['apex', ['Apex Legends', 0.022, '']],
    ['overwatch', ['Overwatch 2', 0.0066, '']],
    ['fortnite', ['Fortnite (X-axis %)', 0.005555, 'Fortnite shows sensitivity as a percentage. Use the X-axis number, for example 6.5.']],
    ['r6', ['Rainbow Six Siege (hip-fire)', 0.00572957795, 'Siege: this is the hip-fire number, with the multiplier at 0.02. Aim down sights uses its own sliders and depends on your FOV, so set those in the game.']],
    ['cod', ['Call of Duty', 0.0066, 'Call of Duty: this is the hip-fire number with the multipliers at 1. Aim down sights depends on your monitor distance coefficient.']],
    ['rivals', ['Marvel Rivals', 0.0175, '']],
    ['deadlock', ['Deadlock', 0.044, '']],
    ['halo', ['Halo Infinite', 0.0225, '']],
    ['rust', ['Rust', 0.1125, '']],
    ['tarkov', ['Escape from Tarkov', 0.125, 'Tarkov: this is the normal look sensitivity. Aiming has its own slider.']],
    ['arcraiders', ['Arc Raiders', 0.00136101, '']],
  ]);
  const KEY = 'korvelin-sens';
  const known = (id) => typeof id === 'string' && YAW.has(id);
  const short = (id) => YAW.get(id)[0].replace(/\s*\([^)]*\)$/, '');
  const other = (id) => (id === 'valorant' ? 'cs2' : 'valorant');

  // rounded to n decimals, without trailing zeros; empty when not finite
  const round = (v, n) => (Number.isFinite(v) ? String(Number(v.toFixed(n))) : '');
  const places = (v) => (Math.abs(v) >= 100 ? 1 : Math.abs(v) >= 10 ? 2 : 3);

  const NOTE_DPI = 'Mouse DPI is usually between 400 and 3200. Check your mouse app.';
  const NOTE_SENS = 'Type a sensitivity above 0.';
  const NOTE_BIG = 'Type a sensitivity below 100000.';

  // What the card shows for these inputs: {ok, sensBad, dpiBad, conv, edpi, cm, inch, note}.
  const work = (from, to, s, d) => {
    const sensBad = !(s > 0 && s < 100000);
    const dpiBad = !(d >= 50 && d <= 64000);
    if (sensBad || dpiBad) {
      // the note names the field that is wrong (a DPI typed outside the range wins)
      const note = dpiBad && (d > 0 || !sensBad) ? NOTE_DPI : s >= 100000 ? NOTE_BIG : NOTE_SENS;
      return { ok: false, sensBad, dpiBad, conv: '–', edpi: '–', cm: '–', inch: '–', note };
    }
    const yf = YAW.get(from)[1];
    const conv = s * yf / YAW.get(to)[1];
    const cm = 914.4 / (d * s * yf);
    const notes = [...new Set([YAW.get(from)[2], YAW.get(to)[2]])].filter(Boolean);
    return {
      ok: true, sensBad, dpiBad, conv: round(conv, places(conv)), edpi: round(s * d, 1), cm: round(cm, 2), inch: round(cm / 2.54, 2),
      note: [...notes, 'eDPI only compares players within the same game.'].join(' '),
    };
  };

  // the stored choice, each part checked on its own
  const loadChoice = () => {
    const v = store(KEY);
    const o = v !== null && typeof v === 'object' && !Array.isArray(v) ? v : {};
    const from = known(o.from) ? o.from : 'cs2';
    let to = known(o.to) ? o.to : 'valorant';
    if (to === from) to = other(from);
    const pos = (x, d) => (typeof x === 'number' && Number.isFinite(x) && x > 0 ? x : d);
    return { from, to, sens: pos(o.sens, 1), dpi: pos(o.dpi, 800), had: typeof o.sens === 'number' && o.sens > 0 };
  };

  const opts = [...YAW].map(([id, [label]]) => `<option value="${id}">${esc(label)}</option>`).join('');
  const card = mkE('div', 'glass sens');
  card.id = 'sens';
  card.innerHTML = `
    <h3>Sensitivity converter</h3>
    <p class="soft">Keep the same aim when you switch games. Type your sensitivity and mouse DPI. It is all worked out on this PC.</p>
    <div class="sn-f">
      <label>From game<select id="sn-from">${opts}</select></label>
      <label>Sensitivity<input id="sn-s" type="number" step="any" min="0" inputmode="decimal"></label>
      <label>Mouse DPI<input id="sn-d" type="number" step="50" min="50" max="64000" inputmode="numeric"></label>
      <button id="sn-swap" class="chip" type="button" aria-label="Swap games" title="Swap games">&#8644;</button>
      <label>To game<select id="sn-to">${opts}</select></label>
    </div>
    <div class="sn-r">
      <div class="sn-t big"><b id="sn-conv">–</b><span id="sn-conv-t"></span></div>
      <div class="sn-t"><b id="sn-edpi">–</b><span>eDPI</span><small>DPI times sensitivity</small></div>
      <div class="sn-t"><b id="sn-cm">–</b><span>cm/360</span><small>Mouse travel for one full turn</small></div>
      <div class="sn-t"><b id="sn-in">–</b><span>in/360</span><small>The same, in inches</small></div>
    </div>
    <p class="soft small" id="sn-note"></p>
    <p class="small sn-read" id="sn-read" hidden></p>`;
  // after the game cards (the per-game graphics block goes between them)
  const games = $('b-games');
  if (games) games.after(card); else $('p-boost').append(card);

  const q = (s) => card.querySelector(s);
  const first = loadChoice();
  q('#sn-from').value = first.from;
  q('#sn-to').value = first.to;
  q('#sn-s').value = String(first.sens);
  q('#sn-d').value = String(first.dpi);

  const fieldNum = (el) => (el.value.trim() === '' ? NaN : Number(el.value));
  const calc = () => {
    const from = q('#sn-from').value;
    const to = q('#sn-to').value;
    const s = fieldNum(q('#sn-s'));
    const d = fieldNum(q('#sn-d'));
    q('#sn-conv-t').textContent = `Sensitivity in ${short(to)}`;
    const r = work(from, to, s, d);
    q('#sn-s').setAttribute('aria-invalid', String(r.sensBad));
    q('#sn-d').setAttribute('aria-invalid', String(r.dpiBad));
    q('#sn-conv').textContent = r.conv;
    q('#sn-edpi').textContent = r.edpi;
    q('#sn-cm').textContent = r.cm;
    q('#sn-in').textContent = r.inch;
    q('#sn-note').textContent = r.note;
    if (r.ok) store(KEY, { from, to, sens: s, dpi: d });
    return r;
  };
  const unread = () => { q('#sn-read').hidden = true; };
  q('#sn-from').addEventListener('input', () => { unread(); calc(); });
  q('#sn-s').addEventListener('input', () => { unread(); calc(); });
  q('#sn-d').addEventListener('input', calc);
  q('#sn-to').addEventListener('input', calc);
  q('#sn-swap').addEventListener('click', () => {
    const f = q('#sn-from');
    const t = q('#sn-to');
    const s = fieldNum(q('#sn-s'));
    const conv = s > 0 ? s * YAW.get(f.value)[1] / YAW.get(t.value)[1] : NaN;
    [f.value, t.value] = [t.value, f.value];
    if (conv > 0) q('#sn-s').value = round(conv, places(conv));
    calc();
    tone([440, 523], 0.02, 0.3);
  });
  calc();

  // The value in a game's own settings file, offered once on the first opening of the Boost page.
  let offered = false;
  onOpen('boost', async () => {
    if (offered) return;
    offered = true;
    let got;
    try { got = await call('game_sens'); } catch (_) { return; }
    if (!Array.isArray(got) || !got.length) return;
    const rows = got.filter((x) => x !== null && typeof x === 'object' && known(x.id));
    const from = q('#sn-from').value;
    const e = rows.find((x) => x.id === from) || rows[0];
    if (!e || !(typeof e.sens === 'number' && e.sens > 0)) return;
    if (first.had && e.id !== from) return;
    q('#sn-from').value = e.id;
    if (q('#sn-to').value === e.id) q('#sn-to').value = other(e.id);
    q('#sn-s').value = round(e.sens, 4);
    calc();
    const line = q('#sn-read');
    line.textContent = `Read from your ${short(e.id)} settings file. Korvelin only reads it.`;
    line.hidden = false;
  });

  AP.sens = { work, round, loadChoice };
})();
