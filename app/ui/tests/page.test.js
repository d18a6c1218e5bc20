// The page shell in the real program: start-up order and timings, tabs, the sheet and `ask`, toasts,
// the sound setting, the window buttons, dropped files and the context menu, and text from the
// program shown as text.
const { test, expect } = require('./fixtures');
const { start } = require('./program');
const { door, bootAs, entered, countSounds, readJson, send } = require('./helpers');

let app;
test.afterEach(async () => { if (app) await app.stop(); app = null; });

const T0 = new Date('2030-03-04T10:00:00');

test.describe('start-up', () => {
  test('boot, then ready after at most 700 ms of fonts, then the entrance at most 14 s later', async ({ page }) => {
    app = await start();
    // the fonts never arrive and the program never answers `ready`: both waits run out
    await page.route('**/fonts/*.woff2', () => {});
    const d = await door(page, { ready: () => 'hold' });
    await page.clock.install({ time: T0 });
    await page.clock.pauseAt(T0.getTime() + 1000);
    await page.goto(app.url, { waitUntil: 'domcontentloaded' });
    await expect.poll(() => page.evaluate(() => window.AP.booted)).toBe(true);
    expect(d.names()[0]).toBe('boot');

    await page.clock.runFor(699);
    expect(d.count('ready')).toBe(0);
    await page.clock.runFor(1);
    await expect.poll(() => d.count('ready')).toBe(1);
    const [logo] = d.args('ready').map((a) => a.logo);
    const box = await page.locator('#lg0').boundingBox();
    expect(logo).toEqual([box.x + box.width / 2, box.y + box.height / 2, box.width * 28 / 64]);

    await page.clock.runFor(13999);
    await expect(page.locator('body')).toHaveClass(/\bpre\b/);
    await page.evaluate(() => { window.loads = 0; window.AP.loadB = () => { window.loads++; }; });
    await page.clock.runFor(1);
    await expect(page.locator('body')).toHaveClass(/\benter\b/);
    await expect(page.locator('body')).not.toHaveClass(/\bpre\b/);

    await page.clock.runFor(1699);
    await expect(page.locator('body')).toHaveClass(/\benter\b/);
    await page.clock.runFor(1);
    await expect(page.locator('body')).not.toHaveClass(/\benter\b/);
    // the Boost data 2600 ms after the entrance, once
    await page.clock.runFor(899);
    expect(await page.evaluate(() => window.loads)).toBe(0);
    await page.clock.runFor(1);
    expect(await page.evaluate(() => window.loads)).toBe(1);
  });

  test('the status poll every 2.5 s, skipped while the page is hidden', async ({ page }) => {
    app = await start();
    const d = await door(page);
    // time stands still from before the page loads: the polls come only when the test moves the clock
    await page.clock.install({ time: T0 });
    await page.clock.pauseAt(T0.getTime() + 1000);
    await page.goto(app.url);
    await entered(page);
    const before = d.count('status');
    await page.clock.runFor(2500);
    await expect.poll(() => d.count('status')).toBe(before + 1);
    await page.clock.runFor(2500);
    await expect.poll(() => d.count('status')).toBe(before + 2);
    await page.evaluate(() => Object.defineProperty(document, 'hidden', { value: true, configurable: true }));
    await page.clock.runFor(7500);
    await page.waitForTimeout(200);
    expect(d.count('status')).toBe(before + 2);
  });

  test('fonts that are ready at once do not hold `ready` back, and its answer lets the page in', async ({ page }) => {
    app = await start();
    const d = await door(page);
    await page.clock.install({ time: T0 });
    await page.clock.pauseAt(T0.getTime() + 1000);
    await page.goto(app.url);
    await expect.poll(() => d.names().slice(0, 2)).toEqual(['boot', 'ready']);
    await entered(page);
  });

  test('a failed or malformed boot keeps the defaults and sends no write', async ({ page }) => {
    for (const answer of [{ err: 'Something broke.' }, { ok: [1, 2] }, { ok: { narvo: null, status: {} } }]) {
      app = await start();
      const d = await door(page, { boot: () => answer });
      await page.goto(app.url);
      await entered(page);
      expect(await page.evaluate(() => window.AP.booted)).toBe(false);
      await page.click('#snd');
      await expect(page.locator('#snd')).toHaveAttribute('aria-pressed', 'false');
      expect(await send(page, 'save_narvo', { cfg: {}, art: {} }))
        .toEqual({ err: 'Korvelin did not finish starting, so nothing was changed. Please open it again.' });
      expect(d.count('set_sound') + d.count('save_narvo')).toBe(0);
      expect(readJson(app.data, 'app.json')).toBeNull();
      expect(readJson(app.data, 'narvo.json')).toBeNull();
      await page.unroute('**/__frame/ipc');
      await app.stop();
      app = null;
    }
  });

  test('the Narvo page is opened at the entrance when the program asks for it', async ({ page }) => {
    app = await start({ args: ['--narvo-page'] });
    await page.goto(app.url);
    await entered(page);
    await expect(page.locator('#tb-narvo')).toHaveAttribute('aria-selected', 'true');
    await expect(page.locator('#p-narvo')).toBeVisible();
    await expect(page.locator('#panel')).toHaveClass(/\bdark\b/);
  });
});

