/*
 * Carries out file operations through POSIX calls and the helpers of file_io, turning failures
 * into error text for the caller. The commands share no state: each one tests its path or paths
 * before touching the disk, then does its work and returns null, a text, a byte count or an info
 * object. Deleting a folder goes through an explicit stack of open descriptors, and copying runs
 * between two files that stay open throughout. The steps of a command are not undone on failure,
 * so a deletion or copy that stops half-way leaves its earlier steps in place.
 */
#include "files/fs_tools.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "files/file_io.h"
#include "files/protected_paths.h"

namespace tvk::files {
namespace {

// A null `st` stands for a path that could not be looked up: the flags come out false, the size 0
// and the modified time null, so the object has the same keys either way.
Json file_info(const std::string& path, const struct stat* st) {
  Json info = Json::object();
  info["path"] = path;
  info["exists"] = st != nullptr;
  info["is_dir"] = st && S_ISDIR(st->st_mode);
  // Links are followed, so anything that is not a folder counts as a file.
  info["is_file"] = st && !S_ISDIR(st->st_mode);
  info["size"] = st ? static_cast<std::uint64_t>(st->st_size) : 0;
  std::optional<std::string> modified = st ? modified_text(st->st_mtim) : std::nullopt;
  info["modified"] = modified ? Json(*modified) : Json(nullptr);
  // True only when no write bit is set for owner, group or others: 0444 & 0222 is 0, but 0644 &
  // 0222 is 0200. It reads the mode and does not tell whether this process may write.
  info["readonly"] = st && (st->st_mode & 0222) == 0;
  return info;
}

// Non-overlapping occurrences, scanning from the start. The empty text
// occurs at every character boundary.
std::size_t count_occurrences(std::string_view text, std::string_view needle) {
  if (needle.empty()) {
    std::size_t chars = 0;
    // UTF-8 continuation bytes look like 10xxxxxx and are skipped, so a two-byte letter such as C3
    // A9 counts once. With the boundary at the end, that text gives 2 and an empty text gives 1.
    for (unsigned char c : text) chars += (c & 0xC0) != 0x80;
    return chars + 1;
  }
  std::size_t count = 0;
  // Stepping by the needle's length keeps matches apart: "aa" is found twice in "aaaa" but only
  // once in "aaa".
  for (std::size_t pos = text.find(needle); pos != std::string_view::npos;
       pos = text.find(needle, pos + needle.size())) {
    ++count;
  }
  return count;
}

struct Name {
  std::string name;
  bool is_dir;
};

// The names in an open folder, each marked when it is a folder (not a link).
Result<std::vector<Name>> names_in(int dir_fd) {
  std::vector<Name> names;
  TRY_VOID(for_each_entry(dir_fd, [&](const dirent& entry) {
    bool is_dir = entry.d_type == DT_DIR;
    // Some file systems do not report an entry's type, so it is looked up without following links.
    // If that fails the entry counts as a non-folder, which remove_tree corrects when unlinking
    // reports EISDIR.
    if (entry.d_type == DT_UNKNOWN) {
      struct stat st {};
      is_dir = ::fstatat(dir_fd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
    }
    names.push_back({entry.d_name, is_dir});
  }));
  return names;
}

// O_NOFOLLOW together with O_DIRECTORY makes opening a link fail with ELOOP or ENOTDIR instead of
// entering its target; remove_tree relies on those two codes to tell that the name is no longer a
// folder.
constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Removes a folder and everything under it, relative to open descriptors and
// never through a link: a link met in the tree is removed as a link. Holds
// one descriptor per level being emptied.
Result<void> remove_tree(const std::string& path) {
  // One folder being emptied. `names` is read in full before anything is deleted, so deletions
  // cannot disturb the listing, and `next` is where to resume after a subfolder is done. The
  // root's `name` stays empty because it is removed by its path.
  struct Level {
    Fd fd;
    std::vector<Name> names;
    std::size_t next = 0;
    std::string name;  // in its parent
  };
  int root = ::open(path.c_str(), kDirFlags);
  if (root < 0) {
    if (errno != ELOOP && errno != ENOTDIR) return os_error(errno);
    // It stopped being a folder (or became a link) since it was looked at.
    if (::unlink(path.c_str()) != 0) return os_error(errno);
    return {};
  }
  std::vector<Level> stack;
  stack.push_back({Fd(root)});
  TRY(stack.back().names, names_in(root));
  while (!stack.empty()) {
    Level& top = stack.back();
    // A folder is removed only after its contents. For a folder a holding file f and folder b, f
    // is unlinked, b is pushed, found finished and removed through a's descriptor, and then a goes
    // by its path.
    if (top.next == top.names.size()) {
      std::string name = std::move(top.name);
      // Popping first makes the parent the top of the stack, whose descriptor the removal needs;
      // the name has to be moved out before its level is destroyed.
      stack.pop_back();
      int rc = stack.empty() ? ::rmdir(path.c_str()) : ::unlinkat(stack.back().fd.get(), name.c_str(), AT_REMOVEDIR);
      // ENOENT means that someone else already removed it, which is the wanted result. A folder
      // that gained entries since it was listed fails here instead.
      if (rc != 0 && errno != ENOENT) return os_error(errno);
      continue;
    }
    const Name& entry = top.names[top.next++];
    const int parent = top.fd.get();
    if (!entry.is_dir) {
      if (::unlinkat(parent, entry.name.c_str(), 0) == 0 || errno == ENOENT) continue;
      if (errno != EISDIR) return os_error(errno);
      // It became a folder in the meantime: empty it too.
    }
    int child = ::openat(parent, entry.name.c_str(), kDirFlags);
    if (child < 0) {
      if (errno == ENOENT) continue;
      if (errno != ELOOP && errno != ENOTDIR) return os_error(errno);
      // The listing said folder but the open found a link or a file, so it is removed as a plain
      // entry.
      if (::unlinkat(parent, entry.name.c_str(), 0) == 0 || errno == ENOENT) continue;
      return os_error(errno);
    }
    Level level{Fd(child), {}, 0, entry.name};
    TRY(level.names, names_in(child));
    stack.push_back(std::move(level));  // `top` and `entry` are stale from here
  }
  return {};
}

// Copies the bytes from `in` to `out`, in the kernel where it can.
Result<std::uint64_t> copy_bytes(int in, int out) {
  std::uint64_t total = 0;
  for (;;) {
    // Null offsets make the call use and advance both descriptors' own positions. If it gives up
    // part-way, the read loop below resumes where it stopped and `total` carries on.
    ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
    if (n > 0) {
      total += static_cast<std::uint64_t>(n);
      continue;
    }
    if (n == 0) return total;
    if (errno == EINTR) continue;
    // These codes mean that the kernel cannot copy between this pair of files, so the copy falls
    // back to a buffer; other codes are real failures.
    if (errno != EXDEV && errno != ENOSYS && errno != EOPNOTSUPP && errno != EINVAL) return os_error(errno);
    break;
  }
  std::string buffer(1 << 16, '\0');
  for (;;) {
    ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error(errno);
    }
    if (n == 0) return total;
    TRY_VOID(write_all(out, std::string_view(buffer.data(), static_cast<std::size_t>(n))));
    total += static_cast<std::uint64_t>(n);
  }
}

Result<std::uint64_t> copy_file(const std::string& src, const std::string& dst) {
  TRY(OpenFile in, open_for_reading(src));
  const mode_t mode = in.st.st_mode & 07777;
  TRY(OpenFile out, open_for_writing(dst, 0, mode));
  // Truncating the source before reading it would lose it.
  if (in.st.st_dev == out.st.st_dev && in.st.st_ino == out.st.st_ino)
    return Error("source and destination are the same file");
  // Without this, a longer old destination would keep its tail: 10 bytes copied over 15 would
  // leave the last 5.
  if (::ftruncate(out.fd.get(), 0) != 0) return os_error(errno);
  TRY(std::uint64_t copied, copy_bytes(in.fd.get(), out.fd.get()));
  // The mode given at opening is narrowed by the umask and does not apply to a file that already
  // existed, so it is set again once the bytes are written.
  if (::fchmod(out.fd.get(), mode) != 0) return os_error(errno);
  // Closing by hand lets a late write error be reported; releasing the descriptor first keeps its
  // owner from closing it a second time.
  if (::close(out.fd.release()) != 0) return os_error(errno);
  return copied;
}

}  // namespace

Result<void> check_not_protected(const std::string& path) {
  if (is_system_protected(path)) return Error::format("Path is in the system-protected list: {}", path);
  return {};
}

Result<Json> fs_read_file(Context&, const FsReadFileArgs& args) {
  const std::string& path = args.path;
  TRY_VOID(check_not_protected(path));
  auto st = stat_path(path);
  if (!st) return Error::format("Cannot stat {}: {}", path, st.error().message());
  if (static_cast<std::uint64_t>(st->st_size) > kFsReadLimit)
    return Error::format("File too large ({} bytes, limit {})", st->st_size, kFsReadLimit);
  auto whole = read_regular_file(path, kFsReadLimit);
  if (!whole) return Error::format("Failed to read {}: {}", path, whole.error().message());
  // The file may have grown since the size test above, so the limit is applied again to what was
  // read.
  if (whole->too_large) return Error::format("File too large ({} bytes, limit {})", *whole->too_large, kFsReadLimit);
  if (!is_utf8(whole->bytes)) return Error::format("Failed to read {}: {}", path, kInvalidUtf8);
  return Json(std::move(whole->bytes));
}

Result<Json> fs_write_file(Context&, const FsWriteFileArgs& args) {
  const std::string& path = args.path;
  TRY_VOID(check_not_protected(path));
  // Tested before any folder is made, so refused contents leave nothing behind.
  if (args.contents.size() > kFsWriteLimit) return Error::format("Content too large ({} bytes)", args.contents.size());
  const auto parent = parent_of(path);
  if (parent && !parent->empty() && !stat_path(*parent)) {
    auto made = create_dir_all(*parent);
    if (!made) return Error::format("Failed to create parent dir: {}", made.error().message());
  }
  auto written = write_whole_file(path, args.contents);
  if (!written) return Error::format("Failed to write {}: {}", path, written.error().message());
  return Json(nullptr);
}

Result<Json> fs_append_file(Context&, const FsAppendFileArgs& args) {
  const std::string& path = args.path;
  TRY_VOID(check_not_protected(path));
  auto file = open_for_writing(path, O_APPEND);
  if (!file) return Error::format("Failed to open {}: {}", path, file.error().message());
  auto written = write_all(file->fd.get(), args.contents);
  if (!written) return Error::format("Failed to append: {}", written.error().message());
  if (::close(file->fd.release()) != 0) return Error::format("Failed to append: {}", Error::os_error_text(errno));
  return Json(nullptr);
}

Result<Json> fs_edit_block(Context&, const FsEditBlockArgs& args) {
  const std::string& path = args.path;
  TRY_VOID(check_not_protected(path));
  auto file = open_for_reading(path);
  if (!file) return Error::format("Failed to read {}: {}", path, file.error().message());
  auto text = read_capped(file->fd.get(), UINT64_MAX - 1);
  if (!text) return Error::format("Failed to read {}: {}", path, text.error().message());
  if (!is_utf8(text->bytes)) return Error::format("Failed to read {}: {}", path, kInvalidUtf8);
  std::string& content = text->bytes;
  // The old text must occur exactly once, so that the place of the edit is certain. An empty old
  // text passes only for an empty file, where the count is 1 and the new text becomes the
  // contents; "a" already gives 2.
  const std::size_t count = count_occurrences(content, args.oldText);
  if (count == 0) return Error::format("old_text not found in {}", path);
  if (count > 1) return Error::format("old_text occurs {} times in {} — make it more specific", count, path);
  content.replace(content.find(args.oldText), args.oldText.size(), args.newText);
  auto written = write_whole_file(path, content);
  if (!written) return Error::format("Failed to write {}: {}", path, written.error().message());
  return Json(nullptr);
}

Result<Json> fs_delete_path(Context&, const FsDeletePathArgs& args) {
  const std::string& path = args.path;
  TRY_VOID(check_not_protected(path));
  auto st = stat_path(path);
  if (!st) return Error::format("Cannot stat {}: {}", path, st.error().message());
  // A link is removed as a link, also when it leads to a folder.
  auto own = lstat_path(path);
  if (own && S_ISDIR(own->st_mode)) {
    auto removed = remove_tree(path);
    if (!removed) return Error::format("Failed to remove dir {}: {}", path, removed.error().message());
    return Json(nullptr);
  }
  if (::unlink(path.c_str()) != 0)
    return Error::format("Failed to remove file {}: {}", path, Error::os_error_text(errno));
  return Json(nullptr);
}

Result<Json> fs_create_directory(Context&, const FsCreateDirectoryArgs& args) {
  TRY_VOID(check_not_protected(args.path));
  auto made = create_dir_all(args.path);
  if (!made) return Error::format("Failed to create {}: {}", args.path, made.error().message());
  return Json(nullptr);
}

Result<Json> fs_move(Context&, const FsMoveArgs& args) {
  TRY_VOID(check_not_protected(args.src));
  TRY_VOID(check_not_protected(args.dst));
  auto failed = [&](std::string detail) {
    return Error::format("Failed to move {} → {}: {}", args.src, args.dst, detail);
  };
  // c_str() ends at the first NUL for the system call, so a path holding one would act on a
  // shorter name than the one tested.
  if (has_nul(args.src) || has_nul(args.dst)) return failed(nul_in_path().message());
  // An existing destination file is replaced in one step. Rename does not cross file systems, and
  // there is no fall-back to copying, so such a move returns the system's error.
  if (::rename(args.src.c_str(), args.dst.c_str()) != 0) return failed(Error::os_error_text(errno));
  return Json(nullptr);
}

Result<Json> fs_copy(Context&, const FsCopyArgs& args) {
  TRY_VOID(check_not_protected(args.src));
  TRY_VOID(check_not_protected(args.dst));
  auto copied = copy_file(args.src, args.dst);
  if (!copied) return Error::format("Failed to copy {} → {}: {}", args.src, args.dst, copied.error().message());
  return Json(*copied);
}

Result<Json> fs_get_info(Context&, const FsGetInfoArgs& args) {
  const std::string& path = args.path;
  TRY_VOID(check_not_protected(path));
  // A failed lookup is an answer here, reported as not existing, whatever the reason.
  if (!stat_path(path)) return file_info(path, nullptr);
  auto st = stat_path(path);
  if (!st) return Error::format("Cannot stat {}: {}", path, st.error().message());
  return file_info(path, &*st);
}

}  // namespace tvk::files
