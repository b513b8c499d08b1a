/*
 * Reads files for the page as text or as byte arrays, and writes its exports to disk. Each reader
 * first goes through validate_chat_file and from then on opens the canonical path it returns,
 * while failure texts about a file name the path as the caller gave it. The writers all end in
 * write_export, which checks the size before it opens anything and answers null on success.
 */
#include "files/chat_files.h"

#include <errno.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "files/file_io.h"
#include "files/protected_paths.h"

namespace tvk::files {
namespace {

// Lower case and without the dot, the form extension_of returns, since the lookup is an exact
// compare. The array size must match the number of entries: a larger one would leave empty views
// at the end, and a file without an extension would then pass.
constexpr std::array<std::string_view, 24> kChatExtensions = {
    "md",  "rs",  "ts",  "js",  "py",  "sh",  "txt", "csv", "log", "pdf",  "tsx",  "jsx",
    "yml", "css", "sql", "bat", "ps1", "cfg", "ini", "xml", "json", "toml", "yaml", "html",
};

// realpath needs every component to exist, so a missing file fails here. It allocates the buffer
// itself when given nullptr, hence the copy and the free.
Result<std::string> canonical_path(const std::string& path) {
  if (has_nul(path)) return nul_in_path();
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) return os_error(errno);
  std::string out(resolved);
  ::free(resolved);
  return out;
}

// The text after the last dot of the last component; none (empty) without a
// dot, when the only dot leads the name, or when it is not valid UTF-8.
std::string extension_of(std::string_view path) {
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, which keeps the whole string.
  // "/a/Notes.tar.GZ" ends up as "gz", "/a/.json" as empty.
  std::string_view name = path.substr(path.rfind('/') + 1);
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  std::string_view ext = name.substr(dot + 1);
  if (!is_utf8(ext)) return {};
  return lower(ext);
}

// The readers with a size limit: stat, limit, read.
Result<std::string> read_limited(const std::string& path, std::uint64_t limit) {
  TRY(std::string canonical, validate_chat_file(path));
  auto st = stat_path(canonical);
  if (!st) return Error::format("Cannot stat {}: {}", path, st.error().message());
  // Turns an oversized file away before it is opened. read_regular_file tests the limit again on
  // the open descriptor, because the file can grow in between.
  if (static_cast<std::uint64_t>(st->st_size) > limit)
    return Error::format("File too large ({} bytes, limit {})", st->st_size, limit);
  auto whole = read_regular_file(canonical, limit);
  if (!whole) return Error::format("Failed to read file {}: {}", path, whole.error().message());
  if (whole->too_large) return Error::format("File too large ({} bytes, limit {})", *whole->too_large, limit);
  return std::move(whole->bytes);
}

Result<Json> write_export(const std::string& path, std::string_view bytes) {
  if (bytes.size() > kExportWriteLimit)
    return Error::format("File too large ({} bytes, limit {})", bytes.size(), kExportWriteLimit);
  auto written = write_whole_file(path, bytes);
  if (!written) return Error::format("Failed to write {}: {}", path, written.error().message());
  return Json(nullptr);
}

}  // namespace

Result<std::string> validate_chat_file(const std::string& path) {
  auto canonical = canonical_path(path);
  if (!canonical) return Error::format("Cannot resolve path {}: {}", path, canonical.error().message());
  // The extension comes from the resolved path, so a link "notes.txt" that points to "data.bin" is
  // judged as "bin".
  std::string ext = extension_of(*canonical);
  if (std::find(kChatExtensions.begin(), kChatExtensions.end(), ext) == kChatExtensions.end())
    return Error::format("File extension '{}' is not in the allowlist", ext);
  return std::move(*canonical);
}

Result<Json> read_file_content(Context&, const ReadFileContentArgs& args) {
  TRY(std::string canonical, validate_chat_file(args.path));
  auto whole = read_regular_file(canonical, kReadContentLimit);
  if (!whole) return Error::format("Failed to read file {}: {}", args.path, whole.error().message());
  if (whole->too_large)
    return Error::format("File too large ({} bytes, limit {})", *whole->too_large, kReadContentLimit);
  // The result is a JSON string, so bytes that are not UTF-8 are an error here; read_file_bytes
  // returns such content as numbers.
  if (!is_utf8(whole->bytes)) return Error::format("Failed to read file {}: {}", args.path, kInvalidUtf8);
  return Json(std::move(whole->bytes));
}

Result<Json> read_file_bytes(Context&, const ReadFileBytesArgs& args) {
  TRY(std::string bytes, read_limited(args.path, kReadBytesLimit));
  Json::array_t numbers;
  numbers.reserve(bytes.size());
  // Going through unsigned char keeps the numbers in 0 to 255: byte 0xFF becomes 255, where a
  // signed char would give -1.
  for (unsigned char b : bytes) numbers.emplace_back(b);
  return Json(std::move(numbers));
}

Result<Json> read_text_file_for_chat(Context&, const ReadTextFileForChatArgs& args) {
  TRY(std::string text, read_limited(args.path, kChatTextLimit));
  if (!is_utf8(text)) return Error::format("Failed to read file {}: {}", args.path, kInvalidUtf8);
  return Json(std::move(text));
}

Result<Json> write_text_file(Context&, const WriteTextFileArgs& args) {
  return write_export(args.path, args.contents);
}

Result<Json> write_binary_file(Context&, const WriteBinaryFileArgs& args) {
  const std::string_view bytes(reinterpret_cast<const char*>(args.contents.data()), args.contents.size());
  return write_export(args.path, bytes);
}

Result<Json> write_text_file_with_dirs(Context&, const WriteTextFileWithDirsArgs& args) {
  const std::string& path = args.path;
  // write_export tests the size too, but only after the folders would have been made. Checking it
  // here, like the system path below, means a refused export leaves no new folders behind.
  if (args.contents.size() > kExportWriteLimit)
    return Error::format("File too large ({} bytes, limit {})", args.contents.size(), kExportWriteLimit);
  if (is_system_write_path(path)) return Error::format("Refusing to write into system path: {}", path);
  const auto parent = parent_of(path);
  // A bare name such as "a.txt" has the empty parent "", meaning the current folder, so there is
  // nothing to create.
  if (parent && !parent->empty() && !stat_path(*parent)) {
    auto made = create_dir_all(*parent);
    if (!made)
      return Error::format("Failed to create parent directory {}: {}", *parent, made.error().message());
  }
  return write_export(path, args.contents);
}

}  // namespace tvk::files
