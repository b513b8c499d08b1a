// The listing and the two searches over temporary trees.
#include "files/dir_walk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "temp_tree.h"

namespace tvk::files {
namespace {

namespace fs = std::filesystem;
using testing::call;
using testing::error_of;
using testing::TempTree;

// Lists a folder that is expected to be readable. It uses EXPECT because ASSERT cannot be used in
// a function that returns a value; after a failure the caller goes on with an empty array.
Json list(const std::string& path, std::optional<bool> recursive = {}, std::optional<std::uint32_t> depth = {}) {
  auto result = call(fs_list_directory, FsListDirectoryArgs{path, recursive, depth});
  EXPECT_TRUE(result) << error_of(result);
  return result ? *result : Json::array();
}

// Takes both shapes of result: the name search returns plain path strings, while the listing and
// the content search return objects with a "path" key.
std::vector<std::string> paths_of(const Json& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.is_string() ? e.get<std::string>() : e["path"].get<std::string>());
  return out;
}

// An independent pre-order walk in the order readdir gives, `levels` levels.
void expected_walk(const std::string& dir, int levels, std::vector<std::string>& out) {
  // The order is whatever the file system gives, so a comparison with the command's output holds
  // as long as the folder does not change between the two walks.
  for (const auto& entry : fs::directory_iterator(dir)) {
    out.push_back(entry.path().string());
    // is_directory() follows links, so the is_symlink() test is needed to keep the walk out of
    // linked folders. The entry was added before this call, which makes the order parent first.
    if (levels > 1 && entry.is_directory() && !entry.is_symlink()) expected_walk(entry.path().string(), levels - 1, out);
  }
}

// Three entries a level, eight levels deep: deeper than any default.
void make_tree(const TempTree& t, const std::string& base, int levels) {
  std::string dir = base;
  for (int level = 0; level < levels; ++level) {
    t.file(dir + "/f" + std::to_string(level) + ".txt", "x");
    t.dir(dir + "/side" + std::to_string(level));
    // This only extends the path. The folder comes into being when the next round puts a file in
    // it, so the last level holds just a file and a side folder.
    dir += "/d" + std::to_string(level);
  }
}

TEST(FsListDirectory, PreOrderAndTheDepthRules) {
  TempTree t;
  make_tree(t, "tree", 8);
  const std::string root = t / "tree";
  struct Case {
    std::optional<bool> recursive;
    std::optional<std::uint32_t> max_depth;
    int levels;
  };
  // With recursion the number of levels is max_depth + 1: depth 0 lists the start folder alone,
  // depth 1 also the contents of its folders. No depth gives six levels, like depth 5. Without
  // recursion the depth is ignored. In this tree one level is 3 entries, two levels are 6, and
  // depth 100 reaches all 8 levels with 23 entries.
  const Case cases[] = {
      {{}, {}, 1}, {false, 3, 1}, {true, {}, 6}, {true, 1, 2}, {true, 0, 1}, {true, 6, 7}, {true, 100, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "recursive " << c.recursive.value_or(false) << " depth "
                                      << c.max_depth.value_or(99));
    std::vector<std::string> expected;
    expected_walk(root, c.levels, expected);
    EXPECT_EQ(paths_of(list(root, c.recursive, c.max_depth)), expected);
  }
}

TEST(FsListDirectory, EntriesCarryNameKindSizeAndTime) {
  TempTree t;
  auto file = t.file("dir/a.txt", "12345");
  t.dir("dir/sub");
  ASSERT_EQ(::symlink((t / "dir/sub").c_str(), (t / "dir/link").c_str()), 0);
  // UTIME_OMIT leaves the access time alone. The nanoseconds are one short of the next second, so
  // rounding instead of cutting them off would give 1600000001. The time is set after the file is
  // written, because writing would change it again.
  const struct timespec times[2] = {{0, UTIME_OMIT}, {1600000000, 999999999}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  // The directory path ends in a separator: none is added.
  Json entries = list(t / "dir/", true);
  ASSERT_EQ(entries.size(), 3u);
  // The order of entries is not fixed, so each one is recognised by its name.
  for (const auto& e : entries) {
    const std::string name = e["name"];
    SCOPED_TRACE(name);
    EXPECT_EQ(e["path"], (t / "dir/") + name);
    if (name == "a.txt") {
      EXPECT_EQ(e.dump(), R"({"name":"a.txt","path":")" + (t / "dir/a.txt") +
                              R"(","is_dir":false,"size":5,"modified":"@1600000000"})");
    }
    if (name == "link") {
      EXPECT_EQ(e["is_dir"], false);  // a link to a folder is not a folder, and is not entered
      // The size of a link is the length of the path it holds, which shows that the entry
      // describes the link and not its target.
      EXPECT_EQ(e["size"], (t / "dir/sub").size());
    }
    if (name == "sub") {
      EXPECT_EQ(e["is_dir"], true);
    }
  }
}

