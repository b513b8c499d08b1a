// The web bookmarks of the browsers' default profiles, as one flat list.
#pragma once

#include <string>

#include "commands/bodies.h"

namespace tvk::files {

// Adds the web bookmarks of one bookmark file to `out`; a missing, unreadable
// or damaged file adds nothing.
void read_bookmarks_file(const std::string& path, const std::string& browser, Json& out);

// Drops every record whose `url` came earlier; the first keeps its place.
void dedupe_bookmarks_by_url(Json& list);

// Chrome then Edge, under the user's configuration folder.
Result<Json> read_browser_bookmarks(Context&, const ReadBrowserBookmarksArgs&);

}  // namespace tvk::files
