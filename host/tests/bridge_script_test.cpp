/*
 * Runs the host's scripts in a bare JavaScriptCore context and checks which messages they let
 * through. The inbox tests deliver host messages to a page and read what its listener received.
 * The bridge test puts recorders in place of the browser functions, then fires messages at the
 * script. All code goes through PageWorld::run, which returns an exception as text, so a step that
 * throws shows only where its text or effect is compared.
 */
#include "shell/bridge_script.h"

#include <jsc/jsc.h>

#include <gtest/gtest.h>

#include <string>

#include "core/glib_ptr.h"

namespace tvk {
namespace {

constexpr std::string_view kOrigin = "app://localhost";

// A bare script context standing in for the page's world: the inbox script,
// then the host's delivery calls as the page at `origin` runs them.
class PageWorld {
public:
  explicit PageWorld(std::string_view origin) : js_(jsc_context_new()) {
    run("globalThis.window = globalThis; globalThis.location = { origin: " + quoted(origin) + " };");
    run(inbox_script());
  }

  std::string run(const std::string& code) {
    GObjectPtr<JSCValue> value(jsc_context_evaluate(js_.get(), code.c_str(), -1));
    if (JSCException* e = jsc_context_get_exception(js_.get())) {
      // The message belongs to the exception, so it is copied before the context lets go of it.
      // Without the clearing, the next run would report the same exception again.
      std::string text = jsc_exception_get_message(e);
      jsc_context_clear_exception(js_.get());
      return "threw: " + text;
    }
    GCharPtr text(jsc_value_to_string(value.get()));
    return text ? text.get() : "";
  }

  void deliver_events(const std::string& events, const std::string& lines) {
    // The call is built for kOrigin whatever origin the page has, which is how a page elsewhere
    // tests the refusal.
    run("(function (events, lines) {" + inbox_events_call(kOrigin) + "})(" + quoted(events) + ", " + quoted(lines) +
        ");");
  }
  void deliver_answer(const std::string& answer) {
    run("(function (answer) {" + inbox_answer_call(kOrigin) + "})(" + quoted(answer) + ");");
  }

private:
  // Makes a single-quoted script literal. A raw newline inside one is a syntax error, so it
  // becomes a backslash and an n; quotes and backslashes get a backslash in front.
  static std::string quoted(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
      if (c == '\n') {
        out += "\\n";
        continue;
      }
      if (c == '\'' || c == '\\') out += '\\';
      out += c;
    }
    return out + "'";
  }
  GObjectPtr<JSCContext> js_;
};

TEST(PageInbox, HoldsMessagesInOrderForItsOneListener) {
  PageWorld page(kOrigin);
  page.deliver_events(R"([{"event":"a","payload":1}])", "");
  page.deliver_answer(R"({"kind":"answer","id":"d.1","ok":true,"value":[2]})");
  // Two messages are already waiting when the listener arrives, and they must reach it first and
  // in order.
  page.run("var got = []; window.__tvkInbox.listen((m) => got.push(m));");
  page.deliver_events(R"([{"event":"b","count":2}])", "x\ny");
  EXPECT_EQ(page.run("JSON.stringify(got)"),
            R"([{"kind":"events","events":[{"event":"a","payload":1}],"lines":""},)"
            R"({"kind":"answer","id":"d.1","ok":true,"value":[2]},)"
            R"({"kind":"events","events":[{"event":"b","count":2}],"lines":"x\ny"}])");

  // Nothing later (a frame of ours, a stray script) takes it over.
  EXPECT_EQ(page.run("window.__tvkInbox.listen(() => {})"), "threw: host bridge: the inbox is taken");
  // Outside strict mode a refused assignment or delete throws nothing, so the checks that follow
  // show whether the inbox survived.
  page.run("window.__tvkInbox = { deliver() {}, listen() {} }; delete window.__tvkInbox;");
  EXPECT_EQ(page.run("Object.defineProperty(window, '__tvkInbox', { value: 1 })").rfind("threw:", 0), 0u);
  EXPECT_EQ(page.run("window.__tvkInbox.deliver = () => {}; window.__tvkInbox.listen === undefined"), "false");
  page.deliver_answer(R"({"kind":"answer","id":"d.2","ok":false,"value":"no"})");
  // Three messages before the tampering and one after it make 4, so deliver still reaches the
  // first listener.
  EXPECT_EQ(page.run("got.length"), "4");
}

TEST(PageInbox, DeliversNothingToAPageAtAnotherOrigin) {
  for (std::string_view origin : {"https://evil.example", "app://localhost.evil", "null", "http://127.0.0.1:1420"}) {
    SCOPED_TRACE(origin);
    PageWorld page(origin);
    page.run("var got = []; window.__tvkInbox.listen((m) => got.push(m));");
    page.deliver_events(R"([{"event":"a","payload":1}])", "");
    page.deliver_answer(R"({"kind":"answer","id":"d.1","ok":true,"value":null})");
    EXPECT_EQ(page.run("got.length"), "0");
  }
}

// The isolated world with what the bridge script uses of it: the window's
// message listeners, the host's message handler and a MessageChannel.
TEST(BridgeScript, TakesCallsOnlyFromTheTopDocumentAtItsOriginAfterTheHandshake) {
  PageWorld world(kOrigin);
  // fire defaults to the window itself and its own origin, so a case below overrides only what it
  // tests. offers records what is posted to the page, sent the command names handed to the host.
  world.run(R"JS(
    var listeners = [], offers = [], sent = [];
    window.addEventListener = (type, fn) => { if (type === 'message') listeners.push(fn); };
    window.postMessage = (data, origin, ports) => offers.push([data.tvk, origin, ports.length]);
    window.webkit = { messageHandlers: { tvk: { postMessage: (text) => { sent.push(JSON.parse(text).cmd); return Promise.resolve(''); } } } };
    globalThis.document = { addEventListener() {} };
    globalThis.MessageChannel = function () { this.port1 = { postMessage() {} }; this.port2 = {}; };
    var frame = {};
    var fire = (data, source = window, origin = location.origin) => listeners.forEach((l) => l({ data, source, origin }));
    var call = (cmd) => ({ tvk: 'call', call: { id: 'd.1', cmd, payload: {} } });
  )JS");
  // Loaded after the recorders, or its message listener would not end up in listeners.
  world.run(bridge_script("main"));

  world.run("fire(call('before_handshake'));");
  world.run("fire({ tvk: 'hello' }, frame); fire({ tvk: 'hello' }, window, 'https://evil.example');");
  EXPECT_EQ(world.run("JSON.stringify([offers, sent])"), "[[],[]]");

  world.run("fire({ tvk: 'hello' }); fire({ tvk: 'hello' });");
  EXPECT_EQ(world.run("JSON.stringify(offers)"), R"([["port","app://localhost",1]])");

  world.run("fire(call('from_a_frame'), frame);");
  world.run("fire(call('from_another_page'), window, 'https://evil.example');");
  world.run("fire('a message of the page'); fire(null); fire({ tvk: 'call' });");
  world.run("fire(call('from_the_page'));");
  // The single entry also shows that before_handshake was dropped, not kept until the handshake.
  EXPECT_EQ(world.run("JSON.stringify(sent)"), R"(["from_the_page"])");
}

}  // namespace
}  // namespace tvk
