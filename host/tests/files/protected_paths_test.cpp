// The protected-path test of the file-system tools and the walks.
#include "files/protected_paths.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "files/fs_tools.h"
#include "temp_tree.h"

namespace tvk::files {
namespace {

using testing::TempTree;

// Each row pairs a path with its expected verdict, and near misses fix where a prefix ends: /etc
// is protected with or without its separator while /etcetera is not, and /bin is protected while
// /binaries is not. The home rows match whole names, so .bashrc is protected but .bashrc.bak is
// not, nor is a .profile one folder down.
TEST(IsSystemProtected, TheFixedListAsAmended) {
  const std::string home = std::getenv("HOME");
  struct Case {
    std::string path;
    bool protected_;
  };
  const Case cases[] = {
      {"/etc/hosts", true},
      {"/ETC/HOSTS", true},
      {"/etc", true},  // the folder itself, without its separator
      {"/etc/", true},
      {"/etcetera", false},
      {"/usr/binaries", true},  // plain starts-with on "/usr/bin"
      {"/usr/lib/x", true},     // under /usr
      {"/bin", true},
      {"/binaries", false},
      {"/lib64/ld.so", true},
      {"/libx32", true},
      {"/proc/self/root/etc/passwd", true},
      {"/var/tmp/x", true},
      {"/variant", false},
      {"/tmp/../etc/passwd", true},  // through its normalised form
      {"/tmp/./x", false},
      {"C:\\Windows\\win.ini", true},
      {"c:\\WINDOWS", true},
      {"C:\\WindowsApps\\x", true},
      {"C:\\Program Files (x86)\\x", true},
      {"C:\\Temp\\x", false},
      {home + "/.bashrc", true},
      {home + "/.ssh/id_ed25519", true},
      {home + "/.config/autostart/evil.desktop", true},
      {home + "/.config/systemd/user/x.service", true},
      {home + "/.local/share/applications/x.desktop", true},
      {home + "/.bashrc.bak", false},
      {home + "/notes/.profile", false},
      {home + "/Documents/x.txt", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(is_system_protected(c.path), c.protected_);
  }
}

// A link on the way into a protected folder is seen through, also when the
// rest of the path does not exist yet.
TEST(IsSystemProtected, ResolvesLinksThroughTheLongestExistingAncestor) {
  TempTree t;
  ASSERT_EQ(::symlink("/etc", (t / "lnk").c_str()), 0);
  ASSERT_EQ(::symlink("/", (t / "top").c_str()), 0);
  ASSERT_EQ(::symlink("/etc/tvk-not-there/x", (t / "dangling").c_str()), 0);
  // A relative target is read from the folder of the link, so this one leads through a/../lnk to
  // lnk and on to /etc. The folder a may be made afterwards, because symlink does not look at its
  // target.
  ASSERT_EQ(::symlink("a/../lnk", (t / "relative").c_str()), 0);
  t.dir("a");
  EXPECT_TRUE(is_system_protected(t / "lnk"));
  EXPECT_TRUE(is_system_protected(t / "lnk/passwd"));
  // Nothing after lnk exists here, so the verdict has to come from resolving lnk, the longest part
  // that does exist, and appending the rest.
  EXPECT_TRUE(is_system_protected(t / "lnk/missing/deeper"));
  EXPECT_TRUE(is_system_protected(t / "top/usr/share"));
  EXPECT_TRUE(is_system_protected(t / "a/../lnk/x"));
  EXPECT_TRUE(is_system_protected(t / "dangling"));  // a write would create its target
  EXPECT_TRUE(is_system_protected(t / "relative/x"));
  EXPECT_FALSE(is_system_protected(t / "a/x"));
  EXPECT_FALSE(is_system_protected(t / "missing/x"));
}

TEST(IsSystemProtected, RelativePathsAreJudgedAgainstTheWorkingDirectory) {
  TempTree t;
  const std::string before = std::filesystem::current_path();
  // The working directory belongs to the whole process, so both verdicts are stored and the old
  // folder is put back before anything is checked.
  std::filesystem::current_path("/");
  const bool etc = is_system_protected("etc/hosts");
  const bool tmp = is_system_protected("tmp/x");
  std::filesystem::current_path(before);
  EXPECT_TRUE(etc);
  EXPECT_FALSE(tmp);
}

TEST(IsSystemProtected, TheRefusalNamesThePathAsPassed) {
  // The path is judged in its normalised form, /etc/x, but the message repeats the spelling that
  // the caller passed.
  EXPECT_EQ(check_not_protected("/ETC/../etc/x").error().message(),
            "Path is in the system-protected list: /ETC/../etc/x");
}

TEST(IsSystemWritePath, HasItsOwnListWithTheSameAmendments) {
  EXPECT_TRUE(is_system_write_path("C:\\Windows\\x"));
  EXPECT_TRUE(is_system_write_path("/etc"));
  // The same folder name on another drive is not covered.
  EXPECT_FALSE(is_system_write_path("d:\\windows\\x"));
  EXPECT_FALSE(is_system_write_path("/system32"));  // "/system/" needs its separator
  EXPECT_TRUE(is_system_write_path("/system"));
}

}  // namespace
}  // namespace tvk::files