test.describe('tabs', () => {
  test.beforeEach(async ({ page }) => {
    app = await start();
  });

  test('click and arrow keys switch pages; the shown tab does nothing', async ({ page }) => {
    const sounds = await countSounds(page);
    await page.goto(app.url);
    await entered(page);
    const shown = async (k) => {
      await expect(page.locator(`#tb-${k}`)).toHaveAttribute('aria-selected', 'true');
      await expect(page.locator(`#tb-${k}`)).toHaveAttribute('tabindex', '0');
      await expect(page.locator(`#p-${k}`)).toBeVisible();
      await expect.poll(() => page.locator('#view > .page:not([hidden])').count()).toBe(1);
      expect(await page.evaluate(() => window.AP.pg)).toBe(k);
    };
    await page.click('#tb-diag');
    await shown('diag');
    await expect(page.locator('body')).toHaveClass(/\btight\b/);
    await expect(page.locator('#tb-home')).toHaveAttribute('tabindex', '-1');

    const n = (await sounds()).oscillators;
    expect(n).toBeGreaterThan(0);  // the page tone
    await page.click('#tb-diag');
    await page.waitForTimeout(300);
    expect((await sounds()).oscillators).toBe(n);

    await page.focus('#tb-diag');
    await page.keyboard.press('ArrowRight');
    await shown('boost');
    await expect(page.locator('#tb-boost')).toBeFocused();
    await page.click('#tb-home');
    await shown('home');
    await expect(page.locator('body')).not.toHaveClass(/\btight\b/);
    await page.keyboard.press('ArrowLeft');  // wraps round to the last tab
    await shown('cat');
    await expect(page.locator('#tb-cat')).toBeFocused();
    await page.keyboard.press('ArrowRight');
    await shown('home');
    // the pill sits under the selected tab
    await page.waitForTimeout(700);
    const [pill, tab] = await Promise.all([page.locator('#pill').boundingBox(), page.locator('#tb-home').boundingBox()]);
    expect(Math.abs(pill.x - tab.x)).toBeLessThan(1.5);
    expect(Math.abs(pill.width - tab.width)).toBeLessThan(1.5);
  });

  test('a feature page added before another takes its place in the tabs and the arrow order', async ({ page }) => {
    await page.goto(app.url);
    await entered(page);
    const same = await page.evaluate(() => {
      window.opened = 0;
      const s = window.AP.addPage('demo', 'Demo', '<p class="x">runs</p>', () => { window.opened++; }, 'pc');
      return s === window.AP.addPage('demo', 'Other', '', null, 'home');
    });
    expect(same).toBe(true);
    const order = await page.evaluate(() => [...document.querySelectorAll('#nav .tab')].map((t) => t.id));
    expect(order).toEqual(['tb-home', 'tb-diag', 'tb-boost', 'tb-bench', 'tb-demo', 'tb-pc', 'tb-clean', 'tb-narvo', 'tb-cat']);
    const sections = await page.evaluate(() => [...document.querySelectorAll('#view > .page')].map((t) => t.id));
    expect(sections.indexOf('p-demo')).toBe(sections.indexOf('p-pc') - 1);
    await page.click('#tb-bench');
    await page.keyboard.press('ArrowRight');
    await expect(page.locator('#p-demo .x')).toBeVisible();
    expect(await page.evaluate(() => window.opened)).toBe(1);
  });

  test('at the smallest window every tab is in view without scrolling', async ({ page }) => {
    await page.setViewportSize({ width: 720, height: 620 });
    await page.goto(app.url);
    await entered(page);
    const fit = await page.evaluate(() => {
      const nav = document.getElementById('nav');
      const box = nav.getBoundingClientRect();
      const out = [...nav.querySelectorAll('.tab')].filter((t) => {
        const r = t.getBoundingClientRect();
        return r.left < box.left - 0.5 || r.right > box.right + 0.5;
      }).map((t) => t.textContent);
      return { overflow: nav.scrollWidth - nav.clientWidth, out };
    });
    expect(fit).toEqual({ overflow: 0, out: [] });
  });

  test('the Narvo-only window has two tabs only', async ({ page }) => {
    await bootAs(page, { solo: true });
    await page.goto(app.url);
    await entered(page);
    expect(await page.title()).toBe('Narvo');
    await expect(page.locator('body')).toHaveClass(/\bsolo\b/);
    await expect(page.locator('#nav .tab:visible')).toHaveCount(2);
    await expect(page.locator('#tb-narvo')).toHaveAttribute('aria-selected', 'true');
    await expect(page.locator('#lg1')).toBeVisible();
    await expect(page.locator('#gear')).toBeHidden();
    await page.focus('#tb-narvo');
    await page.keyboard.press('ArrowRight');
    await expect(page.locator('#tb-cat')).toBeFocused();
    await page.keyboard.press('ArrowRight');
    await expect(page.locator('#tb-narvo')).toBeFocused();
    await page.keyboard.press('ArrowLeft');
    await expect(page.locator('#tb-cat')).toHaveAttribute('aria-selected', 'true');
    await page.evaluate(() => window.AP.open_('diag'));
    expect(await page.evaluate(() => window.AP.pg)).toBe('cat');
  });
});

