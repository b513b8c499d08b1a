/*
 * Converts parsed JSON values into C++ values and words the errors for those that do not fit. Each
 * reader checks the JSON type first and never converts between kinds, so the string "5" is not a
 * number and 1 is not a boolean. A mismatch goes to invalid_type or invalid_value, which render
 * the offending value through describe, and that in turn uses quote for strings and float_text for
 * floats. The list readers apply the scalar readers to each element. Nothing here keeps state.
 */
#include "commands/json_reader.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include <fmt/format.h>

namespace tvk::json_reader {
namespace {

// Length of the UTF-8 sequence that starts at text[i], or 0 when the bytes
// there are not well-formed UTF-8.
std::size_t utf8_length(std::string_view text, std::size_t i, char32_t& code) {
  // The cast to unsigned char matters where char is signed: a byte such as 0xC3 would otherwise be
  // negative and fail the mask tests.
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  // The caller must pass i < text.size(), because the lead byte is read before any bounds check.
  const unsigned char lead = byte(i);
  std::size_t length = 0;
  char32_t min = 0;
  if (lead < 0x80) {
    code = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, code = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, code = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, code = lead & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // Must come before the loop, which would otherwise read past the end when the text stops in the
  // middle of a sequence.
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: for C3 A9 the lead leaves 3, and (3 << 6) | 0x29 gives
    // 0xE9.
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  // `min` rejects overlong forms: C0 80 decodes to 0, below 0x80. The upper bound is needed
  // because the lead mask also admits F5 to F7, and surrogates are not valid in UTF-8.
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

// Separates two failures: a value that is no integer is an invalid type, an integer outside the
// range is an invalid value. For u8, 300 gives "invalid value: integer `300`, expected u8".
template <typename Unsigned>
Result<Unsigned> read_unsigned(const Json& value, std::string_view expected) {
  constexpr std::uint64_t max = std::numeric_limits<Unsigned>::max();
  switch (value.type()) {
    case Json::value_t::number_unsigned: {
      const auto number = value.get<std::uint64_t>();
      // Compared at 64 bits before narrowing; a cast first would turn 256 into 0 for a u8.
      if (number > max) return invalid_value(value, expected);
      return static_cast<Unsigned>(number);
    }
    case Json::value_t::number_integer: {
      // Parsed JSON keeps non-negative integers as unsigned; values built in
      // code may hold them signed.
      const auto number = value.get<std::int64_t>();
      // The sign is tested first because -1 cast to unsigned becomes the largest 64-bit number,
      // which would pass as a u64.
      if (number < 0 || static_cast<std::uint64_t>(number) > max) {
        return invalid_value(value, expected);
      }
      return static_cast<Unsigned>(number);
    }
    default:
      // Floats included: 5.0 and 1e3 are never counts.
      return invalid_type(value, expected);
  }
}

}  // namespace

// Writes a double without an exponent and always with a fractional part, so a float in an error
// message cannot be mistaken for an integer: 1500.0 stays "1500.0". NaN and the infinities are
// handled first, as they have no digits to rearrange.
std::string float_text(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";

  // Shortest round-trip form, "[-]d[.ddd]e±xx", rewritten positionally.
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                       std::chars_format::scientific);
  if (ec != std::errc()) return "NaN";  // cannot happen with 64 bytes
  const std::string_view scientific(buffer, static_cast<std::size_t>(end - buffer));
  const std::size_t e = scientific.find('e');
  std::string_view mantissa = scientific.substr(0, e);
  int exponent = 0;
  const std::string_view exponent_text = scientific.substr(e + 1);
  // std::from_chars accepts a minus sign but not a plus, so the '+' of "e+03" is skipped by hand.
  std::from_chars(exponent_text.data() + (exponent_text[0] == '+' ? 1 : 0),
                  exponent_text.data() + exponent_text.size(), exponent);

  std::string out;
  if (!mantissa.empty() && mantissa[0] == '-') {
    out += '-';
    mantissa.remove_prefix(1);
  }
  std::string digits;
  for (char c : mantissa) {
    if (c != '.') digits += c;
  }
  if (exponent >= 0) {
    const auto whole = static_cast<std::size_t>(exponent) + 1;
    // `whole` is the number of digits before the point. For 1500, "1.5e+03" gives digits "15" and
    // whole 4, so two zeros and ".0" follow; for 12.5, digits "125" and whole 2 split into "12"
    // and "5".
    if (digits.size() <= whole) {
      out += digits;
      out.append(whole - digits.size(), '0');
      out += ".0";
    } else {
      out += digits.substr(0, whole);
      out += '.';
      out += digits.substr(whole);
    }
  } else {
    // A negative exponent puts -exponent - 1 zeros after the point: 0.05 is "5e-02", so one zero
    // precedes the 5.
    out += "0.";
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += digits;
  }
  return out;
}

std::string quote(std::string_view text) {
  std::string out = "\"";
  out.reserve(text.size() + 2);
  for (std::size_t i = 0; i < text.size();) {
    char32_t code = 0;
    const std::size_t length = utf8_length(text, i, code);
    // A malformed byte is shown as \x and only that byte is skipped, so valid characters right
    // after it are still decoded.
    if (length == 0) {
      out += fmt::format("\\x{:02x}", static_cast<unsigned char>(text[i]));
      ++i;
      continue;
    }
    switch (code) {
      case U'"': out += "\\\""; break;
      case U'\\': out += "\\\\"; break;
      case U'\n': out += "\\n"; break;
      case U'\r': out += "\\r"; break;
      case U'\t': out += "\\t"; break;
      case U'\0': out += "\\0"; break;
      default:
        // Covers the control characters without a short escape, DEL and the range 0x80 to 0x9F.
        // Everything else is copied as its original bytes.
        if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) {
          out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(code));
        } else {
          out.append(text.substr(i, length));
        }
    }
    i += length;
  }
  out += '"';
  return out;
}

