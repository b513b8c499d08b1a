/*
 * Checks the text of a desktop entry's Exec value and the registration that writes such an entry
 * for quorlan-tvk links. The first test needs no files: it compares url_handler_exec with expected
 * text and reads that text back through GLib. The others call ensure_url_handler with a temporary
 * data and configuration home, then look at the line it answers, the file it wrote and what the
 * real xdg-mime reports. They change the environment of the whole process, so SetUp and TearDown
 * must stay paired.
 */
#include "platform/url_scheme.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

namespace tvk::platform {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a missing handler shows up as a failed
// comparison and not as an exception.
std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// What the desktop makes of the Exec value: the key file's string escapes
// undone, then the quoted arguments split.
std::vector<std::string> desktop_arguments(const std::string& exec) {
  GKeyFile* file = g_key_file_new();
  std::string text = "[Desktop Entry]\nExec=" + exec + "\n";
  std::vector<std::string> out;
  // When loading or parsing fails the list stays empty, which makes the caller's comparison fail.
  if (g_key_file_load_from_data(file, text.data(), text.size(), G_KEY_FILE_NONE, nullptr)) {
    gchar* value = g_key_file_get_string(file, "Desktop Entry", "Exec", nullptr);
    gchar** argv = nullptr;
    if (value && g_shell_parse_argv(value, nullptr, &argv, nullptr)) {
      for (gchar** a = argv; *a; ++a) out.emplace_back(*a);
      // The loop has copied each argument into a std::string, so the array can be freed here.
      g_strfreev(argv);
    }
    g_free(value);
  }
  g_key_file_free(file);
  return out;
}

TEST(UrlHandlerExec, QuotesAndEscapesThePath) {
  struct Case {
    std::string path, exec;
  };
  // Two layers of escaping meet here. For the path /tmp/a\b the shell quoting doubles the
  // backslash and the key file doubles it again, giving four; GLib's key file reader halves them
  // to two and the argument split to one. A line break or tab needs the key file's escape alone,
  // so it carries a single backslash.
  const Case cases[] = {
      {"/opt/vdc/vanto-desktop-command", R"("/opt/vdc/vanto-desktop-command" %u)"},
      {"/home/a b/app", R"("/home/a b/app" %u)"},
      {"/tmp/it's (1); <x>|&~*?#", R"("/tmp/it's (1); <x>|&~*?#" %u)"},
      {"/tmp/a\"b", R"("/tmp/a\\"b" %u)"},
      {"/tmp/$HOME`id`", R"("/tmp/\\$HOME\\`id\\`" %u)"},
      {"/tmp/a\\b", R"("/tmp/a\\\\b" %u)"},
      {"/tmp/100%u", R"("/tmp/100%%u" %u)"},
      {"/tmp/a\nb\tc", R"("/tmp/a\nb\tc" %u)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(url_handler_exec(c.path), c.exec);
    if (c.path.find('%') == std::string::npos) {  // %% is the launcher's to undo
      EXPECT_EQ(desktop_arguments(c.exec), (std::vector<std::string>{c.path, "%u"}));
    }
  }
}

// A private data and configuration home; xdg-mime reads them from the
// environment.
class UrlHandler : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/tvk-url-scheme-XXXXXX";
    root_ = mkdtemp(pattern);
    // The data folder is left out on purpose: registration has to create it, and one test puts a
    // plain file in its place.
    fs::create_directories(root_ / "config");
    for (const auto& [name, folder] : {std::pair{"XDG_CONFIG_HOME", "config"}, std::pair{"XDG_DATA_HOME", "data"}}) {
      const char* old = std::getenv(name);
      // An unset variable is kept apart from an empty one, so that TearDown can unset it again.
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      setenv(name, (root_ / folder).c_str(), 1);
    }
  }
  void TearDown() override {
    for (const auto& [name, old] : saved_) {
      if (old) setenv(name.c_str(), old->c_str(), 1);
      else unsetenv(name.c_str());
    }
    fs::remove_all(root_);
  }

  // The data home given here is the same folder XDG_DATA_HOME names, so the file written and the
  // place xdg-mime looks agree.
  UrlHandlerTarget target(std::string executable, const char* xdg_mime = "xdg-mime") const {
    return {.executable = std::move(executable), .data_home = (root_ / "data").string(), .xdg_mime = xdg_mime};
  }
  fs::path handler_file() const { return root_ / "data" / "applications" / url_handler_file_name(); }

  std::string default_handler() const {
    gchar* out = nullptr;
    const gchar* argv[] = {"xdg-mime", "query", "default", "x-scheme-handler/quorlan-tvk", nullptr};
    // The null environment lets the child inherit this process's variables, including the two
    // homes set in SetUp. The exit status is not collected; the answer is judged by its output.
    if (!g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out,
                      nullptr, nullptr, nullptr)) {
      return "xdg-mime did not run";
    }
    std::string text = out ? out : "";
    g_free(out);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }

