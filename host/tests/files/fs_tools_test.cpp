// The file-system tool commands over a temporary tree.
#include "files/fs_tools.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "temp_tree.h"

namespace tvk::files {
namespace {

using testing::call;
using testing::error_of;
using testing::TempTree;

TEST(FsReadFile, ReadLimitHoldsAtTheLimitAndFailsOnePast) {
  TempTree t;
  auto at = t.sized("at.txt", kFsReadLimit);
  auto past = t.sized("past.txt", kFsReadLimit + 1);
  auto ok = call(fs_read_file, FsReadFileArgs{at});
  ASSERT_TRUE(ok) << error_of(ok);
  EXPECT_EQ(ok->get<std::string>().size(), kFsReadLimit);
  // The numbers are written out although the file sizes follow kFsReadLimit, so a changed constant
  // is noticed here.
  EXPECT_EQ(error_of(call(fs_read_file, FsReadFileArgs{past})), "File too large (20971521 bytes, limit 20971520)");
}

TEST(FsReadFile, FailuresNameThePathAndTheReason) {
  TempTree t;
  auto latin1 = t.file("latin1.txt", "\xE9");
  auto fifo = t / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Adds a single NUL character; as a string literal it would be taken as the end of the text and
  // add nothing.
  const std::string nul = (t / "a") + std::string(1, '\0');
  // The wording tells how far the command came. A path that cannot be looked up gives "Cannot
  // stat"; one that exists but cannot be read as text gives "Failed to read".
  EXPECT_EQ(error_of(call(fs_read_file, FsReadFileArgs{t / "missing"})),
            "Cannot stat " + (t / "missing") + ": No such file or directory (os error 2)");
  EXPECT_EQ(error_of(call(fs_read_file, FsReadFileArgs{latin1})),
            "Failed to read " + latin1 + ": stream did not contain valid UTF-8");
  EXPECT_EQ(error_of(call(fs_read_file, FsReadFileArgs{fifo})), "Failed to read " + fifo + ": not a regular file");
  EXPECT_EQ(error_of(call(fs_read_file, FsReadFileArgs{nul})), "Cannot stat " + nul + ": path contains a NUL byte");
}

TEST(FsWriteFile, WriteLimitAndMissingParents) {
  TempTree t;
  EXPECT_TRUE(call(fs_write_file, FsWriteFileArgs{t / "at.txt", std::string(kFsWriteLimit, 'a')}));
  EXPECT_EQ(error_of(call(fs_write_file, FsWriteFileArgs{t / "past.txt", std::string(kFsWriteLimit + 1, 'a')})),
            "Content too large (52428801 bytes)");
  // The size is judged before the target is opened, so a refused write leaves no empty file.
  EXPECT_FALSE(std::filesystem::exists(t / "past.txt"));
  // Neither a nor a/b exists yet; unlike fs_append_file, this command creates the missing folders.
  ASSERT_TRUE(call(fs_write_file, FsWriteFileArgs{t / "a/b/c.txt", "hello"}));
  EXPECT_EQ(t.read("a/b/c.txt"), "hello");
  t.file("file", "keep");
  EXPECT_EQ(error_of(call(fs_write_file, FsWriteFileArgs{t / "file/x.txt", "x"})),
            "Failed to write " + (t / "file/x.txt") + ": Not a directory (os error 20)");
}

TEST(FsAppendFile, CreatesAMissingFileButNoFolder) {
  TempTree t;
  ASSERT_TRUE(call(fs_append_file, FsAppendFileArgs{t / "log.txt", "one\n"}));
  ASSERT_TRUE(call(fs_append_file, FsAppendFileArgs{t / "log.txt", "two\n"}));
  EXPECT_EQ(t.read("log.txt"), "one\ntwo\n");
  // The missing folder shows when the file is opened, before anything is written, hence "Failed to
  // open".
  EXPECT_EQ(error_of(call(fs_append_file, FsAppendFileArgs{t / "no/log.txt", "x"})),
            "Failed to open " + (t / "no/log.txt") + ": No such file or directory (os error 2)");
}

TEST(FsEditBlock, ReplacesExactlyOneOccurrence) {
  struct Case {
    const char* text;
    const char* old_text;
    const char* new_text;
    const char* after;  // the file afterwards
    const char* error;  // with {} for the path; empty when it succeeds
  };
  // For "aaa" the search finds "aa" at 0 and goes on at 2, where just "a" is left: one occurrence,
  // so the edit is made. The empty text fits before each character and at the end, so "abc" gives
  // 3 + 1 = 4. "ÆØÅ" also gives 4, although it takes six bytes, so positions are counted by
  // character. Letters must match in case.
  const Case cases[] = {
      {"aaa", "aa", "b", "ba", ""},  // occurrences never overlap
      {"one two", "two", "2", "one 2", ""},
      {"", "", "new", "new", ""},  // the empty text occurs once in an empty file
      {"abc", "", "x", "abc", "old_text occurs 4 times in {} — make it more specific"},
      {"ab ab", "ab", "x", "ab ab", "old_text occurs 2 times in {} — make it more specific"},
      {"Hello", "hello", "x", "Hello", "old_text not found in {}"},
      {"ÆØÅ", "", "x", "ÆØÅ", "old_text occurs 4 times in {} — make it more specific"},
  };
  TempTree t;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.old_text);
    const std::string path = t.file("edit.txt", c.text);
    auto result = call(fs_edit_block, FsEditBlockArgs{path, c.old_text, c.new_text});
    // True when the error text is not empty, since the first character of an empty C string is its
    // terminating zero.
    if (*c.error) {
      std::string expected = c.error;
      expected.replace(expected.find("{}"), 2, path);
      EXPECT_EQ(error_of(result), expected);
    } else {
      EXPECT_TRUE(result) << error_of(result);
    }
    // Checked after refusals too: an edit that is not made must leave the file as it was.
    EXPECT_EQ(t.read("edit.txt"), c.after);
  }
}

