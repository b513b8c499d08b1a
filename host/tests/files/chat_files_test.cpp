// The page's file readers and writers over a temporary tree.
#include "files/chat_files.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "temp_tree.h"

namespace tvk::files {
namespace {

using testing::call;
using testing::error_of;
using testing::TempTree;

TEST(ValidateChatFile, JudgesTheExtensionOfTheFileReallyRead) {
  TempTree t;
  t.file("notes.MD", "x");
  t.file("README", "x");
  t.file(".md", "x");
  t.file("name.", "x");
  t.file("page.htm", "x");
  t.file("tool.exe", "x");
  // The two links point in opposite ways: link.md looks allowed but leads to an .exe, while tool
  // has no extension but leads to a Markdown file. Judging the link's own name would get both
  // wrong.
  ASSERT_EQ(::symlink((t / "tool.exe").c_str(), (t / "link.md").c_str()), 0);
  ASSERT_EQ(::symlink((t / "notes.MD").c_str(), (t / "tool").c_str()), 0);
  struct Case {
    const char* name;
    std::string error;  // empty: accepted
  };
  // The extension is compared without regard to case, so notes.MD passes. A leading dot does not
  // start an extension and a trailing dot leaves an empty one, so ".md" and "name." are refused
  // with the same text as README.
  const Case cases[] = {
      {"notes.MD", ""},
      {"tool", ""},  // a link without extension to notes.MD
      {"README", "File extension '' is not in the allowlist"},
      {".md", "File extension '' is not in the allowlist"},
      {"name.", "File extension '' is not in the allowlist"},
      {"page.htm", "File extension 'htm' is not in the allowlist"},
      {"link.md", "File extension 'exe' is not in the allowlist"},
      {"missing.md", "Cannot resolve path " + (t / "missing.md") + ": No such file or directory (os error 2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = validate_chat_file(t / c.name);
    if (c.error.empty()) {
      ASSERT_TRUE(result) << result.error().message();
      // Both accepted names must give the path of the target, so the caller goes on with the file
      // that was judged rather than with the link.
      EXPECT_EQ(*result, t / "notes.MD");
    } else {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().message(), c.error);
    }
  }
}

// Each limit: a file of exactly the limit passes, one byte more fails and
// names its size and the limit.
TEST(ChatReaders, SizeLimitsHoldAtTheLimitAndFailOnePast) {
  TempTree t;
  struct Case {
    const char* command;
    std::uint64_t limit;
    // Wraps commands with different argument types in one signature, so that a single loop can
    // test them.
    std::function<Result<Json>(const std::string&)> run;
  };
  // The limits are written out as numbers: 5242880 is 5 * 1024 * 1024 and 20971520 is 20 * 1024 *
  // 1024. A changed limit in the code therefore fails here instead of moving the test along with
  // it.
  const Case cases[] = {
      {"read_text_file_for_chat", 5242880,
       [](const std::string& p) { return call(read_text_file_for_chat, ReadTextFileForChatArgs{p}); }},
      {"read_file_bytes", 20971520,
       [](const std::string& p) { return call(read_file_bytes, ReadFileBytesArgs{p}); }},
      {"read_file_content", 20971520,
       [](const std::string& p) { return call(read_file_content, ReadFileContentArgs{p}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    auto at = t.sized(std::string(c.command) + "-at.txt", c.limit);
    auto past = t.sized(std::string(c.command) + "-past.txt", c.limit + 1);
    auto ok = c.run(at);
    ASSERT_TRUE(ok) << error_of(ok);
    // The text readers return a string, whose size() counts bytes; read_file_bytes returns an
    // array with one number for each byte. Both sizes must equal the file's length.
    EXPECT_EQ(ok->is_string() ? ok->get<std::string>().size() : ok->size(), c.limit);
    EXPECT_EQ(error_of(c.run(past)),
              fmt::format("File too large ({} bytes, limit {})", c.limit + 1, c.limit));
  }
}

TEST(ChatReaders, TextThatIsNotUtf8FailsButItsBytesAreRead) {
  TempTree t;
  // 0xE9 opens a three-byte sequence in UTF-8, but a newline follows it, so the text is invalid.
  auto path = t.file("latin1.txt", "caf\xE9\n");
  const std::string bad = "Failed to read file " + path + ": stream did not contain valid UTF-8";
  EXPECT_EQ(error_of(call(read_file_content, ReadFileContentArgs{path})), bad);
  EXPECT_EQ(error_of(call(read_text_file_for_chat, ReadTextFileForChatArgs{path})), bad);
  auto bytes = call(read_file_bytes, ReadFileBytesArgs{path});
  ASSERT_TRUE(bytes) << error_of(bytes);
  // The raw bytes come through unchanged: c, a, f are 99, 97, 102, the odd byte 0xE9 is 233 and
  // the newline is 10.
  EXPECT_EQ(*bytes, Json({99, 97, 102, 233, 10}));
}

TEST(ChatReaders, EmptyFileAndByteOrderMarkComeBackUnchanged) {
  TempTree t;
  auto empty = t.file("empty.md");
  // A hex escape takes in each hex digit that follows it, so the letter after \xBF must not be one
  // of a to f; "h" ends the escape.
  auto bom = t.file("bom.txt", "\xEF\xBB\xBFhi\r\n");
  EXPECT_EQ(*call(read_text_file_for_chat, ReadTextFileForChatArgs{empty}), Json(""));
  EXPECT_EQ(*call(read_file_bytes, ReadFileBytesArgs{empty}), Json::array());
  // Neither the byte order mark is stripped nor CRLF turned into LF, so text that is read and
  // written back keeps its bytes.
  EXPECT_EQ(*call(read_file_content, ReadFileContentArgs{bom}), Json("\xEF\xBB\xBFhi\r\n"));
}

// Only regular files are read: a directory gives the OS's text, a FIFO is
// refused at once instead of blocking the worker until a writer comes.
TEST(ChatReaders, NonRegularFilesFailWithTheReadText) {
  TempTree t;
  auto dir = t.dir("folder.md");
  auto fifo = t / "pipe.txt";
  // Mode 0600 lets the test's own user open the FIFO, so the refusal must come from the kind of
  // file and not from its permissions.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(error_of(call(read_file_content, ReadFileContentArgs{dir})),
            "Failed to read file " + dir + ": Is a directory (os error 21)");
  EXPECT_EQ(error_of(call(read_text_file_for_chat, ReadTextFileForChatArgs{fifo})),
            "Failed to read file " + fifo + ": not a regular file");
  EXPECT_EQ(error_of(call(read_file_content, ReadFileContentArgs{fifo})),
            "Failed to read file " + fifo + ": not a regular file");
}

TEST(ChatWriters, WriteLimitHoldsAtTheLimitAndFailsOnePastWritingNothing) {
  TempTree t;
  // 52428800 is 50 * 1024 * 1024. The second string is a single byte longer, the smallest content
  // that must be refused.
  const std::string at(52428800, 'a');
  const std::string past(52428801, 'a');
  EXPECT_TRUE(call(write_text_file, WriteTextFileArgs{t / "at.txt", at}));
  EXPECT_EQ(std::filesystem::file_size(t / "at.txt"), 52428800u);
  const std::string too_large = "File too large (52428801 bytes, limit 52428800)";
  EXPECT_EQ(error_of(call(write_text_file, WriteTextFileArgs{t / "past.txt", past})), too_large);
  EXPECT_EQ(error_of(call(write_binary_file, WriteBinaryFileArgs{t / "past.bin", Bytes(past.begin(), past.end())})),
            too_large);
  // The size comes before the system-path test.
  EXPECT_EQ(error_of(call(write_text_file_with_dirs, WriteTextFileWithDirsArgs{"/etc/past.txt", past})),
            too_large);
  // A refused write must not even create the target, so the size has to be judged before the file
  // is opened.
  EXPECT_FALSE(std::filesystem::exists(t / "past.txt"));
  EXPECT_FALSE(std::filesystem::exists(t / "past.bin"));
}

TEST(ChatWriters, OnlyTheWithDirsWriterCreatesTheFolder) {
  TempTree t;
  const std::string path = t / "new/deeper/out.md";
  // This must run before the with-dirs writer, which creates new/deeper and would let the plain
  // write succeed.
  EXPECT_EQ(error_of(call(write_text_file, WriteTextFileArgs{path, "x"})),
            "Failed to write " + path + ": No such file or directory (os error 2)");
  ASSERT_TRUE(call(write_text_file_with_dirs, WriteTextFileWithDirsArgs{path, "ø\n"}));
  EXPECT_EQ(t.read("new/deeper/out.md"), "ø\n");
  // A parent that exists as a file is left alone; the write then fails.
  t.file("plain", "keep");
  EXPECT_EQ(error_of(call(write_text_file_with_dirs, WriteTextFileWithDirsArgs{t / "plain/out.md", "x"})),
            "Failed to write " + (t / "plain/out.md") + ": Not a directory (os error 20)");
  EXPECT_EQ(t.read("plain"), "keep");
}

TEST(ChatWriters, BinaryRoundTripAndEmptyContentsEmptyTheFile) {
  TempTree t;
  const std::string path = t.file("report.pdf", "old content");
  // The four bytes hold a NUL, a value that is not UTF-8 and a newline, so any handling as text
  // would show. They also replace eleven old bytes; without truncation the last seven would
  // remain.
  ASSERT_TRUE(call(write_binary_file, WriteBinaryFileArgs{path, Bytes{0, 255, 10, 0}}));
  EXPECT_EQ(*call(read_file_bytes, ReadFileBytesArgs{path}), Json({0, 255, 10, 0}));
  // Empty contents are a real write that leaves a file of length zero, not a request to do
  // nothing.
  ASSERT_TRUE(call(write_binary_file, WriteBinaryFileArgs{path, Bytes{}}));
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
}

// A FIFO at the target answers at once instead of waiting for a reader.
TEST(ChatWriters, AFifoIsRefusedWithoutBlocking) {
  TempTree t;
  auto fifo = t / "pipe.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Error 6 is ENXIO, which a non-blocking open for writing gives on a FIFO that nobody reads. A
  // blocking open would wait here instead.
  EXPECT_EQ(error_of(call(write_text_file, WriteTextFileArgs{fifo, "x"})),
            "Failed to write " + fifo + ": No such device or address (os error 6)");
}

TEST(ChatWriters, WithDirsRefusesSystemAndStartUpPaths) {
  TempTree t;
  t.dir("real");
  ASSERT_EQ(::symlink("/etc", (t / "lnk").c_str()), 0);
  // HOME must be set, since a std::string cannot be built from a null pointer.
  const std::string home = std::getenv("HOME");
  // The same few places are reached in different ways: directly, in capitals, through "..",
  // through a link in the temporary tree, through both, and through the root link under /proc.
  // Comparing the path as text would miss several of them. The entries under the home folder cover
  // files that are run or read at login.
  const std::string refused[] = {
      "/etc/x.conf", "/ETC/x.conf", "/etc", "/tmp/../etc/x", "/usr/bin/x", "/boot/x", "/usr/local/x",
      t / "lnk/x.conf", t / "real/../lnk/x", home + "/.bashrc", home + "/.config/autostart/x.desktop",
      home + "/.ssh/authorized_keys", "/proc/self/root/etc/x",
  };
  for (const std::string& path : refused) {
    SCOPED_TRACE(path);
    // The message repeats the path as it was given, not the place it resolves to.
    EXPECT_EQ(error_of(call(write_text_file_with_dirs, WriteTextFileWithDirsArgs{path, "x"})),
              "Refusing to write into system path: " + path);
  }
  // The folder's name merely begins with "etc". A search for "/etc" anywhere in the path would
  // refuse it wrongly.
  const std::string allowed = t / "etcetera/x.md";
  EXPECT_TRUE(call(write_text_file_with_dirs, WriteTextFileWithDirsArgs{allowed, "x"}));
}

TEST(ChatWriters, APathWithNulIsRefused) {
  TempTree t;
  // The length 3 is needed because the constructor would otherwise stop at the NUL and append
  // nothing.
  const std::string path = (t / "a.txt") + std::string("\0/b", 3);
  EXPECT_EQ(error_of(call(write_text_file, WriteTextFileArgs{path, "x"})),
            "Failed to write " + path + ": path contains a NUL byte");
  // A C call sees the path end at the NUL and would have created a.txt, a different file from the
  // one named.
  EXPECT_FALSE(std::filesystem::exists(t / "a.txt"));
}

}  // namespace
}  // namespace tvk::files