test.describe('sheet', () => {
  test.beforeEach(async ({ page }) => {
    app = await start();
    await page.goto(app.url);
    await entered(page);
  });

  const asking = (page, danger = false) => page.evaluate((dg) => {
    window.answer = 'waiting';
    window.AP.ask('Turn <b>this</b> on?', '<p class="q">It can be put back.</p>', 'Turn it on', dg).then((a) => { window.answer = a; });
  }, danger);
  const answer = (page) => page.evaluate(() => window.answer);

  test('ask answers yes only from its yes chip', async ({ page }) => {
    const ways = [
      ['yes chip', () => page.click('#modb .chip.main'), true],
      ['Cancel', () => page.click('#modb .chip:not(.main)'), false],
      ['close button', () => page.click('#modx'), false],
      ['Escape', () => page.keyboard.press('Escape'), false],
      ['the dim layer', () => page.mouse.click(8, 300), false],
    ];
    for (const [how, act, want] of ways) {
      await asking(page);
      await expect(page.locator('#mod')).toBeVisible();
      await expect(page.locator('body')).toHaveClass(/\bsheet-on\b/);
      await expect(page.locator('#mod-t')).toHaveText('Turn <b>this</b> on?');
      await expect(page.locator('#modb .q')).toHaveText('It can be put back.');
      await expect(page.locator('#modb .chip.main')).toBeFocused();
      await act();
      await expect(page.locator('#mod')).toBeHidden();
      await expect.poll(() => answer(page), how).toBe(want);
      await expect(page.locator('body')).not.toHaveClass(/\bsheet-on\b/);
    }
  });

  test('a click inside the card keeps it open; Escape with no sheet does nothing', async ({ page }) => {
    await page.keyboard.press('Escape');
    await expect(page.locator('#mod')).toBeHidden();
    await asking(page, true);
    await expect(page.locator('#mod-card')).toHaveClass(/\bdanger\b/);
    await expect(page.locator('#modb .chip.main')).toHaveClass(/\bdanger\b/);
    await expect(page.locator('#mod-t .bang')).toHaveText('!');
    await page.click('#modb .q');
    await page.waitForTimeout(200);
    await expect(page.locator('#mod')).toBeVisible();
    expect(await answer(page)).toBe('waiting');
  });

  test('a sheet that replaces an open question settles it as no', async ({ page }) => {
    await asking(page);
    await page.evaluate(() => window.AP.openMod((b) => { b.innerHTML = '<h2 id="mod-t">Other</h2><button class="chip main">Go</button>'; }));
    await expect.poll(() => answer(page)).toBe(false);
    await expect(page.locator('#mod-t')).toHaveText('Other');
    await expect(page.locator('#modb .chip.main')).toBeFocused();
    // a second question replacing the first: each gets its own answer
    await page.evaluate(() => {
      window.a1 = window.a2 = 'waiting';
      window.AP.ask('One', '', 'Yes').then((a) => { window.a1 = a; });
      window.AP.ask('Two', '', 'Yes').then((a) => { window.a2 = a; });
    });
    await expect.poll(() => page.evaluate(() => window.a1)).toBe(false);
    await page.click('#modb .chip.main');
    await expect.poll(() => page.evaluate(() => window.a2)).toBe(true);
    expect(await page.evaluate(() => window.a1)).toBe(false);
  });
});

