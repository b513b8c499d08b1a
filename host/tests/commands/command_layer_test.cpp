// The dispatcher's behaviour: not-found names, the edge cases of Part
// 1.101, answering exactly once, and where asynchronous commands decode.
#include "commands/command_layer.h"

#include <stdexcept>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "allocation_counter.h"
#include "echo_bodies.h"
#include "test_support.h"

namespace tvk {
namespace {

using testing::InlineRunner;
using testing::Probe;
using testing::QueueRunner;

Json parse(const std::string& text) { return Json::parse(text); }

// Sets up a layer whose bodies echo their decoded arguments as the result and note their own name
// in ran_. A test can therefore see both what the decoder produced and whether a body ran at all.
// GoogleTest builds a new fixture for each test, so ran_ starts empty.
class CommandLayerTest : public ::testing::Test {
protected:
  // Invokes with a payload given as JSON text; tasks run inline.
  Probe invoke(const std::string& name, const std::string& json) {
    return invoke_payload(name, parse(json));
  }
  // Takes the payload by value, so one payload can be sent to several commands in turn. It also
  // checks that the name was handled and answered exactly once. The answer can be read on return
  // only because the runner executes tasks before invoke_handler comes back.
  Probe invoke_payload(const std::string& name, Payload payload) {
    Probe probe;
    Call call = testing::make_call(name, std::move(payload), probe);
    // These are EXPECT checks because the ASSERT forms return from a void function and would not
    // compile in one that returns a Probe.
    EXPECT_TRUE(layer_.invoke_handler(call)) << name;
    EXPECT_EQ(probe.count(), 1) << name;
    return probe;
  }

