// The Boost page: one card per game whose settings file can be lowered and one per boost (Windows and
// Advanced), each with its switch, its levels and, for the startup boost, the apps it would switch off;
// the restore point, undo everything, and the checkup's way in (goBoost). The Boost data it loads
// (`BZ`) also tells Home whether Korv Mode is on.
(() => {
  'use strict';

  const AP = window.AP;
  const { call, say, mkE, esc, $, tone, ask } = AP;
  const { isObj, str, list } = AP;
  const texts = (v) => (Array.isArray(v) ? v.map(str) : []);
  const whole = (v, d) => (typeof v === 'number' && Number.isInteger(v) ? v : d);

  const sec = $('p-boost');
  sec.innerHTML = `
    <div class="pg-head">
      <div class="pg-title"><h2>Boost</h2>
        <p class="soft">Changes that help games run smoother. Each one says what it does and what it costs, and can be put back exactly as it was.</p></div>
      <div class="chips" id="b-chips"><button id="brp" class="chip" type="button">Make a restore point</button>
        <button id="bundo" class="chip" type="button">Undo everything</button></div>
    </div>
    <p id="b-note" class="b-note" role="status" hidden></p>
    <div class="ck-grp" id="b-games" hidden>
      <div class="grp-h"><div class="grp-t"><h3>Games: settings for more frames</h3>
        <p class="soft">Only each game's own settings file is changed, while the game is closed. Your original file is saved first. Pick Competitive to keep what helps you see enemies, or Most FPS for everything lowest.</p></div></div>
      <div id="bgames" class="bgrid"></div>
    </div>
    <div class="ck-grp">
      <div class="grp-h"><div class="grp-t"><h3>Windows</h3><p class="soft">Small, safe changes. Most work right away.</p></div></div>
      <div id="bwin" class="bgrid"></div>
    </div>
    <div class="ck-grp">
      <div class="grp-h"><div class="grp-t"><h3>Advanced</h3>
        <p class="soft">Bigger changes for your graphics card and system. Ones marked <span class="bang sm" role="img" aria-label="!">!</span> are big changes: read the warning first. A restore point is made before any of these.</p></div>
        <div class="chips" id="badv-c"></div></div>
      <div id="badv" class="bgrid"></div>
    </div>`;

  // ---- Page memory ------------------------------------------------------------------------------

  let BZ = null;              // the last answer of `boosts`, checked
  const LVL = new Map();      // the level last chosen on each card ('g:' + id for games)
  const pickOff = new Set();  // startup apps the user untoggled, by name
  const whyOpen = new Set();  // cards whose fold-out is open, kept across redraws
  let busy = false;           // one switch or level change in flight, for every card
  let changes = 0;            // how many changes have started (a load older than one is stale)
  let undoing = false;

  const keyOf = (c, game) => (game ? 'g:' : '') + str(c.id);
  const STATES = new Set(['on', 'already', 'off', 'na']);
  const stateOf = (c, game) => {
    if (game) return c.applied === true ? 'on' : c.found === true ? 'off' : 'na';
    return STATES.has(c.state) ? c.state : 'na';
  };
  const isOn = (st) => st === 'on' || st === 'already';
  const levelsOf = (c) => list(c.levels);
  const clampLv = (v, n) => Math.min(Math.max(whole(v, 1), 1), n);
  // The level a card shows: an applied card shows the level the program applied; any other card the
  // level last chosen on it, else the program's suggestion.
  const levelOf = (c, game) => {
    const n = levelsOf(c).length;
    if (!n) return 0;
    if (stateOf(c, game) === 'on') return clampLv(c.level, n);
    const kept = LVL.get(keyOf(c, game));
    return kept === undefined ? clampLv(c.level, n) : kept;
  };
  // The startup apps a card offers at level L: those whose class is not above it.
  const itemsAt = (c, L) => {
    const items = texts(c.items);
    const lv = Array.isArray(c.item_lv) ? c.item_lv : [];
    if (!lv.length) return items;
    return items.filter((_, i) => !(whole(lv[i], 3) > L));
  };
  const appName = (n) => n.replace(/\.lnk$/i, '');

  // ---- Drawing ----------------------------------------------------------------------------------

  const tagOf = (c, game, st) => {
    if (game && c.running === true) return 'Game is open';
    if (st === 'already') return 'Already set';
    if (st === 'na') return game ? 'Not found' : 'Not needed here';
    return '';
  };

  const paintSwitch = (el, on, pending) => {
    const sw = el.querySelector('.bc-sw');
    if (!sw) return;
    sw.setAttribute('aria-checked', on ? 'true' : 'false');
    el.classList.toggle('on', on);
    el.classList.toggle('busy', pending);
  };

  // Shows level v on a card's slider, level buttons and text (a preview while dragging, or the choice).
  const showLevel = (el, c, v) => {
    const lv = levelsOf(c);
    const n = lv.length;
    const r = el.querySelector('.lv-r');
    if (!r || !n) return;
    r.value = String(v);
    r.style.setProperty('--f', n > 1 ? `${((v - 1) / (n - 1)) * 100}%` : '100%');
    r.setAttribute('aria-valuetext', `Level ${v}, ${str(lv[v - 1].name)}`);
    el.querySelectorAll('.lvb').forEach((b) => b.setAttribute('aria-pressed', Number(b.dataset.v) === v ? 'true' : 'false'));
    el.querySelector('.lv-w').textContent = str(lv[v - 1].what);
  };

  const card = (c, game) => {
    const st = stateOf(c, game);
    const id = str(c.id);
    const key = keyOf(c, game);
    const lv = levelsOf(c);
    const L = levelOf(c, game);
    const running = game && c.running === true;
    const el = mkE('div', 'bcard');
    el.id = (game ? 'gc-' : 'bc-') + id;
    el.dataset.key = key;
    el.classList.toggle('bc-big', !game && c.big === true);
    el.classList.toggle('on', isOn(st));
    el.classList.toggle('na', st === 'na');

    const h = mkE('div', 'bc-h');
    if (!game && c.big === true) {
      const b = mkE('span', 'bang sm', '!');
      b.title = 'Big change';
      b.setAttribute('role', 'img');
      b.setAttribute('aria-label', 'Big change');
      h.append(b);
    }
    const title = mkE('h4', 'bc-t', c.name);
    title.id = el.id + '-t';
    h.append(title);
    if (st !== 'na') {
      const sw = mkE('button', 'sw bc-sw');
      sw.type = 'button';
      sw.dataset.f = 'sw';
      sw.setAttribute('role', 'switch');
      sw.setAttribute('aria-checked', isOn(st) ? 'true' : 'false');
      sw.setAttribute('aria-labelledby', title.id);
      sw.disabled = st === 'already' || running;
      sw.addEventListener('click', () => flip(c, game, el));
      h.append(sw);
    }
    el.append(h);
    const tag = tagOf(c, game, st);
    if (tag) el.append(mkE('span', 'tag' + (running ? ' run' : ''), tag));
    el.append(mkE('p', 'bc-what', c.what));
    if (game && str(c.keep)) el.append(mkE('p', 'bc-keep soft', c.keep));

    if (lv.length) {
      const box = mkE('div', 'lv');
      const r = mkE('input', 'lv-r');
      r.type = 'range';
      r.min = '1';
      r.max = String(lv.length);
      r.step = '1';
      r.dataset.f = 'lv';
      r.setAttribute('aria-label', 'Level');
      r.addEventListener('input', () => showLevel(el, c, clampLv(Number(r.value), lv.length)));
      r.addEventListener('change', () => choose(c, game, el, clampLv(Number(r.value), lv.length)));
      const row = mkE('div', 'lv-b');
      row.style.setProperty('--k', lv.length);
      lv.forEach((l, i) => {
        const b = mkE('button', 'lvb');
        b.type = 'button';
        b.dataset.v = String(i + 1);
        b.dataset.f = 'lv' + (i + 1);
        b.innerHTML = `<small>Level ${i + 1}</small><span>${esc(l.name)}</span>`;
        b.addEventListener('click', () => choose(c, game, el, i + 1));
        row.append(b);
      });
      box.append(r, row, mkE('p', 'lv-w soft'));
      el.append(box);
    }

    const items = game ? [] : itemsAt(c, L || 3);
    if (items.length && st === 'off') {
      const box = mkE('div', 'chips items');
      for (const name of items) {
        const b = mkE('button', 'chip small item', appName(name));
        b.type = 'button';
        b.dataset.f = 'it:' + name;
        b.setAttribute('aria-pressed', pickOff.has(name) ? 'false' : 'true');
        b.addEventListener('click', () => {
          const keep = !pickOff.has(name);
          if (keep) pickOff.add(name); else pickOff.delete(name);
          b.setAttribute('aria-pressed', keep ? 'false' : 'true');
          tone([keep ? 330 : 440], 0.02, 0.25);
        });
        box.append(b);
      }
      el.append(box, mkE('p', 'small soft', 'These will stop starting with Windows. Tap one to keep it.'));
    }

    if (!game) {
      const b = mkE('button', 'why-b', 'Why it helps, and what it costs');
      b.type = 'button';
      b.dataset.f = 'why';
      const more = mkE('div', 'why');
      more.id = el.id + '-why';
      b.setAttribute('aria-controls', more.id);
      const cost = mkE('p');
      cost.innerHTML = `<b>Trade-off:</b> ${esc(c.cost)}`;
      more.append(mkE('p', '', c.why), cost);
      const fold = (open) => {
        more.hidden = !open;
        b.setAttribute('aria-expanded', open ? 'true' : 'false');
      };
      fold(whyOpen.has(key));
      b.addEventListener('click', () => {
        const open = more.hidden;
        if (open) whyOpen.add(key); else whyOpen.delete(key);
        fold(open);
        tone([open ? 392 : 330], 0.02, 0.3);
      });
      el.append(b, more);
    }
    if (str(c.note)) el.append(mkE('p', 'bc-note', c.note));
    if (game && c.found !== true) el.append(mkE('p', 'bc-note', 'Not found on this PC. Open the game once, then come back.'));
    if (!game) {
      const bd = [];
      if (c.admin === true) bd.push('Windows will ask permission');
      if (c.restart === true) bd.push('Needs a restart');
      if (bd.length) el.append(mkE('p', 'bc-bd', bd.join(' · ')));
    }
    if (L) showLevel(el, c, L);
    return el;
  };

  // Refills one grid; a grid that already held cards is redrawn without the entrance, and the focus
  // stays on the same control of the same card.
  const fill = (grid, cards, game) => {
    const fresh = !grid.childElementCount;
    const a = document.activeElement;
    const at = a && grid.contains(a) && a.dataset.f ? [a.closest('.bcard').dataset.key, a.dataset.f] : null;
    grid.textContent = '';
    cards.forEach((c, n) => {
      const el = card(c, game);
      if (fresh) {
        el.classList.add('new');
        el.style.setProperty('--n', n);
      }
      grid.append(el);
    });
    if (at) {
      const el = [...grid.children].find((x) => x.dataset.key === at[0]);
      const f = el && [...el.querySelectorAll('[data-f]')].find((x) => x.dataset.f === at[1]);
      if (f && !f.disabled) f.focus({ preventScroll: true });
    }
  };

  const drawB = () => {
    if (!BZ) return;
    // an applied card remembers its level, so switching it off and on again keeps it
    for (const [cards, game] of [[BZ.cards, false], [BZ.games, true]]) {
      for (const c of cards) if (stateOf(c, game) === 'on' && levelsOf(c).length) LVL.set(keyOf(c, game), levelOf(c, game));
    }
    $('b-games').hidden = !BZ.games.length;
    fill($('bgames'), BZ.games, true);
    fill($('bwin'), BZ.cards.filter((c) => c.group !== 'advanced'), false);
    fill($('badv'), BZ.cards.filter((c) => c.group === 'advanced'), false);
    $('b-note').textContent = BZ.note;
    $('b-note').hidden = !BZ.note;
    AP.A.on = BZ.korv_on;
    const n = BZ.cards.filter((c) => c.state === 'on').length + BZ.games.filter((g) => g.applied === true).length;
    AP.boostLine = n ? `${n} on. Every one can be put back` : 'Game settings and Windows tweaks, all with undo';
    if (typeof AP.sync === 'function') AP.sync();
  };

  // Loads and draws the Boost data; a failure leaves the page as it was. An answer older than one
  // already drawn is dropped, and so is one that a change may have overtaken (the change reloads
  // once it is done).
  let asked = 0;
  let drawn = 0;
  let drawnSig = '';
  const loadB = async (own) => {
    const mine = ++asked;
    const stamp = changes;
    const during = busy && own !== true;
    let a;
    try { a = await call('boosts'); } catch (_) { return BZ; }
    if (!isObj(a) || mine < drawn || during || stamp !== changes) return BZ;
    drawn = mine;
    // the same answer again redraws nothing, so a click on a card is never lost to a redraw
    const sig = JSON.stringify(a);
    if (BZ && sig === drawnSig) return BZ;
    drawnSig = sig;
    BZ = {
      cards: list(a.cards), games: list(a.games), korv: texts(a.korv), korv_on: a.korv_on === true,
      note: str(a.journal_note),
    };
    drawB();
    return BZ;
  };

  // ---- Switching a card -------------------------------------------------------------------------

  // A card's one-off motion: the light-up, the checkup's flash, the ring of a refused change.
  const mark = (el, cls, ms) => {
    el.classList.remove(cls);
    void el.offsetWidth;
    el.classList.add(cls);
    setTimeout(() => el.classList.remove(cls), ms);
  };
  const lightUp = (el) => { if (!AP.still) mark(el, 'lit', 800); };

  const bigAsk = (c, L) => {
    const lv = levelsOf(c);
    let html = `<p><b>${esc(c.name)}</b> is a big change.</p><p>${esc(c.what)}</p>`;
    if (lv.length) html += `<p><b>Level ${L}:</b> ${esc(lv[L - 1].what)}</p>`;
    html += `<p><b>Why people use it:</b> ${esc(c.why)}</p>`
      + `<div class="redbox"><b>What can go wrong:</b> ${esc(c.cost)}</div>`
      + '<p>Korvelin makes a Windows restore point first, and switching it off undoes it exactly.</p>';
    return ask('Before you turn this on', html, 'Turn it on anyway', true);
  };

  const flip = async (c, game, el) => {
    const st = stateOf(c, game);
    if (busy || st === 'na' || st === 'already' || (game && c.running === true)) return;
    const go = st === 'off';
    const id = str(c.id);
    const name = str(c.name);
    const lv = levelsOf(c);
    const L = levelOf(c, game);
    if (go && !game && c.big === true && !(await bigAsk(c, L))) return;
    if (busy) return;
    const pick = game ? [] : itemsAt(c, L || 3).filter((n) => !pickOff.has(n));
    if (go && id === 'startup' && !game && !pick.length) {
      say(itemsAt(c, L || 3).length ? 'Pick at least one app to switch off.'
        : 'No apps at this level. Move the slider up to switch off more.');
      return;
    }
    busy = true;
    changes++;
    paintSwitch(el, go, true);
    if (go) lightUp(el);
    const sw = el.querySelector('.bc-sw');
    let done = false;
    try {
      if (game) {
        await call(go ? 'game_apply' : 'game_revert', go ? { id, level: L || 1 } : { id });
        const settings = lv.length ? `the ${str(lv[L - 1].name)} settings` : 'the lowest settings';
        say(go ? `Done. ${name} will start with ${settings}.` : `Your own ${name} settings are back.`, 4200);
        c.applied = go;
        if (go && lv.length) c.level = L;
      } else {
        const r = await call(go ? 'boost_apply' : 'boost_revert', { id, pick, level: lv.length ? L : null });
        const a = isObj(r) ? r : {};
        say((go ? 'On. ' : 'Off, and put back. ')
          + (a.restart === true ? 'Restart your PC for it to take effect.' : go ? 'It is working now.' : 'Everything is as it was.')
          + (a.restore === false ? ' Windows did not make a restore point (System Restore may be off), but switching it off still works.' : ''),
        5600);
        c.state = go ? 'on' : 'off';
        if (go && lv.length) c.level = L;
      }
      done = true;
      paintSwitch(el, go, false);
      if (go) {
        AP.burst(sw, 24);
        tone([392, 523, 659], 0.04, 0.9);
      } else {
        tone([523, 392], 0.03, 0.6);
      }
    } catch (e) {
      paintSwitch(el, !go, false);
      mark(el, 'fail', 1250);
      say(str(e), 5600);
    }
    drawnSig = '';  // the reload draws whatever the program says now
    // the startup card's list of apps comes only from the program: it takes no click until it is back
    if (done && id === 'startup' && !game) {
      el.classList.add('busy');
      setTimeout(async () => {
        await loadB(true);
        el.classList.remove('busy');
        busy = false;
      }, 760);
      return;
    }
    busy = false;
    setTimeout(loadB, 760);
  };

  // ---- Changing a level -------------------------------------------------------------------------

  const choose = async (c, game, el, v) => {
    const lv = levelsOf(c);
    const st = stateOf(c, game);
    const cur = levelOf(c, game);
    if (v === cur) {
      showLevel(el, c, cur);
      return;
    }
    const key = keyOf(c, game);
    // an applied card changes only through the program: while another change runs it stays put
    if (st === 'on' && busy) {
      showLevel(el, c, cur);
      return;
    }
    showLevel(el, c, v);
    tone([330 + 70 * v], 0.03, 0.35);
    LVL.set(key, v);
    if (st !== 'on') {
      if (!game && Array.isArray(c.item_lv) && c.item_lv.length) drawB();
      return;
    }
    const back = () => {
      LVL.set(key, cur);
      showLevel(el, c, cur);
    };
    if (!game && c.big === true && v === lv.length) {
      const yes = await ask(`Go to level ${v}?`, `<p>${esc(lv[v - 1].what)}</p>`, 'Use it', true);
      if (!yes || busy) {
        back();
        return;
      }
    }
    busy = true;
    changes++;
    el.classList.add('busy');
    try {
      const r = game ? await call('game_apply', { id: str(c.id), level: v })
        : await call('boost_apply', { id: str(c.id), pick: [], level: v });
      say(`Level ${v}, ${str(lv[v - 1].name)}, is on.${isObj(r) && r.restart === true ? ' Restart your PC for it to take effect.' : ''}`, 4200);
      c.level = v;
    } catch (e) {
      back();
      mark(el, 'fail', 1250);
      say(str(e), 5600);
    }
    el.classList.remove('busy');
    busy = false;
    drawnSig = '';
    loadB();
  };

  // ---- The checkup's way in ---------------------------------------------------------------------

  const goBoost = (id, fix) => {
    AP.open_('boost');
    setTimeout(async () => {
      await loadB();
      const el = $('bc-' + id);
      if (!el) {
        say('That fix is not available on this PC.');
        return;
      }
      el.scrollIntoView({ behavior: AP.still ? 'auto' : 'smooth', block: 'center' });
      mark(el, 'flash', 1450);
      if (!fix) return;
      const sw = el.querySelector('.bc-sw');
      if (!sw || sw.disabled || sw.getAttribute('aria-checked') === 'true') {
        say(el.classList.contains('on') ? 'That one is already on.' : 'Nothing to change here on this PC.');
        return;
      }
      // the card may have been redrawn in the meantime: click the switch that is there then
      setTimeout(() => {
        const now = $('bc-' + id);
        const s = now && now.querySelector('.bc-sw');
        if (s && !s.disabled) s.click();
      }, AP.still ? 0 : 420);
    }, 320);
  };

  // ---- Restore point and undo everything --------------------------------------------------------

  const brp = $('brp');
  brp.addEventListener('click', async () => {
    if (brp.disabled) return;
    brp.disabled = true;
    brp.textContent = 'Making one';
    try {
      const made = await call('restore_point');
      say(made === true ? 'Restore point made. You can roll Windows back to this moment from System Restore.'
        : 'Windows did not make one. System Restore may be off on this PC, or one was already made today.', 5600);
    } catch (e) {
      say(str(e), 5000);
    }
    brp.disabled = false;
    brp.textContent = 'Make a restore point';
  });

  const bundo = $('bundo');
  bundo.addEventListener('click', async () => {
    if (undoing || busy) return;
    const yes = await ask('Undo everything?', '<p>Every Boost and every game setting Korvelin changed goes back to exactly '
      + 'how it was before. Things you changed yourself are not touched.</p>', 'Undo everything', false);
    if (!yes || undoing || busy) return;
    undoing = true;
    busy = true;
    changes++;
    bundo.disabled = true;
    try {
      say(str(await call('undo_all')), 5200);
      tone([523, 440, 392], 0.03, 0.7);
    } catch (e) {
      say(str(e), 5600);
    }
    bundo.disabled = false;
    busy = false;
    undoing = false;
    loadB();
  });

  Object.assign(AP, { loadB, drawB, goBoost });
  Object.defineProperty(AP, 'BZ', { get: () => BZ, enumerable: true });
  AP.boostLine = 'Game settings and Windows tweaks, all with undo';
})();