test.describe('toasts and text from the program', () => {
  test('a command error is shown unchanged, and markup from the program stays text', async ({ page }) => {
    app = await start();
    const violations = [];
    page.on('console', (m) => { if (m.type() === 'error') violations.push(m.text() + ' ' + m.location().url); });
    await page.addInitScript(() => {
      window.__csp = 0;
      document.addEventListener('securitypolicyviolation', () => { window.__csp++; });
    });
    await page.goto(app.url);
    await entered(page);
    const err = await page.evaluate(() => window.AP.call('test_echo', { text: 5 }).catch((e) => { window.AP.say(e); return e; }));
    expect(err).toBe('invalid args `text` for command `test_echo`: invalid type: integer `5`, expected a string');
    await expect(page.locator('#toast')).toHaveText(err);
    await expect(page.locator('#toast')).toHaveClass(/\bon\b/);

    const markup = '<img src=x onerror="window.__xss=1"><b>bold</b> & "quoted"';
    await page.evaluate((m) => window.AP.call('test_echo', { text: m }).then((t) => window.AP.say(t)), markup);
    await expect(page.locator('#toast')).toHaveText(markup);
    expect(await page.locator('#toast *').count()).toBe(0);
    expect(await page.evaluate((m) => window.AP.esc(m), markup))
      .toBe('&lt;img src=x onerror=&quot;window.__xss=1&quot;&gt;&lt;b&gt;bold&lt;/b&gt; &amp; &quot;quoted&quot;');
    await page.waitForTimeout(300);
    expect(await page.evaluate(() => [window.__xss, window.__csp])).toEqual([undefined, 0]);
    expect(violations).toEqual([]);
  });

  test('a toast replaces the one shown and restarts its timer', async ({ page }) => {
    app = await start();
    await page.clock.install({ time: T0 });
    await page.goto(app.url);
    await entered(page);
    await page.clock.pauseAt(T0.getTime() + 60000);
    await page.evaluate(() => window.AP.say('first', 1000));
    await page.clock.runFor(800);
    await page.evaluate(() => window.AP.say('second', 1000));
    await page.clock.runFor(800);
    await expect(page.locator('#toast')).toHaveClass(/\bon\b/);
    await expect(page.locator('#toast')).toHaveText('second');
    await page.clock.runFor(200);
    await expect(page.locator('#toast')).not.toHaveClass(/\bon\b/);
  });
});