TEST(FsListDirectory, StopsAtExactlyTheFirst5000InPreOrder) {
  TempTree t;
  for (int d = 0; d < 6; ++d) {
    for (int f = 0; f < 1000; ++f) t.file("big/d" + std::to_string(d) + "/f" + std::to_string(f), "");
  }
  std::vector<std::string> expected;
  expected_walk(t / "big", 6, expected);
  // Six folders and 6000 files. Each folder with its files makes 1001 entries, so the cut at 5000
  // falls inside the fifth: four whole folders are 4004, then that folder itself and 995 of its
  // files.
  ASSERT_EQ(expected.size(), 6006u);
  expected.resize(5000);
  EXPECT_EQ(paths_of(list(t / "big", true)), expected);
}

TEST(FsListDirectory, ProtectedFoldersAreListedButNotEntered) {
  TempTree t;
  // HOME must be the suite's own folder here, because the test writes into .ssh below it and then
  // removes that folder whole.
  const std::string home = std::getenv("HOME");
  fs::create_directories(home + "/.ssh");
  std::ofstream(home + "/.ssh/id_test") << "secret";
  const std::vector<std::string> listed = paths_of(list(home, true));
  // The listing is already held in memory, so the folder can go before the checks.
  fs::remove_all(home + "/.ssh");
  EXPECT_NE(std::find(listed.begin(), listed.end(), home + "/.ssh"), listed.end());
  EXPECT_EQ(std::find(listed.begin(), listed.end(), home + "/.ssh/id_test"), listed.end());
}

TEST(Walks, AMissingStartFailsTheListingOnlyAndAProtectedOneFailsAll) {
  TempTree t;
  const std::string missing = t / "missing";
  EXPECT_EQ(error_of(call(fs_list_directory, FsListDirectoryArgs{missing})),
            "Cannot read directory " + missing + ": No such file or directory (os error 2)");
  // A search that cannot open its start folder finds nothing and reports no error, unlike the
  // listing above.
  EXPECT_EQ(*call(fs_search_files, FsSearchFilesArgs{missing, "x"}), Json::array());
  EXPECT_EQ(*call(fs_search_content, FsSearchContentArgs{missing, "x"}), Json::array());
  const std::string refused = "Path is in the system-protected list: /etc";
  EXPECT_EQ(error_of(call(fs_list_directory, FsListDirectoryArgs{"/etc"})), refused);
  EXPECT_EQ(error_of(call(fs_search_files, FsSearchFilesArgs{"/etc", ""})), refused);
  EXPECT_EQ(error_of(call(fs_search_content, FsSearchContentArgs{"/etc", ""})), refused);
}

// Names that are not UTF-8 come out with U+FFFD instead of failing the walk;
// a link into a protected folder is neither matched nor read.
TEST(Walks, NonUtf8NamesAndLinksOutOfTheTree) {
  TempTree t;
  t.file("w/bad\xFF.txt", "needle\n");
  // The link's own name contains the search word, so it would be found if names of links out of
  // the tree were matched.
  ASSERT_EQ(::symlink("/etc/passwd", (t / "w/needle-link").c_str()), 0);
  // These three bytes are U+FFFD in UTF-8. The path shown is therefore not the name on disk, and
  // opening it would not find the file.
  const std::string shown = t / "w/bad\xEF\xBF\xBD.txt";
  std::vector<std::string> names;
  for (const auto& e : list(t / "w")) names.push_back(e["name"]);
  std::sort(names.begin(), names.end());
  // The plain listing does show the link; the searches below leave it out.
  EXPECT_EQ(names, (std::vector<std::string>{"bad\xEF\xBF\xBD.txt", "needle-link"}));
  EXPECT_EQ(paths_of(*call(fs_search_files, FsSearchFilesArgs{t / "w", "needle"})), std::vector<std::string>{});
  EXPECT_EQ(paths_of(*call(fs_search_files, FsSearchFilesArgs{t / "w", "BAD"})), std::vector<std::string>{shown});
  auto content = *call(fs_search_content, FsSearchContentArgs{t / "w", "needle"});
  ASSERT_EQ(content.size(), 1u);
  EXPECT_EQ(content[0]["path"], shown);
}

