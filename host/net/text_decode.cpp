/*
 * Turns a response body into UTF-8 text. decode_text first looks for a byte-order mark, then
 * resolves the label to an encoding name in a sorted table, and that name picks one of four
 * routes: a decoder written here, a 128-entry table read from iconv, iconv itself, or plain UTF-8.
 * Utf8Decoder is the streaming route: feed may be called once for each piece and keeps its state
 * between calls, and finish must follow the last piece. The tables are shared by all callers and
 * are built on first use under a mutex.
 */
#include "net/text_decode.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <cerrno>
#include <iterator>
#include <map>
#include <mutex>
#include <utility>

namespace tvk::net {

namespace {

// Writes one code point as one to four UTF-8 bytes. It does not check for surrogates or values
// above 0x10FFFF, so callers must sort those out first. U+20AC takes the three-byte branch and
// gives E2 82 AC.
void append_code_point(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

constexpr std::uint32_t kReplacement = 0xFFFD;

// Works on ASCII only and without the C locale, so a label compares the same on every system.
std::string ascii_lower_trimmed(std::string_view s) {
  auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
  while (!s.empty() && ws(s.front())) s.remove_prefix(1);
  while (!s.empty() && ws(s.back())) s.remove_suffix(1);
  std::string out(s);
  for (auto& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

struct Label {
  std::string_view label;
  std::string_view name;
};

// The rows must be in lower case and sorted by label in byte order, because encoding_for_label
// searches them by bisection with a lower-cased key.
constexpr Label kLabels[] = {
#include "net/encoding_labels.inc"
};

// The iconv charset for each encoding that iconv decodes. Where the Standard
// means a superset of the named set, the superset.
constexpr std::pair<std::string_view, const char*> kMultiByte[] = {
    {"GBK", "GB18030"},       {"gb18030", "GB18030"},         {"Big5", "BIG5-HKSCS"},
    {"EUC-JP", "EUC-JP"},     {"ISO-2022-JP", "ISO-2022-JP"}, {"Shift_JIS", "CP932"},
    {"EUC-KR", "CP949"},
};

// Single-byte encodings decode through a table of their upper half, read
// from iconv once, with the Standard's few differences from iconv's sets.
struct SingleByte {
  std::string_view name;
  const char* charset;
  // Pairs of byte and code point. The byte must be 0x80 or higher, since read_upper_half subtracts
  // 0x80 from it to get the table index.
  std::initializer_list<std::pair<unsigned char, std::uint32_t>> differences;
};

// ISO-8859-8-I uses the charset of ISO-8859-8: the two names differ in the direction of the text,
// not in what the bytes mean.
const SingleByte kSingleByte[] = {
    {"IBM866", "IBM866", {}},
    {"ISO-8859-2", "ISO-8859-2", {}},
    {"ISO-8859-3", "ISO-8859-3", {}},
    {"ISO-8859-4", "ISO-8859-4", {}},
    {"ISO-8859-5", "ISO-8859-5", {}},
    {"ISO-8859-6", "ISO-8859-6", {}},
    {"ISO-8859-7", "ISO-8859-7", {}},
    {"ISO-8859-8", "ISO-8859-8", {}},
    {"ISO-8859-8-I", "ISO-8859-8", {}},
    {"ISO-8859-10", "ISO-8859-10", {}},
    {"ISO-8859-13", "ISO-8859-13", {}},
    {"ISO-8859-14", "ISO-8859-14", {}},
    {"ISO-8859-15", "ISO-8859-15", {}},
    {"ISO-8859-16", "ISO-8859-16", {}},
    {"KOI8-R", "KOI8-R", {}},
    {"KOI8-U", "KOI8-U", {}},
    {"macintosh", "MACINTOSH", {{0xC6, 0x2206}, {0xF0, 0xF8FF}}},
    {"windows-874", "CP874", {{0xDB, 0xF8C1}, {0xDC, 0xF8C2}, {0xDD, 0xF8C3}, {0xDE, 0xF8C4},
                              {0xFC, 0xF8C5}, {0xFD, 0xF8C6}, {0xFE, 0xF8C7}, {0xFF, 0xF8C8}}},
    {"windows-1250", "CP1250", {}},
    {"windows-1251", "CP1251", {}},
    {"windows-1253", "CP1253", {{0xAA, 0x00AA}}},
    {"windows-1254", "CP1254", {}},
    {"windows-1255", "CP1255", {}},
    {"windows-1256", "CP1256", {}},
    {"windows-1257", "CP1257", {}},
    {"windows-1258", "CP1258", {}},
    {"x-mac-cyrillic", "MAC-CYRILLIC", {{0xFF, 0x20AC}}},
};

using UpperHalf = std::array<std::uint32_t, 128>;

// Expects a single well-formed sequence. The lead byte loses its length marker and each further
// byte adds six bits: C3 A9 gives 3, then 3 << 6 | 0x29, which is 0xE9.
std::uint32_t first_code_point(std::string_view utf8) {
  std::uint32_t cp = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    auto c = static_cast<unsigned char>(utf8[i]);
    cp = i == 0 ? (c < 0x80 ? c : c < 0xE0 ? c & 0x1F : c < 0xF0 ? c & 0x0F : c & 0x07) : cp << 6 | (c & 0x3F);
  }
  return cp;
}

UpperHalf read_upper_half(const SingleByte& encoding) {
  UpperHalf table;
  // Bytes that iconv cannot map keep this value. If iconv does not know the charset at all, the
  // whole table stays U+FFFD.
  table.fill(kReplacement);
  iconv_t cd = iconv_open("UTF-8", encoding.charset);
  if (cd == reinterpret_cast<iconv_t>(-1)) return table;
  for (unsigned b = 0x80; b <= 0xFF; ++b) {
    char in = static_cast<char>(b);
    char out[8];
    char* from = &in;
    char* to = out;
    std::size_t from_left = 1, to_left = sizeof out;
    // Clears whatever state the previous byte left behind, so each byte is converted as if it
    // stood alone.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // windows-1255 and -1258 hold a letter back for a combining mark that
    // may follow; the second call lets it out.
    if (iconv(cd, &from, &from_left, &to, &to_left) != static_cast<std::size_t>(-1) &&
        iconv(cd, nullptr, nullptr, &to, &to_left) != static_cast<std::size_t>(-1) && to != out) {
      table[b - 0x80] = first_code_point(std::string_view(out, static_cast<std::size_t>(to - out)));
    } else if (encoding.name.starts_with("windows-") && b < 0xA0) {
      table[b - 0x80] = b;  // the Standard keeps the C1 controls where Windows has no character
    }
  }
  iconv_close(cd);
  // Comes last so that these entries override what iconv gave. For macintosh, byte 0xC6 sets index
  // 0x46 to U+2206.
  for (auto [b, cp] : encoding.differences) table[b - 0x80] = cp;
  return table;
}

std::string decode_with_table(std::string_view bytes, const SingleByte& encoding) {
  static std::mutex mutex;
  // The keys are views of the literals in kSingleByte, which live as long as the program.
  static std::map<std::string_view, UpperHalf> tables;
  const UpperHalf* table = nullptr;
  {
    // Held while a missing table is built, so two threads cannot build the same one. The finished
    // table is not changed again, so the decoding loop below reads it without the lock.
    std::lock_guard lock(mutex);
    auto found = tables.find(encoding.name);
    if (found == tables.end()) found = tables.emplace(encoding.name, read_upper_half(encoding)).first;
    table = &found->second;  // entries of a map never move
  }
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char b : bytes) {
    if (b < 0x80) {
      out += static_cast<char>(b);
    } else {
      append_code_point(out, (*table)[b - 0x80]);
    }
  }
  return out;
}

// The encoding's name for a label; UTF-8 for a label we do not know.
std::string_view encoding_for_label(std::string_view raw) {
  std::string label = ascii_lower_trimmed(raw);
  // Finds the first entry that is not less than the label. If that one is not equal, the label is
  // not in the table.
  auto found = std::lower_bound(std::begin(kLabels), std::end(kLabels), label,
                                [](const Label& entry, const std::string& l) { return entry.label < l; });
  if (found != std::end(kLabels) && found->label == label) return found->name;
  return "UTF-8";
}

// Indexed by byte minus 0x80, for 0x80 to 0x9F. The five bytes without a character (0x81, 0x8D,
// 0x8F, 0x90 and 0x9D) map to the control code of the same value.
constexpr std::array<std::uint16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::string decode_single_byte(std::string_view bytes, bool x_user_defined) {
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char b : bytes) {
    if (b < 0x80) {
      out += static_cast<char>(b);
    } else if (x_user_defined) {
      // Moves the upper half into the private use area: 0x80 becomes U+F780 and 0xFF becomes
      // U+F7FF.
      append_code_point(out, 0xF780 + b - 0x80);
    } else if (b < 0xA0) {
      append_code_point(out, kWindows1252High[b - 0x80]);
    } else {
      // From 0xA0 up, windows-1252 agrees with Latin-1, where the byte value is the code point.
      append_code_point(out, b);
    }
  }
  return out;
}

std::string decode_utf16(std::string_view bytes, bool big_endian) {
  std::string out;
  // A high surrogate waiting for its partner. Zero means none, which is unambiguous because
  // surrogates start at 0xD800.
  std::uint32_t lead = 0;
  std::size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    auto b0 = static_cast<unsigned char>(bytes[i]), b1 = static_cast<unsigned char>(bytes[i + 1]);
    std::uint32_t unit = big_endian ? (b0 << 8 | b1) : (b1 << 8 | b0);
    if (lead != 0) {
      if (unit >= 0xDC00 && unit <= 0xDFFF) {
        // Each half carries ten bits. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200, which is
        // U+1F600.
        append_code_point(out, 0x10000 + ((lead - 0xD800) << 10) + (unit - 0xDC00));
        lead = 0;
        continue;
      }
      // Only the unpaired lead is replaced. The current unit falls through to the checks below,
      // where it may be ordinary text or the lead of a new pair.
      append_code_point(out, kReplacement);
      lead = 0;
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      lead = unit;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      append_code_point(out, kReplacement);
    } else {
      append_code_point(out, unit);
    }
  }
  // A waiting lead and an odd last byte together give one U+FFFD, not two.
  if (lead != 0 || i < bytes.size()) append_code_point(out, kReplacement);
  return out;
}

// Decodes with iconv; a byte iconv cannot take becomes U+FFFD and decoding
// goes on after it, as does an incomplete sequence at the end.
std::string decode_with_iconv(std::string_view bytes, const char* charset) {
  iconv_t cd = iconv_open("UTF-8", charset);
  if (cd == reinterpret_cast<iconv_t>(-1)) return utf8_lossy(bytes);
  std::string out;
  std::string buffer(std::max<std::size_t>(bytes.size() * 4, 64), '\0');
  // iconv asks for a non-const pointer but does not write to its input.
  char* in = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  // One call of iconv, whose output moves to `out` even when it fails, so the text before a bad
  // byte is kept. errno is saved before the append, which could change it.
  auto step = [&](char** from, std::size_t* from_left) {
    char* dst = buffer.data();
    std::size_t dst_left = buffer.size();
    std::size_t rc = iconv(cd, from, from_left, &dst, &dst_left);
    int error = rc == static_cast<std::size_t>(-1) ? errno : 0;
    out.append(buffer.data(), static_cast<std::size_t>(dst - buffer.data()));
    return error;
  };
  // A full buffer (E2BIG) needs no branch: step has emptied the buffer and iconv has moved `in`
  // forward, so the next turn carries on from there.
  while (in_left > 0) {
    int error = step(&in, &in_left);
    if (error == EILSEQ) {
      append_code_point(out, kReplacement);
      // iconv stops at the start of the invalid sequence. Passing over one byte gives the next
      // byte a fresh try as the start of a character.
      ++in;
      --in_left;
    } else if (error == EINVAL) {  // incomplete at the end
      append_code_point(out, kReplacement);
      break;
    }
  }
  // The null input also makes iconv give out a character it is still holding, so this has to come
  // before the close.
  step(nullptr, nullptr);  // back to the initial shift state
  iconv_close(cd);
  return out;
}

}  // namespace

