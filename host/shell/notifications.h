// Desktop notifications of the page: the permission is asked once with a
// native question, remembered, and only ever given to our own origin;
// notifications go to the desktop's notification service over D-Bus.
#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <string>

namespace tvk {

// The remembered answer, read from and written to `file`; nothing when the
// user has not been asked yet or the file holds something else.
std::optional<bool> read_notification_answer(const std::string& file);
bool write_notification_answer(const std::string& file, bool granted);

// Connects the permission request and notification signals of a page view
// (and, once, the context's start-up permission list).
void attach_notifications(WebKitWebView* view);

}  // namespace tvk
