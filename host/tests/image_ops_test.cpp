/*
 * Drives image_operation by operation name and JSON arguments, the way its callers do. A "new"
 * image goes into the ResourceTable and comes back as an id, which later operations pass as "rid"
 * until the table closes it.
 */
#include "shell/image_ops.h"

#include <gtest/gtest.h>

namespace tvk {
namespace {

TEST(ImageOps, RgbaRoundTripsThroughTheResourceTable) {
  ResourceTable resources;
  // Four bytes for each pixel, so eight values make the 2 by 1 image below.
  Json rgba = Json::array({255, 0, 0, 255, 0, 255, 0, 128});
  auto id = image_operation(resources, "new", {{"rgba", rgba}, {"width", 2}, {"height", 1}});
  ASSERT_TRUE(id.ok()) << id.error().message();
  auto size = image_operation(resources, "size", {{"rid", *id}});
  ASSERT_TRUE(size.ok());
  EXPECT_EQ(*size, (Json{{"width", 2}, {"height", 1}}));
  auto pixels = image_operation(resources, "rgba", {{"rid", *id}});
  ASSERT_TRUE(pixels.ok());
  EXPECT_EQ(*pixels, rgba);
  EXPECT_TRUE(resources.close(id->get<std::uint32_t>()));
  // Once closed, the id no longer finds an image.
  EXPECT_FALSE(image_operation(resources, "size", {{"rid", *id}}).ok());
}

TEST(ImageOps, RefusesBadInput) {
  ResourceTable resources;
  // One pixel needs four values, and three are given; the next call has four, but 256 does not fit
  // a byte.
  EXPECT_FALSE(image_operation(resources, "new", {{"rgba", {1, 2, 3}}, {"width", 1}, {"height", 1}}).ok());
  EXPECT_FALSE(image_operation(resources, "new", {{"rgba", {1, 2, 3, 256}}, {"width", 1}, {"height", 1}}).ok());
  EXPECT_FALSE(image_operation(resources, "from_bytes", {{"bytes", {1, 2, 3}}}).ok());
  EXPECT_FALSE(image_operation(resources, "from_path", {{"path", "/nonexistent.png"}}).ok());
}

}  // namespace
}  // namespace tvk
