/*
 * Looks up a command's arguments in its payload and decodes them, with one lookup and one error
 * format for all kinds. The public methods only pair a key with a reader function and pass both to
 * required or optional. Those call find for the raw value, run the reader on it and wrap a failure
 * through invalid, so the readers need not know the key or command.
 */
#include "commands/arg_reader.h"

#include "commands/json_reader.h"

namespace tvk {

Error ArgReader::invalid(std::string_view key, const Error& detail) const {
  return Error::format("invalid args `{}` for command `{}`: {}", key, command_, detail.message());
}

Result<const Json*> ArgReader::find(std::string_view key, bool optional) const {
  // Null when the payload holds raw bytes, which have no keys to search, so even an optional
  // argument fails then.
  const Json* object = std::get_if<Json>(&payload_);
  if (object == nullptr) {
    return invalid(key, Error::format("command {} expected a value for key {} but the IPC "
                                      "call used a bytes payload",
                                      command_, key));
  }
  // A payload that is not an object has no keys.
  const Json* value = nullptr;
  // For an array or a number, value stays null: a required key is reported missing and an optional
  // one counts as absent.
  if (object->is_object()) {
    const auto found = object->find(key);
    if (found != object->end()) value = &*found;
  }
  if (value == nullptr && !optional) {
    return invalid(key, Error::format("command {} missing required key {}", command_, key));
  }
  // Null means absent for optional arguments only. A required null goes on to its reader, which
  // decides.
  if (optional && value != nullptr && value->is_null()) value = nullptr;
  return value;
}

template <typename T>
Result<T> ArgReader::required(std::string_view key, Result<T> (*read)(const Json&)) const {
  // The pointer leads into the payload, so nothing is copied before decoding. It can't be null
  // here, as find has already failed on a missing key.
  TRY(const Json* value, find(key, false));
  Result<T> decoded = read(*value);
  if (!decoded) return invalid(key, decoded.error());
  return decoded;
}

template <typename T>
Result<std::optional<T>> ArgReader::optional(std::string_view key,
                                             Result<T> (*read)(const Json&)) const {
  TRY(const Json* value, find(key, true));
  if (value == nullptr) return std::optional<T>();
  // A value that is present but malformed is an error, not an absent argument.
  Result<T> decoded = read(*value);
  if (!decoded) return invalid(key, decoded.error());
  return std::optional<T>(std::move(decoded).value());
}

// T is deduced from the reader's signature, here and in the methods below, so the return type must
// agree with the reader.
Result<std::string> ArgReader::text(std::string_view key) const {
  return required(key, &json_reader::read_string);
}

Result<std::optional<bool>> ArgReader::optional_boolean(std::string_view key) const {
  return optional(key, &json_reader::read_bool);
}

Result<std::optional<std::uint32_t>> ArgReader::optional_count32(std::string_view key) const {
  return optional(key, &json_reader::read_u32);
}

Result<std::uint64_t> ArgReader::count64(std::string_view key) const {
  return required(key, &json_reader::read_u64);
}

Result<std::optional<std::vector<std::string>>> ArgReader::optional_text_list(
    std::string_view key) const {
  return optional(key, &json_reader::read_string_list);
}

Result<Bytes> ArgReader::bytes(std::string_view key) const {
  return required(key, &json_reader::read_byte_list);
}

// The decoder's short sentence gets wrapped like the others, as in "invalid args `req` for command
// `http_request`: missing field `url`".
Result<ApiRequest> ArgReader::api_request(std::string_view key) const {
  return required(key, &decode_api_request);
}

}  // namespace tvk
