// The My PC page against the real program: the parts and gear as the program reads them, typed entries
// kept in app.json and handed back by boot, update links and BIOS steps by board maker; and the three
// gear tests in the sheet.
const { test, expect } = require('./fixtures');
const { start } = require('./program');
const { door, send, readJson } = require('./helpers');
const { openPage } = require('./pages');

let app;
test.afterEach(async () => { if (app) await app.stop(); app = null; });

const field = (page, key) => page.locator(`.pc-row[data-key="${key}"] .pc-f`);
const pill = (page, key) => page.locator(`.pc-row[data-key="${key}"] .pc-pill`);

test('the parts as the program found them, typed entries saved and handed back, links and BIOS steps by maker', async ({ page }) => {
  app = await start();
  const d = await door(page);
  await openPage(page, app, 'pc');
  await expect(page.locator('#pc-s')).toHaveText('What Korvelin found, and what you can fill in yourself. Anything you type stays on this PC.');
  const rep = (await send(page, 'diagnose')).ok;
  const gear = (await send(page, 'gear')).ok;
  const part = (n) => rep.parts.find((p) => p.name === n).value;
  await expect(field(page, 'cpu')).toHaveValue(part('Processor'));
  await expect(field(page, 'board')).toHaveValue(part('Motherboard'));
  await expect(field(page, 'scr')).toHaveValue(part('Screens'));
  await expect(field(page, 'mouse')).toHaveValue(gear.mice.map((m) => m.name).join(', '));
  await expect(field(page, 'head')).toHaveValue(gear.audio.map((m) => m.name).join(', '));
  await expect(pill(page, 'cpu')).toHaveText('Found');
  // My PC's reading serves as the Diagnose page's report until a checkup runs
  expect(await page.evaluate(() => window.AP.rep.parts.length)).toBe(rep.parts.length);
  expect(await page.evaluate(() => [window.AP.rep.net, window.AP.rep.sec])).toEqual([[], []]);

  // links: the report's driver link, the board maker's BIOS page, the gear's app
  const visible = await page.locator('.pc-row').evaluateAll((r) => r.filter((x) => !x.querySelector('.pc-up').hidden).map((x) => [x.dataset.key, x.querySelector('.pc-up').dataset.link]));
  expect(visible).toEqual([['gpu', rep.links.gpu], ['board', 'bios:msi'], ['bios', 'bios:msi'], ['mouse', gear.mice[0].link],
    ['kb', gear.keyboards[0].link], ['head', gear.audio[0].link]]);
  await expect(page.locator('#pc-bios h3')).toHaveText('BIOS steps for your MSI board');
  await expect(page.locator('#pc-bios li').first()).toHaveText('Turn on full memory speedPress Delete while the PC starts. Click the XMP, A-XMP or EXPO switch at the top of the screen.');

  // a typed board: stored, the steps and links follow it
  await field(page, 'board').fill('  ASUS ROG STRIX B650E-F  ');
  await field(page, 'board').press('Enter');
  await expect(page.locator('#toast')).toHaveText('Saved');
  await expect(pill(page, 'board')).toHaveText('Typed in');
  await expect(page.locator('#pc-bios h3')).toHaveText('BIOS steps for your ASUS board');
  await expect(page.locator('.pc-row[data-key="bios"] .pc-up')).toHaveAttribute('data-link', 'bios:asus');
  expect(readJson(app.data, 'app.json').pc).toEqual({ board: 'ASUS ROG STRIX B650E-F' });
  // a value typed equal to the found one is not stored
  await field(page, 'cpu').fill(part('Processor') + ' ');
  await field(page, 'cpu').press('Enter');
  await expect.poll(() => d.count('save_pc')).toBe(2);
  expect(d.args('save_pc')[1]).toEqual({ pc: { board: 'ASUS ROG STRIX B650E-F' } });
  await expect(pill(page, 'cpu')).toHaveText('Found');
  // a missing part typed in
  await field(page, 'win').fill('Windows 11 24H2');
  await field(page, 'win').press('Enter');
  await expect.poll(() => readJson(app.data, 'app.json').pc).toEqual({ board: 'ASUS ROG STRIX B650E-F', win: 'Windows 11 24H2' });

  // a new page life: boot hands the entries back
  await page.reload();
  await page.click('#tb-pc');
  await expect(field(page, 'board')).toHaveValue('ASUS ROG STRIX B650E-F');
  await expect(pill(page, 'win')).toHaveText('Typed in');
  // clearing a field removes the entry and shows the found value again
  await field(page, 'board').fill('');
  await field(page, 'board').press('Enter');
  await expect(field(page, 'board')).toHaveValue(part('Motherboard'));
  await expect(pill(page, 'board')).toHaveText('Found');
  await expect.poll(() => readJson(app.data, 'app.json').pc).toEqual({ win: 'Windows 11 24H2' });
  await page.locator('.pc-row[data-key="board"] .pc-up').click();
  await expect.poll(() => d.args('open_link').at(-1)).toEqual({ id: 'bios:msi' });
});

