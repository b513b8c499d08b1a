#include "shell/script_args.h"

#include <cstdint>
#include <string>

namespace tvk {

namespace {

// The size of a container with `body` bytes and `count` framing offsets,
// each offset as wide as that total size needs.
std::size_t framed_size(std::size_t body, std::size_t count) {
  if (count == 0) return body;
  if (body + count <= UINT8_MAX) return body + count;
  if (body + 2 * count <= UINT16_MAX) return body + 2 * count;
  if (body + 4 * count <= UINT32_MAX) return body + 4 * count;
  return body + 8 * count;
}

void put_offsets(std::string& out, std::size_t start, const std::vector<std::size_t>& offsets) {
  if (offsets.empty()) return;
  std::size_t width = (framed_size(out.size() - start, offsets.size()) - (out.size() - start)) / offsets.size();
  for (std::size_t offset : offsets) {
    for (std::size_t i = 0; i < width; ++i) out += static_cast<char>((offset >> (8 * i)) & 0xff);  // little-endian
  }
}

void pad_to_8(std::string& out, std::size_t start) {
  while ((out.size() - start) % 8 != 0) out += '\0';
}

// One buffer kept for the next call: on this machine class fresh pages for a
// multi-megabyte batch cost more than the copy into them.
constexpr std::size_t kKeptBufferLimit = 32u << 20;
thread_local std::string* spare = nullptr;

void release(gpointer data) {
  auto* buffer = static_cast<std::string*>(data);
  if (!spare && buffer->capacity() <= kKeptBufferLimit) {
    buffer->clear();
    spare = buffer;
  } else {
    delete buffer;
  }
}

}  // namespace

GVariantPtr text_arguments(const std::vector<std::pair<std::string_view, std::string_view>>& entries) {
  std::string* out = spare ? std::exchange(spare, nullptr) : new std::string;
  std::size_t total = 0;
  for (const auto& [key, text] : entries) total += key.size() + text.size() + 32;
  out->reserve(total + 8 * entries.size() + 16);

  // Array of dict entries {sv}, each aligned to 8, then each entry's end.
  std::vector<std::size_t> ends;
  for (const auto& [key, text] : entries) {
    pad_to_8(*out, 0);
    std::size_t start = out->size();
    *out += key;
    *out += '\0';
    std::size_t key_end = out->size() - start;
    pad_to_8(*out, start);
    // The variant: the string with its NUL, a zero byte, then its type.
    *out += text;
    *out += '\0';
    *out += '\0';
    *out += 's';
    put_offsets(*out, start, {key_end});
    ends.push_back(out->size());
  }
  put_offsets(*out, 0, ends);

  GVariant* value = g_variant_new_from_data(G_VARIANT_TYPE_VARDICT, out->data(), out->size(), TRUE, release, out);
  return GVariantPtr(g_variant_ref_sink(value));
}

}  // namespace tvk
