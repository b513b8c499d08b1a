// The primary monitor's area of the X11 screen as a PNG, base64-encoded.
// Runs on the UI thread: it talks to GDK.
#pragma once

#include "commands/bodies.h"

namespace tvk::files {

Result<Json> take_screenshot(Context&, const TakeScreenshotArgs&);

}  // namespace tvk::files
