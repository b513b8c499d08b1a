// Arguments of a script call made of texts (GVariant "a{sv}" of strings).
#pragma once

#include <glib.h>

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace tvk {

struct GVariantUnref {
  void operator()(GVariant* v) const { if (v) g_variant_unref(v); }
};
using GVariantPtr = std::unique_ptr<GVariant, GVariantUnref>;

// Writes the dictionary straight in GVariant's serialised form, into one
// buffer that is reused once the variant is gone. WebKit reads arguments
// through pointers into that form, and a dictionary built with
// GVariantBuilder is copied whole to make it: megabytes for a fast stream.
// Keys and texts must be valid UTF-8 without NUL; the result is not floating.
GVariantPtr text_arguments(const std::vector<std::pair<std::string_view, std::string_view>>& entries);

}  // namespace tvk
