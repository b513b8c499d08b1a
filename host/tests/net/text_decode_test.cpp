/*
 * Checks how bytes from the network become UTF-8 text: repairing malformed UTF-8, decoding it in
 * pieces, finding the charset in a content type, and decoding by label. Inputs and results are
 * spelled as byte escapes, so the comparisons do not depend on the encoding of the source. The
 * table tests trace each row, so a failure names its input.
 */
#include <gtest/gtest.h>

#include <string>

#include "net/text_decode.h"

namespace tvk::net {
namespace {

// U+FFFD in UTF-8.
const std::string kReplacement = "\xEF\xBF\xBD";

// A sequence that starts well and breaks off gives one mark: F0 9F 98 before "x" is a single part.
// Where the second byte can't follow the first, each byte gets its own: ED A0 would begin a
// surrogate, so ED A0 80 gives three, and F4 90 would pass U+10FFFF, so its four bytes give four.
TEST(Utf8Lossy, ReplacesEachMaximalMalformedPart) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"\xEF\xBB\xBFkept", "\xEF\xBB\xBFkept"},
      {"caf\xE9!", "caf" + kReplacement + "!"},
      {"\xF0\x9F\x98x", kReplacement + "x"},
      {"\xED\xA0\x80", kReplacement + kReplacement + kReplacement},
      {"\xC0\xAF", kReplacement + kReplacement},
      {"\xF4\x90\x80\x80", kReplacement + kReplacement + kReplacement + kReplacement},
      {"a\xE2\x82", "a" + kReplacement},
      {"\x80\xBF", kReplacement + kReplacement},
  };
  for (const auto& [in, out] : cases) {
    SCOPED_TRACE(in);
    EXPECT_EQ(utf8_lossy(in), out);
  }
}

TEST(Utf8Decoder, CarriesASplitCharacterIntoTheNextPiece) {
  const std::string text = "a\xE2\x82\xAC\xF0\x9F\x98\x80\xC3\xA9z";
  // The text has 11 bytes, so this tries 12 splits, including both ends, where one of the pieces
  // is empty.
  for (std::size_t split = 0; split <= text.size(); ++split) {
    SCOPED_TRACE(split);
    Utf8Decoder decoder;
    std::string out;
    decoder.feed(std::string_view(text).substr(0, split), out);
    decoder.feed(std::string_view(text).substr(split), out);
    // The text is complete, so finish must add nothing; a leftover mark would fail the comparison.
    decoder.finish(out);
    EXPECT_EQ(out, text);
  }
}

// The result is in lower case without quotes or blanks, and is empty when no charset is given.
TEST(CharsetOf, ReadsTheCharsetParameter) {
  EXPECT_EQ(charset_of("text/html; charset=ISO-8859-1"), "iso-8859-1");
  EXPECT_EQ(charset_of("text/html;charset=\"utf-16le\""), "utf-16le");
  EXPECT_EQ(charset_of("text/plain; format=flowed; Charset = latin1 "), "latin1");
  EXPECT_EQ(charset_of("text/plain"), "");
  EXPECT_EQ(charset_of(""), "");
}

TEST(DecodeText, FollowsTheLabelUnlessAByteOrderMarkSaysOtherwise) {
  struct Case {
    // Rows with NUL bytes pass an explicit length, since a string built from a bare literal would
    // stop at the first NUL.
    std::string bytes, label, text;
  };
  // In UTF-16LE, "=\xD8\0\xDE" is the pair D83D DE00, which is U+1F600; with "h" as the second
  // unit, the lone half becomes one mark and the "h" stays. Unknown and empty labels decode as
  // UTF-8. The literal after the byte order mark is split because "caf" would otherwise be read as
  // more hex digits.
  const Case cases[] = {
      {"caf\xE9", "iso-8859-1", "caf\xC3\xA9"},
      {"caf\xE9", " Latin1 ", "caf\xC3\xA9"},
      {"caf\xE9", "us-ascii", "caf\xC3\xA9"},
      {"\x80\x81\x9F", "windows-1252", "\xE2\x82\xAC\xC2\x81\xC5\xB8"},
      {"caf\xE9", "utf-8", "caf" + kReplacement},
      {"caf\xE9", "no-such-label", "caf" + kReplacement},
      {"caf\xE9", "", "caf" + kReplacement},
      {"\xEF\xBB\xBF" "caf\xC3\xA9", "iso-8859-1", "caf\xC3\xA9"},
      {std::string("\xFF\xFEh\0i\0", 6), "iso-8859-1", "hi"},
      {std::string("\xFE\xFF\0h\0i", 6), "utf-8", "hi"},
      {std::string("h\0i\0", 4), "utf-16le", "hi"},
      {std::string("\0h\0i", 4), "utf-16be", "hi"},
      {std::string("=\xD8\0\xDE", 4), "utf-16le", "\xF0\x9F\x98\x80"},
      {std::string("=\xD8h\0", 4), "utf-16le", kReplacement + "h"},
      {std::string("h\0i", 3), "utf-16le", "h" + kReplacement},
      {"\x80", "x-user-defined", "\xEF\x9E\x80"},
      {"anything", "iso-2022-kr", kReplacement},
      {"", "replacement", ""},
      // The other encodings, through iconv; the supersets the labels mean.
      {"\xCF\xF0\xE8\xE2\xE5\xF2", "windows-1251", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
      {"\xF0\xD2\xC9\xD7\xC5\xD4", "KOI8-R", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
      {"\xB9\xE6", "iso-8859-2", "\xC5\xA1\xC4\x87"},
      {"\xA4", "iso-8859-15", "\xE2\x82\xAC"},
      {"\x93\xFA\x96\x7B", "shift_jis", "\xE6\x97\xA5\xE6\x9C\xAC"},
      {"\x87\x40", "shift_jis", "\xE2\x91\xA0"},  // a Windows-31J extension
      {"\x1B$BF|K\\\x1B(B!", "iso-2022-jp", "\xE6\x97\xA5\xE6\x9C\xAC!"},
      {"\xD6\xD0\xCE\xC4", "gbk", "\xE4\xB8\xAD\xE6\x96\x87"},
      {"\x81\x30\x81\x30", "gbk", "\xC2\x80"},  // four-byte GB18030
      {"\xA4\xA4\xA4\xE5", "big5", "\xE4\xB8\xAD\xE6\x96\x87"},
      {"\xC7\xD1\xB1\xB9", "euc-kr", "\xED\x95\x9C\xEA\xB5\xAD"},
      {"\x81\x41", "euc-kr", "\xEA\xB0\x82"},  // a CP949 extension
      {"\xE0", "iso-8859-8-i", "\xD7\x90"},
      {"\xE0\xE1", "windows-1255", "\xD7\x90\xD7\x91"},  // iconv holds letters back for marks
      {"\x81\x8A", "windows-1250", "\xC2\x81\xC5\xA0"},  // C1 where Windows has no character
      {"\xDB", "windows-874", "\xEF\xA3\x81"},
      {"a\x81\xFF" "b", "shift_jis", "a" + kReplacement + kReplacement + "b"},
      {"a\x93", "shift_jis", "a" + kReplacement},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label + ": " + c.bytes);
    EXPECT_EQ(decode_text(c.bytes, c.label), c.text);
  }
}

}  // namespace
}  // namespace tvk::net
