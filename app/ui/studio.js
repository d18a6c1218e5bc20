// Korv's look and name for every cat of the page (the window cat on Home, the studio cat, the Narvo
// preview's cat and the pictures baked for the companion), kept in local storage under korvelin-cat;
// the studio page "Your Korv" that chooses them; petting; the cats watching the pointer.
(() => {
  'use strict';

  const AP = window.AP;
  const Cat = window.Cat;
  const { mkE, esc, $, tone, store } = AP;
  const { isObj } = AP;
  const { BREEDS, COATS, EYES, PATS, ACC, NAPS, BEDS, LOOK, has } = Cat;
  const cut = (s, n) => [...s].slice(0, n).join('');

  // ---- The look ---------------------------------------------------------------------------------

  let look = { ...LOOK };
  let name = 'Korv';
  {
    const k = store('korvelin-cat');
    const r = isObj(k) ? k : {};
    if (has(BREEDS, r.breed) && has(COATS, r.coat) && has(PATS, r.pat) && has(EYES, r.eye) && has(ACC, r.acc)) {
      look = {
        breed: r.breed, coat: r.coat, pat: r.pat, eye: r.eye, acc: r.acc,
        nap: has(NAPS, r.nap) ? r.nap : 'any', bed: has(BEDS, r.bed) ? r.bed : 'floor',
      };
    }
    if (typeof r.name === 'string' && r.name.trim()) name = cut(r.name, 14);
  }

  // ---- The studio page --------------------------------------------------------------------------

  const sec = $('p-cat');
  sec.classList.add('st');
  const chips = (g, obj) => Object.keys(obj).map((k) =>
    `<button type="button" class="chip small" data-look="${g}" data-v="${k}" aria-pressed="false">${esc(obj[k])}</button>`).join('');
  const ACTS = [['flick', 'Flick tail'], ['walk', 'Walk'], ['roll', 'Roll'], ['stretch', 'Stretch'], ['loaf', 'Loaf'],
    ['sleep', 'Nap'], ['hop', 'Hop'], ['swat', 'Swat'], ['bump', 'Head bump']];
  sec.innerHTML = `
<div class="two st-cols">
  <div class="st-left">
    <div class="st-stage" id="st-stage"><canvas id="c1" role="img"></canvas></div>
    <label class="fld st-name"><span>Name</span><input type="text" id="st-name" maxlength="14" spellcheck="false" autocomplete="off"></label>
    <div class="chips st-acts">${ACTS.map(([a, l]) => `<button type="button" class="chip small" data-act="${a}">${esc(l)}</button>`).join('')}</div>
    <div class="chips st-draw" role="group" aria-label="Drawing">
      <button type="button" class="chip small" data-draw="pixel" aria-pressed="true">Pixel</button>
      <button type="button" class="chip small" data-draw="led" aria-pressed="false">LED dots</button>
    </div>
  </div>
  <div class="st-right">
    <div class="grp"><h3>Breed</h3><div class="st-breeds">${Object.keys(BREEDS).map((k) => `
      <button type="button" class="breed" data-look="breed" data-v="${k}" aria-pressed="false" title="${esc(BREEDS[k].desc)}">
        <canvas width="137" height="91" aria-hidden="true"></canvas><span>${esc(BREEDS[k].name)}</span></button>`).join('')}
    </div></div>
    <div class="grp"><h3 id="st-coat">Coat: Apricot</h3><div class="st-sws" role="group" aria-labelledby="st-coat">${Object.keys(COATS).map((k) => `
      <button type="button" class="st-sw" data-look="coat" data-v="${k}" aria-pressed="false" title="${esc(COATS[k].label)}" aria-label="${esc(COATS[k].label)}"
        style="background:linear-gradient(135deg, ${COATS[k].fur} 50%, ${COATS[k].mark} 50%)"></button>`).join('')}
    </div></div>
    <div class="grp"><h3>Pattern</h3><div class="chips">${chips('pat', PATS)}</div></div>
    <div class="grp"><h3 id="st-eye">Eyes: Bark</h3><div class="st-sws" role="group" aria-labelledby="st-eye">${Object.keys(EYES).map((k) => `
      <button type="button" class="st-sw eye" data-look="eye" data-v="${k}" aria-pressed="false" title="${esc(EYES[k].label)}" aria-label="${esc(EYES[k].label)}"
        style="background:${EYES[k].c}"></button>`).join('')}
    </div></div>
    <div class="grp"><h3>Accessory</h3><div class="chips">${chips('acc', ACC)}</div></div>
    <div class="grp"><h3>Favorite nap</h3><div class="chips">${chips('nap', NAPS)}</div></div>
    <div class="grp"><h3>Nap spot</h3><div class="chips">${chips('bed', BEDS)}</div></div>
    <div class="chips st-end">
      <button type="button" class="chip" id="st-rand">Surprise me</button>
      <button type="button" class="chip" id="st-reset">Back to Korv</button>
    </div>
  </div>
</div>`;

  // A left column stays in view while the right one scrolls, as long as it fits in the page.
  const stick = (col) => {
    const page = col.closest('.page');
    const fit = () => col.classList.toggle('stick', col.offsetHeight + 48 <= page.clientHeight);
    if (window.ResizeObserver) {
      const ro = new ResizeObserver(fit);
      ro.observe(col);
      ro.observe(page);
    }
    fit();
  };
  stick(sec.querySelector('.st-left'));

  // ---- The cats ---------------------------------------------------------------------------------

  const c0 = $('c0');
  c0.hidden = false;
  const stage = new Cat(c0, { look });
  const c1 = $('c1');
  const studio = new Cat(c1, { look, w: window.innerWidth < 620 ? 84 : 104 });
  // The breed thumbnails, each drawn once: one a frame, after the page has entered or when the
  // studio opens, whichever is first.
  const thumbs = [...sec.querySelectorAll('.breed canvas')];
  let thumbsGo = false;
  const thumb = () => {
    const cv = thumbs.shift();
    if (!cv) return;
    const b = BREEDS[cv.parentElement.dataset.v];
    const t = new Cat(cv, { auto: false, look: { ...LOOK, breed: cv.parentElement.dataset.v, coat: b.coat, pat: b.pat, eye: b.eye } });
    t.age = 1;
    t.shut = false;
    t.blink = 9;
    for (let i = 0; i < 9; i++) t.step(1 / 12, i < 8);
    requestAnimationFrame(thumb);
  };
  const thumbsSoon = () => {
    if (thumbsGo) return;
    thumbsGo = true;
    thumb();
  };
  const preview = () => (AP.pv ? AP.pv.cat : null);

  // Labels carry the cat's name.
  const labels = () => {
    c0.setAttribute('aria-label', `${name}, sitting on the window. Click to pet it.`);
    c1.setAttribute('aria-label', `${name}, moving around. Click to pet it.`);
  };

  // ---- Applying a look --------------------------------------------------------------------------

  const dress = (jump) => {
    if (AP.saveSoon) AP.saveSoon(true);
    document.querySelectorAll('[data-look]').forEach((b) => {
      b.setAttribute('aria-pressed', look[b.dataset.look] === b.dataset.v ? 'true' : 'false');
    });
    $('st-coat').textContent = `Coat: ${COATS[look.coat].label}`;
    $('st-eye').textContent = `Eyes: ${EYES[look.eye].label}`;
    for (const c of [stage, studio, preview()]) if (c) c.setLook(look);
    store('korvelin-cat', { ...look, name });
    labels();
    if (jump) {
      studio.do('pet');
      studio.dur = 0.9;
      tone([440, 587], 0.03, 0.45);
    }
  };
  const naptime = () => {
    studio.do('sleep');
    const p = preview();
    if (p) {
      p.do('sleep');
      p.dur = Infinity;
      for (let i = 0; i < 6; i++) p.step(1 / 12);
    }
    tone([392, 330, 262], 0.03, 0.7);
  };
  const setLook = (l) => {
    const next = { ...look };
    for (const k of Object.keys(LOOK)) if (l && typeof l[k] === 'string') next[k] = l[k];
    look = next;
  };

  // ---- Petting ----------------------------------------------------------------------------------

  const PETS = [['pet', 3, 'purr'], ['bump', 2.4, 'trill'], ['roll', 1.6, 'purr'], ['hop', 1.4, 'chirp'], ['stretch', 1, 'mew'], ['look', 1, 'trill']];
  let lastPet = null;
  const pick = (rand) => {
    const list = PETS.filter(([a]) => a !== lastPet);
    let v = rand() * list.reduce((s, [, w]) => s + w, 0);
    for (const p of list) {
      v -= p[1];
      if (v < 0) return p;
    }
    return list[list.length - 1];
  };
  // Without motion the reaction is shown at its peak at once: up to 14 frames in, but never past
  // the end of a short one (a hop lasts under 14 frames and would be over before it was seen).
  const jumpIfStill = (cat) => {
    if (!AP.still) return;
    const n = Math.min(14, Math.floor(cat.dur * 12) - 1);
    for (let i = 0; i < n; i++) cat.step(1 / 12);
  };
  const petIt = (cat) => {
    const [a, , sound] = pick(cat.rand);
    lastPet = a;
    cat.do(a);
    jumpIfStill(cat);
    setTimeout(() => AP[sound](), a === 'hop' ? 120 : 60);
  };
  c0.addEventListener('click', () => petIt(stage));
  c1.addEventListener('click', () => petIt(studio));

  // ---- Studio controls --------------------------------------------------------------------------

  const nameIn = $('st-name');
  nameIn.value = name;
  nameIn.addEventListener('input', () => {
    name = nameIn.value.trim() ? cut(nameIn.value.trim(), 14) : 'Korv';
    dress(false);
  });
  nameIn.addEventListener('change', () => { if (!nameIn.value.trim()) nameIn.value = name; });
  sec.addEventListener('click', (e) => {
    const b = e.target.closest('button');
    if (!b || !sec.contains(b)) return;
    if (b.dataset.act) {
      studio.do(b.dataset.act);
      jumpIfStill(studio);
    } else if (b.dataset.draw) {
      const led = b.dataset.draw === 'led';
      studio.led = led;
      c1.classList.toggle('led', led);
      $('st-stage').classList.toggle('dark', led);
      sec.querySelectorAll('[data-draw]').forEach((x) => x.setAttribute('aria-pressed', x === b ? 'true' : 'false'));
    } else if (b.dataset.look) {
      const k = b.dataset.look;
      const v = b.dataset.v;
      look = { ...look, [k]: v };
      if (k === 'breed') look = { ...look, coat: BREEDS[v].coat, pat: BREEDS[v].pat, eye: BREEDS[v].eye };
      if (k === 'nap' || k === 'bed') {
        dress(false);
        naptime();
      } else dress(true);
    } else if (b.id === 'st-rand') {
      const any = (o) => {
        const keys = Object.keys(o);
        return keys[Math.floor(studio.rand() * keys.length) % keys.length];
      };
      look = { ...look, breed: any(BREEDS), coat: any(COATS), pat: any(PATS), eye: any(EYES), acc: any(ACC) };
      dress(true);
    } else if (b.id === 'st-reset') {
      look = { ...LOOK };
      name = 'Korv';
      nameIn.value = name;
      dress(true);
    }
  });

  // ---- The window cat's cues, stepping and the pointer ------------------------------------------

  const home = () => AP.pg === 'home' && !AP.solo;
  const windowCat = (on) => stage.do(on ? 'stretch' : 'sleep');
  AP.onOpen('cat', thumbsSoon);
  AP.when('enter', () => {
    setTimeout(thumbsSoon, 1800);
    if (!home()) return;
    setTimeout(() => {
      const moods = ['look', 'stretch', 'hop', 'bump'];
      stage.do(moods[Math.floor(Math.random() * moods.length)]);
    }, 1450);
  });
  AP.onOpen('home', () => setTimeout(() => { if (home()) stage.do('look'); }, 350));
  AP.when('status', (s, changed) => { if (changed) windowCat(s.on); });
  AP.when('step', (dt) => {
    if (document.hidden) return;
    if (home()) stage.step(dt);
    if (AP.pg === 'cat') studio.step(dt);
  });

  let ptr = null;
  let ptrFrame = 0;
  const watch = () => {
    ptrFrame = 0;
    const [x, y] = ptr;
    for (const [cat, cv, on] of [[stage, c0, home()], [studio, c1, AP.pg === 'cat']]) {
      if (!on || !cv.offsetParent) continue;
      if (cat.watch(x, y, cv.getBoundingClientRect())) setTimeout(AP.chirp, 140);
    }
  };
  window.addEventListener('pointermove', (e) => {
    ptr = [e.clientX, e.clientY];
    if (!ptrFrame) ptrFrame = requestAnimationFrame(watch);
  }, { passive: true });
  setInterval(() => { stage.bored(); studio.bored(); }, 7000);

  Object.assign(AP, { dress, naptime, petIt, jumpIfStill, setLook, windowCat, stick, cats: { stage, studio } });
  Object.defineProperties(AP, {
    look: { get: () => ({ ...look }), enumerable: true },
    catName: { get: () => name, enumerable: true },
  });
  dress(false);
})();