TEST(FsSearchFiles, MatchesNamesCaseInsensitivelyAndStopsAtTheCount) {
  TempTree t;
  t.file("s/annual-REPORT.pdf");
  t.file("s/reports/q1.txt");
  t.file("s/other.txt");
  auto found = paths_of(*call(fs_search_files, FsSearchFilesArgs{t / "s", "Report"}));
  std::sort(found.begin(), found.end());
  // A folder matches like a file. reports/q1.txt is missing because the word is looked for in the
  // entry's own name, not in the folders above it.
  EXPECT_EQ(found, (std::vector<std::string>{t / "s/annual-REPORT.pdf", t / "s/reports"}));
  // The empty text matches each of the four entries, so it is the count that stops the search.
  EXPECT_EQ(call(fs_search_files, FsSearchFilesArgs{t / "s", "", 2})->size(), 2u);
  // Zero means no results at all, not "no limit".
  EXPECT_EQ(call(fs_search_files, FsSearchFilesArgs{t / "s", "", 0})->size(), 0u);
  EXPECT_EQ(paths_of(*call(fs_search_files, FsSearchFilesArgs{t / "s", "q1"})),
            std::vector<std::string>{t / "s/reports/q1.txt"});
}

// Folders at depths 0 to 6 are read; one at depth 7 is not. A six-level
// tree of 50,000 files is walked whole.
TEST(Searches, ReadFoldersDownToDepthSixInA50000FileTree) {
  TempTree t;
  std::string dir = "deep";
  // Puts mark0.txt in the start folder and mark7.txt seven folders down, one level past the last
  // that is read.
  for (int level = 0; level <= 7; ++level) {
    t.file(dir + "/mark" + std::to_string(level) + ".txt", "marker line\n");
    dir += "/d";
  }
  for (int i = 0; i < 50000; ++i) {
    std::string path = "deep";
    // i % 7 spreads the files over depths 0 to 6, so each of them lies within reach of the search.
    for (int level = 0; level < i % 7; ++level) path += "/d";
    t.file(path + "/bulk" + std::to_string(i), "");
  }
  auto names = paths_of(*call(fs_search_files, FsSearchFilesArgs{t / "deep", "mark", 100}));
  EXPECT_EQ(names.size(), 7u);  // mark0 … mark6
  EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const std::string& p) { return p.ends_with("mark7.txt"); }), 0);
  auto lines = *call(fs_search_content, FsSearchContentArgs{t / "deep", "MARKER", 100});
  EXPECT_EQ(lines.size(), 7u);
  // The count asked for is above 50000, so a smaller result would mean that the walk itself
  // stopped early.
  EXPECT_EQ(call(fs_search_files, FsSearchFilesArgs{t / "deep", "bulk", 60000})->size(), 50000u);
}