// Arrays and objects are named only by kind, which keeps their contents out of the message;
// strings are quoted in full, whatever their length.
std::string describe(const Json& found) {
  switch (found.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
      return "null";
    case Json::value_t::boolean:
      return found.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Json::value_t::number_unsigned:
      return fmt::format("integer `{}`", found.get<std::uint64_t>());
    case Json::value_t::number_integer:
      return fmt::format("integer `{}`", found.get<std::int64_t>());
    case Json::value_t::number_float:
      return fmt::format("floating point `{}`", float_text(found.get<double>()));
    case Json::value_t::string:
      return "string " + quote(found.get_ref<const std::string&>());
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    case Json::value_t::binary:
      return "byte array";
  }
  return "null";
}

Error invalid_type(const Json& found, std::string_view expected) {
  return Error::format("invalid type: {}, expected {}", describe(found), expected);
}

// For a value of the right kind but out of range; invalid_type is for the wrong kind.
Error invalid_value(const Json& found, std::string_view expected) {
  return Error::format("invalid value: {}, expected {}", describe(found), expected);
}

Error invalid_length(std::size_t length, std::string_view expected) {
  return Error::format("invalid length {}, expected {}", length, expected);
}

Error missing_field(std::string_view field) {
  return Error::format("missing field `{}`", field);
}

Result<std::string> read_string(const Json& value) {
  if (!value.is_string()) return invalid_type(value, "a string");
  return value.get_ref<const std::string&>();
}

Result<bool> read_bool(const Json& value) {
  if (!value.is_boolean()) return invalid_type(value, "a boolean");
  return value.get<bool>();
}

Result<std::uint8_t> read_u8(const Json& value) {
  return read_unsigned<std::uint8_t>(value, "u8");
}

Result<std::uint32_t> read_u32(const Json& value) {
  return read_unsigned<std::uint32_t>(value, "u32");
}

Result<std::uint64_t> read_u64(const Json& value) {
  return read_unsigned<std::uint64_t>(value, "u64");
}

// An empty array yields an empty list. Null is an error here, so a caller with an optional list
// has to deal with null before calling.
Result<std::vector<std::string>> read_string_list(const Json& value) {
  if (!value.is_array()) return invalid_type(value, "a sequence");
  std::vector<std::string> list;
  list.reserve(value.size());
  for (const Json& element : value) {
    TRY(std::string text, read_string(element));
    list.push_back(std::move(text));
  }
  return list;
}

// Elements follow the rules of read_u8: [0, 255] gives two bytes, 256 and -1 are invalid values,
// and 1.0 is an invalid type. A JSON string is not accepted as bytes.
Result<Bytes> read_byte_list(const Json& value) {
  if (!value.is_array()) return invalid_type(value, "a sequence");
  Bytes bytes;
  bytes.reserve(value.size());
  for (const Json& element : value) {
    TRY(std::uint8_t byte, read_u8(element));
    bytes.push_back(byte);
  }
  return bytes;
}

}  // namespace tvk::json_reader
