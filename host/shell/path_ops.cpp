/*
 * Answers path questions as JSON by building strings, without checking that a path exists.
 * path_operation picks the branch by operation name: folder lookups go through well_known, while
 * resolve and join fold a list of paths with the local join helper and then tidy the result with
 * normalize_path. An operation or folder name that matches nothing comes back as an error, not as
 * an empty path.
 */
#include "shell/path_ops.h"

#include <glib.h>

#include <filesystem>
#include <vector>

#include <fmt/format.h>

#include "core/glib_ptr.h"
#include "shell/service_args.h"

namespace tvk {

namespace {

// An absolute `b` replaces `a`, so "/a" with "/b" gives "/b", while "/a" with "b" gives "/a/b". An
// empty `a` gets no slash, which keeps a relative path relative.
std::string join(std::string a, std::string_view b) {
  if (b.starts_with('/')) return std::string(b);
  if (!a.empty() && !a.ends_with('/')) a += '/';
  return a + std::string(b);
}

Result<std::string> well_known(const AppFolders& app, std::string_view name) {
  // GLib returns null when the user has no such folder configured, and a std::string must not be
  // built from null. The text belongs to GLib, so it is copied and not freed.
  auto user_dir = [](GUserDirectory d) -> Result<std::string> {
    const char* dir = g_get_user_special_dir(d);
    if (!dir) return Error("unknown path");
    return std::string(dir);
  };
  if (name == "home") return std::string(g_get_home_dir());
  if (name == "config") return std::string(g_get_user_config_dir());
  if (name == "data" || name == "local_data") return std::string(g_get_user_data_dir());
  if (name == "cache") return std::string(g_get_user_cache_dir());
  if (name == "temp") return std::string(g_get_tmp_dir());
  if (name == "app_config") return join(g_get_user_config_dir(), app.identifier);
  if (name == "app_data" || name == "app_local_data") return join(g_get_user_data_dir(), app.identifier);
  if (name == "app_cache") return join(g_get_user_cache_dir(), app.identifier);
  if (name == "app_log") return join(join(g_get_user_data_dir(), app.identifier), "logs");
  if (name == "desktop") return user_dir(G_USER_DIRECTORY_DESKTOP);
  if (name == "document") return user_dir(G_USER_DIRECTORY_DOCUMENTS);
  if (name == "download") return user_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (name == "picture") return user_dir(G_USER_DIRECTORY_PICTURES);
  if (name == "video") return user_dir(G_USER_DIRECTORY_VIDEOS);
  if (name == "audio") return user_dir(G_USER_DIRECTORY_MUSIC);
  if (name == "template") return user_dir(G_USER_DIRECTORY_TEMPLATES);
  if (name == "public") return user_dir(G_USER_DIRECTORY_PUBLIC_SHARE);
  return Error::format("unknown directory {}", name);
}

// A missing or non-array member gives an empty list, and entries that are not strings are skipped.
// With no paths, "resolve" therefore answers the current directory and "join" answers ".".
std::vector<std::string> text_list(const Json& args, const char* key) {
  std::vector<std::string> out;
  auto it = args.find(key);
  if (it == args.end() || !it->is_array()) return out;
  for (const auto& v : *it) {
    if (v.is_string()) out.push_back(v.get<std::string>());
  }
  return out;
}

}  // namespace

// Keeps a stack of segments, and ".." pops the last one. At the root there is nothing to pop and
// ".." is dropped, so "/../b" becomes "/b"; a relative path has to keep it, so "a/../../b" becomes
// "../b".
std::string normalize_path(std::string_view path) {
  bool absolute = path.starts_with('/');
  std::vector<std::string_view> parts;
  size_t start = 0;
  // The bound includes size() so that an empty path and the end after a trailing slash still get a
  // pass; both yield an empty part, which is ignored.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!absolute) {
        parts.push_back(part);
      }
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string out = absolute ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += '/';
    out += parts[i];
  }
  return out.empty() ? "." : out;
}

Result<Json> path_operation(const AppFolders& app, std::string_view op, const Json& args) {
  std::string path = text_arg(args, "path");
  if (op == "resolve_directory") {
    TRY(std::string dir, well_known(app, text_arg(args, "directory")));
    return Json(path.empty() ? dir : normalize_path(join(dir, path)));
  }
  if (op == "resolve") {
    // g_get_current_dir returns a newly allocated string, hence the owning pointer.
    GCharPtr cwd(g_get_current_dir());
    std::string out = cwd.get();
    // Folds from left to right, and an absolute entry restarts the path: from "/w", the list "a",
    // "/b", "c" ends as "/b/c".
    for (const auto& p : text_list(args, "paths")) out = join(out, p);
    return Json(normalize_path(out));
  }
  if (op == "join") {
    std::string out;
    for (const auto& p : text_list(args, "paths")) out = out.empty() ? p : join(out, p);
    return Json(normalize_path(out));
  }
  if (op == "normalize") return Json(normalize_path(path));
  if (op == "is_absolute") return Json(path.starts_with('/'));
  std::filesystem::path fs_path(path);
  if (op == "dirname") return Json(fs_path.has_parent_path() ? fs_path.parent_path().string() : ".");
  // The extension comes with its dot, which substr(1) removes: "a.tar.gz" gives "gz". A name such
  // as ".profile" has no extension by the library's rules.
  if (op == "extname") return Json(fs_path.has_extension() ? fs_path.extension().string().substr(1) : "");
  if (op == "basename") {
    std::string base = fs_path.filename().string();
    std::string ext = text_arg(args, "ext");
    // The strict size comparison keeps a name that equals the suffix, so ".txt" with ext ".txt"
    // stays whole instead of becoming empty.
    if (!ext.empty() && base.size() > ext.size() && base.ends_with(ext)) base.resize(base.size() - ext.size());
    return Json(base);
  }
  return Error::format("path operation {} is not available in this build yet", op);
}

}  // namespace tvk
