// Bookmark files of the browsers' default profiles, from fixtures.
#include "files/bookmarks.h"

#include <cstdlib>

#include <glib.h>

#include <gtest/gtest.h>

#include "temp_tree.h"

namespace tvk::files {
namespace {

using testing::call;
using testing::TempTree;

// Each entry stands for one rule of the walk. An empty name falls back to the URL, and the
// javascript: link is dropped. So is the one with HTTPS in capitals, so the scheme is compared
// with its case. A folder without children adds nothing. Children of a node that is not a folder
// are not visited, an entry without a type is skipped, and so is a root that is itself a URL.
constexpr const char* kChrome = R"json({"roots": {
  "bookmark_bar": {"type": "folder", "name": "Bookmarks bar", "children": [
    {"type": "url", "name": "Docs", "url": "https://docs.example/"},
    {"type": "url", "name": "", "url": "http://untitled.example/"},
    {"type": "url", "name": "Tool", "url": "javascript:alert(1)"},
    {"type": "url", "name": "Shout", "url": "HTTPS://upper.example/"},
    {"type": "folder", "name": "Work", "children": [
      {"type": "folder", "name": "", "children": [
        {"type": "url", "name": "Deep", "url": "https://deep.example/"}]},
      {"type": "url", "name": "Docs again", "url": "https://docs.example/"},
      {"type": "url", "name": "Slash", "url": "https://docs.example"}]},
    {"type": "folder", "name": "No children"},
    {"type": "separator", "children": [{"type": "url", "name": "Hidden", "url": "https://hidden.example/"}]},
    {"name": "No type", "url": "https://notype.example/"}]},
  "other": {"type": "folder", "name": "Other bookmarks", "children": [
    {"type": "url", "name": "Shared", "url": "https://shared.example/"}]},
  "synced": {"type": "url", "name": "Not a folder", "url": "https://synced.example/"}
}})json";

// Repeats one URL of kChrome under another title, so the test can tell which file's entry
// survives. The root folder is called "Other" here, which shows the two halves of the folder text
// apart: "Other bookmarks" comes from the root's key, "Other" from the folder's own name.
constexpr const char* kEdge = R"json({"roots": {"other": {"type": "folder", "name": "Other", "children": [
  {"type": "url", "name": "Shared in Edge", "url": "https://shared.example/"},
  {"type": "url", "name": "Edge only", "url": "https://edge.example/"}]}}})json";

Json bookmark(const char* title, const char* url, const char* folder, const char* browser) {
  return Json{{"title", title}, {"url", url}, {"folder", folder}, {"browser", browser}};
}

TEST(Bookmarks, WebBookmarksInWalkOrderWithTheirFolders) {
  TempTree t;
  Json list = Json::array();
  read_bookmarks_file(t.file("chrome", kChrome), "Chrome", list);
  read_bookmarks_file(t.file("edge", kEdge), "Edge", list);
  dedupe_bookmarks_by_url(list);
  // The unnamed folder still adds its separator, hence the trailing " / " in the path of "Deep".
  const Json expected = {
      bookmark("Docs", "https://docs.example/", "Bookmarks bar / Bookmarks bar", "Chrome"),
      bookmark("http://untitled.example/", "http://untitled.example/", "Bookmarks bar / Bookmarks bar", "Chrome"),
      bookmark("Deep", "https://deep.example/", "Bookmarks bar / Bookmarks bar / Work / ", "Chrome"),
      bookmark("Slash", "https://docs.example", "Bookmarks bar / Bookmarks bar / Work", "Chrome"),
      bookmark("Shared", "https://shared.example/", "Other bookmarks / Other bookmarks", "Chrome"),
      bookmark("Edge only", "https://edge.example/", "Other bookmarks / Other", "Edge"),
  };
  EXPECT_EQ(list, expected);
  // Pins the order of the keys in the text as well as their values.
  EXPECT_EQ(list[0].dump(), R"({"title":"Docs","url":"https://docs.example/","folder":"Bookmarks bar / Bookmarks bar","browser":"Chrome"})");
}

TEST(Bookmarks, ABrokenFileAddsNothingAndTheOtherStillCounts) {
  TempTree t;
  // Nothing ever writes to this FIFO, so a reader that opened it in blocking mode would hang the
  // test here.
  ASSERT_EQ(::mkfifo((t / "fifo").c_str(), 0600), 0);
  for (const std::string& broken : {t.file("bad-json", "{\"roots\": "), t.file("no-roots", "{}"),
                                    t.file("latin1", "{\"roots\":{\"other\":\"\xE9\"}}"), t / "missing", t / "fifo"}) {
    SCOPED_TRACE(broken);
    Json list = Json::array();
    read_bookmarks_file(broken, "Chrome", list);
    read_bookmarks_file(t.file("edge", kEdge), "Edge", list);
    // Both reads append to the same list, so a count of two shows that the broken file left
    // nothing behind and did not stop the next read.
    EXPECT_EQ(list.size(), 2u);
  }
}

// The command reads both browsers' files under the configuration folder.
TEST(Bookmarks, TheCommandReadsChromeThenEdgeFromTheConfigFolder) {
  // Test discovery passes only the first of the suite's two variables (HOME), so
  // a runner's own XDG_CONFIG_HOME would win: follow HOME before GLib first reads it.
  if (const char* home = std::getenv("HOME"); home && std::string(home).find("test-home") != std::string::npos)
    ::setenv("XDG_CONFIG_HOME", (std::string(home) + "/.config").c_str(), 1);
  const std::string config = g_get_user_config_dir();
  // Must stay ahead of the remove_all calls: they delete whole browser folders, which in a real
  // home would be the user's own profiles.
  ASSERT_NE(config.find("test-home"), std::string::npos) << "runs only under the test's own home";
  std::filesystem::remove_all(config + "/google-chrome");
  std::filesystem::remove_all(config + "/microsoft-edge");
  // With neither browser folder present the answer is an empty list, not an error.
  EXPECT_EQ(*call(read_browser_bookmarks, ReadBrowserBookmarksArgs{}), Json::array());
  std::filesystem::create_directories(config + "/google-chrome/Default");
  std::filesystem::create_directories(config + "/microsoft-edge/Default");
  // The unnamed stream is closed at the end of the statement, so the contents are on file before
  // the command reads them.
  std::ofstream(config + "/google-chrome/Default/Bookmarks") << kChrome;
  std::ofstream(config + "/microsoft-edge/Default/Bookmarks") << kEdge;
  auto list = *call(read_browser_bookmarks, ReadBrowserBookmarksArgs{});
  // Cleaning up comes before the assertions, because a failing ASSERT leaves the test at once and
  // would leave the fixtures behind.
  std::filesystem::remove_all(config + "/google-chrome");
  std::filesystem::remove_all(config + "/microsoft-edge");
  ASSERT_EQ(list.size(), 6u);
  EXPECT_EQ(list[4]["browser"], "Chrome");  // shared.example, listed once, as Chrome's
  EXPECT_EQ(list[5]["browser"], "Edge");
}

}  // namespace
}  // namespace tvk::files
