// Reading typed values out of JSON, with the mismatch descriptions of a
// strict JSON reader: "invalid type: {found}, expected {expected}" and
// "invalid value: {found}, expected {expected}". The page sees these texts as
// the detail of a command's "invalid args" error, so their
// wording is part of the interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "commands/call.h"
#include "core/result.h"

namespace tvk::json_reader {

// What was found, as the descriptions name it: "null", "boolean `true`",
// "integer `5`", "floating point `5.0`", "string \"abc\"", "sequence", "map".
std::string describe(const Json& found);

// A float as the reader prints it: shortest round-trip digits in positional
// notation, with ".0" added when there is no decimal point (1e3 → "1000.0").
std::string float_text(double value);

// A string as the reader quotes it: in double quotes, with \" \\ \n \r \t \0
// and \u{..} for other control characters (and \x.. for bytes that are not
// UTF-8, which a parsed payload never holds).
std::string quote(std::string_view text);

Error invalid_type(const Json& found, std::string_view expected);
Error invalid_value(const Json& found, std::string_view expected);
Error invalid_length(std::size_t length, std::string_view expected);
Error missing_field(std::string_view field);

// Readers for one JSON value. Their errors carry only the description.
Result<std::string> read_string(const Json& value);          // "a string"
Result<bool> read_bool(const Json& value);                   // "a boolean"
Result<std::uint8_t> read_u8(const Json& value);             // "u8"
Result<std::uint32_t> read_u32(const Json& value);           // "u32"
Result<std::uint64_t> read_u64(const Json& value);           // "u64"
Result<std::vector<std::string>> read_string_list(const Json& value);  // "a sequence" of strings
Result<Bytes> read_byte_list(const Json& value);             // "a sequence" of u8

}  // namespace tvk::json_reader
