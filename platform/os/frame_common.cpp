// The parts of the framework both hosts share: page files, the content security policy and the
// messages of the invoke channel.
#include <brotli/decode.h>

#include "platform/os/frame.h"
#include "platform/os/json.h"

namespace os::frame {

// The buffer is allocated from the asset's declared size before anything is decoded, so that size
// bounds the memory used whatever the packed stream holds.
std::optional<std::string> decode(const Asset& a) {
    std::string out(a.size, '\0');
    // Goes in as the room in the buffer and comes back as the number of bytes written.
    std::size_t n = a.size;
    // Size 0 is settled without the decoder and accepted only with 0 packed bytes, so an empty
    // file has to stand in the table with no data at all.
    if (a.size == 0) return a.packed == 0 ? std::optional<std::string>(out) : std::nullopt;
    auto r = BrotliDecoderDecompress(a.packed, a.data, &n, reinterpret_cast<std::uint8_t*>(out.data()));
    // A stream longer than the buffer ends without SUCCESS; a shorter one succeeds with a smaller
    // n, which only the second test catches.
    if (r != BROTLI_DECODER_RESULT_SUCCESS || n != a.size) return std::nullopt;
    return out;
}

// The result points into the caller's table and lives as long as that does. Names are compared
// byte for byte, without percent-decoding or case folding.
const Asset* find_asset(std::span<const Asset> assets, std::string_view path) {
    // The query goes first, then the leading slashes: "/fonts/x.woff2?v=1" becomes
    // "fonts/x.woff2", and "/?v=1" becomes empty and so the index page.
    if (auto q = path.find_first_of("?#"); q != std::string_view::npos) path = path.substr(0, q);
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    if (path.empty()) path = "index.html";
    // exact names only: nothing outside the table can be reached, whatever the path holds
    for (auto& a : assets)
        if (a.path == path) return &a;
    return nullptr;
}

// default-src 'none' blocks every kind of load that is not listed, so a page feature needing a new
// source must be added here. Inline styles are allowed, inline scripts are not.
std::string_view content_security_policy() {
    // the command channel is a web message (Windows) or a same-origin POST (Linux): 'self' covers both
    return "default-src 'none'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; "
           "font-src 'self'; connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
}

std::string not_found(std::string_view name) { return "Command " + std::string(name) + " not found"; }

namespace codec {

namespace {
// Indent -1 keeps the message on one line and false leaves non-ASCII text as UTF-8. With the
// replace handler, invalid UTF-8 becomes U+FFFD; the default handler would throw.
std::string dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }
}  // namespace

std::optional<Incoming> decode_request(std::string_view text) {
    bool deep = false;
    // Containers below the limit are dropped as they are read (the parser keeps no call stack of its
    // own), so a page that sends [[[[... thousands deep costs memory for flags, never the stack. The
    // arguments sit one level below the message; a key given twice keeps its later value.
    auto read = os::json::read(text, {.max_depth = max_depth + 1, .may_repeat = os::json::any_repeat, .dropped = &deep});
    if (!read || !read->is_object()) return std::nullopt;
    auto& j = *read;
    auto id = j.find("id");
    auto name = j.find("name");
    // The parser stores only non-negative whole numbers as unsigned, so an id of -1, 1.5 or "1" is
    // refused.
    if (id == j.end() || !id->is_number_unsigned() || name == j.end() || !name->is_string()) return std::nullopt;
    Incoming in;
    in.id = id->get<std::uint64_t>();
    in.name = name->get<std::string>();
    // The flag covers the whole message, not just its arguments. Id and name are still filled in,
    // so the call can be answered with an error.
    in.args_too_deep = deep;
    // Pruned arguments are never passed on: after a drop, as when the key is missing, args stays
    // the empty object.
    if (!deep)
        if (auto a = j.find("args"); a != j.end()) in.args = std::move(*a);
    return in;
}

// Exactly one of the two keys is written, and the page script rejects when "err" is present. A
// null result still gives {"id":7,"ok":null}, which resolves.
std::string encode_reply(std::uint64_t id, const Reply& r) {
    json m;
    m["id"] = id;
    if (r) m["ok"] = *r;
    else m["err"] = r.error();
    return dump(m);
}

// Carries no id: the page script looks for a text "event" before it tries to match a reply.
std::string encode_event(std::string_view name, const json& payload) {
    json m;
    m["event"] = std::string(name);
    m["payload"] = payload;
    return dump(m);
}

std::string encode_handover(const std::vector<std::string>& args, const std::string& cwd) {
    json m;
    m["args"] = args;
    m["cwd"] = cwd;
    return dump(m);
}

// The outputs are assigned only after every check has passed, so on false the caller's values are
// unchanged.
bool decode_handover(std::string_view text, std::vector<std::string>& args, std::string& cwd) {
    auto read = os::json::read(text);
    if (!read || !read->is_object()) return false;
    auto& j = *read;
    auto a = j.find("args");
    auto c = j.find("cwd");
    if (a == j.end() || !a->is_array() || c == j.end() || !c->is_string()) return false;
    std::vector<std::string> out;
    for (auto& e : *a) {
        // One element that is not text refuses the whole list, rather than shifting the arguments
        // after it.
        if (!e.is_string()) return false;
        out.push_back(e.get<std::string>());
    }
    args = std::move(out);
    cwd = c->get<std::string>();
    return true;
}

}  // namespace codec