// needed_ is how many continuation bytes the current character takes, seen_ how many have arrived,
// and lower_ to upper_ the range allowed for the next one. All of them survive the end of a piece.
void Utf8Decoder::feed(std::string_view bytes, std::string& out) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    auto b = static_cast<unsigned char>(bytes[i]);
    if (needed_ == 0) {
      if (b < 0x80) {
        out += static_cast<char>(b);
      } else if (b >= 0xC2 && b <= 0xDF) {
        needed_ = 1;
        code_point_ = b & 0x1F;
      } else if (b >= 0xE0 && b <= 0xEF) {
        // After 0xE0 a byte below 0xA0 would be an overlong form, and after 0xED one above 0x9F
        // would make a surrogate.
        if (b == 0xE0) lower_ = 0xA0;
        if (b == 0xED) upper_ = 0x9F;
        needed_ = 2;
        code_point_ = b & 0x0F;
      } else if (b >= 0xF0 && b <= 0xF4) {
        // After 0xF0 the limit keeps out overlong forms, and after 0xF4 it keeps out values above
        // 0x10FFFF.
        if (b == 0xF0) lower_ = 0x90;
        if (b == 0xF4) upper_ = 0x8F;
        needed_ = 3;
        code_point_ = b & 0x07;
      } else {
        append_code_point(out, kReplacement);
      }
      continue;
    }
    if (b < lower_ || b > upper_) {
      code_point_ = 0;
      needed_ = seen_ = 0;
      lower_ = 0x80;
      upper_ = 0xBF;
      append_code_point(out, kReplacement);
      // At index 0 the unsigned value wraps and the loop's increment brings it back to 0. needed_
      // is already 0, so the byte is now read as a first byte: E2 82 41 gives U+FFFD and then "A".
      --i;  // the byte starts over
      continue;
    }
    // The narrowed range applies to the second byte alone, so later bytes get the full range
    // again.
    lower_ = 0x80;
    upper_ = 0xBF;
    code_point_ = code_point_ << 6 | (b & 0x3F);
    if (++seen_ == needed_) {
      append_code_point(out, code_point_);
      code_point_ = 0;
      needed_ = seen_ = 0;
    }
  }
}