test('a part that cannot be read can be typed in, and a refused save is shown', async ({ page }) => {
  app = await start();
  await door(page, {
    diagnose: () => ({ ok: { parts: [{ name: 'Processor', value: 'Some CPU' }], checks: [], links: {}, board: '' } }),
    gear: () => ({ err: 'The device list could not be read.' }),
    save_pc: () => ({ err: 'That is too much text.' }),
  });
  await openPage(page, app, 'pc');
  await expect(page.locator('#pc-s')).toHaveText('Could not read your parts right now. You can still type them in.');
  await expect(pill(page, 'cpu')).toHaveText('Found');
  await expect(pill(page, 'board')).toHaveText('Missing');
  await expect(field(page, 'board')).toHaveAttribute('placeholder', 'Not found. Type it in');
  await expect(page.locator('#pc-bios')).toHaveText('BIOS stepsType in your motherboard above to see the BIOS steps for it.');
  await field(page, 'board').fill('Hewlett-Packard 8767');
  await field(page, 'board').press('Enter');
  await expect(page.locator('#toast')).toHaveText('That is too much text.');
  // the entry stays in the page
  await expect(pill(page, 'board')).toHaveText('Typed in');
  await expect(page.locator('#pc-bios h3')).toHaveText('BIOS steps for your HP board');
  await field(page, 'board').fill('Shpitz Board');
  await field(page, 'board').press('Enter');
  await expect(page.locator('#pc-bios h3')).toHaveText('BIOS steps');
  await expect(page.locator('#pc-bios li').last()).toContainText('Update with the update tool in your BIOS, using a file');
});

test('board makers and gear names', async ({ page }) => {
  app = await start();
  await page.goto(app.url);
  const r = await page.evaluate(() => {
    const { maker, gearName } = window.AP.calc;
    const m = (b) => (maker(b) || { name: null }).name;
    return {
      makers: ['MSI MAG B550', 'Micro-Star International Co., Ltd.', 'Hewlett-Packard 8767', 'HP 8767', 'Shpitz Board', 'AORUS ELITE',
        'Alienware Aurora', 'ASRock B650M', 'LENOVO 3717', 'ASUSTeK COMPUTER INC.', 'Acer Nitro', 'GIGABYTE B650'].map(m),
      gear: [
        gearName([{ name: 'HID-compliant mouse', brand: '' }, { name: 'G Pro', brand: 'Logitech' }, { name: 'Viper', brand: 'Razer' }]),
        gearName([{ name: 'HID-compliant mouse', brand: '' }, { name: 'USB Input Device', brand: '' }, { name: 'Gaming Mouse X', brand: '' }]),
        gearName([{ name: 'Standard PS/2 Keyboard', brand: '' }, { name: 'Generic USB Audio', brand: '' }]),
      ],
    };
  });
  expect(r.makers).toEqual(['MSI', 'MSI', 'HP', 'HP', null, 'Gigabyte', 'Dell', 'ASRock', 'Lenovo', 'ASUS', null, 'Gigabyte']);
  expect(r.gear).toEqual(['G Pro, Viper', 'Gaming Mouse X', '']);
});