  // Names of the bodies that ran, in the order they ran.
  std::vector<std::string> ran_;
  InlineRunner runner_;
  // Must stay the last member: it is built from runner_ and ran_, and members are constructed in
  // the order they are declared.
  CommandLayer layer_{runner_, testing::echo_bodies(ran_)};
};

// --- Names that are not commands -------------------------------------------

TEST_F(CommandLayerTest, UnknownNameIsNotHandledAndTheCallIsLeftAsItWas) {
  // Each name is a near miss or belongs to someone else: wrong case, a trailing blank, a letter
  // too few or too many, a plugin call, and nothing at all.
  for (const std::string name : {"FS_MOVE", "fs_move ", "fs_mov", "fs_moves", "fs_copy_x",
                                 "read_browser_bookmark", "plugin:window|set_title", ""}) {
    SCOPED_TRACE(name);
    Probe probe;
    Call call = testing::make_call(name, parse(R"({"src":"a","dst":"b"})"), probe);
    EXPECT_FALSE(layer_.invoke_handler(call));
    EXPECT_EQ(call.name, name);
    // A handler that moved the payload out before looking up the name would fail here. The call
    // has to stay whole, because after a false return somebody else must still be able to handle
    // it.
    EXPECT_EQ(std::get<Json>(call.payload), parse(R"({"src":"a","dst":"b"})"));
    EXPECT_EQ(call.caller.window_label, "main");
    EXPECT_TRUE(call.reply);  // still the shell's to answer
    EXPECT_EQ(probe.count(), 0);
  }
  EXPECT_TRUE(ran_.empty());
}

TEST_F(CommandLayerTest, UnknownNameAllocatesNothing) {
  Probe probe;
  // This name has the same 17 bytes as fs_list_directory except for the last one, so length alone
  // cannot reject it and the bytes have to be compared.
  Call call = testing::make_call("fs_list_directorx", Json::object(), probe);
  // Both results start with values that fail the checks below, so a missing assignment cannot pass
  // as success.
  bool handled = true;
  int allocations = -1;
  {
    // The count is read while the counter is alive, and the checks wait until its scope has ended,
    // so that allocations made by the test framework are not counted. The call is built beforehand
    // for the same reason.
    testing::CountAllocations counter;
    handled = layer_.invoke_handler(call);
    allocations = counter.count();
  }
  EXPECT_FALSE(handled);
  EXPECT_EQ(allocations, 0);
}

// --- Decoding edge cases ---------------------------------------------------

TEST_F(CommandLayerTest, FsMoveWithAnEmptyObjectFailsOnSrcAndNeverRunsTheBody) {
  // Both keys are missing, but decoding stops at the first failure, so only src is named. Decoding
  // comes before the body, which is why nothing may have run.
  EXPECT_EQ(invoke("fs_move", "{}").error(),
            "invalid args `src` for command `fs_move`: command fs_move missing required key src");
  EXPECT_TRUE(ran_.empty());
}

TEST_F(CommandLayerTest, FsMoveWithoutDstNamesDst) {
  EXPECT_EQ(invoke("fs_move", R"({"src":"a"})").error(),
            "invalid args `dst` for command `fs_move`: command fs_move missing required key dst");
}

TEST_F(CommandLayerTest, FsGetInfoIgnoresAnUnrelatedExtraKey) {
  // The echoed value holds path alone, which shows that the extra key is dropped and does not
  // reach the body.
  const Probe probe = invoke("fs_get_info", R"({"path":"/tmp/a","other":{"x":[1]}})");
  ASSERT_TRUE(probe.ok()) << probe.error();
  EXPECT_EQ(probe.value(), parse(R"({"path":"/tmp/a"})"));
}

TEST_F(CommandLayerTest, TextIsTakenExactlyAsSent) {
  // Inside the raw string the \n is a JSON escape, so the decoded path really ends in a line
  // break. Neither it nor the blanks at the front may be trimmed.
  const Probe probe = invoke("fs_get_info", R"({"path":"  /tmp/a b\n"})");
  EXPECT_EQ(probe.value(), parse(R"({"path":"  /tmp/a b\n"})"));
}

TEST_F(CommandLayerTest, NullForARequiredTextIsATypeError) {
  // A key that is present with null is not a missing key: it gets the type message, not the
  // "missing required key" one.
  EXPECT_EQ(invoke("fs_get_info", R"({"path":null})").error(),
            "invalid args `path` for command `fs_get_info`: invalid type: null, expected a string");
}

// The decoder applies no defaults. It passes an absent argument and an explicit null on as the
// same empty value, which the echo shows as null, and leaves the choice of a default to the body.
TEST_F(CommandLayerTest, FsListDirectoryOptionalArguments) {
  struct Case {
    const char* payload;
    const char* decoded;
  };
  const Case cases[] = {
      // null is none: the body then uses false and depth 1
      {R"({"path":"/d","recursive":null})", R"({"path":"/d","recursive":null,"maxDepth":null})"},
      // true without maxDepth: the body then uses depth 5
      {R"({"path":"/d","recursive":true})", R"({"path":"/d","recursive":true,"maxDepth":null})"},
      // 2 wins over both defaults
      {R"({"path":"/d","recursive":true,"maxDepth":2})",
       R"({"path":"/d","recursive":true,"maxDepth":2})"},
      {R"({"path":"/d","maxDepth":2})", R"({"path":"/d","recursive":null,"maxDepth":2})"},
      {R"({"path":"/d","recursive":false,"maxDepth":null})",
       R"({"path":"/d","recursive":false,"maxDepth":null})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payload);
    const Probe probe = invoke("fs_list_directory", c.payload);
    ASSERT_TRUE(probe.ok()) << probe.error();
    EXPECT_EQ(probe.value(), parse(c.decoded));
  }
}

TEST_F(CommandLayerTest, OptionalBooleanRefusesOtherTypes) {
  // The number 1 is not taken as true; being optional allows null or absence, not another type.
  EXPECT_EQ(invoke("fs_list_directory", R"({"path":"/d","recursive":1})").error(),
            "invalid args `recursive` for command `fs_list_directory`: "
            "invalid type: integer `1`, expected a boolean");
}

// One numeric argument of one command. The value is kept as JSON text because 5 and 5.0 must reach
// the parser as different kinds of number. The detail is only the end of the message; the test
// builds the part with the key and the command itself.
struct CountCase {
  const char* command;
  const char* key;
  const char* value;  // JSON
  const char* detail;  // empty: accepted
};
void PrintTo(const CountCase& c, std::ostream* os) {
  *os << c.command << " " << c.key << "=" << c.value;
}

// Uses WithParamInterface because the fixture already derives from ::testing::Test; TestWithParam
// would bring in that base a second time.
class Counts : public CommandLayerTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(Counts, AcceptOnlyIntegersInRange) {
  const CountCase& c = GetParam();
  // One payload serves all the commands in the list: it holds the text arguments they need between
  // them, and keys a command does not take are ignored. Only the key under test changes.
  Json payload = {{"url", "u"}, {"path", "p"}, {"root", "r"}, {"pattern", "*"}, {"query", "q"}};
  payload[c.key] = parse(c.value);
  const Probe probe = invoke_payload(c.command, payload);
  if (std::string(c.detail).empty()) {
    ASSERT_TRUE(probe.ok()) << probe.error();
    // Comparing the echo with the input catches a limit value that was accepted but cut down or
    // wrapped around on the way.
    EXPECT_EQ(probe.value()[c.key], parse(c.value));
  } else {
    EXPECT_EQ(probe.error(), std::string("invalid args `") + c.key + "` for command `" +
                                 c.command + "`: " + c.detail);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Limits, Counts,
    ::testing::Values(
        CountCase{"fs_search_files", "maxResults", "0", ""},
        CountCase{"fs_search_files", "maxResults", "-1",
                  "invalid value: integer `-1`, expected u32"},
        CountCase{"fs_search_files", "maxResults", "4294967295", ""},
        CountCase{"fs_search_files", "maxResults", "4294967296",
                  "invalid value: integer `4294967296`, expected u32"},
        CountCase{"fs_search_files", "maxResults", "5.0",
                  "invalid type: floating point `5.0`, expected u32"},
        CountCase{"fs_search_files", "maxResults", "1e3",
                  "invalid type: floating point `1000.0`, expected u32"},
        CountCase{"fs_search_files", "maxResults", "\"200\"",
                  "invalid type: string \"200\", expected u32"},
        CountCase{"fs_list_directory", "maxDepth", "4294967295", ""},
        CountCase{"fs_list_directory", "maxDepth", "4294967296",
                  "invalid value: integer `4294967296`, expected u32"},
        CountCase{"fs_list_directory", "maxDepth", "5.0",
                  "invalid type: floating point `5.0`, expected u32"},
        CountCase{"fs_search_content", "maxResults", "4294967295", ""},
        CountCase{"fs_search_content", "maxResults", "4294967296",
                  "invalid value: integer `4294967296`, expected u32"},
        CountCase{"fs_search_content", "maxResults", "-1",
                  "invalid value: integer `-1`, expected u32"},
        CountCase{"oidc_login", "timeoutSecs", "300", ""},
        CountCase{"oidc_login", "timeoutSecs", "\"300\"",
                  "invalid type: string \"300\", expected u64"},
        CountCase{"oidc_login", "timeoutSecs", "18446744073709551615", ""},
        CountCase{"oidc_login", "timeoutSecs", "18446744073709551616",
                  "invalid type: floating point `18446744073709552000.0`, expected u64"},
        CountCase{"oidc_login", "timeoutSecs", "-1", "invalid value: integer `-1`, expected u64"},
        CountCase{"oidc_login", "timeoutSecs", "300.0",
                  "invalid type: floating point `300.0`, expected u64"},
        CountCase{"oidc_login", "timeoutSecs", "null", "invalid type: null, expected u64"}));

// The contents are JSON text, so a case can hold things that are not arrays of bytes. The detail
// is the message after the prefix shared by all cases.
struct BytesCase {
  const char* contents;  // JSON
  const char* detail;    // empty: accepted
};
void PrintTo(const BytesCase& c, std::ostream* os) { *os << c.contents; }

class WriteBinaryFileContents : public CommandLayerTest,
                                public ::testing::WithParamInterface<BytesCase> {};

TEST_P(WriteBinaryFileContents, AreAnArrayOfBytes) {
  const BytesCase& c = GetParam();
  // A valid path is always given, because path is decoded first and a failure there would hide the
  // one for contents.
  const Probe probe = invoke_payload(
      "write_binary_file", Json{{"path", "/tmp/f"}, {"contents", parse(c.contents)}});
  if (std::string(c.detail).empty()) {
    ASSERT_TRUE(probe.ok()) << probe.error();
    EXPECT_EQ(probe.value()["contents"], parse(c.contents));
  } else {
    EXPECT_EQ(probe.error(),
              std::string("invalid args `contents` for command `write_binary_file`: ") + c.detail);
  }
}

// The elements are checked one by one against 0 to 255, so [0, -1] fails on its second element,
// and the message names the value but not its position. An empty array is a valid file content.
// Text is refused as a whole and not decoded into bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriteBinaryFileContents,
    ::testing::Values(BytesCase{"[0, 255]", ""}, BytesCase{"[]", ""},
                      BytesCase{"[256]", "invalid value: integer `256`, expected u8"},
                      BytesCase{"[0, -1]", "invalid value: integer `-1`, expected u8"},
                      BytesCase{"[1.0]", "invalid type: floating point `1.0`, expected u8"},
                      BytesCase{"[\"1\"]", "invalid type: string \"1\", expected u8"},
                      BytesCase{"\"AAE=\"", "invalid type: string \"AAE=\", expected a sequence"},
                      BytesCase{"{\"0\": 1}", "invalid type: map, expected a sequence"},
                      BytesCase{"null", "invalid type: null, expected a sequence"}));

TEST_F(CommandLayerTest, ExtensionsAreAListOfText) {
  // A bad element and a bad container give different messages: the element should have been a
  // string, the container a sequence. A single string is not taken as a list of one.
  EXPECT_EQ(invoke("fs_search_content", R"({"root":"r","query":"q","extensions":["md",1]})").error(),
            "invalid args `extensions` for command `fs_search_content`: "
            "invalid type: integer `1`, expected a string");
  EXPECT_EQ(invoke("fs_search_content", R"({"root":"r","query":"q","extensions":"md"})").error(),
            "invalid args `extensions` for command `fs_search_content`: "
            "invalid type: string \"md\", expected a sequence");
}

// The layer adds only the prefix with the key and the command; the rest is the record decoder's
// own message, word for word. Both commands that take a req must behave alike. They run as tasks,
// but the fixture's runner finishes them before the answer is read.
TEST_F(CommandLayerTest, ApiRequestErrorsCarryTheRecordDecodersSentence) {
  struct Case {
    const char* req;
    const char* detail;
  };
  const Case cases[] = {
      {"5", "invalid type: integer `5`, expected struct ApiRequest"},
      {"{}", "missing field `url`"},
      {R"(["u","GET",{}])", "invalid length 3, expected struct ApiRequest with 4 elements"},
      {R"(["u","GET",{},null,1])", "invalid length 5, expected fewer elements in array"},
      {R"({"url":"u","method":"GET","headers":{"a":1}})",
       "invalid type: integer `1`, expected a string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.req);
    for (const char* command : {"http_request", "stream_chat_request"}) {
      EXPECT_EQ(invoke_payload(command, Json{{"req", parse(c.req)}}).error(),
                std::string("invalid args `req` for command `") + command + "`: " + c.detail);
    }
  }
}

TEST_F(CommandLayerTest, NoArgumentCommandsAnswerWhateverThePayload) {
  // The payloads include null, an array, wrongly typed values under keys that other commands use,
  // and raw bytes. A command without arguments has nothing to decode, so none of these may cause
  // an error.
  const std::vector<Payload> payloads = {
      Json::object(), Json(nullptr), Json::array(),
      parse(R"({"path":5,"junk":[1,{"a":null}],"recursive":"yes"})"), Bytes{0xde, 0xad}};
  for (const char* name : {"get_install_locale", "take_launch_deeplink", "abort_chat_stream",
                           "oidc_cancel_callback", "take_screenshot", "read_browser_bookmarks",
                           "apply_pending_update_now"}) {
    for (const Payload& payload : payloads) {
      SCOPED_TRACE(name);
      EXPECT_TRUE(invoke_payload(name, payload).ok());
    }
  }
}

TEST_F(CommandLayerTest, RawBytesForACommandWithArgumentsNameTheFirstKey) {
  // A bytes payload has no keys, so the first argument looked up fails. That is path, even though
  // this command also takes bytes as its contents.
  EXPECT_EQ(invoke_payload("write_binary_file", Bytes{1, 2, 3}).error(),
            "invalid args `path` for command `write_binary_file`: command write_binary_file "
            "expected a value for key path but the IPC call used a bytes payload");
}

// --- Bodies and answers ----------------------------------------------------

TEST(CommandLayer, UpdateTrayTooltipNeedsOnlyTextAndGetsTheCallerFromTheContext) {
  // The arguments carry only the text; the window label has to arrive through the context. The
  // body joins the two into one string so that a single comparison checks both sources.
  InlineRunner runner;
  CommandBodies bodies;
  std::string seen;
  bodies.update_tray_tooltip = [&](Context& context,
                                   const UpdateTrayTooltipArgs& args) -> Result<Json> {
    seen = context.caller.window_label + ":" + args.text;
    return Json(nullptr);
  };
  CommandLayer layer(runner, std::move(bodies));
  Probe probe;
  Call call = testing::make_call("update_tray_tooltip", parse(R"({"text":"3 unread"})"), probe,
                                 Caller{"quickchat", nullptr});
  ASSERT_TRUE(layer.invoke_handler(call));
  EXPECT_TRUE(probe.ok()) << probe.error();
  EXPECT_EQ(probe.value(), Json(nullptr));
  EXPECT_EQ(seen, "quickchat:3 unread");
}

TEST(CommandLayer, SendsTheBodysResultAsItIs) {
  InlineRunner runner;
  CommandBodies bodies;
  bodies.fs_copy = [](Context&, const FsCopyArgs&) -> Result<Json> {
    // The largest 64-bit unsigned value shows whether the result passes through a double on the
    // way: it would lose its last digits there.
    return Json(std::uint64_t{18446744073709551615u});
  };
  bodies.get_install_locale = [](Context&, const GetInstallLocaleArgs&) -> Result<Json> {
    // A null result is still a success, not an error or a missing answer.
    return Json(nullptr);
  };
  bodies.fs_get_info = [](Context&, const FsGetInfoArgs&) -> Result<Json> {
    return parse(R"({"name":"a","size":3,"is_dir":false})");
  };
  CommandLayer layer(runner, std::move(bodies));
  // Returns the value so that callers can compare its dumped text, which pins down the exact
  // digits and the member order.
  const auto answer = [&](const char* name, const char* json) {
    Probe probe;
    Call call = testing::make_call(name, parse(json), probe);
    EXPECT_TRUE(layer.invoke_handler(call));
    EXPECT_TRUE(probe.ok()) << probe.error();
    return probe.value();
  };
  EXPECT_EQ(answer("fs_copy", R"({"src":"a","dst":"b"})").dump(), "18446744073709551615");
  EXPECT_EQ(answer("get_install_locale", "{}").dump(), "null");
  // Member order is kept as the body built it.
  EXPECT_EQ(answer("fs_get_info", R"({"path":"a"})").dump(),
            R"({"name":"a","size":3,"is_dir":false})");
}

TEST(CommandLayer, SendsTheBodysErrorTextUnchanged) {
  InlineRunner runner;
  CommandBodies bodies;
  // The text holds quotes of both kinds and a slash, so any escaping or rewording on the way to
  // the answer would show.
  const std::string refusal =
      "Access denied: '/etc/passwd' is a system-protected path \"quoted\" (os error 13)";
  bodies.fs_delete_path = [&](Context&, const FsDeletePathArgs&) -> Result<Json> {
    return Error(refusal);
  };
  CommandLayer layer(runner, std::move(bodies));
  Probe probe;
  Call call = testing::make_call("fs_delete_path", parse(R"({"path":"/etc/passwd"})"), probe);
  ASSERT_TRUE(layer.invoke_handler(call));
  EXPECT_FALSE(probe.ok());
  EXPECT_EQ(probe.value(), Json(refusal));  // a JSON string, no prefix or wrapping
}

TEST(CommandLayer, ABodyThatThrowsIsStillAnsweredOnce) {
  InlineRunner runner;
  CommandBodies bodies;
  // The three bodies cover the ways to throw: a standard exception whose text becomes the answer,
  // an int that has no text so the layer makes a sentence from the command name, and a standard
  // exception inside a task.
  bodies.fs_move = [](Context&, const FsMoveArgs&) -> Result<Json> {
    throw std::runtime_error("disk on fire");
  };
  bodies.fs_copy = [](Context&, const FsCopyArgs&) -> Result<Json> { throw 42; };
  bodies.http_request = [](Context&, const HttpRequestArgs&) -> Result<Json> {
    throw std::logic_error("async too");
  };
  CommandLayer layer(runner, std::move(bodies));
  // Each call gets its own probe, so the count of one proves that this very call was answered,
  // neither dropped nor answered again after the exception.
  const auto error_of = [&](const char* name, const char* json) {
    Probe probe;
    Call call = testing::make_call(name, parse(json), probe);
    EXPECT_TRUE(layer.invoke_handler(call));
    EXPECT_EQ(probe.count(), 1);
    return probe.error();
  };
  EXPECT_EQ(error_of("fs_move", R"({"src":"a","dst":"b"})"), "disk on fire");
  EXPECT_EQ(error_of("fs_copy", R"({"src":"a","dst":"b"})"),
            "fs_copy failed with an unknown exception");
  EXPECT_EQ(error_of("http_request", R"({"req":["u","GET",{},null]})"), "async too");
}

TEST(CommandLayer, AnEmptiedBodySlotIsNotAvailable) {
  InlineRunner runner;
  CommandBodies bodies;
  // The arguments sent below are valid, so the error can only come from the empty slot. The
  // command is still a known name: the call is handled and rejected, not passed back.
  bodies.fs_move = nullptr;
  CommandLayer layer(runner, std::move(bodies));
  Probe probe;
  Call call = testing::make_call("fs_move", parse(R"({"src":"a","dst":"b"})"), probe);
  ASSERT_TRUE(layer.invoke_handler(call));
  EXPECT_EQ(probe.error(), "fs_move is not available in this build yet");
}

// Sends a call that fails to decode and then a good one through the same layer. The second must
// succeed, and ran must hold one entry, since the first did not get as far as its body.
TEST(CommandLayer, AFailedCallLeavesNoTrace) {
  std::vector<std::string> ran;
  InlineRunner runner;
  CommandLayer layer(runner, testing::echo_bodies(ran));
  Probe failed, passed;
  Call bad = testing::make_call("fs_move", parse("{}"), failed);
  Call good = testing::make_call("fs_move", parse(R"({"src":"a","dst":"b"})"), passed);
  ASSERT_TRUE(layer.invoke_handler(bad));
  ASSERT_TRUE(layer.invoke_handler(good));
  EXPECT_FALSE(failed.ok());
  EXPECT_TRUE(passed.ok()) << passed.error();
  EXPECT_EQ(ran, std::vector<std::string>{"fs_move"});
}

// --- Asynchronous commands -------------------------------------------------

TEST(CommandLayerAsync, DecodesOnlyInsideTheTask) {
  std::vector<std::string> ran;
  // Holds each task until the test asks for it, which makes the moment between spawning and
  // running visible.
  QueueRunner runner;
  CommandLayer layer(runner, testing::echo_bodies(ran));
  Probe bad, good;
  // The payload is valid JSON but of the wrong type. If the layer decoded before spawning, this
  // call would be answered at once and the counts of zero below would fail.
  Call bad_call = testing::make_call("http_request", parse(R"({"req":5})"), bad);
  Call good_call = testing::make_call("http_request",
                                      parse(R"({"req":["https://a","GET",{},null]})"), good);
  // True means that the name was recognized and the call taken over, not that it will succeed, so
  // the bad call returns true as well.
  ASSERT_TRUE(layer.invoke_handler(bad_call));
  ASSERT_TRUE(layer.invoke_handler(good_call));
  // Spawned, nothing decoded, run or answered yet; the calls have moved.
  EXPECT_EQ(runner.pending(), 2u);
  EXPECT_EQ(bad.count(), 0);
  EXPECT_EQ(good.count(), 0);
  EXPECT_TRUE(ran.empty());
  // The reply now belongs to the task. For an unknown name it would still be in the call.
  EXPECT_FALSE(bad_call.reply);
  EXPECT_FALSE(good_call.reply);

  runner.run_all();
  EXPECT_EQ(bad.error(),
            "invalid args `req` for command `http_request`: "
            "invalid type: integer `5`, expected struct ApiRequest");
  EXPECT_TRUE(good.ok()) << good.error();
  EXPECT_EQ(ran, std::vector<std::string>{"http_request"});
}

TEST(CommandLayerAsync, AnswersInTheOrderTheTasksFinish) {
  std::vector<std::string> ran;
  QueueRunner runner;
  CommandLayer layer(runner, testing::echo_bodies(ran));
  std::vector<std::string> order;
  // The callback keeps its own copy of url because it runs after this lambda has returned; order
  // is shared by reference and outlives the tasks. A failed answer would add "!" to the entry and
  // so break the comparison.
  const auto call_for = [&](std::string url) {
    return Call{"http_request", Json{{"req", {url, "GET", Json::object(), nullptr}}},
                Caller{"main", nullptr},
                Reply([&order, url](bool ok, Json) { order.push_back(url + (ok ? "" : "!")); })};
  };
  Call first = call_for("https://a/1");
  Call second = call_for("https://a/2");
  ASSERT_TRUE(layer.invoke_handler(first));
  ASSERT_TRUE(layer.invoke_handler(second));
  // The second task finishes first, and its answer must not wait for the first call.
  runner.run_in_reverse();
  EXPECT_EQ(order, (std::vector<std::string>{"https://a/2", "https://a/1"}));
}

TEST(CommandLayerAsync, RunsTheBodyAndAnswersOnTheTasksThread) {
  // Starts one real thread for each task, so body and answer leave the calling thread.
  class ThreadRunner : public TaskRunner {
  public:
    void spawn(std::function<void()> task) override { threads_.emplace_back(std::move(task)); }
    // Has to run before the runner is destroyed, because destroying a std::thread that is still
    // joinable ends the program. Joining also makes the ids written by the task visible to the
    // checks that follow.
    void join() {
      for (auto& t : threads_) t.join();
      threads_.clear();
    }

  private:
    std::vector<std::thread> threads_;
  };
  ThreadRunner runner;
  CommandBodies bodies;
  std::thread::id body_thread;
  bodies.fetch_public_url = [&](Context&, const FetchPublicUrlArgs&) -> Result<Json> {
    body_thread = std::this_thread::get_id();
    return Json("ok");
  };
  CommandLayer layer(runner, std::move(bodies));
  std::thread::id answer_thread;
  Call call{"fetch_public_url", parse(R"({"url":"https://example.org"})"), Caller{},
            Reply([&](bool, Json) { answer_thread = std::this_thread::get_id(); })};
  ASSERT_TRUE(layer.invoke_handler(call));
  runner.join();
  // A default id means no thread, so this proves that the body ran. The next two checks show that
  // it ran off the calling thread and that the answer came from the same thread as the body.
  EXPECT_NE(body_thread, std::thread::id());
  EXPECT_NE(body_thread, std::this_thread::get_id());
  EXPECT_EQ(answer_thread, body_thread);
}

TEST(CommandLayerAsync, ATaskThatNeverRunsStillRejectsOnce) {
  QueueRunner runner;
  CommandLayer layer(runner, CommandBodies{});
  Probe probe;
  Call call = testing::make_call("oidc_login", parse(R"({"url":"u","timeoutSecs":300})"), probe);
  ASSERT_TRUE(layer.invoke_handler(call));
  // The task is discarded without being run, so no decoder or body can answer. Letting go of the
  // task must itself reject the call, or the caller would wait forever.
  runner.drop_all();
  EXPECT_EQ(probe.count(), 1);
  EXPECT_FALSE(probe.ok());
}

TEST(CommandLayerAsync, ATaskMayOutliveTheLayer) {
  QueueRunner runner;
  Probe probe;
  {
    std::vector<std::string> ran;
    // The bodies, the layer and the call all end with this scope while the task is still queued.
    // The task therefore has to keep alive whatever it uses; a reference back into the layer would
    // dangle by the time run_all is called.
    CommandBodies bodies;
    bodies.download_update = [](Context&, const DownloadUpdateArgs& a) -> Result<Json> {
      return Json(a.version);
    };
    CommandLayer layer(runner, std::move(bodies));
    Call call = testing::make_call(
        "download_update", parse(R"({"url":"u","expectedSha256":"ab","version":"1.2.3"})"), probe);
    ASSERT_TRUE(layer.invoke_handler(call));
  }
  runner.run_all();
  // The version comes from the decoded arguments, so this shows that both the payload and the body
  // were still usable.
  EXPECT_EQ(probe.value(), Json("1.2.3"));
}

TEST(CommandLayerAsync, ARunnerThatRefusesTheTaskStillGetsTheCallAnswered) {
  class RefusingRunner : public TaskRunner {
  public:
    // Throws before the task is kept anywhere, so the failure happens inside invoke_handler
    // itself.
    void spawn(std::function<void()>) override { throw std::runtime_error("pool is closed"); }
  };
  RefusingRunner runner;
  CommandLayer layer(runner, CommandBodies{});
  Probe probe;
  Call call = testing::make_call("fetch_public_url", parse(R"({"url":"u"})"), probe);
  // The exception must not escape to the caller. The reply had already been handed to the refused
  // task, so there are two chances to answer, the exception and the loss of the task; the count of
  // one shows that only one is used, and the text shows that it is the exception.
  EXPECT_TRUE(layer.invoke_handler(call));
  EXPECT_EQ(probe.count(), 1);
  EXPECT_EQ(probe.error(), "pool is closed");
}

}  // namespace
}  // namespace tvk

namespace tvk {
namespace {

// Given a file worker, the file commands queue there in arrival order; the
// screen capture and the other synchronous commands still answer at once.
TEST(FileWorker, FileCommandsQueueThereInArrivalOrder) {
  std::vector<std::string> ran;
  InlineRunner runner;
  // A second runner, passed by pointer and separate from the one for asynchronous commands.
  // Queueing makes it possible to tell a command that waits from one that answers at once.
  QueueRunner files;
  CommandLayer layer(runner, testing::echo_bodies(ran), &files);
  // Created at full size, so no probe moves in memory while calls are still waiting to be
  // answered.
  std::vector<Probe> probes(4);
  const char* names[] = {"write_text_file", "read_text_file_for_chat", "take_screenshot", "fs_get_info"};
  const char* payloads[] = {R"({"path":"a","contents":"x"})", R"({"path":"a"})", "{}", R"({"path":"a"})"};
  for (int i = 0; i < 4; ++i) {
    Call call = testing::make_call(names[i], parse(payloads[i]), probes[i]);
    ASSERT_TRUE(layer.invoke_handler(call));
  }
  // The screenshot was sent third but has already run, ahead of the two file commands before it.
  EXPECT_EQ(ran, std::vector<std::string>{"take_screenshot"});
  EXPECT_EQ(files.pending(), 3u);
  files.run_all();
  // Arrival order matters here: the read of path a comes after the write to it and must not
  // overtake it.
  EXPECT_EQ(ran, (std::vector<std::string>{"take_screenshot", "write_text_file", "read_text_file_for_chat",
                                           "fs_get_info"}));
  for (const Probe& probe : probes) EXPECT_EQ(probe.count(), 1);
}

}  // namespace
}  // namespace tvk
