#pragma once

#include <string>
#include <string_view>

namespace tvk {

// The script world that holds the page's message channel. Page scripts never
// run in it, and it is injected into the top frame of our own origin only.
inline constexpr const char* kBridgeWorld = "tvk";
inline constexpr const char* kBridgeHandler = "tvk";

// The isolated-world script for a window with this label: it carries the
// page's calls to the host.
std::string bridge_script(const std::string& window_label);

// The page-world script, for the top frame of our own origin only: the inbox
// the host's answers and events are delivered to, held until the page's
// bridge takes it. Only one listener ever gets it, so a frame the page makes
// later cannot take it over.
std::string inbox_script();

// Script calls that hand a page at `origin` one message. An event batch
// takes the arguments "events" (its JSON text) and "lines"; an answer takes
// "answer", the JSON text of the whole message.
std::string inbox_events_call(std::string_view origin);
std::string inbox_answer_call(std::string_view origin);

}  // namespace tvk
