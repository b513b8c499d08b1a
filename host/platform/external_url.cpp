/*
 * Checks an http(s) address and hands it to a launcher program as a single argument.
 * open_external_url runs the checks first and spawns only if they pass; the child is then left to
 * run while a GLib child watch waits for its exit.
 */
#include "platform/external_url.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>

#include <glib.h>

#include "platform/url_syntax.h"

// POSIX has programs declare this themselves; the child gets the host's environment through it.
extern char** environ;

namespace tvk::platform {

namespace {

constexpr std::string_view kUnsafeCharacters = "\n\r\"$'();\\`";

void reap_when_done(pid_t pid) {
  // The UI thread's main loop collects the exit status, so no zombie stays.
  g_child_watch_add(pid, [](GPid child, gint, gpointer) { g_spawn_close_pid(child); }, nullptr);
}

}  // namespace

Result<void> check_external_url(std::string_view url) {
  auto scheme = parse_url_scheme(url);
  if (!scheme) return Error::format("Invalid URL: {}", scheme.error().message());
  if (*scheme != "http" && *scheme != "https") {
    return Error::format("Only http(s) URLs are allowed, got '{}'", *scheme);
  }
  // Searches the text as given, because that same text is what the launcher receives. The error
  // names the first character found.
  if (auto at = url.find_first_of(kUnsafeCharacters); at != std::string_view::npos) {
    return Error::format("Refusing to open URL containing unsafe character '{}'", url[at]);
  }
  return {};
}

Result<void> launch_with_argument(const char* program, std::string_view argument) {
  // A string_view need not end in NUL, which argv requires, so the copy must live until the spawn
  // call returns.
  const std::string text(argument);
  char* argv[] = {const_cast<char*>(program), const_cast<char*>(text.c_str()), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // Descriptors the host holds (sockets, the database) stay with the host.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A fresh signal mask and default handlers, whatever GTK set for itself.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  // Without these flags the mask and default set above would be ignored.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = 0;
  int rc = posix_spawnp(&pid, program, &actions, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number itself rather than setting errno. `pid` is meaningful
  // only on success, so the watch is added after this test.
  if (rc != 0) return Error(Error::os_error_text(rc));
  reap_when_done(pid);
  return {};
}

Result<void> open_external_url(std::string_view url, const char* launcher) {
  TRY_VOID(check_external_url(url));
  // Success means that the launcher was started, not that a page was opened.
  auto launched = launch_with_argument(launcher, url);
  if (!launched) return Error::format("Failed to open browser: {}", launched.error().message());
  return {};
}

}  // namespace tvk::platform
