// The decoding rules checked for every one of the 36
// commands against the table: each key reaches its member, keys are decoded
// in order, missing and mistyped keys are named, optional keys may be
// absent or null, and every default body says it is not available.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commands/command_layer.h"
#include "commands/command_table.h"
#include "echo_bodies.h"
#include "test_support.h"

namespace tvk {

// Shows a table row by its name in test failures.
void PrintTo(const CommandInfo& info, std::ostream* os) { *os << info.name; }
namespace {

using testing::Probe;
using testing::QueueRunner;

Json parse_json(const char* text) { return Json::parse(text); }

// The kinds whose keys may be absent or null. The tests below treat each other kind as required,
// so an optional kind left out here would be expected to give a missing-key error.
bool is_optional(ArgKind kind) {
  return kind == ArgKind::optional_boolean || kind == ArgKind::optional_count32 ||
         kind == ArgKind::optional_text_list;
}

// A value of the kind's accepted form, at its limit where it has one, and
// distinct per key so that two keys swapped would show.
Json valid_value(const ArgSpec& arg) {
  switch (arg.kind) {
    // Text carries its key: src is sent as "value of src" and dst as "value of dst". The other
    // kinds have one fixed value each.
    case ArgKind::text: return "value of " + std::string(arg.key);
    case ArgKind::optional_boolean: return true;
    // 2^32 - 1, the largest count that 32 unsigned bits hold.
    case ArgKind::optional_count32: return 4294967295u;
    // 2^64 - 1, which only an unsigned 64-bit integer can hold; the suffix keeps the literal
    // unsigned.
    case ArgKind::count64: return 18446744073709551615u;
    case ArgKind::optional_text_list: return Json::array({"md", "txt"});
    // Bytes travel as a JSON array of numbers, here with the lowest and the highest byte value.
    case ArgKind::bytes: return Json::array({0, 1, 255});
    case ArgKind::api_request:
      // A braced list of pairs that start with a string becomes a JSON object, so headers is an
      // object with one entry. The body is the text {} and not an empty object.
      return Json{{"url", "https://api.example/v1"}, {"method", "POST"},
                  {"headers", {{"Content-Type", "application/json"}}}, {"body", "{}"}};
  }
  // Reached only for a kind without a case above; its key would then be sent as null.
  return nullptr;
}

// A value of the wrong JSON type, and the reader's description of it.
Json wrong_value(ArgKind kind) { return kind == ArgKind::text ? Json(5) : Json("5"); }
// Must stay in step with wrong_value: a text key is sent the integer 5 and each other kind the
// string "5", so these messages name what was sent as well as what was expected.
std::string wrong_value_detail(ArgKind kind) {
  switch (kind) {
    case ArgKind::text: return "invalid type: integer `5`, expected a string";
    case ArgKind::optional_boolean: return R"(invalid type: string "5", expected a boolean)";
    case ArgKind::optional_count32: return R"(invalid type: string "5", expected u32)";
    case ArgKind::count64: return R"(invalid type: string "5", expected u64)";
    case ArgKind::optional_text_list:
    case ArgKind::bytes: return R"(invalid type: string "5", expected a sequence)";
    case ArgKind::api_request: return R"(invalid type: string "5", expected struct ApiRequest)";
  }
  return "";
}

// The whole error text, which the tests compare exactly. For key url, command c and detail d it
// reads: invalid args `url` for command `c`: d.
std::string invalid_args(const CommandInfo& info, std::string_view key, std::string_view detail) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(info.name) +
         "`: " + std::string(detail);
}

// Each test runs once per table row with a fresh fixture. Within one test the invocations share
// the layer, the queue and ran_, so ran_ gains an entry for each body that runs.
class EachCommand : public ::testing::TestWithParam<CommandInfo> {
protected:
  const CommandInfo& info() const { return GetParam(); }
  std::string name() const { return std::string(info().name); }

  // Every key with a valid value, in table order.
  Json full_payload() const {
    // Starts as an object so that a command without arguments gets {} and not null; {} is also
    // what its echo answers.
    Json payload = Json::object();
    for (const ArgSpec& arg : info().arguments()) payload[std::string(arg.key)] = valid_value(arg);
    return payload;
  }

