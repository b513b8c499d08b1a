// The page's files, packed into the executable at build time.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace tvk {

struct EmbeddedFile {
  std::string_view path;       // from the origin's root: "/index.html", "/assets/…"
  const unsigned char* data;   // one brotli stream
  std::size_t size;
};

// Sorted by path.
std::span<const EmbeddedFile> embedded_files();

}  // namespace tvk
