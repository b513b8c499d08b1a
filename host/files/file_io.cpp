/*
 * Opens, reads, writes and lists files through POSIX descriptors, and checks and lower-cases UTF-8
 * text. Both open functions share open_regular, whose Fd closes itself on each early return, and
 * the reads share read_capped_into, which bounds the memory used by the caller's limit. Failing
 * system calls are turned into an Error from errno, which has to be saved first wherever another
 * call could overwrite it. On the text side, is_utf8 and utf8_lossy_name rest on the same
 * sequence_length, so they agree on what is valid.
 */
#include "files/file_io.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include <glib.h>

namespace tvk::files {

Error os_error(int code) { return Error(Error::os_error_text(code)); }

bool has_nul(std::string_view path) { return path.find('\0') != std::string_view::npos; }

Error nul_in_path() { return Error("path contains a NUL byte"); }

Fd& Fd::operator=(Fd&& other) noexcept {
  // Without this test a self-move would close the descriptor and then keep its stale number.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

Fd::~Fd() {
  if (fd_ >= 0) ::close(fd_);
}

namespace {

Result<OpenFile> open_regular(const std::string& path, int flags, mode_t mode) {
  if (has_nul(path)) return nul_in_path();
  int fd;
  do {
    // O_CLOEXEC keeps the descriptor from leaking into programs the process starts.
    fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return os_error(errno);
  OpenFile file{Fd(fd)};
  // Asks the descriptor, not the path, so the type and size belong to the very file that was
  // opened even if the path is replaced meanwhile.
  if (::fstat(fd, &file.st) != 0) return os_error(errno);
  if (S_ISDIR(file.st.st_mode)) return os_error(EISDIR);
  if (!S_ISREG(file.st.st_mode)) return Error("not a regular file");
  return file;
}

}  // namespace

Result<OpenFile> open_for_reading(const std::string& path) {
  return open_regular(path, O_RDONLY, 0);
}

Result<OpenFile> open_for_writing(const std::string& path, int extra_flags, mode_t mode) {
  return open_regular(path, O_WRONLY | O_CREAT | extra_flags, mode);
}

Result<void> read_capped_into(int fd, std::uint64_t limit, std::string& out, bool& over) {
  out.clear();
  over = false;
  struct stat st {};
  std::uint64_t want = 64 * 1024;
  // The extra byte leaves room for the read that reports the end: a 10-byte file gets an 11-byte
  // buffer, one read fills 10, the next returns 0, and no growth is needed.
  if (::fstat(fd, &st) == 0 && st.st_size >= 0) want = static_cast<std::uint64_t>(st.st_size) + 1;
  // One byte past the limit tells "exactly full" from "too big". With a limit of 5, a 5-byte file
  // ends with used = 5 and passes; a longer one reaches 6, sets `over` and is cut back to 5.
  const std::uint64_t cap = limit + 1;
  if (want > cap) want = cap;
  std::size_t used = 0;
  out.resize(want);
  for (;;) {
    // Reached when the file holds more than fstat said. Files under /proc often report size 0, so
    // the buffer starts at 1 byte and doubles to 2, 4, 8 until the end or the cap.
    if (used == out.size()) {
      if (used >= cap) break;
      std::uint64_t grow = out.size() * 2;
      out.resize(grow > cap ? cap : grow);
    }
    ssize_t n = ::read(fd, out.data() + used, out.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      out.clear();
      return os_error(errno);
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  out.resize(used);
  if (used > limit) {
    over = true;
    out.resize(limit);
  }
  return {};
}

Result<Capped> read_capped(int fd, std::uint64_t limit) {
  Capped capped;
  TRY_VOID(read_capped_into(fd, limit, capped.bytes, capped.over));
  return capped;
}

Result<WholeFile> read_regular_file(const std::string& path, std::uint64_t limit) {
  TRY(OpenFile file, open_for_reading(path));
  WholeFile whole;
  const auto size = static_cast<std::uint64_t>(file.st.st_size);
  if (size > limit) {
    whole.too_large = size;
    return whole;
  }
  bool over = false;
  TRY_VOID(read_capped_into(file.fd.get(), limit, whole.bytes, over));
  if (over) {
    struct stat now {};
    // At least limit + 1 bytes were read, so that is the smallest size to report, even if fstat
    // fails or the file has shrunk again.
    std::uint64_t grown = limit + 1;
    if (::fstat(file.fd.get(), &now) == 0 && static_cast<std::uint64_t>(now.st_size) > grown)
      grown = static_cast<std::uint64_t>(now.st_size);
    whole.bytes.clear();
    whole.too_large = grown;
  }
  return whole;
}

// write may take only part of the data: if 4 of 10 bytes go out, the loop sends the other 6. After
// an error the part already written stays in the file.
Result<void> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

Result<void> write_whole_file(const std::string& path, std::string_view bytes) {
  TRY(OpenFile file, open_for_writing(path));
  if (::ftruncate(file.fd.get(), 0) != 0) return os_error(errno);
  TRY_VOID(write_all(file.fd.get(), bytes));
  // Some file systems report a failed write only at close, so the result is checked here.
  // release() comes first so that the destructor does not close the same number twice.
  if (::close(file.fd.release()) != 0) return os_error(errno);
  return {};
}

// The duplicate shares its position with `dir_fd`, hence the rewind before reading. An entry is
// valid only until the next readdir, so `fn` must copy what it keeps.
Result<void> for_each_entry(int dir_fd, const std::function<void(const struct dirent&)>& fn) {
  int copy = ::dup(dir_fd);  // closedir closes what fdopendir was given
  if (copy < 0) return os_error(errno);
  DIR* dir = ::fdopendir(copy);
  if (!dir) {
    int e = errno;
    ::close(copy);
    return os_error(e);
  }
  ::rewinddir(dir);
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") fn(*entry);
    // readdir returns null both at the end and on failure, and only errno tells them apart. It is
    // cleared before each call because `fn` may have changed it.
    errno = 0;
  }
  int e = errno;
  ::closedir(dir);
  if (e != 0) return os_error(e);
  return {};
}

Result<struct stat> stat_path(const std::string& path) {
  if (has_nul(path)) return nul_in_path();
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return os_error(errno);
  return st;
}

Result<struct stat> lstat_path(const std::string& path) {
  if (has_nul(path)) return nul_in_path();
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return os_error(errno);
  return st;
}

Result<void> create_dir_all(const std::string& path) {
  if (has_nul(path)) return nul_in_path();
  if (path.empty()) return {};
  // Walk down from the longest part that exists, making each missing level.
  std::size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;
  std::string target = path.substr(0, end);
  auto is_dir = [](const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  };
  std::size_t pos = 0;
  for (;;) {
    // Each level is the prefix up to the next slash: "a/b/c" gives "a", "a/b", "a/b/c". A leading
    // slash gives an empty level, which is skipped.
    std::size_t slash = target.find('/', pos);
    std::string level = target.substr(0, slash);
    pos = slash == std::string::npos ? target.size() : slash + 1;
    if (!level.empty() && level != "." && level != "..") {
      // Creating first and asking afterwards also copes with a level that another process makes at
      // the same moment. The stat in is_dir follows links, so a link to a folder counts as one.
      if (::mkdir(level.c_str(), 0777) != 0) {
        int e = errno;
        if (!is_dir(level)) return os_error(e);
      }
    }
    if (slash == std::string::npos) break;
  }
  return {};
}

std::optional<std::string> parent_of(std::string_view path) {
  std::size_t end = path.size();
  while (end > 0 && path[end - 1] == '/') --end;
  if (end == 0) return std::nullopt;  // "" or "/"
  // The search starts at the last character of the final component, past trailing slashes. For
  // "a//b/" it finds the second slash, and the loop below drops the doubled one, leaving "a".
  std::size_t slash = path.rfind('/', end - 1);
  if (slash == std::string_view::npos) return std::string();
  std::size_t p = slash;
  while (p > 0 && path[p - 1] == '/') --p;
  if (p == 0) return std::string("/");
  return std::string(path.substr(0, p));
}

std::string join_path(std::string_view dir, std::string_view name) {
  std::string out;
  out.reserve(dir.size() + 1 + name.size());
  out.append(dir);
  if (!dir.empty() && dir.back() != '/') out.push_back('/');
  out.append(name);
  return out;
}

std::optional<std::string> modified_text(const struct timespec& t) {
  if (t.tv_sec < 0) return std::nullopt;
  return "@" + std::to_string(t.tv_sec);
}

namespace {

bool all_ascii(std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t n = bytes.size();
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t word;
    // memcpy reads 8 bytes at any alignment; the mask then tests the top bit of each, which is set
    // only in non-ASCII bytes.
    std::memcpy(&word, p + i, 8);
    if (word & 0x8080808080808080ULL) return false;
  }
  for (; i < n; ++i) {
    if (static_cast<unsigned char>(p[i]) & 0x80) return false;
  }
  return true;
}

// Length of the valid UTF-8 sequence at `i`, or 0.
std::size_t sequence_length(const unsigned char* s, std::size_t i, std::size_t n) {
  unsigned char b = s[i];
  if (b < 0x80) return 1;
  std::size_t len;
  // Bounds for the second byte only. The narrowed ranges below shut out overlong forms (after E0
  // and F0), surrogates (after ED) and values above U+10FFFF (after F4).
  unsigned char lo = 0x80, hi = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;  // no surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  // Must come before the lookups below, which would otherwise read past the end on a sequence cut
  // short.
  if (i + len > n) return 0;
  if (s[i + 1] < lo || s[i + 1] > hi) return 0;
  for (std::size_t k = 2; k < len; ++k) {
    if ((s[i + k] & 0xC0) != 0x80) return 0;
  }
  return len;
}

}  // namespace

bool is_utf8(std::string_view bytes) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    if (s[i] < 0x80) {
      // Skip ASCII runs a word at a time.
      while (i + 8 <= n) {
        std::uint64_t word;
        std::memcpy(&word, s + i, 8);
        if (word & 0x8080808080808080ULL) break;
        i += 8;
      }
      while (i < n && s[i] < 0x80) ++i;
      continue;
    }
    std::size_t len = sequence_length(s, i, n);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::string utf8_lossy_name(std::string_view bytes) {
  if (is_utf8(bytes)) return std::string(bytes);
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  std::string out;
  out.reserve(bytes.size() + 8);
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t len = sequence_length(s, i, bytes.size());
    if (len == 0) {
      out.append("\xEF\xBF\xBD");
      // Moves on by a single byte, so a cut-off sequence E2 82 yields two replacement characters.
      // Different raw names can become the same text, so the result is for display and matching,
      // not for opening.
      ++i;
    } else {
      out.append(bytes.substr(i, len));
      i += len;
    }
  }
  return out;
}

// `text` must not view `out`, which is resized or cleared before the input has been read.
// Non-ASCII text must be valid UTF-8, as GLib expects.
void lower_into(std::string_view text, std::string& out) {
  if (all_ascii(text)) {
    out.resize(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
      char c = text[i];
      out[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    }
    return;
  }
  // g_utf8_strdown stops at a NUL, so lower the pieces between NULs.
  out.clear();
  std::size_t pos = 0;
  for (;;) {
    std::size_t nul = text.find('\0', pos);
    std::string_view piece = text.substr(pos, nul == std::string_view::npos ? nul : nul - pos);
    if (!piece.empty()) {
      gchar* lowered = g_utf8_strdown(piece.data(), static_cast<gssize>(piece.size()));
      // Lower-casing can change the byte length of a character, so offsets in `out` need not match
      // those in `text`.
      out.append(lowered);
      g_free(lowered);
    }
    if (nul == std::string_view::npos) break;
    out.push_back('\0');
    pos = nul + 1;
  }
}

std::string lower(std::string_view text) {
  std::string out;
  lower_into(text, out);
  return out;
}

}  // namespace tvk::files
