/*
 * Turns a request path into decompressed bytes and a content type, falling back to the start page
 * for unknown paths. A background thread runs the same lookup early for the start page and the
 * files it names, and parks the results in a map shared under one mutex. A request first waits
 * until that map lists its paths, then takes a parked result, waits for one still being made, or
 * decompresses on its own thread.
 */
#include "config/asset_server.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <utility>

namespace tvk {

namespace {

// A binary search, so the table must be sorted by path in byte order; in an unsorted one, existing
// entries could be missed. The returned pointer refers into the caller's table.
const EmbeddedFile* find(std::span<const EmbeddedFile> files, std::string_view path) {
  auto it = std::lower_bound(files.begin(), files.end(), path,
                             [](const EmbeddedFile& f, std::string_view p) { return f.path < p; });
  return it != files.end() && it->path == path ? &*it : nullptr;
}

Result<std::string> decompress(const EmbeddedFile& file) {
  std::string out;
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!state) return Error("out of memory");
  size_t available_in = file.size;
  const uint8_t* next_in = file.data;
  std::array<uint8_t, 64 * 1024> buffer;
  BrotliDecoderResult result;
  // Each pass refills the same 64 KiB buffer and appends only the part written. Output of 150 KiB
  // therefore needs at least three passes, while the decoder itself advances next_in and
  // available_in.
  do {
    size_t available_out = buffer.size();
    uint8_t* next_out = buffer.data();
    result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, &next_out,
                                           nullptr);
    out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - available_out);
  } while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
  // Freed before the result is checked, so both returns below release the decoder.
  BrotliDecoderDestroyInstance(state);
  // Truncated data ends here too: the decoder asks for more input, which stops the loop without
  // being success.
  if (result != BROTLI_DECODER_RESULT_SUCCESS) {
    return Error::format("embedded file {} is damaged", file.path);
  }
  return out;
}

}  // namespace

std::string_view content_type_for(std::string_view path) {
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {".html", "text/html"},        {".js", "text/javascript"},     {".mjs", "text/javascript"},
      {".css", "text/css"},          {".json", "application/json"},  {".svg", "image/svg+xml"},
      {".png", "image/png"},         {".jpg", "image/jpeg"},         {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},         {".webp", "image/webp"},        {".ico", "image/x-icon"},
      {".woff", "font/woff"},        {".woff2", "font/woff2"},       {".ttf", "font/ttf"},
      {".otf", "font/otf"},          {".wasm", "application/wasm"},  {".txt", "text/plain"},
      {".map", "application/json"},  {".pdf", "application/pdf"},
  };
  auto dot = path.rfind('.');
  auto slash = path.rfind('/');
  // A dot before the last slash belongs to a folder: "/v1.2/readme" has no extension and gets the
  // generic type.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    return "application/octet-stream";
  }
  auto ext = path.substr(dot);
  for (auto [suffix, type] : kTypes) {
    // Setting bit 0x20 lowers ASCII capitals and leaves the dot and digits alone, so ".PNG"
    // matches ".png". The four-iterator form also compares lengths, so ".woff2" does not match
    // ".woff".
    if (std::equal(ext.begin(), ext.end(), suffix.begin(), suffix.end(),
                   [](char a, char b) { return (a | 0x20) == b; })) {
      return type;
    }
  }
  return "application/octet-stream";
}

Result<ServedAsset> serve_asset(std::span<const EmbeddedFile> files, std::string_view path) {
  if (path.empty() || path == "/") path = "/index.html";
  const EmbeddedFile* file = find(files, path);
  if (!file) file = find(files, "/index.html");
  if (!file) return Error("the page's files are missing from this build");
  TRY(std::string bytes, decompress(*file));
  ServedAsset asset;
  asset.path = std::string(file->path);
  // Typed by the entry that answered, not by the request: "/settings.png" without an entry is
  // served as text/html.
  asset.content_type = std::string(content_type_for(file->path));
  asset.is_html = asset.content_type == "text/html";
  asset.bytes = std::move(bytes);
  return asset;
}

std::vector<std::string> files_named_by(std::string_view html) {
  std::vector<std::string> paths;
  // The leading space keeps attributes such as data-src from matching. All src paths come before
  // the href paths, and duplicates stay in.
  for (std::string_view attribute : {std::string_view(" src=\"/"), std::string_view(" href=\"/")}) {
    for (size_t at = html.find(attribute); at != std::string_view::npos; at = html.find(attribute, at + 1)) {
      // Steps back one character so that the path keeps its leading slash, which is part of the
      // search text.
      size_t start = at + attribute.size() - 1;
      size_t end = html.find('"', start);
      if (end == std::string_view::npos) break;
      std::string_view path = html.substr(start, end - start);
      // "//host/..." is another origin.
      if (path.starts_with("//")) continue;
      paths.emplace_back(path);
    }
  }
  return paths;
}

// The thread starts inside the constructor, so its member is declared last: everything it uses is
// already built, and on destruction it is joined before the map and mutex go.
PageAssets::PageAssets(std::span<const EmbeddedFile> files)
    : files_(files), thread_([this] { read_ahead(); }) {}

PageAssets::~PageAssets() = default;

void PageAssets::read_ahead() {
  auto index = serve_asset(files_, "/index.html");
  std::vector<std::string> named;
  if (index) {
    for (auto& path : files_named_by(index->bytes)) {
      // Only files of their own: any other path is answered with index.html.
      if (path != "/index.html" && find(files_, path)) named.push_back(std::move(path));
    }
    std::ranges::sort(named);
    // Duplicates must go, or a file named twice would be decompressed twice.
    named.erase(std::ranges::unique(named).begin(), named.end());
  }
  {
    std::lock_guard lock(mutex_);
    // Empty entries announce which files are coming, so a request for one waits instead of
    // decompressing it a second time.
    for (const auto& path : named) ahead_.try_emplace(path);
    // A failed read is stored as well; the first request for the start page then receives that
    // error.
    ahead_["/index.html"] = std::move(index);
    listed_ = true;
  }
  ready_.notify_all();
  for (const auto& path : named) {
    // Decompressed without the lock, so requests for other paths can proceed meanwhile.
    auto served = serve_asset(files_, path);
    {
      std::lock_guard lock(mutex_);
      // serve() takes an entry only once it is filled, so it is still here.
      if (auto it = ahead_.find(path); it != ahead_.end() && !it->second) it->second = std::move(served);
    }
    // Waiters may be waiting for different paths, so all are woken and each checks its own.
    ready_.notify_all();
  }
}

Result<ServedAsset> PageAssets::serve(std::string_view path) {
  if (path.empty() || path == "/") path = "/index.html";
  {
    std::unique_lock lock(mutex_);
    // Until the paths are listed, a missing entry could not be told from a file that is not read
    // ahead.
    ready_.wait(lock, [this] { return listed_; });
    // Looked up again after each wait: another caller may have taken the entry meanwhile.
    for (auto it = ahead_.find(path); it != ahead_.end(); it = ahead_.find(path)) {
      if (it->second) {
        // Moved out before the erase destroys the entry. If two requests want the same file, the
        // second finds no entry and falls through to its own decompression.
        Result<ServedAsset> served = std::move(*it->second);
        ahead_.erase(it);
        return served;
      }
      ready_.wait(lock);
    }
  }
  return serve_asset(files_, path);
}

}  // namespace tvk
