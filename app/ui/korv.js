// Home: the greeting and mood line, the Korv Mode switch with its pick sheet and its automatic-mode and
// hotkey box, the six tiles (the Narvo one a switch), and the Boost profiles (the Save profile and Load
// profile chips on the Boost page, with the load sheet that checks a profile before it turns anything on).
(() => {
  'use strict';

  const AP = window.AP;
  const { call, say, mkE, esc, $, tone, ask, openMod, closeMod, S, A } = AP;
  const { isObj, str, list } = AP;
  const texts = (v) => (Array.isArray(v) ? v.map(str) : []);
  const cat = (on) => { if (typeof AP.windowCat === 'function') AP.windowCat(on); };

  // ---- The page ---------------------------------------------------------------------------------

  const ICONS = {
    diag: '<circle cx="10.5" cy="10.5" r="6.6"/><path d="M15.4 15.4L20.2 20.2"/>'
      + '<path class="pulse" d="M6.2 10.9h2.1l1.3-2.7 1.8 5.1 1.3-2.4h1.9"/>',
    clean: '<path class="stick" d="M17.4 2.4l-4.7 9.1"/><path class="head" d="M7.5 11.5h8.4l2 9H5.3z"/>'
      + '<path class="head" d="M9.9 15.3l-.8 5.2M13.6 15.3l.3 5.2"/><circle class="dust d1" cx="20.4" cy="18.6" r="1.1"/>'
      + '<circle class="dust d2" cx="21.6" cy="14.8" r=".85"/><circle class="dust d3" cx="2.6" cy="17.4" r=".85"/>',
    boost: '<path class="bolt" d="M13.4 2.6L5.6 13.3h5.7l-1.1 8.1 8.2-10.9h-5.8z"/>',
    net: '<path class="a3" d="M2.8 9.4a13.2 13.2 0 0 1 18.4 0"/><path class="a2" d="M5.9 12.7a8.7 8.7 0 0 1 12.2 0"/>'
      + '<path class="a1" d="M9 15.9a4.3 4.3 0 0 1 6 0"/><circle class="dot" cx="12" cy="19.2" r="1.3"/>',
    sec: '<path d="M12 2.9l7.3 2.9v5.5c0 4.7-3.1 8.4-7.3 10-4.2-1.6-7.3-5.3-7.3-10V5.8z"/>'
      + '<path class="tick" d="M8.5 12.3l2.5 2.5 4.6-4.8"/>',
  };
  const TILES = [
    ['diag', 'Diagnose', 'See what is slowing you down'],
    ['narvo', 'Narvo', 'Calms your other screens'],
    ['clean', 'Clean up', 'Recycle Bin, temp files and drives'],
    ['boost', 'Boost', 'Game settings and Windows tweaks, all with undo'],
    ['net', 'Network', 'Ping, jitter, and cable or Wi-Fi'],
    ['sec', 'Security', 'Antivirus, firewall, and what anti-cheat needs'],
  ];
  const tileHtml = ([k, title, line]) => (k === 'narvo'
    ? `<button id="t-narvo" class="tile tsw" type="button" role="switch" aria-checked="false" aria-labelledby="t-narvo-t" aria-describedby="t-narvo-l">`
      + '<img class="ti-n" src="narvo-icon.png" alt="" width="50" height="50">'
      + `<span class="tt"><b id="t-narvo-t">${title}</b><span class="tl" id="t-narvo-l">${line}</span></span>`
      + '<span class="sw" aria-hidden="true"></span></button>'
    : `<button id="t-${k}" class="tile" type="button"><span class="ti" aria-hidden="true"><svg viewBox="0 0 24 24">${ICONS[k]}</svg></span>`
      + `<span class="tt"><b>${title}</b><span class="tl">${line}</span></span><span class="ta" aria-hidden="true">→</span></button>`);

  const sec = $('p-home');
  sec.innerHTML = `
    <div class="home">
      <button id="korv" class="big" type="button" role="switch" aria-checked="false" aria-labelledby="korv-t" aria-describedby="korvs">
        <span class="big-i" aria-hidden="true"><svg viewBox="0 0 64 64"><use href="#sun"/></svg></span>
        <span class="big-x"><b id="korv-t">Korv Mode</b><span id="korvs">One click before you play. You choose what it turns on.</span></span>
        <span class="sw big-sw" aria-hidden="true"><i class="kn"></i></span>
      </button>
      <div class="tiles">${TILES.map(tileHtml).join('')}</div>
      <p class="foot"><i class="gdot" aria-hidden="true"></i>Korvelin only changes a setting when you press its button, and every change can be put back exactly. Clean up only deletes what you tick.</p>
    </div>`;

  sec.querySelectorAll('.big, .tile').forEach((e, i) => e.style.setProperty('--n', i));
  const korvB = $('korv');
  const tile = (k) => $('t-' + k);
  const line = (k, t) => { tile(k).querySelector('.tl').textContent = t; };

  // ---- The Home texts ---------------------------------------------------------------------------

  // The monitors the companion would calm: the Narvo page's plan when it is there, else every screen
  // but the main one (none with a single screen).
  const plan = () => {
    if (typeof AP.plan === 'function') return AP.plan();
    return S.screens.length < 2 ? [] : S.screens.filter((s) => s.main !== true);
  };
  const screens = (n) => (n === 1 ? '1 screen' : `${n} screens`);
  const greeting = (h) => (h < 5 ? 'Up late?' : h < 12 ? 'Good morning' : h < 18 ? 'Good afternoon' : 'Good evening');

  let kBusy = false;  // a Korv Mode switch in flight
  const sync = () => {
    AP.bg.goal = S.on ? 1 : 0.68;
    const nt = tile('narvo');
    nt.setAttribute('aria-checked', S.on ? 'true' : 'false');
    nt.querySelector('.sw').setAttribute('aria-checked', S.on ? 'true' : 'false');
    nt.classList.toggle('lit', S.on);
    if (!kBusy) korvB.setAttribute('aria-checked', A.on ? 'true' : 'false');
    korvB.classList.toggle('lit', A.on);
    line('narvo', S.on ? `On. ${screens(plan().length)} resting`
      : S.screens.length > 1 ? 'Calms your other screens' : 'Needs a second screen');
    $('mood').textContent = A.on ? 'Korv Mode is on. Have a good game.'
      : S.on ? 'Narvo is on. Your other screens are resting.' : 'Everything is quiet. Turn on Korv Mode before you play.';
    $('korvs').textContent = A.on ? 'On. Click to put everything back.' : 'One click before you play. You choose what it turns on.';
    $('hi').textContent = greeting(new Date().getHours());
    if (typeof AP.ckLine === 'string' && AP.ckLine) line('diag', AP.ckLine);
    if (typeof AP.boostLine === 'string' && AP.boostLine) line('boost', AP.boostLine);
    if (typeof AP.texts === 'function') AP.texts();
  };

  // ---- Korv Mode --------------------------------------------------------------------------------

  const later = () => setTimeout(() => {
    AP.refresh();
    if (typeof AP.loadB === 'function') AP.loadB();
  }, 900);

  const korvSwitch = async (on) => {
    if (kBusy) return;
    kBusy = true;
    korvB.classList.add('busy');
    korvB.setAttribute('aria-busy', 'true');
    AP.ring(korvB);
    try {
      await call('korv', { on });
      A.on = on;
      kBusy = false;
      sync();
      cat(on);
      if (on) {
        setTimeout(AP.mew, 380);
        AP.burst(korvB.querySelector('.kn'));
        tone([349, 440, 523], 0.05, 1.1);
        say('Korv Mode is on. It keeps working after you close Korvelin.', 5200);
      } else {
        tone([262], 0.05, 0.7);
        say('Korv Mode is off. Everything it turned on is back the way it was.', 4800);
      }
    } catch (e) {
      say(str(e), 5600);
    }
    kBusy = false;
    korvB.classList.remove('busy');
    korvB.removeAttribute('aria-busy');
    sync();
    later();
  };

  // The pick list: the companion first, then every boost that may be a Korv Mode pick.
  const picks = (bz) => {
    const rows = [{ id: 'narvo', name: 'Narvo', what: 'Calms your other screens with a resting scene.',
      note: S.screens.length < 2 ? 'Needs a second screen' : '' }];
    for (const c of bz.cards) {
      if (c.korv !== true) continue;
      const note = c.state === 'already' ? 'Your PC already has this' : c.state === 'na' ? 'Not needed on this PC'
        : c.state === 'on' ? 'Already on from Boost' : '';
      rows.push({ id: str(c.id), name: str(c.name), what: str(c.what), note });
    }
    return rows;
  };

  const pickSheet = async () => {
    let bz = AP.BZ;
    if (!bz && typeof AP.loadB === 'function') bz = await AP.loadB();
    if (!bz) {
      say('Korvelin could not read your settings right now.');
      return;
    }
    if (kBusy || AP.sheet()) return;
    const rows = picks(bz);
    const ticked = new Set(bz.korv);
    let confirmed = false;
    openMod((b) => {
      const h = mkE('h2', 'mod-h', 'Korv Mode will turn on');
      h.id = 'mod-t';
      const pl = mkE('div', 'kp');
      for (const r of rows) {
        const l = mkE('label', 'kp-r');
        const box = mkE('input');
        box.type = 'checkbox';
        box.dataset.id = r.id;
        box.checked = ticked.has(r.id);
        const t = mkE('span', 'kp-t');
        t.innerHTML = `<b>${esc(r.name)}</b><span class="soft">${esc(r.what)}</span>`
          + (r.note ? `<span class="kp-n">${esc(r.note)}</span>` : '');
        l.append(box, mkE('span', 'kp-box'), t);
        pl.append(l);
      }
      const go = mkE('button', 'chip main', 'Turn on Korv Mode');
      go.type = 'button';
      const no = mkE('button', 'chip', 'Not now');
      no.type = 'button';
      no.addEventListener('click', closeMod);
      go.addEventListener('click', async () => {
        const ids = [...pl.querySelectorAll('input:checked')].map((x) => x.dataset.id);
        if (!ids.length) {
          say('Pick at least one thing.');
          return;
        }
        if (go.disabled) return;
        go.disabled = true;
        const mine = AP.sheet();
        try {
          await call('korv_set', { pick: ids });
        } catch (e) {
          // the picks were not saved: switching on now would turn on the old ones
          say(str(e), 5600);
          go.disabled = false;
          return;
        }
        if (AP.BZ) AP.BZ.korv = ids;
        if (AP.sheet() !== mine) return;
        confirmed = true;
        closeMod();
      });
      const row = mkE('div', 'chips end');
      row.append(go, no);
      b.append(h, mkE('p', 'ask-b', 'Pick what you want. Korvelin remembers your choice. When you turn Korv Mode off, '
        + 'everything it turned on goes back exactly as it was.'), pl, autoBox(),
      mkE('p', 'small soft kp-stay', 'These stay on with Korvelin closed, until you turn Korv Mode off.'), row);
    }, 'korv-sheet', () => { if (confirmed) korvSwitch(true); });
  };

  korvB.addEventListener('click', () => {
    if (kBusy) return;
    if (A.on) korvSwitch(false); else pickSheet();
  });

  // ---- Automatic mode and the hotkey ------------------------------------------------------------

  const autoRec = (a) => ({
    auto: isObj(a) && a.auto === true,
    hotkey: isObj(a) ? str(a.hotkey) : '',
    keys: (isObj(a) ? list(a.keys) : []).map((k) => ({ id: str(k.id), name: str(k.name) })),
    hotkey_ok: isObj(a) ? a.hotkey_ok : null,
    skipped: isObj(a) ? texts(a.skipped) : [],
  });
  const swOf = (label, on) => {
    const s = mkE('button', 'sw');
    s.type = 'button';
    s.setAttribute('role', 'switch');
    s.setAttribute('aria-label', label);
    s.setAttribute('aria-checked', on ? 'true' : 'false');
    return s;
  };

  const autoBox = () => {
    const box = mkE('div', 'kauto', 'Loading…');
    box.setAttribute('aria-live', 'polite');
    let rec = null;
    let listed = '';
    let saving = false;
    const save = async (auto, hotkey) => {
      if (saving) return;
      saving = true;
      box.classList.add('dim');
      box.inert = true;
      const was = rec;
      try {
        const a = autoRec(await call('korv_auto_set', { auto, hotkey }));
        show(a);
        tone([a.auto || a.hotkey ? 523 : 392], 0.03, 0.35);
        say(a.auto && a.hotkey ? 'Saved. Korv Mode turns on by itself in games, and the hotkey works.'
          : a.auto ? 'Saved. Korv Mode turns on by itself when a game starts.'
            : a.hotkey ? 'Saved. The hotkey turns Korv Mode on or off.'
              : 'Saved. The helper has stopped and no longer starts with Windows.', 4600);
      } catch (e) {
        say(str(e), 5200);
        show(was);
      }
      box.classList.remove('dim');
      box.inert = false;
      saving = false;
    };
    const show = (a) => {
      rec = a;
      const ids = a.keys.map((k) => k.id);
      listed = a.hotkey && ids.includes(a.hotkey) ? a.hotkey : ids.includes(listed) ? listed : ids[0] || '';
      box.textContent = '';
      const r1 = mkE('div', 'krow');
      const t1 = mkE('div', 'krow-t');
      t1.append(mkE('b', '', 'Turn on by itself when a game starts'), mkE('p', 'soft small', 'When a game Korvelin knows '
        + 'starts, Korv Mode turns on. 30 seconds after the last one closes, it turns off again.'));
      const s1 = swOf('Turn on by itself when a game starts', a.auto);
      s1.addEventListener('click', () => save(!rec.auto, rec.hotkey ? listed : ''));
      r1.append(t1, s1);
      const r2 = mkE('div', 'krow');
      const t2 = mkE('div', 'krow-t');
      const p2 = mkE('p', 'soft small');
      if (a.keys.length) {
        const sel = mkE('select', 'khot');
        sel.setAttribute('aria-label', 'Hotkey');
        for (const k of a.keys) {
          const o = mkE('option', '', k.name);
          o.value = k.id;
          sel.append(o);
        }
        sel.value = listed;
        sel.addEventListener('change', () => {
          listed = sel.value;
          if (rec.hotkey) save(rec.auto, listed);
        });
        p2.append('Press ', sel, ' to turn Korv Mode on or off, even in a game.');
      } else {
        p2.textContent = 'Turns Korv Mode on or off, even in a game.';
      }
      t2.append(mkE('b', '', 'Hotkey'), p2);
      const s2 = swOf('Hotkey', a.hotkey !== '');
      s2.addEventListener('click', () => save(rec.auto, rec.hotkey ? '' : listed));
      r2.append(t2, s2);
      box.append(r1, r2, mkE('p', 'small soft', 'For these, a tiny helper runs in the background and starts with Windows. '
        + 'It only reads the names of running programs. Boosts that need permission are left out, so Windows never asks '
        + 'in the middle of a game.'));
      if (a.hotkey_ok === false) box.append(mkE('p', 'kwarn', 'Another app already uses that hotkey. Pick another one.'));
      if (a.skipped.length) {
        box.append(mkE('p', 'kwarn', `Left out when it turns on by itself, because Windows would ask permission: ${a.skipped.join(', ')}.`));
      }
    };
    call('korv_auto_get').then((a) => { if (box.isConnected) show(autoRec(a)); }, () => box.remove());
    return box;
  };

  // ---- The tiles --------------------------------------------------------------------------------

  let nBusy = false;
  // The companion switch: the Narvo page's own operation when it is there.
  const companion = async (on, el) => {
    if (typeof AP.narvoSwitch === 'function') {
      await AP.narvoSwitch(on, el);
      sync();
      return;
    }
    if (nBusy) return;
    if (on && S.screens.length < 2) {
      say('Narvo needs a second screen. Open the Narvo page to try it for 8 seconds.', 4600);
      return;
    }
    nBusy = true;
    AP.ring(el);
    if (on) tone([349, 440, 523], 0.05, 1.1); else tone([262], 0.05, 0.7);
    cat(on);
    if (on) setTimeout(AP.mew, 380);
    try {
      if (on) {
        if (typeof AP.flush === 'function') await AP.flush();
        await call('start_narvo', { preview: false });
        AP.burst(el);
        S.on = true;
        say('Narvo is on. You can close Korvelin and it keeps going.', 5200);
      } else {
        await call('stop_narvo');
        S.on = false;
      }
    } catch (e) {
      say(str(e));
    }
    nBusy = false;
    sync();
    setTimeout(AP.refresh, 900);
  };

  // the Diagnose page's routines when it is there (looked up at the click)
  const diag = (fn, ...a) => () => (typeof AP[fn] === 'function' ? AP[fn](...a) : AP.open_('diag'));
  tile('diag').addEventListener('click', diag('goDiag'));
  tile('clean').addEventListener('click', () => AP.open_('clean'));
  tile('boost').addEventListener('click', () => AP.open_('boost'));
  tile('net').addEventListener('click', diag('goCk', 'net'));
  tile('sec').addEventListener('click', diag('goCk', 'sec'));
  tile('narvo').addEventListener('click', () => companion(!S.on, tile('narvo')));

  // ---- Boost profiles ---------------------------------------------------------------------------

  // Copies text: the clipboard first, else a hidden text area and the copy command.
  const copy = async (text) => {
    try {
      await navigator.clipboard.writeText(text);
      return true;
    } catch (_) { /* try the old way */ }
    const ta = mkE('textarea', 'offscreen');
    ta.value = text;
    ta.setAttribute('readonly', '');
    document.body.append(ta);
    ta.select();
    let ok = false;
    try { ok = document.execCommand('copy'); } catch (_) { ok = false; }
    ta.remove();
    return ok;
  };

  let saving = false;
  const saveP = async (b) => {
    if (saving) return;
    saving = true;
    b.disabled = true;
    try {
      let text;
      try {
        text = await call('profile_export');
      } catch (e) {
        say(str(e), 5200);
        return;
      }
      const copied = await copy(str(text));
      let path = '';
      try { path = str(await call('profile_save')); } catch (_) { path = ''; }
      say(path ? `Saved to ${path}${copied ? ', and copied' : ''}. On another PC, use Load profile.`
        : copied ? 'Copied. Paste it under Load profile on another PC.' : 'The profile could not be saved.', 7000);
      tone([440, 523], 0.03, 0.5);
    } finally {
      saving = false;
      b.disabled = false;
    }
  };

  const PILLS = { new: ['Turns on', 'ok'], change: ['Changes level', 'info'], same: ['Already like this', 'info'], skip: ['Skipped', 'look'] };
  const names = (l) => l.map((i) => str(i.name));

  const applyP = async (text, big) => {
    closeMod();
    if (big.length) {
      const yes = await ask('Turn on big changes?', `<p>This profile turns on ${big.map((n) => `<b>${esc(n)}</b>`).join(', ')}.</p>`
        + '<div class="redbox">These can change how your PC looks or behaves. Korvelin makes a Windows restore point first, '
        + 'and each one can be switched off on its card.</div>', 'Turn them on', true);
      if (!yes) return;
    }
    say('Turning on…', 2400);
    try {
      say(str(await call('profile_apply', { text })), 6000);
      tone([392, 523, 659], 0.04, 0.9);
    } catch (e) {
      say(str(e), 7000);
    }
    if (typeof AP.loadB === 'function') AP.loadB();
  };

  const showCheck = (res, r, text) => {
    const items = list(r.items);
    const on = items.filter((i) => i.state === 'new' || i.state === 'change');
    const big = on.filter((i) => i.big === true);
    res.textContent = '';
    res.classList.remove('in');
    void res.offsetWidth;
    res.classList.add('in');
    if (items.length) {
      const box = mkE('div', 'plist');
      for (const i of items) {
        const row = mkE('div', 'prow' + (big.includes(i) ? ' bigrow' : ''));
        const t = mkE('div', 'prow-t');
        const n = mkE('b', '', i.name);
        if (big.includes(i)) n.prepend(mkE('span', 'bang sm', '!'));
        t.append(n);
        if (str(i.level_name)) t.append(mkE('span', 'small soft', `Level ${str(i.level)}: ${str(i.level_name)}`));
        if (str(i.why)) t.append(mkE('span', 'small soft', i.why));
        if (i.admin === true && i.state !== 'same' && i.state !== 'skip') t.append(mkE('span', 'small pdeep', 'Windows will ask permission'));
        const [label, cls] = PILLS[i.state] || [str(i.state), 'info'];
        row.append(t, mkE('span', 'pill ' + cls, label));
        box.append(row);
      }
      res.append(box);
    } else {
      res.append(mkE('p', 'soft', 'This profile has no Boosts or games in it.'));
    }
    const pk = texts(r.korv);
    res.append(mkE('p', 'small pline', `Korv Mode picks: ${pk.length ? pk.join(', ') : 'none'}. Turns on by itself in games: `
      + `${r.auto === true ? 'yes' : 'no'}. Hotkey: ${str(r.hotkey) || 'off'}.`));
    if (big.length) {
      res.append(mkE('div', 'redbox', `Big changes: ${names(big).join(', ')}. Read each one on its Boost card first if you are not sure.`));
    }
    const n = on.length;
    const main = mkE('button', 'chip main' + (big.length ? ' danger' : ''), n ? `Turn on ${n} thing${n === 1 ? '' : 's'}` : 'Save the Korv Mode settings');
    main.type = 'button';
    main.addEventListener('click', () => applyP(text, names(big)));
    const row = mkE('div', 'chips end');
    row.append(main);
    res.append(row);
  };

  const loadP = () => openMod((b) => {
    const h = mkE('h2', 'mod-h', 'Load a profile');
    h.id = 'mod-t';
    const ta = mkE('textarea', 'mono pta');
    ta.setAttribute('aria-label', 'Profile text');
    ta.spellcheck = false;
    ta.placeholder = '{"app":"korvelin", ...}';
    const res = mkE('div', 'pres');
    res.setAttribute('aria-live', 'polite');
    const check = mkE('button', 'chip main', 'Check it');
    check.type = 'button';
    const saved = mkE('button', 'chip', 'Use the saved file');
    saved.type = 'button';
    const cancel = mkE('button', 'chip', 'Cancel');
    cancel.type = 'button';
    cancel.addEventListener('click', closeMod);
    let checking = false;
    const checkNow = async () => {
      const text = ta.value;
      if (!text.trim()) {
        say('Paste a profile first.');
        return;
      }
      if (checking) return;
      checking = true;
      check.disabled = true;
      const mine = AP.sheet();
      try {
        const r = await call('profile_check', { text });
        if (AP.sheet() === mine) showCheck(res, isObj(r) ? r : {}, text);
      } catch (e) {
        if (AP.sheet() === mine) {
          res.textContent = '';
          res.append(mkE('div', 'redbox', str(e)));
          tone([330], 0.03, 0.4);
        }
      }
      check.disabled = false;
      checking = false;
    };
    check.addEventListener('click', checkNow);
    saved.addEventListener('click', async () => {
      if (saved.disabled) return;
      saved.disabled = true;
      const mine = AP.sheet();
      try {
        const text = str(await call('profile_read'));
        if (AP.sheet() === mine) {
          ta.value = text;
          checkNow();
        }
      } catch (e) {
        say(str(e), 5600);
      }
      saved.disabled = false;
    });
    const row = mkE('div', 'chips');
    row.append(check, saved, cancel);
    b.append(h, mkE('p', 'ask-b', 'Paste a profile, or use the one saved in your Documents folder. Korvelin checks it '
      + 'first and shows what it would turn on. Nothing is turned off.'), ta, row, res);
  }, 'wide');

  // The profile chips go before the Boost page's "Undo everything" once every script has run.
  const chips = () => {
    const undo = $('bundo');
    if (!undo || $('bsave')) return;
    const s = mkE('button', 'chip', 'Save profile');
    s.type = 'button';
    s.id = 'bsave';
    s.title = 'Copies your Boosts and levels, and saves them to Documents\\Korvelin';
    s.addEventListener('click', () => saveP(s));
    const l = mkE('button', 'chip', 'Load profile');
    l.type = 'button';
    l.id = 'bload';
    l.addEventListener('click', loadP);
    undo.before(s, l);
  };
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', chips); else chips();

  // ---- Hooks ------------------------------------------------------------------------------------

  AP.when('status', sync);
  AP.when('boot', sync);
  AP.onOpen('home', sync);
  AP.sync = sync;
  AP.calc = Object.assign(AP.calc || {}, { greeting });
  sync();
})();
