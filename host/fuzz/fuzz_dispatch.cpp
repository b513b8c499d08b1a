// libFuzzer target: arbitrary command names and payloads through
// CommandLayer::invoke_handler.
//
// Input: the command name, then "\n", then the payload. A payload that
// parses as JSON is a JSON payload, anything else a raw-bytes payload; with
// no "\n" the whole input is the name and the payload is {}.
//
// Checked for every input:
// - a name is handled exactly when it is one of the 36, and an unhandled
//   call is left untouched and unanswered;
// - a handled call is answered exactly once (tasks run inline here);
// - when decoding fails, the error names the first key, in table order, whose
//   value is not acceptable, judged by a small independent reading of the
//   rules below; when it succeeds, every key was acceptable and reached the
//   body unchanged;
// - a body's error, exception or value reaches the answer unchanged.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command_layer.h"
#include "commands/command_table.h"
#include "echo_bodies.h"

namespace tvk {
namespace {

#define FUZZ_CHECK(condition)                                                    \
  do {                                                                           \
    if (!(condition)) {                                                          \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                              \
    }                                                                            \
  } while (0)

class InlineRunner : public TaskRunner {
public:
  void spawn(std::function<void()> task) override { task(); }
};

bool is_count(const Json& v, std::uint64_t max) {
  if (v.is_number_unsigned()) return v.get<std::uint64_t>() <= max;
  if (v.is_number_integer()) {
    const auto n = v.get<std::int64_t>();
    return n >= 0 && static_cast<std::uint64_t>(n) <= max;
  }
  return false;
}

bool is_text_map(const Json& v) {
  if (!v.is_object()) return false;
  for (const auto& [key, value] : v.items()) {
    if (!value.is_string()) return false;
  }
  return true;
}

bool is_api_request(const Json& v) {
  const auto body_ok = [](const Json& b) { return b.is_null() || b.is_string(); };
  if (v.is_array()) {
    return v.size() == 4 && v[0].is_string() && v[1].is_string() && is_text_map(v[2]) &&
           body_ok(v[3]);
  }
  if (!v.is_object()) return false;
  return v.contains("url") && v["url"].is_string() && v.contains("method") &&
         v["method"].is_string() && v.contains("headers") && is_text_map(v["headers"]) &&
         (!v.contains("body") || body_ok(v["body"]));
}

// The rules for one argument, read independently of the
// decoders. `value` is null when the key is absent.
bool acceptable(ArgKind kind, const Json* value) {
  const bool none = value == nullptr || value->is_null();
  switch (kind) {
    case ArgKind::text: return value != nullptr && value->is_string();
    case ArgKind::optional_boolean: return none || value->is_boolean();
    case ArgKind::optional_count32:
      return none || is_count(*value, std::numeric_limits<std::uint32_t>::max());
    case ArgKind::count64:
      return value != nullptr && is_count(*value, std::numeric_limits<std::uint64_t>::max());
    case ArgKind::optional_text_list: {
      if (none) return true;
      if (!value->is_array()) return false;
      for (const Json& e : *value) {
        if (!e.is_string()) return false;
      }
      return true;
    }
    case ArgKind::bytes: {
      if (value == nullptr || !value->is_array()) return false;
      for (const Json& e : *value) {
        if (!is_count(e, 255)) return false;
      }
      return true;
    }
    case ArgKind::api_request: return value != nullptr && is_api_request(*value);
  }
  return false;
}

const Json* lookup(const Payload& payload, std::string_view key) {
  const Json* object = std::get_if<Json>(&payload);
  if (object == nullptr || !object->is_object()) return nullptr;
  const auto it = object->find(key);
  return it == object->end() ? nullptr : &*it;
}

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// What the bodies do this time, chosen by the input's length.
enum class BodyMode { echo, fail, throw_std, throw_other };

void check_decoding(const CommandInfo& info, const Payload& payload, bool body_ran, bool ok,
                    const Json& answer, BodyMode mode) {
  const std::string name(info.name);
  const bool raw = std::holds_alternative<Bytes>(payload);
  // The first argument that the rules refuse, if any.
  const ArgSpec* first_bad = nullptr;
  for (const ArgSpec& arg : info.arguments()) {
    if (raw || !acceptable(arg.kind, lookup(payload, arg.key))) {
      first_bad = &arg;
      break;
    }
  }

  if (first_bad != nullptr) {
    FUZZ_CHECK(!body_ran);
    FUZZ_CHECK(!ok && answer.is_string());
    const std::string key(first_bad->key);
    const std::string text = answer.get<std::string>();
    FUZZ_CHECK(starts_with(text, "invalid args `" + key + "` for command `" + name + "`: "));
    const std::string detail = text.substr(("invalid args `" + key + "` for command `" + name + "`: ").size());
    if (raw) {
      FUZZ_CHECK(detail == "command " + name + " expected a value for key " + key +
                               " but the IPC call used a bytes payload");
    } else if (lookup(payload, key) == nullptr) {
      FUZZ_CHECK(detail == "command " + name + " missing required key " + key);
    } else {
      FUZZ_CHECK(starts_with(detail, "invalid type: ") || starts_with(detail, "invalid value: ") ||
                 starts_with(detail, "invalid length ") || starts_with(detail, "missing field `"));
    }
    return;
  }

  FUZZ_CHECK(body_ran);
  switch (mode) {
    case BodyMode::echo: {
      FUZZ_CHECK(ok);
      for (const ArgSpec& arg : info.arguments()) {
        const Json* sent = lookup(payload, arg.key);
        const Json& got = answer.at(std::string(arg.key));
        if (sent == nullptr || sent->is_null()) {
          FUZZ_CHECK(got.is_null());
        } else if (arg.kind == ArgKind::api_request) {
          FUZZ_CHECK(got.at("url") == (sent->is_array() ? (*sent)[0] : sent->at("url")));
        } else {
          FUZZ_CHECK(got == *sent);
        }
      }
      break;
    }
    case BodyMode::fail:
      FUZZ_CHECK(!ok && answer == Json("error from " + name));
      break;
    case BodyMode::throw_std:
      FUZZ_CHECK(!ok && answer == Json("thrown by " + name));
      break;
    case BodyMode::throw_other:
      FUZZ_CHECK(!ok && answer == Json(name + " failed with an unknown exception"));
      break;
  }
}

void run_one(std::string_view input) {
  const std::size_t newline = input.find('\n');
  const std::string name(input.substr(0, newline));
  Payload payload = Json::object();
  if (newline != std::string_view::npos) {
    const std::string_view rest = input.substr(newline + 1);
    Json parsed = Json::parse(rest, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded()) {
      payload = Bytes(rest.begin(), rest.end());
    } else {
      payload = std::move(parsed);
    }
  }
  const auto mode = static_cast<BodyMode>(input.size() % 4);

  std::vector<std::string> ran;
  InlineRunner runner;
  CommandLayer layer(runner, testing::echo_bodies(ran, [mode](std::string_view command)
                                                        -> std::optional<std::string> {
    switch (mode) {
      case BodyMode::echo: return std::nullopt;
      case BodyMode::fail: return "error from " + std::string(command);
      case BodyMode::throw_std: throw std::runtime_error("thrown by " + std::string(command));
      case BodyMode::throw_other: throw 7;
    }
    return std::nullopt;
  }));

  int answers = 0;
  bool ok = false;
  Json answer;
  Call call{name, payload, Caller{"main", nullptr}, Reply([&](bool success, Json value) {
              ++answers;
              ok = success;
              answer = std::move(value);
            })};
  const bool handled = layer.invoke_handler(call);
  const std::optional<CommandId> id = find_command(name);

  FUZZ_CHECK(handled == id.has_value());
  if (!handled) {
    FUZZ_CHECK(answers == 0);
    FUZZ_CHECK(call.name == name);
    FUZZ_CHECK(call.reply);
    FUZZ_CHECK(ran.empty());
    return;  // dropping the call rejects it, as the shell would
  }
  FUZZ_CHECK(answers == 1);
  FUZZ_CHECK(!call.reply);
  FUZZ_CHECK(ran.size() <= 1);
  FUZZ_CHECK(ran.empty() || ran.front() == name);
  check_decoding(command_info(*id), payload, !ran.empty(), ok, answer, mode);
}

}  // namespace
}  // namespace tvk

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tvk::run_one(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
