// The screen capture on a private X server (run-with-xvfb.sh provides one).
#include "files/screen_capture.h"

#include <array>

#include <gtest/gtest.h>

#include "temp_tree.h"

// Last: Xlib's macros (None, Bool, Status) clash with GoogleTest's names.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace tvk::files {
namespace {

TEST(TakeScreenshot, CapturesTheRootWindowAsPng) {
  if (!g_getenv("DISPLAY")) {
    // A run that sets TVK_REQUIRE_DISPLAY must not pass by skipping, so a missing display is a
    // failure there.
    if (g_getenv("TVK_REQUIRE_DISPLAY")) FAIL() << "DISPLAY is not set";
    GTEST_SKIP() << "no X display";
  }
  g_setenv("GDK_BACKEND", "x11", TRUE);
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  GdkDisplay* display = gdk_display_get_default();
  Display* x = GDK_DISPLAY_XDISPLAY(display);
  const Window root = DefaultRootWindow(x);
  XSetWindowBackground(x, root, 0xFF0000);  // red on a 24-bit TrueColor screen
  XClearWindow(x, root);
  // Xlib queues its requests; the sync makes sure the server has painted the root red before the
  // capture reads it.
  XSync(x, False);

  auto shot = testing::call(take_screenshot, TakeScreenshotArgs{});
  ASSERT_TRUE(shot) << shot.error().message();
  gsize size = 0;
  guchar* png = g_base64_decode(shot->get<std::string>().c_str(), &size);
  ASSERT_GT(size, 8u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(png), 8), "\x89PNG\r\n\x1a\n");
  // The stream takes over the decoded bytes and releases them with g_free when its last reference
  // goes, so png must not be used or freed after the unref.
  GInputStream* in = g_memory_input_stream_new_from_data(png, static_cast<gssize>(size), g_free);
  GdkPixbuf* image = gdk_pixbuf_new_from_stream(in, nullptr, nullptr);
  g_object_unref(in);
  ASSERT_NE(image, nullptr);
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  // A display may have no primary monitor; the first one then gives the expected size.
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  EXPECT_EQ(gdk_pixbuf_get_width(image), area.width);
  EXPECT_EQ(gdk_pixbuf_get_height(image), area.height);
  // Picks the pixel in row 5, column 5. Rows lie rowstride bytes apart, which can be more than
  // width times channels because of padding.
  const guchar* pixel = gdk_pixbuf_get_pixels(image) + 5 * gdk_pixbuf_get_rowstride(image) +
                        5 * gdk_pixbuf_get_n_channels(image);
  EXPECT_EQ((std::array<int, 3>{pixel[0], pixel[1], pixel[2]}), (std::array<int, 3>{255, 0, 0}));
  g_object_unref(image);
}

}  // namespace
}  // namespace tvk::files