  // Invokes the command and runs its task, if any.
  Probe invoke(Payload payload) {
    // The reply and the returned copy share one state through a shared pointer, so the result can
    // be read after this function has returned.
    Probe probe;
    Call call = testing::make_call(name(), std::move(payload), probe);
    // True also when the arguments are refused: the error arrives through the reply, not through
    // the return value.
    EXPECT_TRUE(layer_.invoke_handler(call));
    runner_.run_all();
    // Exactly one answer per call, for success and failure alike.
    EXPECT_EQ(probe.count(), 1);
    return probe;
  }

  // Declared before layer_ because members are built in this order: layer_ is constructed with
  // runner_, and its echo bodies keep a reference to ran_.
  std::vector<std::string> ran_;
  QueueRunner runner_;
  CommandLayer layer_{runner_, testing::echo_bodies(ran_)};
};

// A round trip: the payload is decoded into the command's argument record and the echo body turns
// that back into JSON. Equality shows that no key was lost, renamed or given to another member.
TEST_P(EachCommand, DeliversEveryKeyToItsMember) {
  const Json payload = full_payload();
  const Probe probe = invoke(payload);
  ASSERT_TRUE(probe.ok()) << probe.error();
  EXPECT_EQ(probe.value(), payload);
  EXPECT_EQ(ran_, std::vector<std::string>{name()});
}

// The answer is compared with the payload as it was before the extras went in, so an unknown key
// must neither cause an error nor show up in the echo.
TEST_P(EachCommand, IgnoresKeysItDoesNotTake) {
  Json payload = full_payload();
  Json with_extras = payload;
  with_extras["unrelated"] = Json::array({1, 2});
  with_extras["PATH"] = 5;  // keys match case-sensitively
  with_extras["Url"] = nullptr;
  const Probe probe = invoke(with_extras);
  ASSERT_TRUE(probe.ok()) << probe.error();
  EXPECT_EQ(probe.value(), payload);
}

// An empty optional is echoed as null, so leaving the key out and sending null must give the same
// answer. For a command without optional keys both payloads are the same.
TEST_P(EachCommand, TakesAbsentOrNullOptionalKeysAsNone) {
  Json required_only = Json::object();
  Json with_nulls = Json::object();
  Json expected = Json::object();
  for (const ArgSpec& arg : info().arguments()) {
    const std::string key(arg.key);
    if (is_optional(arg.kind)) {
      with_nulls[key] = nullptr;
      expected[key] = nullptr;
    } else {
      required_only[key] = with_nulls[key] = expected[key] = valid_value(arg);
    }
  }
  for (const Json& payload : {required_only, with_nulls}) {
    SCOPED_TRACE(payload.dump());
    const Probe probe = invoke(payload);
    ASSERT_TRUE(probe.ok()) << probe.error();
    EXPECT_EQ(probe.value(), expected);
  }
}

// Each turn removes one required key and leaves the others valid, so the error can only concern
// that key. A command without required keys passes with no invocation.
TEST_P(EachCommand, NamesEachMissingRequiredKey) {
  for (const ArgSpec& arg : info().arguments()) {
    if (is_optional(arg.kind)) continue;
    SCOPED_TRACE(std::string(arg.key));
    Json payload = full_payload();
    payload.erase(std::string(arg.key));
    EXPECT_EQ(invoke(payload).error(),
              invalid_args(info(), arg.key,
                           "command " + name() + " missing required key " + std::string(arg.key)));
  }
  // Decoding failed in every turn, so no body may have run.
  EXPECT_TRUE(ran_.empty());
}

// Optional keys are included: a value of the wrong type is an error for them and is not read as
// none.
TEST_P(EachCommand, NamesEachKeyOfTheWrongType) {
  for (const ArgSpec& arg : info().arguments()) {
    SCOPED_TRACE(std::string(arg.key));
    Json payload = full_payload();
    payload[std::string(arg.key)] = wrong_value(arg.kind);
    EXPECT_EQ(invoke(payload).error(), invalid_args(info(), arg.key, wrong_value_detail(arg.kind)));
  }
  EXPECT_TRUE(ran_.empty());
}

TEST_P(EachCommand, StopsAtTheFirstBadKeyInTableOrder) {
  // Every key wrong at once: the first key of the table is the one named.
  // A command without arguments reads none of them.
  if (info().arguments().empty()) {
    EXPECT_TRUE(invoke(parse_json(R"({"path":5,"url":5,"req":5,"text":5})")).ok());
    return;
  }
  Json payload = Json::object();
  // Put them in reverse so that the payload's own order cannot be what counts.
  const auto args = info().arguments();
  for (auto it = args.rbegin(); it != args.rend(); ++it) {
    payload[std::string(it->key)] = wrong_value(it->kind);
  }
  // There is a first element, because commands without arguments have returned above.
  const ArgSpec& first = args.front();
  EXPECT_EQ(invoke(payload).error(), invalid_args(info(), first.key, wrong_value_detail(first.kind)));
}

// A payload that is not an object is reported as if it were an object without the first key, so
// null, an array, text and 7 all give the message that {} gives. This relies on the first key of
// every command with arguments being a required one.
TEST_P(EachCommand, WithoutArgumentsAcceptsAnyPayloadElseNeedsItsFirstKey) {
  const std::vector<Payload> payloads = {Json::object(), Json(nullptr), Json::array({1, 2}),
                                         Json("text"), Json(7)};
  for (const Payload& payload : payloads) {
    // Each entry above holds Json, so std::get cannot throw here.
    SCOPED_TRACE(std::get<Json>(payload).dump());
    const Probe probe = invoke(payload);
    if (info().arguments().empty()) {
      ASSERT_TRUE(probe.ok()) << probe.error();
      EXPECT_EQ(probe.value(), Json::object());
    } else {
      const std::string key(info().arguments().front().key);
      EXPECT_EQ(probe.error(),
                invalid_args(info(), key, "command " + name() + " missing required key " + key));
    }
  }
}

// 0x7b 0x7d are the characters {}, so even bytes that would parse as an object are refused when a
// key is needed. Empty bytes are refused in the same way.
TEST_P(EachCommand, WithoutArgumentsAcceptsRawBytesElseRefusesThem) {
  for (const Bytes& bytes : {Bytes{}, Bytes{0x7b, 0x7d}, Bytes{0xff, 0x00}}) {
    const Probe probe = invoke(bytes);
    if (info().arguments().empty()) {
      EXPECT_TRUE(probe.ok()) << probe.error();
    } else {
      const std::string key(info().arguments().front().key);
      EXPECT_EQ(probe.error(),
                invalid_args(info(), key,
                             "command " + name() + " expected a value for key " + key +
                                 " but the IPC call used a bytes payload"));
    }
  }
}

TEST_P(EachCommand, RunsOnTheCallingThreadOrAsATask) {
  Probe probe;
  Call call = testing::make_call(name(), full_payload(), probe);
  ASSERT_TRUE(layer_.invoke_handler(call));
  EXPECT_FALSE(call.reply);  // consumed either way
  if (info().runs == Runs::sync) {
    // The answer came before invoke_handler returned, and nothing was handed to the runner.
    EXPECT_EQ(runner_.pending(), 0u);
    EXPECT_EQ(probe.count(), 1);
  } else {
    // One task is waiting and the body has not run; the answer comes only once the queue is run.
    EXPECT_EQ(runner_.pending(), 1u);
    EXPECT_EQ(probe.count(), 0);
    EXPECT_TRUE(ran_.empty());
    runner_.run_all();
    EXPECT_EQ(probe.count(), 1);
  }
  EXPECT_TRUE(probe.ok()) << probe.error();
}

// Uses its own layer, built with untouched bodies instead of the echo ones. The payload is
// complete and valid, so the error must come from the body and not from decoding.
TEST_P(EachCommand, DefaultBodyIsNotAvailableInThisBuild) {
  QueueRunner runner;
  CommandLayer layer(runner, CommandBodies{});
  Probe probe;
  Call call = testing::make_call(name(), full_payload(), probe);
  ASSERT_TRUE(layer.invoke_handler(call));
  runner.run_all();
  EXPECT_EQ(probe.count(), 1);
  EXPECT_EQ(probe.error(), name() + " is not available in this build yet");
}

INSTANTIATE_TEST_SUITE_P(Table, EachCommand, ::testing::ValuesIn(kCommandTable),
                         [](const ::testing::TestParamInfo<CommandInfo>& p) {
                           // The table name becomes part of the test name, which GoogleTest limits
                           // to letters, digits and underscores and requires to be unique.
                           return std::string(p.param.name);
                         });

}  // namespace
}  // namespace tvk