TEST(FsSearchContent, LinesNumbersAndExcerpts) {
  TempTree t;
  t.file("c/crlf.txt", "first\r\nsecond Needle\r\nlast needle");
  t.file("c/long.txt", std::string(1000, 'n') + "needle\n");
  std::string wide;
  // A loop, because the string constructor repeats a single char and "ø" takes two bytes in UTF-8.
  for (int i = 0; i < 400; ++i) wide += "ø";
  t.file("c/wide.txt", "needle" + wide + "\n");
  t.file("c/cr-end.txt", "x\nneedle\r");
  auto matches = *call(fs_search_content, FsSearchContentArgs{t / "c", "NEEDLE"});
  std::map<std::string, std::vector<std::pair<std::uint32_t, std::string>>> by_file;
  // Grouped by file because the order in which the files are visited is not fixed; within a file
  // the lines stay in order.
  for (const auto& m : matches) by_file[m["path"]].push_back({m["line"], m["content"]});
  using Lines = std::vector<std::pair<std::uint32_t, std::string>>;
  // The line ending CRLF is left out of the excerpt, and a last line without a newline still
  // counts.
  EXPECT_EQ(by_file[t / "c/crlf.txt"], (Lines{{2, "second Needle"}, {3, "last needle"}}));
  // A carriage return with no newline after it is not a line ending and stays in the text.
  EXPECT_EQ(by_file[t / "c/cr-end.txt"], (Lines{{2, "needle\r"}}));
  ASSERT_EQ(by_file[t / "c/long.txt"].size(), 1u);
  // The excerpt is the first 300 characters of the line, even where the match lies beyond them.
  EXPECT_EQ(by_file[t / "c/long.txt"][0].second, std::string(300, 'n'));
  ASSERT_EQ(by_file[t / "c/wide.txt"].size(), 1u);
  std::string wide_excerpt = "needle";
  // The limit counts characters, not bytes: 6 + 294 is 300 characters, though the text takes 6 +
  // 588 bytes.
  for (int i = 0; i < 294; ++i) wide_excerpt += "ø";
  EXPECT_EQ(by_file[t / "c/wide.txt"][0].second, wide_excerpt);
}

TEST(FsSearchContent, ExtensionsSizeLimitAndNonTextFiles) {
  TempTree t;
  for (const char* name : {"notes.md", "a.TXT", "b.markdown", "plain", ".profile"}) t.file(std::string("e/") + name, "hit\n");
  auto at = t.file("e/at.log", "hit\n");
  std::filesystem::resize_file(at, kSearchFileLimit);  // padded with NULs, still text
  auto past = t.file("e/past.log", "hit\n");
  std::filesystem::resize_file(past, kSearchFileLimit + 1);
  // The extension is an accepted one, but the contents are not valid UTF-8, so the file is missing
  // from each expected list.
  t.file("e/latin1.txt", "hit \xE9\n");
  ASSERT_EQ(::mkfifo((t / "e/pipe.txt").c_str(), 0600), 0);  // must not block the walk
  struct Case {
    std::optional<std::vector<std::string>> extensions;
    std::vector<std::string> files;
  };
  // Extensions are given without a dot and compared without regard to case; ".md" matches nothing.
  // The empty string picks files without an extension, and a name such as .profile counts as one.
  // An empty list lets no file through, while no list at all lets through any extension. past.log
  // is missing even then, being one byte over the size limit.
  const Case cases[] = {
      {std::vector<std::string>{"MD", "txt"}, {"a.TXT", "notes.md"}},
      {std::vector<std::string>{""}, {".profile", "plain"}},
      {std::vector<std::string>{".md"}, {}},
      {std::vector<std::string>{}, {}},
      {std::nullopt, {".profile", "a.TXT", "at.log", "b.markdown", "notes.md", "plain"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extensions ? ::testing::PrintToString(*c.extensions) : "none");
    std::vector<std::string> files;
    const Json matches = *call(fs_search_content, FsSearchContentArgs{t / "e", "hit", {}, c.extensions});
    for (const auto& m : matches) files.push_back(fs::path(m["path"].get<std::string>()).filename());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, c.files);
  }
}

TEST(FsSearchContent, StopsAtMaxResultsInsideAFile) {
  TempTree t;
  t.file("m/one.txt", "hit 1\nhit 2\nhit 3\nhit 4\nhit 5\n");
  t.file("m/two.txt", "hit 1\nhit 2\nhit 3\nhit 4\nhit 5\n");
  auto matches = *call(fs_search_content, FsSearchContentArgs{t / "m", "hit", 3});
  // Either file holds five hits, so the limit of three is reached inside whichever is read first;
  // the other adds nothing.
  ASSERT_EQ(matches.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(matches[i]["path"], matches[0]["path"]);
    EXPECT_EQ(matches[i]["line"], i + 1);
  }
}

}  // namespace
}  // namespace tvk::files
