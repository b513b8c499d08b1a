#include "files/dir_walk.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "files/file_io.h"
#include "files/fs_tools.h"
#include "files/protected_paths.h"

namespace tvk::files {
namespace {

struct Entry {
  std::string name;  // as text: invalid UTF-8 replaced
  std::string raw;   // as the file system has it, for opening
  bool is_dir = false;   // a folder, not a link to one
  bool is_link = false;
  std::uint64_t size = 0;
  struct timespec mtime {};
};

// One folder's entries, read whole and closed before the walk goes on, so a
// deep walk holds no descriptor per level. `with_stat` adds size and time.
Result<std::vector<Entry>> read_folder(const std::string& path, bool nofollow, bool with_stat) {
  if (has_nul(path)) return nul_in_path();
  Fd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (nofollow ? O_NOFOLLOW : 0)));
  if (fd.get() < 0) return os_error(errno);
  std::vector<Entry> entries;
  TRY_VOID(for_each_entry(fd.get(), [&](const dirent& d) {
    Entry entry;
    if (with_stat || d.d_type == DT_UNKNOWN) {
      struct stat st {};
      if (::fstatat(fd.get(), d.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return;  // gone: skipped
      entry.size = static_cast<std::uint64_t>(st.st_size);
      entry.mtime = st.st_mtim;
      entry.is_dir = S_ISDIR(st.st_mode);
      entry.is_link = S_ISLNK(st.st_mode);
    } else {
      entry.is_dir = d.d_type == DT_DIR;
      entry.is_link = d.d_type == DT_LNK;
    }
    entry.raw = d.d_name;
    entry.name = utf8_lossy_name(entry.raw);
    entries.push_back(std::move(entry));
  }));
  return entries;
}

// One level of the walk: a folder's buffered entries and the next to take.
struct Frame {
  std::string path;     // as text, for results and the protected-path test
  std::string os_path;  // as the file system has it
  PathForms forms;
  std::uint32_t depth;
  std::vector<Entry> entries;
  std::size_t next = 0;
};

Json dir_entry_info(const Entry& e, std::string path) {
  Json info = Json::object();
  info["name"] = e.name;
  info["path"] = std::move(path);
  info["is_dir"] = e.is_dir;
  info["size"] = e.size;
  std::optional<std::string> modified = modified_text(e.mtime);
  info["modified"] = modified ? Json(*modified) : Json(nullptr);
  return info;
}

// The extension as the content search compares it: after the last dot,
// lower-cased; empty without one or when the only dot leads the name.
std::string extension_of(std::string_view name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return lower(name.substr(dot + 1));
}

// The first `n` characters (not bytes) of valid UTF-8 text.
std::string_view first_chars(std::string_view text, std::size_t n) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (chars == n) return text.substr(0, i);
      ++chars;
    }
  }
  return text;
}

// Walks one searched file's lines alongside their lower-cased twins (lower-
// casing keeps every line feed in place, so the nth line of one is the nth
// of the other). Returns false once the list is full.
bool search_lines(const std::string& path, std::string_view text, std::string_view lowered,
                  std::string_view query, std::size_t max_results, Json& out) {
  std::uint32_t number = 0;
  std::size_t pos = 0, lpos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    std::size_t lend = lowered.find('\n', lpos);
    const bool last = end == std::string_view::npos;
    std::string_view line = text.substr(pos, last ? std::string_view::npos : end - pos);
    std::string_view lline = lowered.substr(lpos, last ? std::string_view::npos : lend - lpos);
    if (!last && line.ends_with('\r')) {
      line.remove_suffix(1);
      lline.remove_suffix(1);
    }
    ++number;
    if (out.size() >= max_results) return false;
    if (lline.find(query) != std::string_view::npos) {
      Json match = Json::object();
      match["path"] = path;
      match["line"] = number;
      match["content"] = std::string(first_chars(line, kExcerptChars));
      out.push_back(std::move(match));
    }
    if (last) break;
    pos = end + 1;
    lpos = lend + 1;
  }
  return true;
}

