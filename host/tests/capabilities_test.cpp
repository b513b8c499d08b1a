/*
 * Checks which calls each window may make, using a table with the expected answer for main and for
 * quickchat, and checks the text of a refusal. The table is the place to add a row when a grant
 * changes.
 */
#include "shell/capabilities.h"

#include <gtest/gtest.h>

namespace tvk {
namespace {

TEST(Capabilities, GrantsByWindowLabel) {
  struct Case { const char* name; bool main; bool quickchat; };
  // The last three names are malformed and refused to both windows: one has an empty command, one
  // no separator and one no plugin: prefix.
  for (auto [name, main, quickchat] : std::vector<Case>{
           {"plugin:process|exit", true, false},
           {"plugin:process|restart", false, false},
           {"plugin:event|emit_to", true, true},
           {"plugin:dialog|save", true, true},
           {"plugin:sql|select", true, true},
           {"plugin:shell|open", true, true},
           {"plugin:shell|execute", false, false},
           {"plugin:window|start_dragging", true, true},
           {"plugin:window|set_title", false, false},
           {"plugin:window|maximize", false, false},
           {"plugin:window|set_min_size", false, false},
           {"plugin:webview|set_webview_zoom", false, false},
           {"plugin:updater|check", false, false},
           {"plugin:global-shortcut|register", false, false},
           {"plugin:app|version", true, true},
           {"plugin:app|", false, false},
           {"plugin:app", false, false},
           {"app|version", false, false},
       }) {
    SCOPED_TRACE(name);
    EXPECT_EQ(is_granted(name, "main", true), main);
    EXPECT_EQ(is_granted(name, "quickchat", true), quickchat);
    // A label outside the table gets nothing, and a false last argument refuses even main,
    // whatever the row says.
    EXPECT_FALSE(is_granted(name, "other", true));
    EXPECT_FALSE(is_granted(name, "main", false));
  }
}

TEST(Capabilities, RefusalNamesTheCall) {
  EXPECT_EQ(not_allowed_text("plugin:updater|check"), "Command plugin:updater|check not allowed by ACL");
}

}  // namespace
}  // namespace tvk
