#include "shell/bridge_script.h"

#include <nlohmann/json.hpp>

namespace tvk {

namespace {

// Hands the page one end of a MessageChannel on request; everything the page
// sends through it is forwarded to the host's message handler, and the host's
// answers and event batches come back the same way.
constexpr const char* kScript = R"JS((() => {
  const label = __LABEL__;
  const handler = window.webkit.messageHandlers.tvk;
  const channel = new MessageChannel();
  const port = channel.port1;
  port.onmessage = async (e) => {
    const m = e.data;
    if (!m || typeof m.id !== 'number' || typeof m.cmd !== 'string') return;
    const p = m.payload;
    const raw = p instanceof Uint8Array || p instanceof ArrayBuffer;
    const message = raw
      ? { cmd: m.cmd, bytes: Array.from(new Uint8Array(p)) }
      : { cmd: m.cmd, payload: p === undefined ? {} : p };
    let answer;
    try {
      answer = JSON.parse(await handler.postMessage(JSON.stringify(message)));
    } catch (err) {
      answer = { ok: false, value: String((err && err.message) || err) };
    }
    port.postMessage({ kind: 'answer', id: m.id, ok: answer.ok === true, value: answer.value });
  };
  let handed = false;
  window.addEventListener('message', (e) => {
    if (handed || e.source !== window || !e.data || e.data.tvk !== 'hello') return;
    handed = true;
    window.postMessage({ tvk: 'port', label }, location.origin, [channel.port2]);
  });
  globalThis.__tvkDeliver = (events, lines) => port.postMessage({ kind: 'events', events, lines });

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

}  // namespace

std::string bridge_script(const std::string& window_label) {
  std::string script = kScript;
  const std::string placeholder = "__LABEL__";
  script.replace(script.find(placeholder), placeholder.size(), nlohmann::json(window_label).dump());
  return script;
}

}  // namespace tvk
