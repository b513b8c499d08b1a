/*
 * Stages a downloaded installer with a JSON record beside it, and later decides whether that pair
 * may be run. On the way in, download_and_stage compares the digest on a worker thread and
 * stage_update writes both files. On the way out, check_pending_update rereads the record,
 * requires a newer version and hashes the installer again; the start-up path and the command both
 * go through it before launch_installer. The two sides share only what is on disk, so the names,
 * modes and path text that one writes must match what the other tests.
 */
#include "platform/update_staging.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <thread>

#include <fmt/format.h>
#include <glib.h>

#include "net/net_bodies.h"
#include "net/update_download.h"
#include "product.h"

namespace tvk::update {

namespace {

// Counted in characters, not bytes: 64 two-byte characters take 128 bytes and still pass.
constexpr std::size_t kMaxVersionChars = 64;

// Trims Unicode white space, not just ASCII. Invalid or cut-off UTF-8 counts as non-space, so
// trimming stops there and the bytes are kept.
std::string_view trim_white(std::string_view text) {
  auto space_at = [&](std::size_t i, std::size_t* len) {
    const char* p = text.data() + i;
    gunichar c = g_utf8_get_char_validated(p, static_cast<gssize>(text.size() - i));
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2) || !g_unichar_isspace(c)) return false;
    *len = static_cast<std::size_t>(g_utf8_next_char(p) - p);
    return true;
  };
  std::size_t len = 0;
  while (!text.empty() && space_at(0, &len)) text.remove_prefix(len);
  // From the back: step to each character's first byte.
  while (!text.empty()) {
    // Continuation bytes have the form 10xxxxxx. For a trailing U+3000, bytes E3 80 80, start
    // moves back two places to E3 and all three bytes go at once.
    std::size_t start = text.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    // The length test catches stray continuation bytes. For a space followed by 80, start lands on
    // the space with len 1, and 0 + 1 is not 2, so nothing is cut.
    if (!space_at(start, &len) || start + len != text.size()) break;
    text.remove_suffix(len);
  }
  return text;
}

// The folder, opened without following a link, ours and private; created
// when `create`.
Result<int> open_private_dir(const std::string& dir, bool create) {
  if (create) {
    std::string parent = dir.substr(0, dir.find_last_of('/'));
    if (!parent.empty() && g_mkdir_with_parents(parent.c_str(), 0700) != 0) return Error::from_errno(errno);
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return Error::from_errno(errno);
  }
  // The checks below are made on the open descriptor, so they judge the very folder that later
  // openat and renameat calls work in. The caller owns the descriptor and has to close it.
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return Error::from_errno(errno);
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_uid != geteuid()) {
    close(fd);
    return Error("the update folder does not belong to this user");
  }
  // A folder that already existed may be more open: 0755 & 077 is 055, so it is tightened to 0700.
  // This also happens when only checking for an update.
  if ((st.st_mode & 077) != 0 && fchmod(fd, 0700) != 0) {
    // Saved first because close may overwrite errno.
    int code = errno;
    close(fd);
    return Error::from_errno(code);
  }
  return fd;
}

// Closes its descriptor at the end of the scope; -1 means there is none. A copy would close the
// same number again, so functions are handed the plain int.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) close(fd);
  }
};

