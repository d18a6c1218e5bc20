// The cat studio "Your Korv" in the real program: every choice applied to every cat, kept in
// korvelin-cat and baked into the companion's cat picture; what a start takes from a stored look;
// the name; "Surprise me" and "Back to Korv"; petting; the breed thumbnails.
const { test, expect } = require('./fixtures');
const { start } = require('./program');
const { door, entered } = require('./helpers');
const { decode } = require('./pictures');

let app;
test.beforeEach(async () => { app = await start(); });
test.afterEach(async () => { await app.stop(); });

const look = (g, v) => `#p-cat [data-look="${g}"][data-v="${v}"]`;
const studio = async (page) => {
  await page.goto(app.url);
  await entered(page);
  await page.click('#tb-cat');
};
const kept = (page) => page.evaluate(() => JSON.parse(localStorage.getItem('korvelin-cat')));
// the Narvo preview's cat is made once the page has settled (or the Narvo page opens)
const cats = async (page) => {
  await page.waitForFunction(() => window.AP.pv);
  return page.evaluate(() => [window.AP.cats.stage.look, window.AP.cats.studio.look, window.AP.pv.cat.look]);
};
// A seeded Math.random for the page, so pet reactions and "Surprise me" repeat.
const seed = (page) => page.addInitScript(() => {
  let a = 7;
  Math.random = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
});

test('the studio\'s choices reach every cat, stay for the next start and are baked for the companion', async ({ page }) => {
  const d = await door(page);
  await studio(page);
  await page.click(look('breed', 'maine'));
  await expect(page.locator('#st-coat')).toHaveText('Coat: Cocoa');
  await expect(page.locator('#st-eye')).toHaveText('Eyes: Gold');
  for (const [g, v] of [['coat', 'lilac'], ['pat', 'calico'], ['eye', 'sky'], ['acc', 'bell'], ['nap', 'flop'], ['bed', 'cushion']]) {
    await page.click(look(g, v));
  }
  await page.fill('#st-name', '  Biscuit  ');
  const want = { breed: 'maine', coat: 'lilac', pat: 'calico', eye: 'sky', acc: 'bell', nap: 'flop', bed: 'cushion' };
  await expect.poll(() => kept(page)).toEqual({ ...want, name: 'Biscuit' });
  expect(await cats(page)).toEqual([want, want, want]);
  await expect(page.locator('#st-coat')).toHaveText('Coat: Lilac');
  await expect(page.locator('#st-eye')).toHaveText('Eyes: Sky');
  await expect(page.locator('#c1')).toHaveAttribute('aria-label', 'Biscuit, moving around. Click to pet it.');

  // the companion's cat is this cat, asleep on its cushion
  const mine = decode(Buffer.from((await page.evaluate(() => window.AP.nv.bakeCat(false).toDataURL())).split(',')[1], 'base64'));
  let strip = null;
  await expect.poll(() => {
    const strips = d.args('save_narvo').filter((s) => s.art.cat);
    strip = decode(Buffer.from(strips[strips.length - 1].art.cat, 'base64'));
    return Buffer.from(strip.data).equals(Buffer.from(mine.data));
  }).toBe(true);
  const colours = new Set();
  for (let i = 0; i < strip.data.length; i += 4) if (strip.data[i + 3]) colours.add(strip.data.subarray(i, i + 3).join());
  expect(colours.has('140,88,56')).toBe(true);  // the cushion's outline
  expect(colours.has('185,164,207') || colours.has('201,187,216')).toBe(true);  // lilac fur, plain or lit

  // the nap chips of the Narvo page follow the studio and edit the same look
  await page.click('#tb-narvo');
  await expect(page.locator('#p-narvo [data-g="nap"][data-v="flop"]')).toHaveAttribute('aria-pressed', 'true');
  await page.click('#p-narvo [data-g="bed"][data-v="floor"]');
  await expect.poll(() => kept(page)).toMatchObject({ bed: 'floor' });
  await expect.poll(() => page.evaluate(() => window.AP.pv.cat.act)).toBe('sleep');

  await page.reload();
  await entered(page);
  await page.click('#tb-cat');
  for (const [g, v] of Object.entries({ ...want, bed: 'floor' })) await expect(page.locator(look(g, v)), g).toHaveAttribute('aria-pressed', 'true');
  expect(await page.inputValue('#st-name')).toBe('Biscuit');
});

test('a stored look: taken whole or not at all, with its nap, spot and name checked on their own', async ({ page }) => {
  const cases = [
    [{ breed: 'bengal', coat: 'honey', pat: 'spots', eye: 'leaf', acc: 'scarf', nap: 'side', bed: 'cushion', name: 'Pepper' },
      { breed: 'bengal', coat: 'honey', pat: 'spots', eye: 'leaf', acc: 'scarf', nap: 'side', bed: 'cushion' }, 'Pepper'],
    [{ breed: 'bengal', coat: 'plaid', pat: 'spots', eye: 'leaf', acc: 'scarf', name: 'Pepper' },
      { breed: 'korv', coat: 'apricot', pat: 'tabby', eye: 'bark', acc: 'none', nap: 'any', bed: 'floor' }, 'Pepper'],
    [{ breed: 'sphynx', coat: 'blush', pat: 'solid', eye: 'sky', acc: 'none', nap: 'hammock', bed: 'constructor' },
      { breed: 'sphynx', coat: 'blush', pat: 'solid', eye: 'sky', acc: 'none', nap: 'any', bed: 'floor' }, 'Korv'],
    [{ breed: 'toString', coat: 'blush', pat: 'solid', eye: 'sky', acc: 'none', name: 'A very long cat name indeed' },
      { breed: 'korv', coat: 'apricot', pat: 'tabby', eye: 'bark', acc: 'none', nap: 'any', bed: 'floor' }, 'A very long ca'],
    ['not json', { breed: 'korv', coat: 'apricot', pat: 'tabby', eye: 'bark', acc: 'none', nap: 'any', bed: 'floor' }, 'Korv'],
  ];
  await page.goto(app.url);
  for (const [stored, want, name] of cases) {
    await page.evaluate((v) => localStorage.setItem('korvelin-cat', typeof v === 'string' ? v : JSON.stringify(v)), stored);
    await page.reload();
    await entered(page);
    expect(await cats(page)).toEqual([want, want, want]);
    // written back in its cleaned form
    expect(await kept(page)).toEqual({ ...want, name });
  }
});

