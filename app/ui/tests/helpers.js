// Shared pieces of the page tests: a watch on the command channel (which commands the page sends, in
// what order, with what arguments) that can stand in for a command or hold its answer back, and small
// waits on the page's own state.
const fs = require('node:fs');
const path = require('node:path');
const { expect } = require('@playwright/test');

// Watches every command the page sends. `fake` maps a command name to a function of its arguments
// giving {ok: value}, {err: text} or 'hold' (no answer until release()); other commands reach the
// program unchanged.
async function door(page, fake = {}) {
  const seen = [];
  const held = [];
  await page.route('**/__frame/ipc', async (route) => {
    let m;
    try { m = route.request().postDataJSON(); } catch (_) { return route.fallback(); }
    seen.push({ name: m.name, args: m.args, at: Date.now() });
    const f = fake[m.name];
    const r = f ? await f(m.args) : null;
    if (!r) return route.fallback();
    if (r === 'hold') {
      held.push({ name: m.name, route, id: m.id });
      return undefined;
    }
    return route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify({ id: m.id, ...r }) });
  });
  return {
    seen,
    names: () => seen.map((s) => s.name).filter((n) => !n.startsWith('frame:')),
    count: (name) => seen.filter((s) => s.name === name).length,
    args: (name) => seen.filter((s) => s.name === name).map((s) => s.args),
    // answers the held calls of that command, or lets them through to the program
    release: async (name, answer) => {
      for (const h of held.filter((x) => x.name === name)) {
        held.splice(held.indexOf(h), 1);
        if (answer) await h.route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify({ id: h.id, ...answer }) });
        else await h.route.continue();
      }
    },
  };
}

// The program's own boot answer with some keys changed, as if it had been started differently.
async function bootAs(page, change) {
  await page.route('**/__frame/ipc', async (route) => {
    let m;
    try { m = route.request().postDataJSON(); } catch (_) { return route.fallback(); }
    if (m.name !== 'boot') return route.fallback();
    const res = await route.fetch();
    const j = await res.json();
    j.ok = { ...j.ok, ...change };
    return route.fulfill({ response: res, json: j });
  });
}

// The page has entered (its body lost the start-up class).
async function entered(page) {
  await expect(page.locator('body')).not.toHaveClass(/\bpre\b/);
}

// Counts the audio the page makes: contexts and oscillators created (run before the page loads).
async function countSounds(page) {
  await page.addInitScript(() => {
    window.__snd = { contexts: 0, oscillators: 0 };
    const C = window.AudioContext;
    if (!C) return;
    window.AudioContext = class extends C {
      constructor(...a) { super(...a); window.__snd.contexts++; }
      createOscillator() { window.__snd.oscillators++; return super.createOscillator(); }
    };
  });
  return () => page.evaluate(() => ({ ...window.__snd }));
}

// Reads a JSON file of the data folder, or null while it is not there.
function readJson(dir, name) {
  try { return JSON.parse(fs.readFileSync(path.join(dir, name), 'utf8')); } catch (_) { return null; }
}

// A command sent from the page, settled: {ok} or {err}.
function send(page, name, args) {
  return page.evaluate(([n, a]) => window.AP.call(n, a).then((ok) => ({ ok }), (err) => ({ err })), [name, args]);
}

// A control of the Narvo page by its group and value.
const narvoCtl = (g, v) => `#p-narvo [data-g="${g}"][data-v="${v}"]`;

module.exports = { door, bootAs, entered, countSounds, readJson, send, narvoCtl };
