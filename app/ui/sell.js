// The Settings and about sheet (updates, privacy, crash notes, about), the title bar's gear and
// update buttons, and the quiet update check 6 s after start and every 3 hours after that.
(() => {
  'use strict';

  const AP = window.AP;
  const { call, say, mkE, esc, $, tone } = AP;
  const { isObj, str } = AP;

  let UP = null;    // the last update_state answer
  let INFO = null;  // the last about_info answer
  let tab = 'up';   // the pane shown, kept while the page lives
  const PANES = [['up', 'Updates'], ['priv', 'Privacy'], ['crash', 'Crash reports'], ['about', 'About']];

  const ready = () => isObj(UP) && isObj(UP.ready);
  const crashNote = () => (isObj(INFO) && typeof INFO.crash === 'string' ? INFO.crash : null);

  // ---- Title-bar buttons ------------------------------------------------------------------------

  const gear = mkE('button', 'wb');
  gear.id = 'gear';
  gear.type = 'button';
  gear.title = 'Settings and about';
  gear.setAttribute('aria-label', 'Settings and about');
  gear.innerHTML = '<svg viewBox="0 0 24 24" aria-hidden="true"><g class="ring"><circle cx="12" cy="12" r="9" '
    + 'stroke-dasharray="3.3 3.77" stroke-linecap="butt"/></g><circle cx="12" cy="12" r="4.6"/>'
    + '<circle cx="12" cy="12" r="1.5" class="fill"/></svg><span class="dot" aria-hidden="true"></span>';

  const upd = mkE('button', 'upd');
  upd.id = 'upd';
  upd.type = 'button';
  upd.hidden = true;
  upd.title = 'A new version is ready. Click to restart and update.';
  upd.innerHTML = '<svg viewBox="0 0 24 24" aria-hidden="true"><path class="arrow" d="M12 5v11M7 11.5l5 5 5-5"/>'
    + '<path d="M6 19.5h12"/></svg><span class="upd-t">Update</span>';

  const snd = $('snd');
  snd.parentNode.insertBefore(gear, snd);
  snd.parentNode.insertBefore(upd, gear);

  const bar = () => {
    const r = ready();
    gear.classList.toggle('dotted', r);
    if (r && upd.hidden) {
      const v = str(UP.ready.version);
      upd.hidden = false;
      upd.setAttribute('aria-label', `Update to version ${v}`);
      upd.title = `Version ${v} is ready. Click to restart and update.`;
    } else if (!r) {
      upd.hidden = true;
    }
  };

  let updBusy = false;
  upd.addEventListener('click', async () => {
    if (updBusy) return;
    updBusy = true;
    upd.classList.add('busy');
    upd.querySelector('.upd-t').textContent = 'Updating';
    tone([523, 659, 784], 0.03, 0.6);
    try {
      await call('update_install');
    } catch (e) {
      say(str(e), 6000);
      upd.classList.remove('busy');
      upd.querySelector('.upd-t').textContent = 'Update';
      updBusy = false;
    }
  });

  gear.addEventListener('click', () => openSettings());

  // ---- Checks -----------------------------------------------------------------------------------

  const check = async (force) => {
    let a = { status: 'error', message: 'Korvelin could not check for updates.' };
    try {
      const r = await call('update_check', { force });
      if (isObj(r)) a = r;
    } catch (_) { /* the start answer stays */ }
    try {
      const s = await call('update_state');
      if (isObj(s)) UP = s;
    } catch (_) { /* the last known state stays */ }
    bar();
    return a;
  };

  const quiet = () => check(false).finally(() => setTimeout(quiet, 10800000));
  setTimeout(quiet, 6000);

  // ---- Texts ------------------------------------------------------------------------------------

  // How long ago a check was, from its Unix seconds.
  const ago = (last, now = Date.now() / 1000) => {
    const t = Number(last);
    if (!t || !Number.isFinite(t)) return 'not yet';
    const s = now - t;
    if (s < 90) return 'just now';
    if (s < 3600) return `${Math.round(s / 60)} minutes ago`;
    if (s < 86400) {
      const h = Math.round(s / 3600);
      return h === 1 ? '1 hour ago' : `${h} hours ago`;
    }
    return new Date(t * 1000).toLocaleDateString();
  };

  // automatic checks are on unless the program said otherwise (its default)
  const autoOn = () => !(isObj(UP) && UP.auto === false);

  const version = () => str((isObj(INFO) && INFO.version) || (isObj(UP) && UP.version) || '');

  // ---- The sheet --------------------------------------------------------------------------------

  let pane = null;  // the pane's element in the sheet shown
  let chips = [];
  let sheetId = 0;

  const mine = () => sheetId !== 0 && AP.sheet() === sheetId;

  const chip = (label, cls, fn) => {
    const b = mkE('button', 'chip' + (cls ? ' ' + cls : ''), label);
    b.type = 'button';
    b.addEventListener('click', fn);
    return b;
  };

  const paneUp = (p) => {
    const r = ready();
    const v = r ? str(UP.ready.version) : '';
    const when = ago(isObj(UP) ? UP.last_check : 0);
    // "Up to date" only once a check has said so
    const tag = r ? `<span class="tag green">Version ${esc(v)} is ready</span>`
      : when === 'not yet' ? '<span class="tag grey">Not checked yet</span>'
        : '<span class="tag blue">Up to date</span>';
    p.innerHTML = `<div class="pane-h"><h3>Updates</h3>${tag}</div>`
      + `<p>You have version <b>${esc(str(isObj(UP) ? UP.version : '') || version())}</b>. `
      + `Last checked: ${esc(when)}.</p>`;
    if (r) {
      const notes = str(UP.ready.notes);
      const box = mkE('div', 'box');
      box.innerHTML = `<b>What is new in ${esc(v)}</b><div class="notes">${esc(notes || 'Small fixes.')}</div>`;
      const go = chip('Restart and update', 'main', async () => {
        go.disabled = true;
        go.textContent = 'Starting';
        try {
          await call('update_install');
        } catch (e) {
          say(str(e), 6000);
          go.disabled = false;
          go.textContent = 'Restart and update';
        }
      });
      const line = mkE('p', 'soft small', 'Korvelin closes, installs the update and opens again. Your settings and Boosts stay as they are.');
      const row = mkE('div', 'chips');
      row.append(go);
      p.append(box, row, line);
    }
    const auto = autoOn();
    const sr = mkE('div', 'srow');
    sr.innerHTML = '<div><b>Check for updates on its own</b><p class="soft">About once a day, when Korvelin opens.</p></div>';
    const sw = mkE('button', 'sw');
    sw.type = 'button';
    sw.setAttribute('role', 'switch');
    sw.setAttribute('aria-checked', auto ? 'true' : 'false');
    sw.setAttribute('aria-label', 'Check for updates on its own');
    sw.addEventListener('click', async () => {
      const on = !autoOn();
      sw.disabled = true;
      try {
        await call('update_auto', { on });
        if (isObj(UP)) UP.auto = on; else UP = { auto: on };
        sw.setAttribute('aria-checked', on ? 'true' : 'false');
        tone([on ? 523 : 392], 0.03, 0.4);
      } catch (e) {
        say(str(e));
      }
      sw.disabled = false;
    });
    sr.append(sw);
    const now = chip('Check now', '', async () => {
      now.disabled = true;
      now.textContent = 'Checking';
      const a = await check(true);
      const msg = typeof a.message === 'string' && a.message ? a.message
        : a.status === 'ready' ? 'An update is ready.'
          : a.status === 'error' ? 'Korvelin could not check for updates.' : 'You have the latest version.';
      say(msg, 4800);
      if (mine() && tab === 'up') show('up', false);
      else {
        now.disabled = false;
        now.textContent = 'Check now';
      }
    });
    const row = mkE('div', 'chips');
    row.append(now);
    const key = mkE('p', 'soft small', "An update only installs if its signature matches Korvelin's own key, so nobody else can send you one.");
    p.append(sr, row, key);
  };

  const panePriv = (p) => {
    const app = isObj(INFO) && INFO.install_dir ? str(INFO.install_dir) : 'the Korvelin folder in your programs';
    const data = isObj(INFO) && INFO.data_dir ? str(INFO.data_dir) : '%LOCALAPPDATA%\\Korvelin';
    p.innerHTML = '<div class="pane-h"><h3>Privacy</h3></div>'
      + '<p>Korvelin is a tool on your PC, not a service. It does not collect anything about you.</p>'
      + '<h4>What it reads</h4>'
      + '<p>Your hardware (processor, graphics card, memory, drives, screens), Windows settings, driver versions, '
      + 'which games are installed and their own settings files, and the folders Clean up looks at. All of it stays on this PC.</p>'
      + '<h4>What it changes, and how undo works</h4>'
      + '<p>Only what you switch on. Before each Boost or game preset, Korvelin saves the exact original value or file. '
      + 'Switching it off, or Undo everything, puts that original back. For the bigger changes it also makes a Windows '
      + 'restore point. Clean up only deletes what you tick.</p>'
      + '<h4>The only things it sends over the internet</h4>'
      + '<ul>'
      + '<li><b>The update check.</b> At most once a day, and you can switch it off. It downloads one small file from '
      + "Korvelin's update server to see whether there is a new version, and only when there is one, that version's installer.</li>"
      + '<li><b>The network tests, when you run them.</b> The ping test sends ten tiny empty pings to a public DNS resolver. '
      + "The game-server test loads Steam's list of its servers and pings the servers and cloud regions of the game you pick. "
      + 'The test under load downloads from and uploads to a public speed-test service for a few seconds.</li>'
      + '</ul>'
      + '<p>Nothing else is sent. Driver updates and the other web pages open in your own browser. There is no telemetry, '
      + 'no tracking, no ads and no accounts, and crash notes are never sent on their own.</p>'
      + '<h4>Where its files are</h4>'
      + `<p>The app: <span class="mono">${esc(app)}</span></p>`
      + `<p>Your settings, saved originals and notes: <span class="mono">${esc(data)}</span></p>`
      + '<h4>How to remove everything</h4>'
      + '<ol><li>In Boost, press <b>Undo everything</b>, so your PC is back to its own settings.</li>'
      + '<li>Uninstall Korvelin from Windows Settings, Apps.</li>'
      + '<li>Delete the settings folder above if it is still there.</li></ol>';
  };

  const paneCrash = (p) => {
    const note = crashNote();
    if (note === null) {
      p.innerHTML = '<div class="pane-h"><h3>Crash reports</h3></div>'
        + '<p>No crash notes. If Korvelin ever stops suddenly, it leaves a short note here so you can see what happened.</p>'
        + '<p class="soft small">Notes are never sent anywhere on their own. You choose whether to share one.</p>';
      return;
    }
    p.innerHTML = '<div class="pane-h"><h3>Crash reports</h3></div>'
      + '<p>Korvelin stopped suddenly at some point and left this note. Sharing it helps fix the problem. '
      + 'Your Windows user name has been taken out of the folder paths in it.</p>'
      + `<pre class="note mono">${esc(note)}</pre>`;
    const copy = () => (navigator.clipboard && navigator.clipboard.writeText
      ? navigator.clipboard.writeText(note) : Promise.reject(new Error('no clipboard')));
    const row = mkE('div', 'chips');
    row.append(
      chip('Copy', '', () => copy().then(() => say('Copied.'), () => say('Could not copy. Select the text and press Ctrl+C.'))),
      chip('Copy and report', 'main', async () => {
        await copy().catch(() => {});
        call('sell_open', { id: 'crash' }).catch((e) => say(str(e)));
      }),
      chip('Delete note', '', () => call('crash_clear').then(() => {
        if (isObj(INFO)) INFO.crash = null;
        say('Note deleted.');
        if (mine() && tab === 'crash') show('crash', false);
      }, (e) => say(str(e)))),
    );
    const line = mkE('p', 'soft small', 'Copy and report copies the note and opens the support page, which says where to send it. '
      + 'Nothing is sent unless you send it yourself.');
    p.append(row, line);
  };

  const paneAbout = (p) => {
    const v = version();
    p.innerHTML = '<div class="pane-h"><h3>About Korvelin</h3></div>'
      + `<p>${v ? `Version <b>${esc(v)}</b>. ` : ''}An honest PC tune-up: it shows what it finds, explains each change, `
      + 'and can put every change back.</p>';
    const row = mkE('div', 'chips');
    row.append(
      chip('Website', 'small', () => call('sell_open', { id: 'site' }).catch(() => {})),
      chip('All versions', 'small', () => call('sell_open', { id: 'releases' }).catch(() => {})),
    );
    const parts = mkE('div');
    parts.innerHTML = '<h4>Parts Korvelin is built with</h4><ul class="parts">'
      + '<li>Its own window and command framework, with nlohmann/json (MIT), Asio (Boost Software License 1.0) and the Brotli decoder (MIT)</li>'
      + '<li>libsodium, which checks the Ed25519 signature and the SHA-256 fingerprint of every update (ISC)</li>'
      + '<li>libspng and zlib, which read pictures (BSD 2-clause, zlib licence)</li>'
      + '<li>cairo, pixman and FreeType, which draw the opening and Narvo\'s scenes (LGPL 2.1 or MPL 1.1, MIT, FreeType licence)</li>'
      + '<li>The GCC and mingw-w64 runtime libraries (GPL 3 with the GCC runtime library exception, ZPL 2.1 and MIT)</li>'
      + "<li>Microsoft WebView2, which draws the window (Microsoft's WebView2 licence)</li>"
      + '<li>The fonts Figtree, Gabarito and Pixelify Sans (SIL Open Font License 1.1)</li></ul>'
      + '<p class="soft small">The full licence texts are in Licenses.txt in the Korvelin folder.</p>';
    p.append(row, parts);
  };

  const DRAW = { up: paneUp, priv: panePriv, crash: paneCrash, about: paneAbout };

  // Shows pane k (replaying its fade-in), optionally moving the focus to its chip.
  const show = (k, focus) => {
    tab = k;
    for (const c of chips) {
      const on = c.dataset.k === k;
      c.setAttribute('aria-selected', on ? 'true' : 'false');
      c.classList.toggle('on', on);
      c.tabIndex = on ? 0 : -1;
      if (on && focus) c.focus();
    }
    if (!pane) return;
    pane.classList.remove('in');
    pane.textContent = '';
    DRAW[k](pane);
    void pane.offsetWidth;
    pane.classList.add('in');
  };

  const build = (b) => {
    const h = mkE('h2', 'mod-h', 'Settings and about');
    h.id = 'mod-t';
    const row = mkE('div', 'chips set-tabs');
    row.setAttribute('role', 'tablist');
    row.setAttribute('aria-label', 'Settings');
    chips = PANES.map(([k, label]) => {
      const c = mkE('button', 'chip small');
      c.type = 'button';
      c.dataset.k = k;
      c.setAttribute('role', 'tab');
      c.textContent = label;
      const dot = (k === 'up' && ready()) || (k === 'crash' && crashNote() !== null);
      if (dot) c.append(mkE('span', 'cdot'));
      c.addEventListener('click', () => show(k, false));
      c.addEventListener('keydown', (e) => {
        if (e.key !== 'ArrowRight' && e.key !== 'ArrowLeft') return;
        e.preventDefault();
        const i = PANES.findIndex((p) => p[0] === k);
        const n = PANES[(i + (e.key === 'ArrowRight' ? 1 : PANES.length - 1)) % PANES.length][0];
        show(n, true);
      });
      return c;
    });
    row.append(...chips);
    pane = mkE('div', 'pane');
    pane.setAttribute('role', 'tabpanel');
    b.append(h, row, pane);
    show(tab, false);
  };

  const openSettings = (k) => {
    if (k && PANES.some((p) => p[0] === k)) tab = k;
    sheetId = AP.openMod(build, 'wide settings');
    const id = sheetId;
    Promise.allSettled([call('update_state'), call('about_info')]).then(([u, i]) => {
      if (u.status === 'fulfilled' && isObj(u.value)) UP = u.value;
      if (i.status === 'fulfilled' && isObj(i.value)) INFO = i.value;
      bar();
      if (AP.sheet() === id) show(tab, false);
    });
  };

  AP.openSettings = openSettings;
})();
