#include "net/text_decode.h"

#include <algorithm>
#include <array>

namespace tvk::net {

namespace {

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

enum class Encoding { utf8, utf16le, utf16be, windows1252, x_user_defined, replacement };

std::string ascii_lower_trimmed(std::string_view s) {
  auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
  while (!s.empty() && ws(s.front())) s.remove_prefix(1);
  while (!s.empty() && ws(s.back())) s.remove_suffix(1);
  std::string out(s);
  for (auto& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

Encoding encoding_for_label(std::string_view raw) {
  struct Label {
    std::string_view name;
    Encoding encoding;
  };
  static constexpr Label labels[] = {
      {"ansi_x3.4-1968", Encoding::windows1252}, {"ascii", Encoding::windows1252},
      {"cp1252", Encoding::windows1252},         {"cp819", Encoding::windows1252},
      {"csisolatin1", Encoding::windows1252},    {"ibm819", Encoding::windows1252},
      {"iso-8859-1", Encoding::windows1252},     {"iso-ir-100", Encoding::windows1252},
      {"iso8859-1", Encoding::windows1252},      {"iso88591", Encoding::windows1252},
      {"iso_8859-1", Encoding::windows1252},     {"iso_8859-1:1987", Encoding::windows1252},
      {"l1", Encoding::windows1252},             {"latin1", Encoding::windows1252},
      {"us-ascii", Encoding::windows1252},       {"windows-1252", Encoding::windows1252},
      {"x-cp1252", Encoding::windows1252},       {"unicodefffe", Encoding::utf16be},
      {"utf-16be", Encoding::utf16be},           {"csunicode", Encoding::utf16le},
      {"iso-10646-ucs-2", Encoding::utf16le},    {"ucs-2", Encoding::utf16le},
      {"unicode", Encoding::utf16le},            {"unicodefeff", Encoding::utf16le},
      {"utf-16", Encoding::utf16le},             {"utf-16le", Encoding::utf16le},
      {"x-user-defined", Encoding::x_user_defined}, {"csiso2022kr", Encoding::replacement},
      {"hz-gb-2312", Encoding::replacement},     {"iso-2022-cn", Encoding::replacement},
      {"iso-2022-cn-ext", Encoding::replacement}, {"iso-2022-kr", Encoding::replacement},
      {"replacement", Encoding::replacement},
  };
  std::string label = ascii_lower_trimmed(raw);
  for (const auto& entry : labels)
    if (entry.name == label) return entry.encoding;
  return Encoding::utf8;  // the UTF-8 labels, and every label we do not know
}

constexpr std::array<std::uint16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::string decode_single_byte(std::string_view bytes, Encoding encoding) {
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char b : bytes) {
    if (b < 0x80) {
      out += static_cast<char>(b);
    } else if (encoding == Encoding::x_user_defined) {
      append_code_point(out, 0xF780 + b - 0x80);
    } else if (b < 0xA0) {
      append_code_point(out, kWindows1252High[b - 0x80]);
    } else {
      append_code_point(out, b);
    }
  }
  return out;
}

std::string decode_utf16(std::string_view bytes, bool big_endian) {
  std::string out;
  std::uint32_t lead = 0;
  std::size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    auto b0 = static_cast<unsigned char>(bytes[i]), b1 = static_cast<unsigned char>(bytes[i + 1]);
    std::uint32_t unit = big_endian ? (b0 << 8 | b1) : (b1 << 8 | b0);
    if (lead != 0) {
      if (unit >= 0xDC00 && unit <= 0xDFFF) {
        append_code_point(out, 0x10000 + ((lead - 0xD800) << 10) + (unit - 0xDC00));
        lead = 0;
        continue;
      }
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
  if (lead != 0 || i < bytes.size()) append_code_point(out, kReplacement);
  return out;
}

}  // namespace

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
        if (b == 0xE0) lower_ = 0xA0;
        if (b == 0xED) upper_ = 0x9F;
        needed_ = 2;
        code_point_ = b & 0x0F;
      } else if (b >= 0xF0 && b <= 0xF4) {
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
      --i;  // the byte starts over
      continue;
    }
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
    pos = next == std::string_view::npos ? next : pos + 1 + next;
  }
  return {};
}

std::string decode_text(std::string_view bytes, std::string_view label) {
  auto starts = [&](std::string_view bom) { return bytes.substr(0, bom.size()) == bom; };
  if (starts("\xEF\xBB\xBF")) return utf8_lossy(bytes.substr(3));
  if (starts("\xFE\xFF")) return decode_utf16(bytes.substr(2), true);
  if (starts("\xFF\xFE")) return decode_utf16(bytes.substr(2), false);
  switch (encoding_for_label(label)) {
    case Encoding::utf8:
      return utf8_lossy(bytes);
    case Encoding::utf16le:
      return decode_utf16(bytes, false);
    case Encoding::utf16be:
      return decode_utf16(bytes, true);
    case Encoding::windows1252:
    case Encoding::x_user_defined:
      return decode_single_byte(bytes, encoding_for_label(label));
    case Encoding::replacement:
      return bytes.empty() ? std::string() : std::string("\xEF\xBF\xBD");
  }
  return utf8_lossy(bytes);
}

}  // namespace tvk::net
