// Bytes to text after the WHATWG Encoding Standard: UTF-8 with U+FFFD for
// malformed sequences (also across pieces of a stream), and the label-driven
// decode of a response body.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tvk::net {

// UTF-8 decoder that keeps an incomplete sequence at the end of one piece
// for the next, so a character split across pieces comes out whole.
class Utf8Decoder {
public:
  // Appends the decoded text of `bytes` to `out`.
  void feed(std::string_view bytes, std::string& out);
  // Ends the input: a pending incomplete sequence becomes U+FFFD.
  void finish(std::string& out);

private:
  std::uint32_t code_point_ = 0;
  int needed_ = 0;
  int seen_ = 0;
  unsigned lower_ = 0x80;
  unsigned upper_ = 0xBF;
};

// Whole-input UTF-8 decode; a leading byte-order mark is kept.
std::string utf8_lossy(std::string_view bytes);

// The `charset` parameter of a Content-Type value, or empty.
std::string charset_of(std::string_view content_type);

// Decodes a body by its label: a byte-order mark wins over the label and is
// removed; an unknown or empty label means UTF-8. Every encoding of the
// Encoding Standard by every one of its labels: UTF-8, UTF-16, windows-1252,
// x-user-defined and replacement here, the others through iconv.
std::string decode_text(std::string_view bytes, std::string_view label);

}  // namespace tvk::net
