// The page shell's command door: every request to the program goes through `call`.
(() => {
  'use strict';
  const $ = (id) => document.getElementById(id);
  const frame = window.__KORVELIN__;
  const call = (name, args) => (frame ? frame.invoke(name, args || {}) : Promise.reject('Open this in Korvelin'));
  let toastTimer = 0;
  const say = (text, ms = 3600) => {
    const t = $('toast');
    t.textContent = String(text);
    t.classList.add('on');
    clearTimeout(toastTimer);
    toastTimer = setTimeout(() => t.classList.remove('on'), ms);
  };
  const within = (p, ms) => Promise.race([p, new Promise((_, no) => setTimeout(() => no(new Error('timeout')), ms))]);
  window.AP = { call, say, $ };

  // the brand logo's centre and radius in device pixels, where the opening animation lands
  const logo = () => {
    const r = $('lg0').getBoundingClientRect();
    const d = window.devicePixelRatio || 1;
    return [(r.left + r.width / 2) * d, (r.top + r.height / 2) * d, (r.width * 28) / 64 * d];
  };

  const start = async () => {
    try {
      const b = await call('boot');
      if (b && b.solo === true) {
        document.body.classList.add('solo');
        document.title = 'Narvo';
      }
    } catch (_) { /* the defaults stay */ }
    await within(document.fonts ? document.fonts.ready : Promise.resolve(), 700).catch(() => {});
    await within(call('ready', { logo: logo() }), 14000).catch(() => {});
    document.body.classList.replace('pre', 'enter');
    setTimeout(() => document.body.classList.remove('enter'), 1700);
  };

  const win = (op) => () => { if (frame) frame.win[op]().catch(() => {}); };
  $('wmin').addEventListener('click', win('minimize'));
  $('wmax').addEventListener('click', win('toggleMaximize'));
  $('wx').addEventListener('click', win('close'));
  start();
})();