  fs::path root_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(UrlHandler, FirstStartWritesTheHandlerAndMakesItTheDefault) {
  EXPECT_EQ(ensure_url_handler(target("/opt/vdc/app")), "[protocol] quorlan-tvk handler ensured -> /opt/vdc/app");
  EXPECT_EQ(read_file(handler_file()),
            "[Desktop Entry]\nType=Application\nName=Vanto Desktop Command\nIcon=vanto-desktop-command\n"
            "Exec=\"/opt/vdc/app\" %u\n"
            "Terminal=false\nNoDisplay=true\nMimeType=x-scheme-handler/quorlan-tvk;\n");
  EXPECT_EQ(default_handler(), url_handler_file_name());
}

TEST_F(UrlHandler, UnchangedCommandChangesNothingAndPrintsNothing) {
  ASSERT_TRUE(ensure_url_handler(target("/opt/vdc/app")));
  // The modification time stands for "not written again": a rewrite with identical text would
  // still move it.
  auto before = fs::last_write_time(handler_file());
  // A missing xdg-mime would fail the registration if it ran.
  EXPECT_EQ(ensure_url_handler(target("/opt/vdc/app", "/nonexistent/xdg-mime")), std::nullopt);
  EXPECT_EQ(fs::last_write_time(handler_file()), before);
}

TEST_F(UrlHandler, MovedExecutableRewritesTheHandler) {
  ASSERT_TRUE(ensure_url_handler(target("/opt/vdc/app")));
  EXPECT_EQ(ensure_url_handler(target("/home/u/new place/app")),
            "[protocol] quorlan-tvk handler ensured -> /home/u/new place/app");
  // The line breaks on both sides make this match a whole line, and the quotes keep the space
  // inside one argument.
  EXPECT_NE(read_file(handler_file()).find("\nExec=\"/home/u/new place/app\" %u\n"), std::string::npos);
  EXPECT_EQ(default_handler(), url_handler_file_name());
}

TEST_F(UrlHandler, FailedDefaultIsReportedAndRetriedAtTheNextStart) {
  struct Case {
    const char* xdg_mime;
    std::string line;
  };
  const Case cases[] = {
      {"/nonexistent/xdg-mime",
       "[protocol] failed to register quorlan-tvk handler: No such file or directory (os error 2)"},
      {"false", "[protocol] failed to register quorlan-tvk handler: false exited with status 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xdg_mime);
    EXPECT_EQ(ensure_url_handler(target("/opt/vdc/app", c.xdg_mime)), c.line);
    // The file must be gone after a failure. Had it stayed, the next start would find the command
    // unchanged and answer nothing, as in the test of the unchanged command.
    EXPECT_FALSE(fs::exists(handler_file()));
    EXPECT_EQ(ensure_url_handler(target("/opt/vdc/app")), "[protocol] quorlan-tvk handler ensured -> /opt/vdc/app");
    // Puts the next case back to a first start; with the file in place its failing xdg-mime would
    // not be run.
    fs::remove(handler_file());
  }
}

TEST_F(UrlHandler, UnwritableDataHomeIsReported) {
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // registration tries to use the path as a folder.
  std::ofstream(root_ / "data") << "a file where the folder should be";
  EXPECT_EQ(ensure_url_handler(target("/opt/vdc/app")),
            "[protocol] failed to register quorlan-tvk handler: Not a directory (os error 20)");
}

}  // namespace
}  // namespace tvk::platform
