/*
 * Creates images from raw RGBA, encoded bytes or a file, and reads their size or pixels back as
 * JSON. The three creating operations store a pixbuf in the ResourceTable and return its id; the
 * others start from such an id. The table owns each image until close, so pointers it hands out
 * are borrowed.
 */
#include "shell/image_ops.h"

#include <fmt/format.h>

namespace tvk {

namespace {

// Reads a JSON array of integers from 0 to 255. The range is checked before the narrowing cast,
// which would otherwise turn 256 into 0; one bad element refuses the whole array.
Result<Bytes> bytes_arg(const Json& args, const char* key) {
  auto it = args.find(key);
  if (it == args.end() || !it->is_array()) return Error::format("missing {}", key);
  Bytes out;
  out.reserve(it->size());
  for (const auto& b : *it) {
    if (!b.is_number_integer() || b.get<std::int64_t>() < 0 || b.get<std::int64_t>() > 255) {
      return Error::format("{} must hold bytes", key);
    }
    out.push_back(static_cast<std::uint8_t>(b.get<std::int64_t>()));
  }
  return out;
}

Result<GObjectPtr<GdkPixbuf>> decode(const Bytes& data) {
  GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
  GError* raw = nullptr;
  // Closing matters as much as writing: it tells the loader the data has ended, so truncated input
  // may only fail there. If the write fails, close is not called, so raw holds at most one error.
  if (!gdk_pixbuf_loader_write(loader.get(), data.data(), data.size(), &raw) ||
      !gdk_pixbuf_loader_close(loader.get(), &raw)) {
    GErrorPtr error(raw);
    return Error::format("cannot decode image: {}", error ? error->message : "unknown format");
  }
  // The loader owns its pixbuf and is released on return, so the result needs a reference of its
  // own.
  return retain(gdk_pixbuf_loader_get_pixbuf(loader.get()));
}

// Always four bytes a pixel, rows packed, so the page gets plain RGBA.
GObjectPtr<GdkPixbuf> with_alpha(GdkPixbuf* image) {
  return GObjectPtr<GdkPixbuf>(gdk_pixbuf_add_alpha(image, FALSE, 0, 0, 0));
}

}  // namespace

std::uint32_t ResourceTable::add(GObjectPtr<GdkPixbuf> image) {
  std::uint32_t id = next_id_++;
  images_[id] = std::move(image);
  return id;
}

GdkPixbuf* ResourceTable::image(std::uint32_t id) const {
  auto it = images_.find(id);
  // The pointer is borrowed and must not be used after close is called for the same id.
  return it == images_.end() ? nullptr : it->second.get();
}

bool ResourceTable::close(std::uint32_t id) { return images_.erase(id) > 0; }

Result<Json> image_operation(ResourceTable& resources, std::string_view op, const Json& args) {
  if (op == "new") {
    TRY(Bytes rgba, bytes_arg(args, "rgba"));
    int width = args.value("width", 0), height = args.value("height", 0);
    // A 2 × 3 image needs exactly 24 bytes. Signs are checked first and the product is computed as
    // size_t, so it does not overflow int.
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * height * 4) {
      return Error("rgba must hold width × height × 4 bytes");
    }
    // GdkPixbuf uses this buffer in place without copying it, so the bytes move to the heap and
    // the callback deletes them when the pixbuf is finalized.
    auto* copy = new Bytes(std::move(rgba));
    GObjectPtr<GdkPixbuf> image(gdk_pixbuf_new_from_data(
        copy->data(), GDK_COLORSPACE_RGB, TRUE, 8, width, height, width * 4,
        [](guchar*, gpointer data) { delete static_cast<Bytes*>(data); }, copy));
    return Json(resources.add(std::move(image)));
  }
  if (op == "from_bytes") {
    TRY(Bytes data, bytes_arg(args, "bytes"));
    TRY(auto image, decode(data));
    return Json(resources.add(std::move(image)));
  }
  if (op == "from_path") {
    std::string path = args.value("path", "");
    GError* raw = nullptr;
    GObjectPtr<GdkPixbuf> image(gdk_pixbuf_new_from_file(path.c_str(), &raw));
    if (!image) {
      GErrorPtr error(raw);
      return Error::format("cannot read image {}: {}", path, error ? error->message : "unknown error");
    }
    return Json(resources.add(std::move(image)));
  }
  // Ids start at 1, so a missing "rid" reads as 0 and ends in the error below.
  GdkPixbuf* image = resources.image(args.value("rid", 0u));
  if (!image) return Error("no image with that id");
  if (op == "size") return Json{{"width", gdk_pixbuf_get_width(image)}, {"height", gdk_pixbuf_get_height(image)}};
  if (op == "rgba") {
    auto rgba = with_alpha(image);
    int width = gdk_pixbuf_get_width(rgba.get()), height = gdk_pixbuf_get_height(rgba.get());
    int stride = gdk_pixbuf_get_rowstride(rgba.get());
    const guchar* pixels = gdk_pixbuf_read_pixels(rgba.get());
    Json out = Json::array();
    for (int y = 0; y < height; ++y) {
      // Rows are stepped by the pixbuf's stride: with a stride of 12, row 2 starts at index 24.
      for (int x = 0; x < width * 4; ++x) out.push_back(pixels[y * stride + x]);
    }
    return out;
  }
  return Error::format("image operation {} is not available in this build yet", op);
}

}  // namespace tvk
