/*
 * Makes this executable the desktop's handler for the program's URL scheme by writing a .desktop
 * file in the user's data folder and calling xdg-mime. register_url_scheme finds the executable's
 * path and hands it to ensure_url_handler, which compares the Exec value on disk with the one it
 * would write and stops if they agree. Otherwise install_handler sets the default and then writes
 * the file. Failures end up as a line on stderr and do not stop the caller.
 */
#include "platform/url_scheme.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

#include <fmt/format.h>
#include <glib.h>

#include "core/result.h"
#include "product.h"
#include "core/glib_ptr.h"

extern char** environ;

namespace tvk::platform {

namespace {

constexpr const char* kGroup = "Desktop Entry";

struct GKeyFileUnref {
  void operator()(GKeyFile* f) const { g_key_file_unref(f); }
};
using GKeyFilePtr = std::unique_ptr<GKeyFile, GKeyFileUnref>;

// readlink adds no terminator and cuts long paths silently. A result that fills the buffer may be
// cut, so the size doubles, 4096 to 8192, until there is room to spare.
Result<std::string> current_executable() {
  std::vector<char> buffer(4096);
  for (;;) {
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return Error(Error::os_error_text(errno));
    if (static_cast<std::size_t>(n) < buffer.size()) {
      GCharPtr text(g_utf8_make_valid(buffer.data(), n));
      return std::string(text.get());
    }
    buffer.resize(buffer.size() * 2);
  }
}

// The raw Exec value of an existing handler, if there is one.
std::optional<std::string> existing_exec(const std::string& path) {
  GKeyFilePtr file(g_key_file_new());
  if (!g_key_file_load_from_file(file.get(), path.c_str(), G_KEY_FILE_NONE, nullptr)) return std::nullopt;
  // Read raw, without undoing escapes, because url_handler_exec produces the escaped form it is
  // compared with.
  GCharPtr value(g_key_file_get_value(file.get(), kGroup, "Exec", nullptr));
  if (!value) return std::nullopt;
  return std::string(value.get());
}

// exec goes in as it stands, so it must already be escaped by url_handler_exec.
std::string handler_entry(const std::string& exec) {
  return fmt::format(
      "[{}]\nType=Application\nName={}\nIcon={}\nExec={}\nTerminal=false\nNoDisplay=true\nMimeType={};\n", kGroup,
      product::kProductName, product::kPackageName, exec, kUrlSchemeMimeType);
}

// Through a temporary file and a rename, so a reader never sees half a file.
Result<void> write_file(const std::string& path, std::string_view text) {
  std::string temporary = path + ".tmp";
  // O_TRUNC lets a temporary file left by an interrupted run be reused.
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return Error(Error::os_error_text(errno));
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int code = errno;
      ::close(fd);
      ::unlink(temporary.c_str());
      return Error(Error::os_error_text(code));
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  // close can report a late write error, so it comes before the rename; if it fails, the rename is
  // skipped and the old file stays.
  if (::close(fd) != 0 || ::rename(temporary.c_str(), path.c_str()) != 0) {
    int code = errno;
    ::unlink(temporary.c_str());
    return Error(Error::os_error_text(code));
  }
  return {};
}

// `xdg-mime default <file> <type>` as an argument vector, waited for.
Result<void> set_default_handler(const char* xdg_mime, const std::string& file_name) {
  std::string type(kUrlSchemeMimeType);
  char* argv[] = {const_cast<char*>(xdg_mime), const_cast<char*>("default"), const_cast<char*>(file_name.c_str()),
                  type.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, xdg_mime, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns its error code instead of setting errno.
  if (rc != 0) return Error(Error::os_error_text(rc));
  int status = 0;
  // Blocks until xdg-mime ends; a signal that interrupts the wait only restarts it.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return Error(Error::os_error_text(errno));
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
  if (WIFEXITED(status)) return Error::format("{} exited with status {}", xdg_mime, WEXITSTATUS(status));
  // Without WUNTRACED, waitpid reports just exits and deaths by signal, so this is the one case
  // left.
  return Error::format("{} ended by signal {}", xdg_mime, WTERMSIG(status));
}

Result<void> install_handler(const UrlHandlerTarget& target, const std::string& path, const std::string& exec) {
  auto folder = target.data_home + "/applications";
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) return Error(Error::os_error_text(errno));
  // The default first and the file last: the Exec value is what the next
  // start compares, so a failure here is retried then.
  TRY_VOID(set_default_handler(target.xdg_mime, url_handler_file_name()));
  return write_file(path, handler_entry(exec));
}

}  // namespace

std::string url_handler_file_name() { return fmt::format("{}-url-handler.desktop", product::kPackageName); }

// For /opt/a$b/100% the result is "/opt/a\\$b/100%%" %u, with two backslashes before the dollar
// sign. A backslash in the path becomes four.
std::string url_handler_exec(std::string_view executable) {
  std::string out = "\"";
  for (char c : executable) {
    // Inside a quoted argument these four are escaped with a backslash, and
    // every backslash is escaped once more as a string value.
    switch (c) {
      case '"': out += "\\\\\""; break;
      case '`': out += "\\\\`"; break;
      case '$': out += "\\\\$"; break;
      case '\\': out += "\\\\\\\\"; break;
      case '%': out += "%%"; break;  // not a field code
      // Line breaks and tabs need only the string-value escape, a single backslash and a letter.
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  // The launcher puts the URL in place of %u, which stands outside the quotes because field codes
  // are not allowed inside a quoted argument.
  out += "\" %u";
  return out;
}

std::optional<std::string> ensure_url_handler(const UrlHandlerTarget& target) {
  auto exec = url_handler_exec(target.executable);
  auto path = fmt::format("{}/applications/{}", target.data_home, url_handler_file_name());
  // A missing file or key gives nullopt, which equals no string, so the handler is installed. If
  // the program moves from /opt/a to /opt/b, Exec differs and the entry is rewritten. Only Exec is
  // compared: a change to another line of the entry does not cause a rewrite by itself.
  if (existing_exec(path) == exec) return std::nullopt;
  if (auto installed = install_handler(target, path, exec); !installed) {
    return fmt::format("[protocol] failed to register quorlan-tvk handler: {}", installed.error().message());
  }
  return fmt::format("[protocol] quorlan-tvk handler ensured -> {}", target.executable);
}

void register_url_scheme() {
  std::optional<std::string> line;
  if (auto executable = current_executable(); !executable) {
    line = fmt::format("[protocol] current_exe failed, skipping registration: {}", executable.error().message());
  } else {
    // xdg_mime is not named here and keeps the default from its struct.
    line = ensure_url_handler({.executable = std::move(*executable), .data_home = g_get_user_data_dir()});
  }
  if (line) std::fprintf(stderr, "%s\n", line->c_str());
}

}  // namespace tvk::platform
