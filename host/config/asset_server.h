// Answers a request to our own origin from the embedded files.
#pragma once

#include <condition_variable>
#include <map>
#include <optional>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "config/embedded_assets.h"
#include "core/result.h"

namespace tvk {

struct ServedAsset {
  std::string path;          // the entry that answered
  std::string content_type;
  std::string bytes;         // decompressed
  bool is_html = false;      // answers carry the content security policy
};

// Any path without an entry is answered with "/index.html", so every route of
// the page loads the page. Fails only on a damaged entry.
Result<ServedAsset> serve_asset(std::span<const EmbeddedFile> files, std::string_view path);

std::string_view content_type_for(std::string_view path);

// The same-origin files a page names in src="/..." and href="/..." attributes.
std::vector<std::string> files_named_by(std::string_view html);

// serve_asset with the start page read ahead: "/index.html" and the files it
// names are decompressed on a thread of their own from construction on, so the
// page's first requests find them ready. Each read-ahead copy is handed out
// once (the memory goes with it); later requests decompress as serve_asset does.
class PageAssets {
 public:
  explicit PageAssets(std::span<const EmbeddedFile> files);
  ~PageAssets();  // waits for the read-ahead
  PageAssets(const PageAssets&) = delete;
  PageAssets& operator=(const PageAssets&) = delete;

  Result<ServedAsset> serve(std::string_view path);

 private:
  void read_ahead();

  std::span<const EmbeddedFile> files_;
  std::mutex mutex_;
  std::condition_variable ready_;
  // A path whose entry is empty is still being read.
  std::map<std::string, std::optional<Result<ServedAsset>>, std::less<>> ahead_;
  bool listed_ = false;  // ahead_ holds every path it will hold
  std::jthread thread_;
};

}  // namespace tvk