test.describe('gear tests', () => {
  test('click test: presses, doubles under 40 ms, and the count in the sheet', async ({ page }) => {
    app = await start();
    await openPage(page, app, 'pc');
    const c = await page.evaluate(() => {
      const { clicks } = window.AP.calc;
      const ev = (l) => l.flatMap(([t, b]) => [{ t, down: true, button: b }, { t: t + 5, down: false, button: b }]);
      return [
        clicks(ev([[0, 0], [39, 0]])),
        clicks(ev([[0, 0], [40, 0]])),
        clicks(ev([[0, 0], [10, 2], [30, 0], [100, 2], [120, 2]])),
      ].map((x) => [x.clicks, x.presses, x.doubles]);
    });
    expect(c).toEqual([[2, 1, 1], [2, 2, 0], [5, 3, 2]]);

    await page.getByRole('button', { name: /^Click test/ }).click();
    await expect(page.locator('#mod-t')).toHaveText('Click test');
    await expect(page.locator('.ct-a')).toHaveText('Click to start');
    const pad = await page.locator('.ct-pad').boundingBox();
    await page.mouse.move(pad.x + pad.width / 2, pad.y + pad.height / 2);
    for (let i = 0; i < 3; i++) {
      await page.mouse.down();
      await page.mouse.up();
      await page.waitForTimeout(60);
    }
    await page.mouse.down({ button: 'right' });
    await page.mouse.up({ button: 'right' });
    await expect(page.locator('.ct-b')).toHaveText('4 clicks');
    await expect(page.locator('.ct-res p').first()).toHaveText('4 clicks from 4 presses.');
    await expect(page.locator('.ct-res')).toContainText('No double clicks');
    await expect(page.locator('.ct-a')).toHaveText(/clicks per second$/, { timeout: 8000 });
    await expect(page.locator('.ct-a')).toHaveText('0.8 clicks per second');
    await page.getByRole('button', { name: 'Start over' }).click();
    await expect(page.locator('.ct-a')).toHaveText('Click to start');
    await expect(page.locator('.ct-res')).toBeEmpty();
  });

  test('keyboard test: keys light up, chattering and stuck keys, all released on blur, and Esc closes it', async ({ page }) => {
    app = await start();
    await openPage(page, app, 'pc');
    const k = await page.evaluate(() => {
      const s = window.AP.calc.keyState();
      s.key('KeyA', true, false, 0);
      s.key('KeyA', false, false, 50);
      s.key('KeyA', true, false, 79);      // 29 ms after it came up: chatter
      s.key('KeyA', false, false, 100);
      s.key('KeyB', true, false, 0);
      s.key('KeyB', false, false, 50);
      s.key('KeyB', true, false, 80);      // 30 ms: fine
      s.key('KeyC', true, false, 100);
      s.key('KeyC', true, true, 120);      // an auto-repeat is never a chatter
      s.key('Digit1', true, false, 130);
      const held = s.most;
      const at6 = s.results(5200).map((r) => r[0]);
      const text = s.results(5200).map((r) => r[2]);
      s.blur(6000);
      return { bad: [...s.bad], held, at6, text, after: s.held.size, later: s.results(7000).map((r) => r[0]) };
    });
    expect(k.bad).toEqual(['KeyA']);
    expect(k.held).toBe(3);
    expect(k.at6).toEqual(['Chattering', 'Stuck?', '']);
    expect(k.text[0]).toBe('A sent a second press within 30 ms of letting go. A worn or dirty switch does this. Cleaning under the keycap can help.');
    expect(k.text[1]).toBe('B, C, 1 has been down for over 5 seconds without coming up.');
    expect(k.text[2]).toBe('Most keys held at once: 3. Some keyboards stop at 6 keys, or lose certain combinations. Gaming keyboards usually handle them all.');
    expect(k.after).toBe(0);
    expect(k.later).toEqual(['Chattering', '']);

    await page.getByRole('button', { name: /^Keyboard test/ }).click();
    await expect(page.locator('#mod-t')).toHaveText('Keyboard test');
    await expect(page.locator('.kt-k')).toHaveCount(77);
    await page.keyboard.down('Shift');
    await page.keyboard.down('KeyW');
    await expect(page.locator('#kt-held')).toHaveText('2');
    await expect(page.locator('.kt-k.down')).toHaveText(['W', 'Shift']);
    await page.keyboard.up('KeyW');
    await page.keyboard.up('Shift');
    await page.keyboard.press('Space');
    await page.keyboard.press('Tab');
    await expect(page.locator('#kt-most')).toHaveText('2');
    await expect(page.locator('#kt-tested')).toHaveText('4');
    await expect(page.locator('.kt-last')).toHaveText('Last key: Tab (Tab)');
    await expect(page.locator('.kt-res')).toHaveText(/^Most keys held at once: 2\./);
    await page.keyboard.press('Escape');
    await expect(page.locator('#mod')).toBeHidden();
    // the listeners are gone: keys reach the page again
    await page.locator('#pc-again').focus();
    await page.keyboard.press('Tab');
    await expect(page.locator('#pc-again')).not.toBeFocused();
  });

  test('controller check: a stick resting off centre is measured as drift', async ({ page }) => {
    app = await start();
    await page.addInitScript(() => {
      const pad = {
        index: 0, id: 'Xbox Wireless Controller (STANDARD GAMEPAD Vendor: 045e Product: 0b13)', connected: true,
        axes: [0.06, -0.08, 0.12, 0.16], buttons: Array.from({ length: 17 }, (_, i) => ({ pressed: i === 0, value: i === 0 ? 1 : i === 7 ? 0.5 : 0 })),
      };
      navigator.getGamepads = () => [pad, null, null, null];
    });
    await openPage(page, app, 'pc');
    const verdicts = await page.evaluate(() => [0, 0.049, 0.05, 0.149, 0.15].map((a) => window.AP.calc.drift(a)[0]));
    expect(verdicts).toEqual(['Steady', 'Steady', 'Slight', 'Slight', 'Drifting']);
    await page.getByRole('button', { name: /^Controller check/ }).click();
    await expect(page.locator('.gp-n')).toHaveText('Xbox Wireless Controller');
    await expect(page.locator('.gp-s span')).toHaveText(['Left stick', 'Right stick']);
    await expect(page.locator('.gp-b')).toHaveCount(17);
    await expect(page.locator('.gp-b.on')).toHaveText(['0']);
    await expect(page.locator('.gp-b').nth(7)).toHaveText('0.50');
    await expect(page.locator('.gp-v')).toHaveText(['0.10', '0.20']);
    await page.getByRole('button', { name: 'Measure drift' }).click();
    await expect(page.getByRole('button', { name: 'Hands off the sticks' })).toBeDisabled();
    await expect(page.getByRole('button', { name: 'Measure again' })).toBeEnabled({ timeout: 5000 });
    await expect(page.locator('.gp-res p')).toHaveText([
      'Slight Left stick rests at 0.10 (1.00 is pushed all the way). Most games ignore this much with their dead zone.',
      'Drifting Right stick rests at 0.20 (1.00 is pushed all the way). The stick moves on its own. Cleaning around it or a higher dead zone in the game can help.',
    ]);
  });
});
