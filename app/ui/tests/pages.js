// Shared pieces of the Diagnose, My PC and Clean up tests: edits of the simulated PC, opening a page
// of the real program, and a layout check that finds content sticking out of the page or overlapping.
const { expect } = require('@playwright/test');
const { entered } = require('./helpers');

// A registry text value (REG_SZ) of the simulated PC, as its machine file stores it: UTF-16LE hex
// with the closing NUL.
function regText(m, key, name, text) {
  const data = Buffer.from(text + '\0', 'utf16le').toString('hex');
  const k = m.registry[key];
  if (!k) throw new Error('no key ' + key);
  const v = k.values.find((x) => x.name === name);
  if (v) Object.assign(v, { type: 1, data }); else k.values.push({ name, type: 1, data });
}

// The simulated PC on Windows 10, so that the checkup has its fifteenth row (Windows version).
function windows10(m) {
  const key = 'HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion';
  regText(m, key, 'CurrentBuildNumber', '19045');
  regText(m, key, 'CurrentBuild', '19045');
  regText(m, key, 'DisplayVersion', '22H2');
}

// Loads the page and opens one of its tabs once the page has entered.
async function openPage(page, app, id) {
  await page.goto(app.url);
  await entered(page);
  await page.click('#tb-' + id);
  await expect(page.locator('#p-' + id)).toBeVisible();
}

// Runs the checkup from the Diagnose page and waits until it has finished drawing.
async function checkup(page) {
  await page.click('#dg-run');
  await expect(page.locator('#dg-run')).toHaveText('Run again', { timeout: 15000 });
  await expect(page.locator('#dg-run')).toBeEnabled();
}

// What sticks out of the shown page sideways, which boxes of the page overlap a sibling box, and which
// lines of text overlap another.
function layoutFaults(page) {
  return page.evaluate(() => {
    const sec = document.querySelector('#view > .page:not([hidden])');
    const box = sec.getBoundingClientRect();
    const cs = getComputedStyle(sec);
    const left = box.left + parseFloat(cs.paddingLeft) - 1;
    const right = box.right - parseFloat(cs.paddingRight) + 1;
    const out = [];
    const name = (e) => e.tagName.toLowerCase() + (e.id ? '#' + e.id : '') + (e.className && typeof e.className === 'string' ? '.' + e.className.trim().split(/\s+/).join('.') : '');
    for (const e of [...sec.querySelectorAll('*')].filter((x) => !x.parentElement.closest('svg'))) {
      const r = e.getBoundingClientRect();
      if (!r.width || !r.height || e.closest('[hidden]')) continue;
      if (r.left < left || r.right > right) out.push(`${name(e)} sticks out: ${Math.round(r.left)}..${Math.round(r.right)} of ${Math.round(left)}..${Math.round(right)}`);
      // text cut off inside its own box
      if (e.scrollWidth > e.clientWidth + 1 && getComputedStyle(e).overflowX !== 'visible' && !['INPUT', 'CANVAS', 'SELECT'].includes(e.tagName)
        && getComputedStyle(e).textOverflow !== 'ellipsis') out.push(`${name(e)} cuts its content: ${e.scrollWidth} > ${e.clientWidth}`);
    }
    // siblings in the same container must not overlap
    // every line of text: inside the page, and clear of every other line of text
    const lines = [];
    const walker = document.createTreeWalker(sec, NodeFilter.SHOW_TEXT);
    for (let t = walker.nextNode(); t; t = walker.nextNode()) {
      if (!t.textContent.trim() || t.parentElement.closest('[hidden], svg')) continue;
      const rg = document.createRange();
      rg.selectNodeContents(t);
      for (const r of rg.getClientRects()) if (r.width && r.height) lines.push({ t, r });
    }
    for (const { t, r } of lines) {
      if (r.left < left || r.right > right) out.push(`text "${t.textContent.trim().slice(0, 30)}" sticks out`);
    }
    for (let i = 0; i < lines.length; i++) {
      for (let j = i + 1; j < lines.length; j++) {
        const a = lines[i].r;
        const b = lines[j].r;
        if (lines[i].t === lines[j].t) continue;
        const w = Math.min(a.right, b.right) - Math.max(a.left, b.left);
        const h = Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top);
        if (w > 1 && h > 2) out.push(`text "${lines[i].t.textContent.trim().slice(0, 30)}" overlaps "${lines[j].t.textContent.trim().slice(0, 30)}"`);
      }
    }
    // the shapes inside a drawing may overlap
    for (const c of [...sec.querySelectorAll('*')].filter((e) => !e.closest('svg'))) {
      const kids = [...c.children].filter((k) => {
        const r = k.getBoundingClientRect();
        const st = getComputedStyle(k);
        return r.width && r.height && st.position !== 'absolute' && st.position !== 'fixed' && !k.closest('[hidden]');
      });
      for (let i = 0; i < kids.length; i++) {
        for (let j = i + 1; j < kids.length; j++) {
          const a = kids[i].getBoundingClientRect();
          const b = kids[j].getBoundingClientRect();
          const w = Math.min(a.right, b.right) - Math.max(a.left, b.left);
          const h = Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top);
          if (w > 1 && h > 1) out.push(`${name(kids[i])} overlaps ${name(kids[j])}`);
        }
      }
    }
    return out;
  });
}

module.exports = { regText, windows10, openPage, checkup, layoutFaults };
