// Decodes one command's arguments from its payload, key by key.
// Every failure is the full command error
// "invalid args `{key}` for command `{command}`: {detail}", built only here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/api_request.h"
#include "commands/call.h"
#include "core/result.h"

namespace tvk {

class ArgReader {
public:
  // Both must outlive the reader.
  ArgReader(std::string_view command, const Payload& payload)
      : command_(command), payload_(payload) {}

  Result<std::string> text(std::string_view key) const;
  Result<std::optional<bool>> optional_boolean(std::string_view key) const;
  Result<std::optional<std::uint32_t>> optional_count32(std::string_view key) const;
  Result<std::uint64_t> count64(std::string_view key) const;
  Result<std::optional<std::vector<std::string>>> optional_text_list(std::string_view key) const;
  Result<Bytes> bytes(std::string_view key) const;
  Result<ApiRequest> api_request(std::string_view key) const;

private:
  // The value under `key`: for a required kind, an error when absent; for an
  // optional kind, nullptr when absent or null. Raw bytes fail either way.
  Result<const Json*> find(std::string_view key, bool optional) const;

  template <typename T>
  Result<T> required(std::string_view key, Result<T> (*read)(const Json&)) const;
  template <typename T>
  Result<std::optional<T>> optional(std::string_view key, Result<T> (*read)(const Json&)) const;

  Error invalid(std::string_view key, const Error& detail) const;

  std::string_view command_;
  const Payload& payload_;
};

}  // namespace tvk