// Written under a fresh name first, so no file or link already in the
// folder is ever opened for writing, then renamed over `name`.
Result<void> write_file_at(int dir, const std::string& name, std::string_view data, mode_t mode) {
  std::string fresh;
  Fd out;
  // Only a name collision earns another try, up to 16 in all; other errors end the loop at once.
  // Either way errno still belongs to the last openat when it is reported below.
  for (int attempt = 0; attempt < 16 && out.fd < 0; ++attempt) {
    fresh = fmt::format(".new-{:08x}{:08x}", g_random_int(), g_random_int());
    out.fd = openat(dir, fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (out.fd < 0 && errno != EEXIST) break;
  }
  if (out.fd < 0) return Error::from_errno(errno);
  // The code is passed by value, so it is read from errno before unlinkat can change it.
  auto fail = [&](int code) -> Result<void> {
    unlinkat(dir, fresh.c_str(), 0);
    return Error::from_errno(code);
  };
  // The umask may have removed bits from the mode given to openat, and read_private_file later
  // insists on the owner's execute bit for an installer.
  if (fchmod(out.fd, mode) != 0) return fail(errno);
  // A write may take only part of the data, so the loop continues from what was accepted. Empty
  // data skips it and yields an empty file.
  for (std::size_t done = 0; done < data.size();) {
    ssize_t n = write(out.fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(errno);
    done += static_cast<std::size_t>(n);
  }
  // Flushed before the rename, so that after a crash the final name does not stand for contents
  // that never reached the disk.
  if (fsync(out.fd) != 0) return fail(errno);
  if (renameat(dir, fresh.c_str(), dir, name.c_str()) != 0) return fail(errno);
  return {};
}

// A regular file of ours that nobody else may change, read whole.
std::optional<std::string> read_private_file(int dir, const std::string& name, bool executable) {
  Fd in;
  // O_NONBLOCK keeps the open from waiting on a FIFO under this name; the regular-file test then
  // turns it away.
  in.fd = openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (in.fd < 0) return std::nullopt;
  struct stat st;
  // Matches the 0600 and 0700 that stage_update writes. A file with mode 0644 is refused, as 0644
  // & 077 leaves 044.
  if (fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0)
    return std::nullopt;
  if (executable && (st.st_mode & S_IXUSR) == 0) return std::nullopt;
  std::string data;
  char buffer[65536];
  for (;;) {
    ssize_t n = read(in.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    data.append(buffer, static_cast<std::size_t>(n));
  }
  return data;
}

// Bytes that are not UTF-8 are replaced, since the path is stored in JSON. check_pending_update
// converts its own path the same way before comparing, so both sides change alike.
std::string as_text(const std::string& path) {
  gchar* valid = g_utf8_make_valid(path.c_str(), static_cast<gssize>(path.size()));
  std::string text(valid);
  g_free(valid);
  return text;
}

}  // namespace

// For "1.10-beta.+3" the result is 1, 0, 3: from_chars stops at the dash, so the middle part is
// not a whole number. A part too large for 64 bits also becomes 0. The result has at least one
// element.
std::vector<std::uint64_t> parse_version_parts(std::string_view version) {
  std::vector<std::uint64_t> parts;
  for (;;) {
    auto dot = version.find('.');
    std::string_view part = trim_white(version.substr(0, dot));
    // from_chars does not accept a plus sign, so one is dropped here.
    if (part.starts_with('+')) part.remove_prefix(1);
    std::uint64_t number = 0;
    auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), number);
    bool whole = !part.empty() && error == std::errc() && end == part.data() + part.size();
    parts.push_back(whole ? number : 0);
    if (dot == std::string_view::npos) break;
    version.remove_prefix(dot + 1);
  }
  return parts;
}

// Compares numerically from the left, with missing parts as 0. "1.10" is newer than "1.9" because
// 10 > 9, while "1.2.0" and "1.2" are equal and so not newer.
bool is_newer_version(std::string_view staged, std::string_view running) {
  auto a = parse_version_parts(staged);
  auto b = parse_version_parts(running);
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    std::uint64_t x = i < a.size() ? a[i] : 0;
    std::uint64_t y = i < b.size() ? b[i] : 0;
    if (x != y) return x > y;
  }
  return false;
}

std::optional<std::string> version_problem(std::string_view version) {
  bool bad = version.find_first_of("/\\") != std::string_view::npos || version.find("..") != std::string_view::npos ||
             !g_utf8_validate(version.data(), static_cast<gssize>(version.size()), nullptr);
  // The walk and the character count rely on valid UTF-8, so they run only after the validation
  // above has passed.
  if (!bad) {
    for (const char* p = version.data(); p < version.data() + version.size(); p = g_utf8_next_char(p))
      bad |= g_unichar_iscntrl(g_utf8_get_char(p));
    bad |= g_utf8_strlen(version.data(), static_cast<gssize>(version.size())) > static_cast<glong>(kMaxVersionChars);
  }
  if (!bad) return std::nullopt;
  return fmt::format(
      "invalid update version: at most {} characters, without path separators, \"..\" or control characters",
      kMaxVersionChars);
}

