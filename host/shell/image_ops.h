// The image service: decoded images held as resources the page refers to by
// id until it closes them.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <map>
#include <string_view>

#include "commands/call.h"
#include "core/result.h"
#include "core/glib_ptr.h"

namespace tvk {

class ResourceTable {
public:
  std::uint32_t add(GObjectPtr<GdkPixbuf> image);
  GdkPixbuf* image(std::uint32_t id) const;
  bool close(std::uint32_t id);

private:
  std::uint32_t next_id_ = 1;
  std::map<std::uint32_t, GObjectPtr<GdkPixbuf>> images_;
};

// new {rgba, width, height} · from_bytes {bytes} · from_path {path} → id;
// rgba {rid} → bytes; size {rid} → {width, height}.
Result<Json> image_operation(ResourceTable& resources, std::string_view operation, const Json& args);

}  // namespace tvk