// However many bytes are pending, they give one U+FFFD. The reset leaves the decoder ready for
// another input.
void Utf8Decoder::finish(std::string& out) {
  if (needed_ != 0) append_code_point(out, kReplacement);
  *this = Utf8Decoder{};
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  Utf8Decoder decoder;
  decoder.feed(bytes, out);
  decoder.finish(out);
  return out;
}

// Returns the first parameter named charset, in lower case and without its quotes: `text/html;
// Charset="UTF-8"` gives `utf-8`.
std::string charset_of(std::string_view content_type) {
  std::size_t pos = content_type.find(';');
  while (pos != std::string_view::npos) {
    std::string_view rest = content_type.substr(pos + 1);
    std::size_t next = rest.find(';');
    std::string_view param = rest.substr(0, next);
    auto eq = param.find('=');
    if (eq != std::string_view::npos && ascii_lower_trimmed(param.substr(0, eq)) == "charset") {
      std::string value = ascii_lower_trimmed(param.substr(eq + 1));
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
      return value;
    }
    // `next` counts from the start of `rest`, which is one past `pos`. In "a;b;c" pos goes from 1
    // to 1 + 1 + 1 = 3, the second semicolon.
    pos = next == std::string_view::npos ? next : pos + 1 + next;
  }
  return {};
}