// The walk both searches share: pre-order from `root`, neither a folder at
// depth 7 nor a link to a folder entered, a protected entry skipped whole.
// `visit(entry, path, os_path)` sees every other entry and answers false to
// end the walk. An unreadable root ends it at once.
template <typename Visit>
void search_walk(const std::string& root, Visit visit) {
  auto first = read_folder(root, false, false);
  if (!first) return;
  std::vector<Frame> stack;
  stack.push_back({root, root, PathForms::of(root), 0, std::move(*first)});
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next == top.entries.size()) {
      stack.pop_back();
      continue;
    }
    const Entry& entry = top.entries[top.next++];
    std::string path = join_path(top.path, entry.name);
    std::string os_path = join_path(top.os_path, entry.raw);
    PathForms forms = top.forms.child(entry.name, path, entry.is_link, os_path);
    if (is_refused(forms, PathList::system_protected)) continue;
    if (!visit(entry, path, os_path)) return;
    if (!entry.is_dir || top.depth + 1 >= kSearchDepth) continue;
    auto entries = read_folder(os_path, true, false);
    if (!entries) continue;
    const std::uint32_t depth = top.depth + 1;
    stack.push_back({std::move(path), std::move(os_path), std::move(forms), depth, std::move(*entries)});
  }
}

}  // namespace

Result<Json> fs_list_directory(Context&, const FsListDirectoryArgs& args) {
  TRY_VOID(check_not_protected(args.path));
  const bool recursive = args.recursive.value_or(false);
  const std::uint32_t max_depth = args.maxDepth.value_or(recursive ? 5 : 1);
  auto first = read_folder(args.path, false, true);
  if (!first) return Error::format("Cannot read directory {}: {}", args.path, first.error().message());
  Json out = Json::array();
  std::vector<Frame> stack;
  stack.push_back({args.path, args.path, PathForms::of(args.path), 0, std::move(*first)});
  while (!stack.empty() && out.size() < kListingCap) {
    Frame& top = stack.back();
    if (top.next == top.entries.size()) {
      stack.pop_back();
      continue;
    }
    const Entry& entry = top.entries[top.next++];
    std::string path = join_path(top.path, entry.name);
    out.push_back(dir_entry_info(entry, path));
    if (!recursive || top.depth >= max_depth || !entry.is_dir) continue;
    // A protected folder is listed but not entered.
    PathForms forms = top.forms.child(entry.name, path, false, {});
    if (is_refused(forms, PathList::system_protected) || out.size() >= kListingCap) continue;
    std::string os_path = join_path(top.os_path, entry.raw);
    auto entries = read_folder(os_path, true, true);
    if (!entries) continue;  // below the start, an unreadable folder adds nothing
    const std::uint32_t depth = top.depth + 1;
    stack.push_back({std::move(path), std::move(os_path), std::move(forms), depth, std::move(*entries)});
  }
  return out;
}

Result<Json> fs_search_files(Context&, const FsSearchFilesArgs& args) {
  TRY_VOID(check_not_protected(args.root));
  const std::size_t max_results = args.maxResults.value_or(200);
  Json out = Json::array();
  if (max_results == 0) return out;
  const std::string pattern = lower(args.pattern);
  search_walk(args.root, [&](const Entry& entry, const std::string& path, const std::string&) {
    if (lower(entry.name).find(pattern) != std::string::npos) out.push_back(path);
    return out.size() < max_results;
  });
  return out;
}

Result<Json> fs_search_content(Context&, const FsSearchContentArgs& args) {
  TRY_VOID(check_not_protected(args.root));
  const std::size_t max_results = args.maxResults.value_or(100);
  Json out = Json::array();
  if (max_results == 0) return out;
  const std::string query = lower(args.query);
  std::optional<std::vector<std::string>> extensions;
  if (args.extensions) {
    extensions.emplace();
    for (const auto& ext : *args.extensions) extensions->push_back(lower(ext));
  }
  std::string text, lowered;  // kept between files
  search_walk(args.root, [&](const Entry& entry, const std::string& path, const std::string& os_path) {
    if (entry.is_dir) return true;
    if (extensions &&
        std::find(extensions->begin(), extensions->end(), extension_of(entry.name)) == extensions->end())
      return true;
    auto file = open_for_reading(os_path);
    if (!file || static_cast<std::uint64_t>(file->st.st_size) > kSearchFileLimit) return true;
    bool over = false;
    if (!read_capped_into(file->fd.get(), kSearchFileLimit, text, over) || over) return true;
    if (!is_utf8(text)) return true;
    lower_into(text, lowered);
    // Most files hold no match at all: one scan of the whole text decides.
    if (lowered.find(query) == std::string::npos) return true;
    return search_lines(path, text, lowered, query, max_results, out) && out.size() < max_results;
  });
  return out;
}

}  // namespace tvk::files
