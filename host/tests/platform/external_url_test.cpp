/*
 * Tests the check on external addresses and the start of the program that opens them. The check
 * tests compare whole messages, which also fixes which rule wins when an address breaks several.
 * The Launcher tests put a shell script in the opener's place; it appends its argument count and
 * arguments to a log in a folder named after the process id. The program is not waited for, so the
 * tests poll that log to learn how it was called.
 */
#include "platform/external_url.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace tvk::platform {
namespace {

std::string check(std::string_view url) {
  auto r = check_external_url(url);
  return r ? "ok" : r.error().message();
}

TEST(ExternalUrl, ChecksInOrderFirstFailureDecides) {
  struct Case {
    std::string url, expected;
  };
  const Case cases[] = {
      {"https://example.com/", "ok"},
      {"http://example.com/a b", "ok"},         // a space is handed on
      {"https://example.com/\tx", "ok"},        // so is a tab
      {"HTTPS://Example.com/", "ok"},           // the scheme test runs on the parsed scheme
      {"https://example.com/?a=1&b=%27", "ok"},
      {"mailto:someone@example.com", "Only http(s) URLs are allowed, got 'mailto'"},
      {"file:///etc/passwd", "Only http(s) URLs are allowed, got 'file'"},
      {"FTP://example.com/", "Only http(s) URLs are allowed, got 'ftp'"},
      {"javascript:alert('x')", "Only http(s) URLs are allowed, got 'javascript'"},
      {"word", "Invalid URL: relative URL without a base"},
      {"https://exa mple.com/'", "Invalid URL: invalid domain character"},
      {"https://example.com:99999/", "Invalid URL: invalid port number"},
      {"https://example.com/a'b", "Refusing to open URL containing unsafe character '''"},
      {"https://example.com/#frag'", "Refusing to open URL containing unsafe character '''"},
      {"https://example.com/$('x')", "Refusing to open URL containing unsafe character '$'"},
      {"https://example.com/\nx", "Refusing to open URL containing unsafe character '\n'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(check(c.url), c.expected);
  }
}

TEST(ExternalUrl, EveryListedCharacterIsRefusedAndNoOther) {
  const std::string listed = "\n\r\"$'();\\`";
  // Covers ASCII except zero, control characters included. Adding a character to the refused set
  // fails the test just as removing one does.
  for (int code = 1; code < 128; ++code) {
    char c = static_cast<char>(code);
    SCOPED_TRACE(code);
    const std::string url = std::string("https://example.com/p?q=") + c;
    if (listed.find(c) != std::string::npos) {
      EXPECT_EQ(check(url), std::string("Refusing to open URL containing unsafe character '") + c + "'");
    } else {
      EXPECT_EQ(check(url), "ok");
    }
  }
}

class Launcher : public ::testing::Test {
protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("tvk-launch-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    log_ = dir_ / "argv.log";
    script_ = dir_ / "fake-open";
    // Brackets around each argument show where it begins and ends, so an address split at a space
    // would be visible. Output is appended, so a second start would add lines instead of hiding
    // the first.
    std::ofstream(script_) << "#!/bin/sh\n"
                              "{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '<%s>\\n' \"$a\"; done; } >> '"
                           << log_.string() << "'\n";
    std::filesystem::permissions(script_, std::filesystem::perms::owner_all);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // The launcher is not waited for, so wait for what it writes.
  std::string wait_for_log() {
    for (int i = 0; i < 500; ++i) {
      // Runs whatever GLib has pending, without blocking, before each look at the log.
      while (g_main_context_iteration(nullptr, false)) {
      }
      std::ifstream in(log_);
      std::stringstream text;
      text << in.rdbuf();
      // The script may be caught halfway. The count line alone also ends in a line break, so a '>'
      // is required too; it also ensures that back() is not called on empty text.
      if (text.str().find('>') != std::string::npos && text.str().back() == '\n') return text.str();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "<launcher wrote nothing>";
  }

  std::filesystem::path dir_, log_, script_;
};

TEST_F(Launcher, HandsOnTheAddressAsGivenAsTheOnlyArgument) {
  const std::string url = "HTTPS://Example.com/a b?x=1&y=*#f";
  ASSERT_TRUE(open_external_url(url, script_.c_str()));
  // The leading 1 is the argument count: the space did not split the address, and the upper-case
  // scheme and host were not rewritten.
  EXPECT_EQ(wait_for_log(), "1\n<" + url + ">\n");
}

TEST_F(Launcher, LauncherIsFoundByNameOnPath) {
  const std::string saved = g_getenv("PATH") ? g_getenv("PATH") : "";
  // For the length of the call PATH holds only the test folder, so the name cannot resolve
  // elsewhere. It is restored before the assertion, which could leave the test early.
  g_setenv("PATH", dir_.c_str(), true);
  auto r = open_external_url("https://example.com/", "fake-open");
  g_setenv("PATH", saved.c_str(), true);
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(wait_for_log(), "1\n<https://example.com/>\n");
}

TEST_F(Launcher, RefusedAddressStartsNothing) {
  EXPECT_FALSE(open_external_url("https://example.com/;touch x", script_.c_str()));
  // That nothing started cannot be waited for, so an accepted address follows. If the refused one
  // had reached the script, the log could hold its lines too.
  ASSERT_TRUE(open_external_url("https://example.com/ok", script_.c_str()));
  EXPECT_EQ(wait_for_log(), "1\n<https://example.com/ok>\n");
}

TEST_F(Launcher, MissingLauncherGivesTheSystemText) {
  auto r = open_external_url("https://example.com/", (dir_ / "no-such-program").c_str());
  ASSERT_FALSE(r);
  // The number is errno, 2 being ENOENT on Linux, so the failure to start is reported to the
  // caller and not lost in the child.
  EXPECT_EQ(r.error().message(), "Failed to open browser: No such file or directory (os error 2)");
}

}  // namespace
}  // namespace tvk::platform
