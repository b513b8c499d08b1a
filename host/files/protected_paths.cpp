#include "files/protected_paths.h"

#include <limits.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <vector>

#include <glib.h>

#include "files/file_io.h"
#include "product.h"

namespace tvk::files {
namespace {

// Plain starts-with, lower case. The Windows entries never match a Linux path
// but keep the lists as they are everywhere.
constexpr std::array<std::string_view, 10> kProtectedPrefixes = {
    "c:\\windows", "c:\\program files", "c:\\program files (x86)", "c:\\programdata\\microsoft",
    "/etc/",       "/usr/bin",          "/bin/",                   "/sbin/",
    "/boot/",      "/system/",
};
constexpr std::array<std::string_view, 9> kSystemWritePrefixes = {
    "c:\\windows", "c:\\program files", "c:\\program files (x86)",
    "c:\\programdata\\microsoft", "/etc/", "/usr/bin", "/bin/", "/sbin/", "/system/",
};

// Linux system roots, matched on a whole-component boundary. "/lib" is a
// plain prefix so that /lib32, /lib64 and /libx32 are covered.
constexpr std::array<std::string_view, 10> kLinuxRoots = {
    "/usr", "/opt", "/var", "/root", "/boot", "/dev", "/proc", "/sys", "/run", "/snap",
};

bool under(std::string_view text, std::string_view root) {
  return text.starts_with(root) && (text.size() == root.size() || text[root.size()] == '/');
}

// Files and folders that run code at log-in or hold the user's keys, and the
// app's own folders (database, web data, staged updates).
std::vector<std::string> make_user_entries() {
  std::vector<std::string> out;
  const std::string home = g_get_home_dir();
  for (const char* rel : {".bashrc", ".profile", ".bash_profile", ".zshrc", ".ssh", ".gnupg",
                          ".config/autostart", ".config/systemd", ".local/share/applications"}) {
    out.push_back(home + "/" + rel);
  }
  const std::string config = g_get_user_config_dir();
  out.push_back(config + "/autostart");
  out.push_back(config + "/systemd");
  out.push_back(std::string(g_get_user_data_dir()) + "/applications");
  for (const char* base : {g_get_user_data_dir(), g_get_user_config_dir(), g_get_user_cache_dir()}) {
    out.push_back(std::string(base) + "/" + product::kIdentifier);
  }
  // Both the written and the real form, in case a folder on the way is a link.
  std::vector<std::string> forms;
  for (const auto& entry : out) {
    PathForms f = PathForms::of(entry);
    for (std::string* form : {&f.absolute, &f.canonical}) {
      if (!form->empty()) forms.push_back(std::move(*form));
    }
  }
  return forms;
}

const std::vector<std::string>& user_entries() {
  static const std::vector<std::string> entries = make_user_entries();
  return entries;
}

template <std::size_t N>
bool refused_text(std::string_view text, const std::array<std::string_view, N>& prefixes) {
  if (text.empty()) return false;
  for (std::string_view prefix : prefixes) {
    if (text.starts_with(prefix)) return true;
    // "/etc" names the same folder as "/etc/".
    if (prefix.ends_with('/') && text == prefix.substr(0, prefix.size() - 1)) return true;
  }
  if (text.starts_with("/lib")) return true;
  for (std::string_view root : kLinuxRoots) {
    if (under(text, root)) return true;
  }
  for (const std::string& entry : user_entries()) {
    if (under(text, entry)) return true;
  }
  return false;
}

std::string current_dir() {
  std::string buffer(PATH_MAX, '\0');
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return {};
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(std::char_traits<char>::length(buffer.c_str()));
  return buffer;
}

std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t pos = 0;
  while (pos <= path.size()) {
    std::size_t slash = path.find('/', pos);
    std::string_view part = path.substr(pos, slash == std::string_view::npos ? slash : slash - pos);
    if (!part.empty()) parts.push_back(part);
    if (slash == std::string_view::npos) break;
    pos = slash + 1;
  }
  return parts;
}

// Appends `parts` to `base` (absolute), resolving "." and ".." by text.
std::string resolve_by_text(std::string base, const std::vector<std::string_view>& parts) {
  for (std::string_view part : parts) {
    if (part == ".") continue;
    if (part == "..") {
      std::size_t slash = base.rfind('/');
      base.resize(slash == 0 || slash == std::string::npos ? 1 : slash);
      continue;
    }
    if (base.back() != '/') base.push_back('/');
    base.append(part);
  }
  return base;
}

// Resolves `absolute` one component at a time, as the kernel would: a link
// is replaced by its target (also a dangling one, whose target a write would
// create), ".." after a link goes up from where the link led, and from the
// first missing component on the rest is taken by text.
std::string canonical_of(const std::string& absolute) {
  std::vector<std::string> pending;
  for (std::string_view part : components(absolute)) pending.emplace_back(part);
  std::reverse(pending.begin(), pending.end());  // next component at the back
  std::string resolved = "/";
  bool missing = false;
  int links = 0;
  while (!pending.empty()) {
    std::string part = std::move(pending.back());
    pending.pop_back();
    if (part == "." || (part == ".." && resolved == "/")) continue;
    if (part == "..") {
      resolved.resize(std::max<std::size_t>(resolved.rfind('/'), 1));
      continue;
    }
    std::string candidate = join_path(resolved, part);
    struct stat st {};
    if (!missing && ::lstat(candidate.c_str(), &st) != 0) missing = true;
    if (!missing && S_ISLNK(st.st_mode)) {
      if (++links > 40) return {};  // a loop
      std::string target(PATH_MAX, '\0');
      ssize_t n = ::readlink(candidate.c_str(), target.data(), target.size());
      if (n < 0 || static_cast<std::size_t>(n) >= target.size()) return {};
      target.resize(static_cast<std::size_t>(n));
      std::vector<std::string_view> parts = components(target);
      for (auto it = parts.rbegin(); it != parts.rend(); ++it) pending.emplace_back(*it);
      if (target.starts_with('/')) resolved.resize(1);  // back to the root
      continue;
    }
    resolved = std::move(candidate);
  }
  return resolved;
}

}  // namespace

