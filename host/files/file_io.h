// Small POSIX helpers shared by the file commands. Every failure is an Error
// whose text is the bare detail ("No such file or directory (os error 2)");
// the bodies put it into their own sentences.
#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace tvk::files {

// The OS error text in the C locale, as an Error.
Error os_error(int code);

// C calls stop at the first NUL, so a path holding one would name a
// different file than the one that was checked.
bool has_nul(std::string_view path);
Error nul_in_path();

class Fd {
public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd();

  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

private:
  int fd_ = -1;
};

struct OpenFile {
  Fd fd;
  struct stat st {};
};

// Regular files only: opened with O_NONBLOCK so a FIFO or a device never
// blocks the open, then refused unless fstat says S_ISREG.
Result<OpenFile> open_for_reading(const std::string& path);
// O_WRONLY | O_CREAT (| `extra`, e.g. O_APPEND); never O_TRUNC, so a refused
// file is left as it was. Truncate with ftruncate once it is accepted.
Result<OpenFile> open_for_writing(const std::string& path, int extra_flags = 0,
                                  mode_t mode = 0666);

struct Capped {
  std::string bytes;
  bool over = false;  // more than the limit was there
};
// Reads at most `limit` + 1 bytes from the current position.
Result<Capped> read_capped(int fd, std::uint64_t limit);
// Reads to the end into `out` (replacing it); a buffer kept between calls
// saves an allocation per file.
Result<void> read_capped_into(int fd, std::uint64_t limit, std::string& out, bool& over);

// A whole regular file of at most `limit` bytes. `too_large` holds the size
// to report when the file is bigger (by its fstat size, or by what the read
// found when it grew while being read); a failed open or read is the error.
struct WholeFile {
  std::string bytes;
  std::optional<std::uint64_t> too_large;
};
Result<WholeFile> read_regular_file(const std::string& path, std::uint64_t limit);

Result<void> write_all(int fd, std::string_view bytes);
// Create or truncate `path` and write `bytes` (regular files only).
Result<void> write_whole_file(const std::string& path, std::string_view bytes);

// Calls `fn(entry)` for each entry of the open folder `dir_fd` but "." and
// "..", in the order the file system gives. The descriptor stays the caller's.
Result<void> for_each_entry(int dir_fd, const std::function<void(const struct dirent&)>& fn);

Result<struct stat> stat_path(const std::string& path);   // links followed
Result<struct stat> lstat_path(const std::string& path);  // links not followed

// Creates the directory and every missing ancestor; an existing directory is
// no failure, an existing non-directory is EEXIST.
Result<void> create_dir_all(const std::string& path);

// All but the last component, as written ("a/b/c" → "a/b", "c" → "",
// "/c" → "/"); none for "/" and "".
std::optional<std::string> parent_of(std::string_view path);

// `dir` joined with `name`, adding no separator when `dir` ends in one.
std::string join_path(std::string_view dir, std::string_view name);

// "@<whole seconds since the epoch>", or none when the time lies before it.
std::optional<std::string> modified_text(const struct timespec& t);

// UTF-8 checks and conversions. NUL is valid text here (unlike in GLib).
bool is_utf8(std::string_view bytes);
// The bytes as text, each invalid byte replaced by U+FFFD.
std::string utf8_lossy_name(std::string_view bytes);
// Full Unicode lower-casing; plain ASCII takes a fast path.
std::string lower(std::string_view text);
void lower_into(std::string_view text, std::string& out);

inline constexpr std::string_view kInvalidUtf8 = "stream did not contain valid UTF-8";

}  // namespace tvk::files