TEST(FsGetInfo, AMissingPathIsReportedExactly) {
  TempTree t;
  auto info = call(fs_get_info, FsGetInfoArgs{t / "missing"});
  ASSERT_TRUE(info) << error_of(info);
  // A missing path is an answer and not an error, and each key is still present, with a null time.
  EXPECT_EQ(info->dump(), R"({"path":")" + (t / "missing") +
                              R"(","exists":false,"is_dir":false,"is_file":false,"size":0,"modified":null,"readonly":false})");
  // The test for protected paths comes before the look at the disk, so even a missing path there
  // is refused.
  EXPECT_EQ(error_of(call(fs_get_info, FsGetInfoArgs{"/etc/missing"})),
            "Path is in the system-protected list: /etc/missing");
}

TEST(FsGetInfo, KindSizeWholeSecondsAndReadOnly) {
  TempTree t;
  auto file = t.file("f.txt", "12345");
  auto dir = t.dir("d");
  // The link's target does not exist, so a lookup that follows the link reports the path as
  // missing.
  ASSERT_EQ(::symlink("missing", (t / "broken").c_str()), 0);
  // With 0.9 of a second on top, rounding would give 1700000001; the fraction must be cut off.
  const struct timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 900000000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  auto info = *call(fs_get_info, FsGetInfoArgs{file});
  EXPECT_EQ(info["is_file"], true);
  EXPECT_EQ(info["is_dir"], false);
  EXPECT_EQ(info["size"], 5);
  EXPECT_EQ(info["modified"], "@1700000000");
  EXPECT_EQ(info["readonly"], true);
  EXPECT_EQ((*call(fs_get_info, FsGetInfoArgs{dir}))["is_dir"], true);
  EXPECT_EQ((*call(fs_get_info, FsGetInfoArgs{t / "broken"}))["exists"], false);
  // Ten seconds before 1970. Such a time is reported as null instead of a negative number.
  const struct timespec before_epoch[2] = {{0, UTIME_OMIT}, {-10, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, dir.c_str(), before_epoch, 0), 0);
  EXPECT_EQ((*call(fs_get_info, FsGetInfoArgs{dir}))["modified"], nullptr);
}

// A link met in the tree, and the path itself when it is a link, goes as a
// link: what it points to stays.
TEST(FsDeletePath, NeverFollowsALinkOutOfTheTree) {
  TempTree t;
  t.file("outside/keep.txt", "keep");
  t.file("tree/a/b/c.txt", "x");
  t.file("tree/top.txt", "x");
  // One link lies inside the tree and the other is itself the path to delete, because the command
  // meets them in different places.
  ASSERT_EQ(::symlink((t / "outside").c_str(), (t / "tree/a/out").c_str()), 0);
  ASSERT_EQ(::symlink((t / "outside").c_str(), (t / "rootlink").c_str()), 0);
  ASSERT_TRUE(call(fs_delete_path, FsDeletePathArgs{t / "tree"}));
  EXPECT_FALSE(std::filesystem::exists(t / "tree"));
  ASSERT_TRUE(call(fs_delete_path, FsDeletePathArgs{t / "rootlink"}));
  // is_symlink looks at the link itself and is false once it is gone.
  EXPECT_FALSE(std::filesystem::is_symlink(t / "rootlink"));
  // The check that matters most: a delete that followed either link would have removed this file.
  EXPECT_EQ(t.read("outside/keep.txt"), "keep");
  EXPECT_EQ(error_of(call(fs_delete_path, FsDeletePathArgs{t / "tree"})),
            "Cannot stat " + (t / "tree") + ": No such file or directory (os error 2)");
}