PathForms PathForms::of(std::string_view path) {
  PathForms forms;
  forms.given = lower(path);
  if (has_nul(path) || path.empty()) return forms;
  std::string raw;
  if (path.front() == '/') {
    raw = std::string(path);
  } else {
    std::string cwd = current_dir();
    if (cwd.empty()) return forms;
    raw = join_path(cwd, path);
  }
  forms.absolute = lower(resolve_by_text("/", components(raw)));
  forms.canonical = lower(canonical_of(raw));
  return forms;
}

PathForms PathForms::child(std::string_view name, std::string_view entry_path, bool is_link,
                           std::string_view os_path) const {
  PathForms forms;
  const std::string lowered = lower(name);
  forms.given = lower(entry_path);
  if (!absolute.empty()) forms.absolute = join_path(absolute, lowered);
  if (is_link) {
    forms.canonical = PathForms::of(os_path).canonical;
  } else if (!canonical.empty()) {
    forms.canonical = join_path(canonical, lowered);
  }
  return forms;
}

bool is_refused(const PathForms& forms, PathList list) {
  auto refused = [list](std::string_view text) {
    return list == PathList::system_protected ? refused_text(text, kProtectedPrefixes)
                                              : refused_text(text, kSystemWritePrefixes);
  };
  return refused(forms.given) || refused(forms.absolute) || refused(forms.canonical);
}

bool is_system_protected(std::string_view path) {
  return is_refused(PathForms::of(path), PathList::system_protected);
}

bool is_system_write_path(std::string_view path) {
  return is_refused(PathForms::of(path), PathList::system_write);
}

}  // namespace tvk::files