std::string decode_text(std::string_view bytes, std::string_view label) {
  // substr stops at the end of the input, so a body shorter than the mark simply does not match.
  auto starts = [&](std::string_view bom) { return bytes.substr(0, bom.size()) == bom; };
  if (starts("\xEF\xBB\xBF")) return utf8_lossy(bytes.substr(3));
  if (starts("\xFE\xFF")) return decode_utf16(bytes.substr(2), true);
  if (starts("\xFF\xFE")) return decode_utf16(bytes.substr(2), false);
  std::string_view name = encoding_for_label(label);
  if (name == "UTF-16LE") return decode_utf16(bytes, false);
  if (name == "UTF-16BE") return decode_utf16(bytes, true);
  if (name == "windows-1252") return decode_single_byte(bytes, false);
  if (name == "x-user-defined") return decode_single_byte(bytes, true);
  // This encoding decodes nothing: a body of any length above zero becomes a single U+FFFD,
  // written here as its UTF-8 bytes.
  if (name == "replacement") return bytes.empty() ? std::string() : std::string("\xEF\xBF\xBD");
  for (const auto& entry : kSingleByte)
    if (entry.name == name) return decode_with_table(bytes, entry);
  for (const auto& [multi_byte, charset] : kMultiByte)
    if (multi_byte == name) return decode_with_iconv(bytes, charset);
  // Reached for UTF-8, whether the label named it or encoding_for_label fell back to it.
  return utf8_lossy(bytes);
}

}  // namespace tvk::net
