#include "shell/bridge_script.h"

#include <nlohmann/json.hpp>

namespace tvk {

namespace {

// Hands the page one end of a MessageChannel on request. After that the
// page's calls come as messages the top window posts to itself (a MessagePort
// message crosses to another process in this engine, about 1 ms a call; a
// window's message to itself does not), and are forwarded to the host's
// message handler. The host answers through the page's inbox, unless it could
// not read the call: then its answer comes back here and goes to the page
// over the port.
constexpr const char* kScript = R"JS((() => {
  const label = __LABEL__;
  const handler = window.webkit.messageHandlers.tvk;
  const channel = new MessageChannel();
  const port = channel.port1;
  const call = async (m) => {
    if (!m || (typeof m.id !== 'number' && typeof m.id !== 'string') || typeof m.cmd !== 'string') return;
    const p = m.payload;
    const raw = p instanceof Uint8Array || p instanceof ArrayBuffer;
    const message = raw
      ? { id: m.id, cmd: m.cmd, bytes: Array.from(new Uint8Array(p)) }
      : { id: m.id, cmd: m.cmd, payload: p === undefined ? {} : p };
    let answer;
    try {
      const text = await handler.postMessage(JSON.stringify(message));
      if (!text) return;
      answer = JSON.parse(text);
    } catch (err) {
      answer = { ok: false, value: String((err && err.message) || err) };
    }
    port.postMessage({ kind: 'answer', id: m.id, ok: answer.ok === true, value: answer.value });
  };
  port.onmessage = (e) => call(e.data);
  let handed = false;
  window.addEventListener('message', (e) => {
    // Only the top document itself, at its own origin: not a frame, not another page.
    if (e.source !== window || e.origin !== location.origin || !e.data) return;
    if (e.data.tvk === 'call') {
      if (handed) call(e.data.call);
      return;
    }
    if (handed || e.data.tvk !== 'hello') return;
    handed = true;
    window.postMessage({ tvk: 'port', label }, location.origin, [channel.port2]);
  });

  // A link meant for a new window opens in the system's browser instead.
  const external = /^(https?:\/\/|mailto:|tel:)/;
  document.addEventListener('DOMContentLoaded', () => {
    document.body.addEventListener('click', (e) => {
      const link = e.target instanceof Element ? e.target.closest('a') : null;
      if (!link || link.target !== '_blank') return;
      const href = link.href;
      if (!href || !external.test(href)) return;
      e.preventDefault();
      handler.postMessage(JSON.stringify({ cmd: 'plugin:shell|open', payload: { path: href } }));
    });
  });
})();
)JS";

// Messages wait in the inbox until the page's bridge listens; the first
// listener is the only one.
constexpr const char* kInboxScript = R"JS((() => {
  const waiting = [];
  let listener = null;
  const inbox = Object.freeze({
    deliver(message) {
      if (listener) listener(message);
      else waiting.push(message);
    },
    listen(fn) {
      if (listener || typeof fn !== 'function') throw new Error('host bridge: the inbox is taken');
      listener = fn;
      for (const m of waiting.splice(0)) fn(m);
    },
  });
  Object.defineProperty(window, '__tvkInbox', { value: inbox });
})();
)JS";

}  // namespace

std::string inbox_script() { return kInboxScript; }

namespace {

// The host delivers only to a page at our origin; the page's own check is
// for a navigation that overtakes the call.
std::string if_at(std::string_view origin, std::string_view call) {
  return "if (location.origin === " + nlohmann::json(origin).dump() + ") " + std::string(call);
}

}  // namespace

std::string inbox_events_call(std::string_view origin) {
  return if_at(origin, "window.__tvkInbox.deliver({ kind: 'events', events: JSON.parse(events), lines });");
}

std::string inbox_answer_call(std::string_view origin) {
  return if_at(origin, "window.__tvkInbox.deliver(JSON.parse(answer));");
}

std::string bridge_script(const std::string& window_label) {
  std::string script = kScript;
  const std::string placeholder = "__LABEL__";
  script.replace(script.find(placeholder), placeholder.size(), nlohmann::json(window_label).dump());
  return script;
}

}  // namespace tvk