std::string sha256_hex(std::string_view data) {
  gchar* hex = g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(data.data()), data.size());
  std::string out(hex);
  g_free(hex);
  return out;
}

bool sha256_matches(std::string_view expected, std::string_view actual_hex) {
  expected = trim_white(expected);
  // The comparison covers only the length of expected, so a bare prefix of the digest would pass
  // it; the size test demands the full length.
  return !expected.empty() && g_ascii_strncasecmp(expected.data(), actual_hex.data(), expected.size()) == 0 &&
         expected.size() == actual_hex.size();
}

std::string default_staging_dir() {
  return fmt::format("{}/{}/updates", g_get_user_cache_dir(), product::kIdentifier);
}

// The name follows from the version alone, which lets check_pending_update rebuild it instead of
// relying on the path in the record.
std::string installer_name(std::string_view version) { return fmt::format("Vanto-TVK-Update-{}.exe", version); }

Result<void> stage_update(const std::string& dir, std::string_view version, std::string_view body,
                          std::string_view sha256) {
  auto folder = open_private_dir(dir, true);
  if (!folder) return Error::format("write installer failed: {}", folder.error().message());
  Fd held{*folder};
  std::string name = installer_name(version);
  // The installer comes before the record, so a failure here leaves no new record pointing at a
  // missing file.
  if (auto written = write_file_at(held.fd, name, body, 0700); !written)
    return Error::format("write installer failed: {}", written.error().message());
  Json record = Json::object();
  record["installer"] = as_text(dir + "/" + name);
  record["sha256"] = std::string(sha256);
  record["version"] = std::string(version);
  if (auto written = write_file_at(held.fd, kRecordName, record.dump(), 0600); !written)
    return Error::format("write marker failed: {}", written.error().message());
  return {};
}

