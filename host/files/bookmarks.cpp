/*
 * Gathers web bookmarks from two browser files into one JSON array. Each file is read, checked and
 * parsed, then its known roots are walked in a fixed order, appending flat records to the shared
 * list. Duplicates are dropped once both files are in, so the order of reading decides which copy
 * survives.
 */
#include "files/bookmarks.h"

#include <array>
#include <unordered_set>
#include <utility>
#include <vector>

#include <glib.h>

#include "files/file_io.h"

namespace tvk::files {
namespace {

// Bookmark files are small; a bigger one is damaged or not ours.
constexpr std::uint64_t kBookmarkFileLimit = 256ull * 1024 * 1024;

// A missing or non-string member reads as empty text, so callers need no type checks of their own.
std::string text_member(const Json& node, const char* key) {
  auto it = node.find(key);
  return it != node.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Depth first, children in file order, with an explicit stack so a deeply
// nested file cannot exhaust the thread's stack.
void walk_bookmark_node(const Json& root, const std::string& root_label, const std::string& browser,
                        Json& out) {
  // Nodes are borrowed from the parsed document, which must stay alive and unchanged during the
  // walk.
  struct Pending {
    const Json* node;
    std::string parent;
  };
  std::vector<Pending> stack{{&root, root_label}};
  while (!stack.empty()) {
    // Moved out before the pop, because later pushes may reuse or reallocate the slot.
    Pending item = std::move(stack.back());
    stack.pop_back();
    const Json& node = *item.node;
    if (!node.is_object()) continue;
    const std::string type = text_member(node, "type");
    if (type == "folder") {
      // Under parent "A", a folder named "B" gives its children "A / B". The root passes through
      // here too, so its own name follows its label.
      std::string path = item.parent + " / " + text_member(node, "name");
      auto children = node.find("children");
      if (children == node.end() || !children->is_array()) continue;
      // Pushed in reverse because the stack pops the last one first: children 1, 2, 3 come out as
      // 1, 2, 3.
      for (auto it = children->rbegin(); it != children->rend(); ++it) stack.push_back({&*it, path});
    } else if (type == "url") {
      std::string url = text_member(node, "url");
      if (!url.starts_with("http://") && !url.starts_with("https://")) continue;
      std::string name = text_member(node, "name");
      Json bookmark = Json::object();
      // An unnamed bookmark shows its URL as title. The URL is copied here, before the next line
      // moves it away.
      bookmark["title"] = name.empty() ? url : std::move(name);
      bookmark["url"] = std::move(url);
      bookmark["folder"] = std::move(item.parent);
      bookmark["browser"] = browser;
      out.push_back(std::move(bookmark));
    }
  }
}

}  // namespace

void read_bookmarks_file(const std::string& path, const std::string& browser, Json& out) {
  auto whole = read_regular_file(path, kBookmarkFileLimit);
  if (!whole || whole->too_large || !is_utf8(whole->bytes)) return;
  // The last argument turns exceptions off; malformed text yields a discarded value, tested next.
  Json doc = Json::parse(whole->bytes, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return;
  auto roots = doc.find("roots");
  if (roots == doc.end() || !roots->is_object()) return;
  static const std::array<std::pair<const char*, const char*>, 3> kRoots = {{
      {"bookmark_bar", "Bookmarks bar"},
      {"other", "Other bookmarks"},
      {"synced", "Mobile bookmarks"},
  }};
  for (const auto& [member, label] : kRoots) {
    auto node = roots->find(member);
    // A root is always a folder; anything else there adds nothing.
    if (node != roots->end() && node->is_object() && text_member(*node, "type") == "folder")
      walk_bookmark_node(*node, label, browser, out);
  }
}

void dedupe_bookmarks_by_url(Json& list) {
  std::unordered_set<std::string> seen;
  Json kept = Json::array();
  for (auto& bookmark : list) {
    if (seen.insert(bookmark["url"].get<std::string>()).second) kept.push_back(std::move(bookmark));
  }
  list = std::move(kept);
}

Result<Json> read_browser_bookmarks(Context&, const ReadBrowserBookmarksArgs&) {
  const std::string config = g_get_user_config_dir();
  Json list = Json::array();
  // A URL bookmarked in both browsers keeps its Chrome record, because Chrome is read first. A
  // browser without a file adds nothing, so the result may be an empty array, not an error.
  read_bookmarks_file(config + "/google-chrome/Default/Bookmarks", "Chrome", list);
  read_bookmarks_file(config + "/microsoft-edge/Default/Bookmarks", "Edge", list);
  dedupe_bookmarks_by_url(list);
  return list;
}

}  // namespace tvk::files
