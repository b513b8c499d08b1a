// Answers a request to our own origin from the embedded files.
#pragma once

#include <span>
#include <string>
#include <string_view>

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

}  // namespace tvk
