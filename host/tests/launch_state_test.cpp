/*
 * Checks two things known at launch: a deep link picked out of the command line, and a language
 * code read from install-locale.cfg. The link is held between calls, so capture_launch_deeplink
 * has to run before take_launch_deeplink, and taking it empties the slot.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "install_locale.h"
#include "launch_state.h"

namespace tvk {
namespace {

TEST(LaunchDeepLink, KeepsTheFirstLinkAndIsTakenOnce) {
  std::vector<std::string> args = {"/opt/tvk/vanto-desktop-command", "--flag",
                                   "quorlan-tvk://auth?code=1", "quorlan-tvk://auth?code=2"};
  capture_launch_deeplink(args);
  EXPECT_EQ(take_launch_deeplink(), "quorlan-tvk://auth?code=1");
  EXPECT_EQ(take_launch_deeplink(), std::nullopt);
}

TEST(LaunchDeepLink, LooksAtTheExecutablePathTooAndIgnoresNearMisses) {
  // The scheme is matched in lower case and with both slashes, so the first two arguments are
  // passed over.
  capture_launch_deeplink(std::vector<std::string>{"QUORLAN-TVK://x", "quorlan-tvk:/x", "quorlan-tvk://first"});
  EXPECT_EQ(take_launch_deeplink(), "quorlan-tvk://first");
  capture_launch_deeplink(std::vector<std::string>{"quorlan-tvk://as-exe-path"});
  EXPECT_EQ(take_launch_deeplink(), "quorlan-tvk://as-exe-path");
}

TEST(InstallLocale, ReadsOnlyAnExactLanguageCode) {
  // The process id keeps parallel runs out of each other's folder.
  auto dir = std::filesystem::temp_directory_path() / ("tvk-locale-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  struct Case { std::string content; std::optional<std::string> expected; };
  // White space around the code is trimmed, including the no-break space U+00A0 and the
  // ideographic space U+3000, and case is folded. A byte order mark is not white space here, so it
  // spoils the code.
  for (const auto& [content, expected] : std::vector<Case>{
           {"nb", "nb"}, {"NB\n", "nb"}, {"  En\t\r\n", "en"}, {"\xc2\xa0" "nb" "\xe3\x80\x80", "nb"},
           {"nb-NO", std::nullopt}, {"no", std::nullopt}, {"", std::nullopt},
           {"\xef\xbb\xbf" "nb", std::nullopt}, {"n\xff" "b", std::nullopt}, {"n b", std::nullopt}}) {
    SCOPED_TRACE(content);
    std::ofstream(dir / "install-locale.cfg", std::ios::binary) << content;
    EXPECT_EQ(read_install_locale(dir), expected);
  }
  std::filesystem::remove(dir / "install-locale.cfg");
  EXPECT_EQ(read_install_locale(dir), std::nullopt);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tvk
