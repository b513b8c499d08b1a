/*
 * Cuts one monitor's rectangle out of the root window, encodes it as PNG in memory and returns it
 * as base64 text, ending with an error at the first step that yields nothing.
 */
#include "files/screen_capture.h"

#include <gdk/gdk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include "core/glib_ptr.h"

namespace tvk::files {
namespace {

Error failed(std::string_view reason) { return Error::format("Screenshot failed: {}", reason); }

}  // namespace

Result<Json> take_screenshot(Context&, const TakeScreenshotArgs&) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return failed("no display is open");
#ifdef GDK_WINDOWING_X11
  const bool x11 = GDK_IS_X11_DISPLAY(display);
#else
  const bool x11 = false;
#endif
  // Other display servers do not let an application read the screen.
  if (!x11) return failed("screen capture needs an X11 display");
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  // No monitor need be marked as primary, so the first one serves instead.
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return failed("no monitor found");
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  GdkWindow* root = gdk_get_default_root_window();
  // The root window spans all monitors, so the offset selects one: a monitor right of a 1920-wide
  // one starts at x 1920.
  GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_get_from_window(root, area.x, area.y, area.width, area.height));
  if (!pixbuf) return failed("the screen could not be read");
  gchar* png_data = nullptr;
  gsize size = 0;
  GError* error_data = nullptr;
  const gboolean saved = gdk_pixbuf_save_to_buffer(pixbuf.get(), &png_data, &size, "png", &error_data, nullptr);
  // Owned before the result is tested, so both buffers are freed on either path.
  GCharPtr png(png_data);
  GErrorPtr error(error_data);
  if (!saved) return failed(error ? error->message : "PNG encoding failed");
  GCharPtr base64(g_base64_encode(reinterpret_cast<const guchar*>(png.get()), size));
  return Json(base64.get());
}

}  // namespace tvk::files