TEST(FsDeletePath, RemovesAFileAndADeepTree) {
  TempTree t;
  std::string deep = "deep";
  // Puts the leaf below 200 nested folders, far deeper than the listing or the searches go, to
  // show that deletion has no such depth limit.
  for (int i = 0; i < 200; ++i) deep += "/d";
  t.file(deep + "/leaf.txt", "x");
  auto file = t.file("single.txt", "x");
  ASSERT_TRUE(call(fs_delete_path, FsDeletePathArgs{file}));
  ASSERT_TRUE(call(fs_delete_path, FsDeletePathArgs{t / "deep"}));
  // An empty root proves that both the file and the whole chain of folders are gone.
  EXPECT_TRUE(std::filesystem::is_empty(t.root()));
}

TEST(FsMove, RenamesAndNamesTheFirstProtectedPath) {
  TempTree t;
  auto src = t.file("a.txt", "a");
  t.file("b.txt", "old");
  // The target already exists and is replaced without a question.
  ASSERT_TRUE(call(fs_move, FsMoveArgs{src, t / "b.txt"}));
  EXPECT_EQ(t.read("b.txt"), "a");
  EXPECT_EQ(error_of(call(fs_move, FsMoveArgs{t / "b.txt", "/etc/x"})), "Path is in the system-protected list: /etc/x");
  // Both paths are protected; the message names the source, so that one is tested first.
  EXPECT_EQ(error_of(call(fs_move, FsMoveArgs{"/etc/a", "/etc/b"})), "Path is in the system-protected list: /etc/a");
  EXPECT_EQ(error_of(call(fs_move, FsMoveArgs{t / "none", t / "x"})),
            "Failed to move " + (t / "none") + " → " + (t / "x") + ": No such file or directory (os error 2)");
}

TEST(FsCopy, CopiesBytesAndModeOverAnExistingFile) {
  TempTree t;
  auto src = t.file("src.sh", "#!/bin/sh\necho hi\n");
  // A mode other than the usual one for new files, so that the last check can tell a copied mode
  // from a default.
  ASSERT_EQ(::chmod(src.c_str(), 0750), 0);
  // Longer than the new content, so leftover bytes would show if the target were not truncated.
  t.file("dst.sh", "a much longer old content that must not survive");
  auto copied = call(fs_copy, FsCopyArgs{src, t / "dst.sh"});
  ASSERT_TRUE(copied) << error_of(copied);
  // The result is the number of bytes copied: 10 for the first line and 8 for the second, newlines
  // included.
  EXPECT_EQ(*copied, Json(18));
  EXPECT_EQ(t.read("dst.sh"), "#!/bin/sh\necho hi\n");
  EXPECT_EQ(std::filesystem::status(t / "dst.sh").permissions(), std::filesystem::perms(0750));
}

// Copying a file onto itself would truncate it before it is read.
TEST(FsCopy, OntoTheSameFileIsRefusedAndTheContentSurvives) {
  TempTree t;
  auto src = t.file("same.txt", "precious");
  // A hard link is a second name for the same file. Together with the "./" spelling it shows that
  // comparing path texts is not enough to tell whether two paths are one file.
  ASSERT_EQ(::link(src.c_str(), (t / "hard.txt").c_str()), 0);
  for (const std::string& dst : {src, t / "hard.txt", t / "./same.txt"}) {
    SCOPED_TRACE(dst);
    EXPECT_EQ(error_of(call(fs_copy, FsCopyArgs{src, dst})),
              "Failed to copy " + src + " → " + dst + ": source and destination are the same file");
    EXPECT_EQ(t.read("same.txt"), "precious");
  }
}

TEST(FsCopy, OnlyRegularFilesAreCopied) {
  TempTree t;
  auto dir = t.dir("folder");
  auto fifo = t / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(error_of(call(fs_copy, FsCopyArgs{dir, t / "x"})),
            "Failed to copy " + dir + " → " + (t / "x") + ": Is a directory (os error 21)");
  EXPECT_EQ(error_of(call(fs_copy, FsCopyArgs{fifo, t / "x"})),
            "Failed to copy " + fifo + " → " + (t / "x") + ": not a regular file");
  // The source is refused before the target is created, so no empty file stays behind.
  EXPECT_FALSE(std::filesystem::exists(t / "x"));
}

TEST(FsCreateDirectory, MakesEveryMissingLevelAndAcceptsAnExistingOne) {
  TempTree t;
  ASSERT_TRUE(call(fs_create_directory, FsCreateDirectoryArgs{t / "x/y/z"}));
  // The second call finds the folder in place and still succeeds, so callers need not check first.
  ASSERT_TRUE(call(fs_create_directory, FsCreateDirectoryArgs{t / "x/y/z"}));
  EXPECT_TRUE(std::filesystem::is_directory(t / "x/y/z"));
  t.file("f", "x");
  // An existing path is accepted only when it is a folder; a file of that name gives the system's
  // error 17.
  EXPECT_EQ(error_of(call(fs_create_directory, FsCreateDirectoryArgs{t / "f"})),
            "Failed to create " + (t / "f") + ": File exists (os error 17)");
}

}  // namespace
}  // namespace tvk::files
