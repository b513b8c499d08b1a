/*
 * Compares text_arguments byte for byte with a dictionary built by GVariantBuilder from the same
 * entries, then reads a value back by key.
 */
#include "shell/script_args.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tvk {
namespace {

using Entries = std::vector<std::pair<std::string_view, std::string_view>>;

std::string glib_bytes(const Entries& entries) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
  for (const auto& [key, text] : entries) {
    // The views need not end in a null byte, so they are copied into strings that live until the
    // end of the call.
    g_variant_builder_add(&builder, "{sv}", std::string(key).c_str(), g_variant_new_string(std::string(text).c_str()));
  }
  // The builder returns a floating reference; sinking it gives the pointer one reference to
  // release.
  GVariantPtr value(g_variant_ref_sink(g_variant_builder_end(&builder)));
  return {static_cast<const char*>(g_variant_get_data(value.get())), g_variant_get_size(value.get())};
}

// The same bytes GLib writes, across every width of framing offsets.
TEST(TextArguments, MatchGLibsOwnSerialisation) {
  // Offsets take 1 byte up to a container size of 255, 2 up to 65535, then 4. With 200 characters
  // an entry is 8 + 203 + 1 = 212 bytes; with 250 the content alone is 261, so its offset needs 2.
  const std::string sizes[] = {"", "x", std::string(200, 'a'), std::string(250, 'b'), std::string(70000, 'c'),
                               "caf\xc3\xa9 \"quoted\"\n[1,2]"};
  for (const auto& first : sizes) {
    for (const auto& second : sizes) {
      SCOPED_TRACE(std::to_string(first.size()) + "/" + std::to_string(second.size()));
      Entries entries = {{"events", first}, {"lines", second}};
      GVariantPtr ours = text_arguments(entries);
      ASSERT_TRUE(g_variant_is_of_type(ours.get(), G_VARIANT_TYPE_VARDICT));
      EXPECT_EQ(std::string(static_cast<const char*>(g_variant_get_data(ours.get())), g_variant_get_size(ours.get())),
                glib_bytes(entries));
      EXPECT_TRUE(g_variant_is_normal_form(ours.get()));
      const char* lines = nullptr;
      // "&s" borrows the text from ours, so it is valid while ours lives.
      ASSERT_TRUE(g_variant_lookup(ours.get(), "lines", "&s", &lines));
      EXPECT_EQ(lines, second);
    }
  }
  for (const Entries& entries : {Entries{}, Entries{{"one", "1"}}, Entries{{"a", "1"}, {"bb", "22"}, {"ccc", "333"}}}) {
    GVariantPtr ours = text_arguments(entries);
    EXPECT_EQ(std::string(static_cast<const char*>(g_variant_get_data(ours.get())), g_variant_get_size(ours.get())),
              glib_bytes(entries));
  }
}

}  // namespace
}  // namespace tvk
