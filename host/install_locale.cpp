/*
 * Reads the two-letter language choice stored beside the running executable and reduces it to "nb"
 * or "en". get_install_locale finds the executable's folder, and read_install_locale then loads,
 * validates and trims the text before comparing it. A missing file, a read error, bad UTF-8 or
 * another word gives an empty optional.
 */
#include "install_locale.h"

#include <glib.h>

#include <fstream>
#include <iterator>
#include <system_error>

namespace tvk {

namespace {

// Unicode white space as UTF-8 sequences, longest first after ASCII.
bool strip_one_space(std::string_view& s, bool front) {
  static constexpr std::string_view kSpaces[] = {
      " ",  "\t", "\n", "\v", "\f", "\r",
      "\xc2\x85", "\xc2\xa0", "\xe1\x9a\x80", "\xe2\x80\x80", "\xe2\x80\x81", "\xe2\x80\x82",
      "\xe2\x80\x83", "\xe2\x80\x84", "\xe2\x80\x85", "\xe2\x80\x86", "\xe2\x80\x87", "\xe2\x80\x88",
      "\xe2\x80\x89", "\xe2\x80\x8a", "\xe2\x80\xa8", "\xe2\x80\xa9", "\xe2\x80\xaf", "\xe2\x81\x9f",
      "\xe3\x80\x80"};
  // One match per call: the callers loop until false, which an empty view gives at once, so text
  // of white space alone ends up empty.
  for (auto sp : kSpaces) {
    if (front ? s.starts_with(sp) : s.ends_with(sp)) {
      s = front ? s.substr(sp.size()) : s.substr(0, s.size() - sp.size());
      return true;
    }
  }
  return false;
}

// `lower` must already be in lower case, since the folding is done on `a` alone: "NB" matches
// "nb".
bool equals_ignoring_ascii_case(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> read_install_locale(const std::filesystem::path& folder) {
  std::ifstream in(folder / "install-locale.cfg", std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad() || !g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
    return std::nullopt;
  }
  std::string_view s = text;
  while (strip_one_space(s, true)) {}
  while (strip_one_space(s, false)) {}
  // Only two ASCII answers exist, and no other character lower-cases to
  // their letters, so an ASCII comparison is the Unicode one here.
  for (const char* answer : {"nb", "en"}) {
    if (equals_ignoring_ascii_case(s, answer)) return std::string(answer);
  }
  return std::nullopt;
}

std::optional<std::string> get_install_locale() {
  // With an error code given, a failed read of the link is reported here instead of thrown.
  std::error_code error;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || !exe.has_parent_path()) return std::nullopt;
  return read_install_locale(exe.parent_path());
}

}  // namespace tvk
