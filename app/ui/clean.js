// The Clean up page: the scan for leftovers (old temporary files, crash dumps, the Recycle Bin), the
// ticks that choose what goes, the two-click clearing, the drives, and Windows' own repair tools.
(() => {
  'use strict';

  const AP = window.AP;
  const { call, say, mkE, esc, $, tone, wait } = AP;
  const { isObj, str } = AP;
  const count = (v) => (typeof v === 'number' && Number.isFinite(v) && v > 0 ? v : 0);

  // A size in bytes as a person reads it; the unit is chosen again after rounding, so 1,048,575
  // bytes reads "1.0 MB" and not "1024 KB".
  const UNITS = ['bytes', 'KB', 'MB', 'GB', 'TB'];
  const size_ = (bytes) => {
    let v = count(bytes);
    let i = 0;
    while (v >= 1024 && i < UNITS.length - 1) {
      v /= 1024;
      i++;
    }
    for (;;) {
      const r = i < 2 ? Math.round(v) : v < 10 ? Math.round(v * 10) / 10 : Math.round(v);
      if (r >= 1024 && i < UNITS.length - 1) {
        v /= 1024;
        i++;
        continue;
      }
      return `${i >= 2 && r < 10 ? r.toFixed(1) : r} ${UNITS[i]}`;
    }
  };

  const sec = $('p-clean');
  sec.innerHTML = `
    <div class="pg-head">
      <div class="pg-title"><h2 id="cl-h">Clean up</h2>
        <p id="cl-total" class="cl-total" hidden><b id="cl-n">0 bytes</b> <span class="soft">in total</span></p></div>
      <div class="chips"><button id="cl-again" class="chip" type="button">Look again</button>
        <button id="cl-go" class="chip main" type="button" disabled>Nothing ticked</button></div>
    </div>
    <div id="cl-scan" class="scanline" hidden><i></i></div>
    <div id="cl-items" class="cl-items"></div>
    <div class="ck-grp">
      <div class="grp-h"><div class="grp-t"><h3>Your drives</h3></div>
        <div class="chips"><button class="chip small" type="button" data-tool="defrag">Optimize or defrag</button>
          <button class="chip small" type="button" data-tool="cleanmgr">Windows Disk Cleanup</button></div></div>
      <div id="cl-drives" class="cl-drives"></div>
    </div>
    <div class="ck-grp">
      <div class="grp-h"><div class="grp-t"><h3>Windows health checks</h3>
        <p class="soft">These are Microsoft's own tools. Korvelin opens them for you.</p></div></div>
      <div class="tools" id="cl-tools"></div>
    </div>`;

  const goB = $('cl-go');
  const itemsE = $('cl-items');
  const drivesE = $('cl-drives');
  const scanE = $('cl-scan');
  const head = (t) => { $('cl-h').textContent = t; };

  let cs = null;     // the last scan: {items: [{id, name, about, sum, on}], drives}
  let busy = false;
  let armed = 0;     // the main chip's confirmation step, and its timer
  let armT = 0;
  let shownTotal = 0;

  const ticked = () => (cs ? cs.items.filter((i) => i.on && count(i.sum.files)) : []);

  // ---- The main chip ----------------------------------------------------------------------------

  const calm = () => {
    armed = 0;
    clearTimeout(armT);
    goB.classList.remove('danger', 'armed');
    goB.classList.add('main');
    const t = ticked();
    goB.disabled = busy || !t.length;
    if (cs && !cs.items.some((i) => count(i.sum.files))) goB.textContent = 'Nothing to clear';
    else if (!t.length) goB.textContent = 'Nothing ticked';
    else goB.textContent = `Clear ${size_(t.reduce((s, i) => s + count(i.sum.bytes), 0))}`;
  };

  // ---- Drawing ----------------------------------------------------------------------------------

  let countRaf = 0;
  const countTo = (from, to, ms) => {
    cancelAnimationFrame(countRaf);
    const n = $('cl-n');
    if (AP.still || ms <= 0) {
      n.textContent = size_(to);
      shownTotal = to;
      return;
    }
    const t0 = performance.now();
    const step = () => {
      const x = Math.min(1, (performance.now() - t0) / ms);
      const e = 1 - Math.pow(1 - x, 3);
      n.textContent = size_(from + (to - from) * e);
      if (x < 1) countRaf = requestAnimationFrame(step);
    };
    shownTotal = to;
    step();
  };

  const draw = () => {
    itemsE.textContent = '';
    cs.items.forEach((it, n) => {
      const files = count(it.sum.files);
      const e = mkE('label', 'cl-item' + (files ? '' : ' empty'));
      e.style.setProperty('--n', n);
      const box = mkE('input');
      box.type = 'checkbox';
      box.checked = it.on && !!files;
      box.disabled = !files;
      box.dataset.id = it.id;
      box.addEventListener('change', () => {
        it.on = box.checked;
        tone([box.checked ? 392 : 330], 0.02, 0.3);
        calm();
      });
      const t = mkE('span', 'cl-t');
      t.innerHTML = `<b>${esc(it.name)}</b><span class="soft">${esc(it.about)}</span>`;
      e.append(box, mkE('span', 'cl-box'), t, mkE('span', 'cl-size', files ? size_(it.sum.bytes) : 'Empty'));
      itemsE.append(e);
    });
    drivesE.textContent = '';
    if (!cs.drives.length) drivesE.append(mkE('p', 'soft', 'No drives could be read.'));
    for (const d of cs.drives) {
      const total = count(d.total);
      const free = Math.min(count(d.free), total);
      const used = total ? 1 - free / total : 0;
      const e = mkE('div', 'cl-drive' + (used > 0.9 ? ' full' : ''));
      const kind = d.spinning === true ? 'Hard drive. Defragmenting can help this one.'
        : d.spinning === false ? 'Solid-state drive. It does not need defragmenting. Windows tunes it in its own way.'
          : 'Windows can tell you if this one needs optimizing.';
      e.innerHTML = `<div class="cl-dt"><b>${esc(d.letter)} drive${d.windows === true ? ', with Windows' : ''}</b>`
        + `<span class="soft">${esc(size_(free))} free of ${esc(size_(total))}</span></div>`
        + '<div class="bar cl-bar"><i></i></div>'
        + `<p class="small soft">${kind}</p>`;
      drivesE.append(e);
      const bar = e.querySelector('.cl-bar > i');
      requestAnimationFrame(() => requestAnimationFrame(() => { bar.style.transform = `scaleX(${used})`; }));
    }
  };

  // The scan's items and drives, checked; ticks carried over by id from the previous scan.
  const take = (a, before) => {
    const items = (isObj(a) && Array.isArray(a.items) ? a.items.filter(isObj) : []).map((i) => {
      const sum = isObj(i.sum) ? i.sum : {};
      const id = str(i.id);
      return {
        id, name: str(i.name), about: str(i.about), sum: { files: count(sum.files), bytes: count(sum.bytes) },
        on: before ? before.get(id) === true : i.tick === true,
      };
    });
    const drives = isObj(a) && Array.isArray(a.drives) ? a.drives.filter(isObj) : [];
    return { items, drives };
  };
  const ticks = () => (cs ? new Map(cs.items.map((i) => [i.id, i.on])) : null);
  const total = () => cs.items.reduce((s, i) => s + count(i.sum.bytes), 0);

  const look4 = async () => {
    if (busy) return;
    busy = true;
    calm();
    scanE.hidden = false;
    head('Looking for leftovers');
    $('cl-total').hidden = true;
    const before = ticks();
    try {
      const [a] = await Promise.all([call('scan_clean'), wait(900)]);
      cs = take(a, before);
      const t = total();
      head(t > 1048576 ? 'This could go' : 'Already tidy');
      $('cl-total').hidden = false;
      countTo(0, t, 900);
      draw();
    } catch (e) {
      head('Could not look right now');
      say(str(e));
    } finally {
      scanE.hidden = true;
      busy = false;
      calm();
    }
  };
  $('cl-again').addEventListener('click', look4);

  // ---- Clearing ---------------------------------------------------------------------------------

  goB.addEventListener('click', async () => {
    const t = ticked();
    if (busy || !t.length) return;
    if (!armed) {
      armed = 1;
      const bin = t.some((i) => i.id === 'bin');
      goB.classList.add('armed', 'danger');
      goB.classList.remove('main');
      goB.textContent = bin ? 'Delete for good?' : 'Yes, clear it';
      say(bin ? 'This includes your Recycle Bin. It cannot be undone.' : 'Click again to clear. This cannot be undone.');
      clearTimeout(armT);
      armT = setTimeout(calm, 5000);
      return;
    }
    clearTimeout(armT);
    busy = true;
    goB.textContent = 'Clearing';
    goB.disabled = true;
    scanE.hidden = false;
    try {
      const [r] = await Promise.all([call('do_clean', { ids: t.map((i) => i.id) }), wait(900)]);
      const a = isObj(r) ? r : {};
      AP.burst(goB, 40);
      tone([392, 523, 659], 0.04, 0.9);
      const skipped = count(a.skipped);
      say(`Cleared ${size_(a.bytes)}.${skipped === 1 ? ' 1 file was in use, so it was left alone.'
        : skipped > 1 ? ` ${skipped} files were in use, so they were left alone.` : ''}`, 5200);
      const old = shownTotal;
      const before = ticks();
      try {
        cs = take(await call('scan_clean'), before);
        const now = total();
        head(now > 1048576 ? 'This is left' : 'All tidy');
        countTo(old, now, 1200);
        draw();
      } catch (e) {
        say(str(e));
      }
    } catch (e) {
      say(str(e));
    } finally {
      scanE.hidden = true;
      busy = false;
      calm();
    }
  });

  // ---- Tools ------------------------------------------------------------------------------------

  const TOOLS = [
    ['repair', 'Repair Windows files', 'Finds and fixes damaged system files. Can take 30 minutes or more.', 'Windows will ask for permission'],
    ['disk', 'Check your drive', 'Looks for errors on your Windows drive while you keep working.', 'Windows will ask for permission'],
    ['memory', 'Test your memory', 'Checks your RAM for faults. Needs a restart, so save your work first.', 'Windows lets you pick when'],
    ['history', 'Crash history', 'A day-by-day view of what crashed and when.', 'Opens Reliability Monitor'],
  ];
  const tool = (id) => {
    tone([392], 0.02, 0.3);
    call('open_tool', { id }).catch((e) => say(str(e)));
  };
  for (const [id, t, x, note] of TOOLS) {
    const b = mkE('button', 'tool');
    b.type = 'button';
    b.dataset.tool = id;
    b.innerHTML = `<b>${esc(t)}</b><span>${esc(x)}</span><small>${esc(note)}</small>`;
    $('cl-tools').append(b);
  }
  sec.querySelectorAll('[data-tool]').forEach((b) => b.addEventListener('click', () => tool(b.dataset.tool)));

  AP.onOpen('clean', () => { if (!cs) setTimeout(look4, 300); });
  AP.calc = Object.assign(AP.calc || {}, { size_ });
})();