test('names, "Surprise me" and "Back to Korv"', async ({ page }) => {
  await seed(page);
  await studio(page);
  await expect(page.locator('#st-name')).toHaveAttribute('maxlength', '14');
  await page.fill('#st-name', '     ');
  await expect.poll(() => kept(page)).toMatchObject({ name: 'Korv' });
  await page.click(look('nap', 'curl'));
  await page.click(look('bed', 'cushion'));
  const seen = new Set();
  for (let i = 0; i < 6; i++) {
    await page.click('#st-rand');
    const k = await kept(page);
    seen.add(k.breed + k.coat + k.pat + k.eye + k.acc);
    expect(k).toMatchObject({ nap: 'curl', bed: 'cushion' });
  }
  expect(seen.size).toBeGreaterThan(4);
  await page.fill('#st-name', 'Miso');
  await page.click('#st-reset');
  expect(await kept(page)).toEqual({ breed: 'korv', coat: 'apricot', pat: 'tabby', eye: 'bark', acc: 'none', nap: 'any', bed: 'floor', name: 'Korv' });
  expect(await page.inputValue('#st-name')).toBe('Korv');
  // a breed brings its own coat, pattern and eyes; the jump is a short pet
  await page.click(look('breed', 'siamese'));
  expect(await kept(page)).toMatchObject({ breed: 'siamese', coat: 'cocoa', pat: 'points', eye: 'sky' });
  expect(await page.evaluate(() => [window.AP.cats.studio.act, window.AP.cats.studio.dur])).toEqual(['pet', 0.9]);
});

test('petting: a reaction never follows itself, also across the two cats; the studio\'s actions and drawing', async ({ page }) => {
  await seed(page);
  await studio(page);
  const seen = [];
  for (let i = 0; i < 60; i++) {
    const which = i % 3 === 0 ? 'stage' : 'studio';
    seen.push(await page.evaluate((w) => {
      window.AP.petIt(window.AP.cats[w]);
      return window.AP.cats[w].act;
    }, which));
  }
  expect(seen.filter((a, i) => i && a === seen[i - 1])).toEqual([]);
  expect(new Set(seen).size).toBe(6);
  // a click on the canvas pets (a pointer coming near it first may draw a swat, so the click alone)
  await page.$eval('#c1', (c) => c.click());
  expect(['pet', 'bump', 'roll', 'hop', 'stretch', 'look']).toContain(await page.evaluate(() => window.AP.cats.studio.act));

  for (const [label, act] of [['Flick tail', 'flick'], ['Loaf', 'loaf'], ['Nap', 'sleep'], ['Head bump', 'bump']]) {
    await page.click(`#p-cat .st-acts .chip:text-is("${label}")`);
    expect(await page.evaluate(() => window.AP.cats.studio.act)).toBe(act);
  }
  await page.click('#p-cat [data-draw="led"]');
  await expect(page.locator('#p-cat [data-draw="led"]')).toHaveAttribute('aria-pressed', 'true');
  await expect(page.locator('#st-stage')).toHaveClass(/\bdark\b/);
  expect(await page.evaluate(() => [document.getElementById('c1').width, document.getElementById('c1').height])).toEqual([728, 364]);
  await page.click('#p-cat [data-draw="pixel"]');
  expect(await page.evaluate(() => document.getElementById('c1').width)).toBe(182);
});

test('with reduced motion a pet shows at once; the breed thumbnails never move', async ({ page }) => {
  await page.emulateMedia({ reducedMotion: 'reduce' });
  await studio(page);
  // every reaction, the short hop and swat too, is seen at once and is still the one picked
  const pets = await page.evaluate(() => {
    const c = window.AP.cats.studio;
    const out = [];
    for (let i = 0; i < 40; i++) {
      window.AP.petIt(c);
      out.push({ act: c.act, t: c.t, dur: c.dur });
    }
    for (const a of ['hop', 'swat', 'flick']) {
      c.do(a);
      window.AP.jumpIfStill(c);
      out.push({ act: c.act, t: c.t, dur: c.dur });
    }
    return out;
  });
  for (const p of pets) {
    expect(['pet', 'bump', 'roll', 'hop', 'stretch', 'look', 'swat', 'flick']).toContain(p.act);
    expect(p.t).toBeGreaterThanOrEqual(Math.min(14 / 12, p.dur - 2 / 12) - 1e-9);
    expect(p.t).toBeLessThan(p.dur);
  }
  expect(pets.some((p) => p.act === 'hop')).toBe(true);
  const thumbs = () => page.evaluate(() => [...document.querySelectorAll('#p-cat .breed canvas')].map((c) => c.toDataURL()));
  // drawn one a frame after the studio opens: wait until each has its cat
  await expect.poll(() => page.evaluate(() => [...document.querySelectorAll('#p-cat .breed canvas')]
    .every((c) => c.getContext('2d').getImageData(0, 0, c.width, c.height).data.some((v, i) => i % 4 === 3 && v)))).toBe(true);
  const before = await thumbs();
  await page.waitForTimeout(1500);
  expect(await thumbs()).toEqual(before);
});