// Calls and window operations share one path: invoke stores the promise under a new id, send
// carries the message, and deliver settles and forgets it, ignoring unknown ids. With a web view
// both directions are web messages. Otherwise each call is a POST whose answer goes to deliver,
// and the first listen starts a poll that passes back the last "next" as "after" and retries a
// second after a failure.
std::string_view bridge_script() {
    // The script address is read while the script runs, because document.currentScript is null in
    // later callbacks. Listeners are called from a copy of their list, so one may remove itself
    // during delivery, and one that throws does not stop the others. The script text must not
    // contain the closing delimiter of this raw string.
    return R"js((() => {
  'use strict';
  if (window.__KORVELIN__) return;
  const wv = window.chrome && window.chrome.webview;
  const pending = new Map();
  const listeners = new Map();
  let next = 1;
  const deliver = (m) => {
    if (!m || typeof m !== 'object') return;
    if (typeof m.event === 'string') {
      for (const fn of (listeners.get(m.event) || []).slice()) {
        try { fn({ event: m.event, payload: m.payload }); } catch (e) { setTimeout(() => { throw e; }); }
      }
      return;
    }
    const p = pending.get(m.id);
    if (!p) return;
    pending.delete(m.id);
    if ('err' in m) p.reject(m.err); else p.resolve(m.ok);
  };
  let send;
  let startEvents = () => {};
  if (wv) {
    wv.addEventListener('message', (e) => deliver(e.data));
    send = (msg) => wv.postMessage(JSON.stringify(msg));
  } else {
    // the loopback host: the page's cookie authorises every call, below the path the script came from
    const base = document.currentScript ? document.currentScript.src : location.href;
    const ipc = new URL('ipc', base).href;
    send = (msg) => fetch(ipc, { method: 'POST', body: JSON.stringify(msg), cache: 'no-store', credentials: 'same-origin',
                                 headers: { 'Content-Type': 'application/json' } })
      .then((r) => (r.ok ? r.json() : Promise.reject(new Error(String(r.status)))))
      .then(deliver, () => deliver({ id: msg.id, err: 'Korvelin is not running.' }));
    let polling = false;
    startEvents = () => {
      if (polling) return;
      polling = true;
      let after = null;
      const poll = () => {
        const url = new URL('events', base);
        if (after !== null) url.searchParams.set('after', String(after));
        fetch(url.href, { cache: 'no-store', credentials: 'same-origin' })
          .then((r) => (r.ok ? r.json() : Promise.reject(new Error(String(r.status)))))
          .then((b) => { after = b.next; b.events.forEach(deliver); poll(); }, () => setTimeout(poll, 1000));
      };
      poll();
    };
  }
  const invoke = (name, args) => new Promise((resolve, reject) => {
    const id = next++;
    pending.set(id, { resolve, reject });
    try {
      send({ id, name: String(name), args: args === undefined ? {} : args });
    } catch (e) {
      pending.delete(id);
      reject(String((e && e.message) || e));
    }
  });
  const listen = (name, fn) => {
    const list = listeners.get(name) || [];
    list.push(fn);
    listeners.set(name, list);
    startEvents();
    return () => {
      const l = listeners.get(name) || [];
      const i = l.indexOf(fn);
      if (i >= 0) l.splice(i, 1);
    };
  };
  const op = (n) => invoke('frame:' + n, {});
  const win = Object.freeze({
    close: () => op('close'),
    minimize: () => op('minimize'),
    toggleMaximize: () => op('toggle_maximize'),
    startDragging: () => op('start_drag'),
  });
  const inside = 'button, input, select, textarea, a, label, [role=button], [role=tab], [data-no-drag]';
  document.addEventListener('mousedown', (e) => {
    if (e.button !== 0 || !(e.target instanceof Element)) return;
    if (!e.target.closest('[data-drag-region]') || e.target.closest(inside)) return;
    (e.detail === 2 ? win.toggleMaximize() : win.startDragging()).catch(() => {});
  });
  Object.defineProperty(window, '__KORVELIN__', {
    value: Object.freeze({ invoke, listen, win }), enumerable: false, configurable: false, writable: false,
  });
})();
)js";
}

}  // namespace os::frame