test.describe('sound', () => {
  test('the sound button round trip through set_sound, app.json and local storage', async ({ page }) => {
    app = await start();
    const sounds = await countSounds(page);
    const d = await door(page);
    await page.goto(app.url);
    await entered(page);
    await expect(page.locator('#snd')).toHaveAttribute('aria-pressed', 'true');
    await page.click('#snd');
    await expect(page.locator('#snd')).toHaveAttribute('aria-pressed', 'false');
    await expect(page.locator('#snd')).toHaveAttribute('title', 'Sound off');
    expect(await page.evaluate(() => localStorage.getItem('korvelin-sound'))).toBe('false');
    await expect.poll(() => readJson(app.data, 'app.json')).toMatchObject({ mute: true });
    expect(d.args('set_sound')).toEqual([{ on: false }]);

    // sound off: no audio at all, not even the page tones
    await page.reload();
    await entered(page);
    await expect(page.locator('#snd')).toHaveAttribute('aria-pressed', 'false');
    await page.click('#tb-diag');
    await page.evaluate(() => window.AP.tone([440, 523], 0.03, 0.5));
    expect(await sounds()).toEqual({ contexts: 0, oscillators: 0 });

    await page.click('#snd');
    await expect(page.locator('#snd')).toHaveAttribute('title', 'Sound on');
    await expect.poll(() => readJson(app.data, 'app.json')).toMatchObject({ mute: false });
    expect((await sounds()).oscillators).toBeGreaterThan(0);  // the mew
  });

  test('local storage decides the sound when it holds a boolean, else boot does', async ({ page }) => {
    app = await start();
    await page.goto(app.url);
    await entered(page);
    const cases = [
      // stored text, app.json sound, shown
      ['false', true, 'false'],
      ['true', false, 'true'],
      [null, false, 'false'],
      [null, true, 'true'],
      ['{x', false, 'false'],
      ['{x', true, 'true'],
      ['5', false, 'false'],
    ];
    for (const [kept, on, shown] of cases) {
      expect(await send(page, 'set_sound', { on })).toEqual({ ok: null });
      await page.evaluate((k) => (k === null ? localStorage.removeItem('korvelin-sound') : localStorage.setItem('korvelin-sound', k)), kept);
      await page.reload();
      await entered(page);
      await expect(page.locator('#snd'), `${kept} / ${on}`).toHaveAttribute('aria-pressed', shown);
    }
  });

  test('tone: two voices 70 ms apart, each with its 2.01x partial', async ({ page }) => {
    app = await start();
    await page.addInitScript(() => {
      window.__osc = [];
      const C = window.AudioContext;
      window.AudioContext = class extends C {
        createOscillator() {
          const o = super.createOscillator();
          const rec = { f: 0, start: null, stop: null };
          window.__osc.push(rec);
          const st = o.start.bind(o);
          const sp = o.stop.bind(o);
          o.start = (t) => { rec.f = o.frequency.value; rec.start = t; st(t); };
          o.stop = (t) => { rec.stop = t; sp(t); };
          return o;
        }
      };
    });
    await page.goto(app.url);
    await entered(page);
    const osc = await page.evaluate(() => { window.__osc = []; window.AP.tone([440, 523], 0.03, 0.5); return window.__osc; });
    const t = osc[0].start;
    const rel = (v) => Math.round((v - t) * 1000) / 1000;
    expect(osc.map((o) => Math.round(o.f * 100) / 100)).toEqual([440, 884.4, 523, 1051.23]);
    expect(osc.map((o) => [rel(o.start), rel(o.stop)])).toEqual([[0, 0.5], [0, 0.5], [0.07, 0.57], [0.07, 0.57]]);
  });
});

test.describe('window', () => {
  test('the window buttons drive the window, one motion at a time; Close ends the program', async ({ page }) => {
    app = await start();
    const d = await door(page);
    await page.goto(app.url);
    await entered(page);
    const twice = (id) => page.evaluate((i) => { const b = document.getElementById(i); b.click(); b.click(); }, id);
    await twice('wmax');
    await expect(page.locator('body')).toHaveClass(/\bw-in\b/);
    await expect.poll(() => d.count('frame:toggle_maximize')).toBe(1);
    await page.waitForTimeout(300);
    expect(d.count('frame:toggle_maximize')).toBe(1);
    await twice('wmin');
    await expect.poll(() => d.count('frame:minimize')).toBe(1);
    await page.waitForTimeout(400);
    expect(d.count('frame:minimize')).toBe(1);
    await page.click('#wx');
    expect(await app.exited()).toBe(0);
  });

  test('a file dropped on the page is ignored; the context menu opens only on input fields', async ({ page }) => {
    app = await start();
    await page.goto(app.url);
    await entered(page);
    const r = await page.evaluate(() => {
      const input = document.createElement('input');
      document.getElementById('p-home').append(input);
      const fire = (el, type) => {
        const e = new MouseEvent(type, { bubbles: true, cancelable: true });
        el.dispatchEvent(e);
        return e.defaultPrevented;
      };
      const drop = (type) => {
        const e = new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: new DataTransfer() });
        document.getElementById('panel').dispatchEvent(e);
        return e.defaultPrevented;
      };
      return { menu: fire(document.getElementById('hi'), 'contextmenu'), input: fire(input, 'contextmenu'),
        over: drop('dragover'), drop: drop('drop') };
    });
    expect(r).toEqual({ menu: true, input: false, over: true, drop: true });
  });
});