std::optional<PendingUpdate> check_pending_update(const std::string& dir, std::string_view running) {
  auto folder = open_private_dir(dir, false);
  if (!folder) return std::nullopt;
  Fd held{*folder};
  auto text = read_private_file(held.fd, kRecordName, false);
  // A record that is readable only through the fallback below leaves this false, which rules out a
  // launch and allows just the clean-up.
  bool record_private = text.has_value();
  if (!text) {
    // Unreadable as ours: a locked or foreign file is left alone, unless it is
    // one we can read (wrong mode), which is then judged and removed below.
    Fd in;
    in.fd = openat(held.fd, kRecordName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (in.fd < 0) return std::nullopt;
    text.emplace();
    char buffer[4096];
    for (ssize_t n; (n = read(in.fd, buffer, sizeof buffer)) > 0;) text->append(buffer, static_cast<std::size_t>(n));
  }
  if (!g_utf8_validate(text->data(), static_cast<gssize>(text->size()), nullptr)) return std::nullopt;
  auto remove_record = [&] { unlinkat(held.fd, kRecordName, 0); };
  // The last argument turns parse exceptions off; malformed text yields a discarded value instead.
  Json doc = Json::parse(*text, nullptr, false);
  if (doc.is_discarded()) {
    remove_record();
    return std::nullopt;
  }
  // Gives nullopt for a document that is not an object, a missing key or a value that is not a
  // string, so callers need no type checks.
  auto member = [&](const char* key) -> std::optional<std::string> {
    if (!doc.is_object() || !doc.contains(key) || !doc[key].is_string()) return std::nullopt;
    return doc[key].get<std::string>();
  };
  std::string version = member("version").value_or("");
  auto installer = member("installer");
  if (!installer) {
    remove_record();
    return std::nullopt;
  }
  std::string sha256 = member("sha256").value_or("");
  // Only the installer we staged for this version, in this folder, is ours
  // to run or delete.
  std::string name = installer_name(version);
  bool ours = !version_problem(version) && *installer == as_text(dir + "/" + name);
  bool runnable = ours && record_private && is_newer_version(version, running);
  if (runnable) {
    // The file may have changed since it was staged, so its present bytes are hashed, not just its
    // name compared.
    auto content = read_private_file(held.fd, name, true);
    runnable = content && sha256_matches(sha256, sha256_hex(*content));
  }
  // This also clears up after an applied update: with 1.3.0 both recorded and running, the version
  // is no longer newer, so installer and record are removed.
  if (!runnable) {
    if (ours) unlinkat(held.fd, name.c_str(), 0);
    remove_record();
    return std::nullopt;
  }
  // The path is built from the original bytes, not from the record's converted text, because the
  // file system needs them unchanged.
  return PendingUpdate{version, dir + "/" + name};
}

std::optional<std::string> launch_installer(const std::string& path) {
  // Started by argument vector; glib's intermediate child means nothing is
  // left for us to reap.
  const char* argv[] = {path.c_str(), "/VERYSILENT", "/SUPPRESSMSGBOXES", "/NORESTART", nullptr};
  GError* error = nullptr;
  if (g_spawn_async(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &error))
    return std::nullopt;
  std::string text = error->message;
  g_error_free(error);
  return text;
}

Result<void> apply_pending_update_now(const std::string& dir, std::string_view running) {
  auto pending = check_pending_update(dir, running);
  if (!pending) return Error("no pending update");
  // Removed before the launch, so an installer that cannot start is not tried again at each start;
  // the update has to be staged anew.
  unlink((dir + "/" + kRecordName).c_str());
  if (auto failed = launch_installer(pending->installer)) return Error::format("failed to launch installer: {}", *failed);
  return {};
}

void apply_pending_update_at_start() {
  std::string dir = default_staging_dir();
  auto pending = check_pending_update(dir, product::kVersion);
  if (!pending) return;
  unlink((dir + "/" + kRecordName).c_str());
  // A failed launch lets the program start as usual.
  if (launch_installer(pending->installer)) return;
  // _exit skips the stdio flush and the exit handlers, so buffered output has to be written out
  // here.
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(0);
}

// done is called once on each path: by the download callback when the fetch fails, otherwise by
// the worker thread. It must therefore work from either.
void download_and_stage(const net::Transport& transport, const std::string& dir, const DownloadUpdateArgs& args,
                        std::function<void(Result<Json>)> done) {
  net::start_update_download(
      transport, args.url,
      [done = std::move(done), dir, expected = args.expectedSha256, version = args.version](
          Result<std::string> body) mutable {
        if (!body) return done(body.take_error());
        // Hashing and writing a large file would hold up every other
        // transfer on the network thread.
        std::thread([done = std::move(done), dir = std::move(dir), expected = std::move(expected),
                     version = std::move(version), body = std::move(*body)] {
          // The worker is detached and owns everything it uses by value, since the caller's
          // arguments may be gone by now.
          std::string got = sha256_hex(body);
          if (!sha256_matches(expected, got))
            return done(Error::format("SHA-256 mismatch — refusing update (expected {}, got {})",
                                      trim_white(expected), got));
          // Records the digest computed from the received bytes rather than the text the caller
          // supplied.
          auto staged = stage_update(dir, version, body, got);
          if (!staged) return done(staged.take_error());
          done(Json(nullptr));
        }).detach();
      });
}

void install_update_bodies(CommandBodies& bodies) {
  bodies.download_update = [](Context& ctx, const DownloadUpdateArgs& args) -> Result<Json> {
    // Tested before the download starts, because the version becomes part of a file name.
    if (auto problem = version_problem(args.version)) return Error(*problem);
    return answer_later(ctx, [&](net::Completion done) {
      download_and_stage(net::api_transport(), default_staging_dir(), args, std::move(done));
    });
  };
  bodies.apply_pending_update_now = [](Context&, const ApplyPendingUpdateNowArgs&) -> Result<Json> {
    auto applied = apply_pending_update_now(default_staging_dir(), product::kVersion);
    if (!applied) return applied.take_error();
    return Json(nullptr);
  };
}

}  // namespace tvk::update
