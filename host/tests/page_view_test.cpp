/*
 * Checks which dropped URIs turn into file paths: local regular files, in the order given, also
 * when reached through a symbolic link.
 */
#include "shell/page_view.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <stdlib.h>
#include <unistd.h>

namespace tvk {
namespace {

std::string uri_of(const std::string& path) {
  // The smart pointer owns the string GLib allocated; the return value is a copy made before it is
  // freed.
  GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
  return uri.get();
}

TEST(DroppedFilePaths, KeepsLocalRegularFilesInOrderAndNothingElse) {
  std::string root = (std::filesystem::temp_directory_path() / "tvk-drop-XXXXXX").string();
  ASSERT_NE(::mkdtemp(root.data()), nullptr);
  const std::string first = root + "/b notes.txt";  // a blank travels escaped
  const std::string second = root + "/æ.md";
  const std::string link = root + "/link.md";
  std::ofstream(first) << "one";
  std::ofstream(second) << "two";
  std::filesystem::create_directory(root + "/folder.md");
  std::filesystem::create_symlink(second, link);
  std::filesystem::create_symlink(root + "/missing.md", root + "/dangling.md");

  const std::string uris[] = {
      uri_of(first),
      "https://example.com/a.txt",
      uri_of(root + "/folder.md"),
      uri_of(root + "/missing.md"),
      uri_of(root + "/dangling.md"),
      "file://server" + uri_of(first).substr(7),
      "file://localhost" + uri_of(second).substr(7),
      uri_of(link),
      "not a uri",
      "/etc/hostname",
  };
  std::vector<const char*> list;
  for (const auto& u : uris) list.push_back(u.c_str());
  // The list ends at a null pointer, not at a count.
  list.push_back(nullptr);

  // The link comes back under its own path, not its target's.
  EXPECT_EQ(dropped_file_paths(list.data()), (std::vector<std::string>{first, second, link}));
  EXPECT_TRUE(dropped_file_paths(nullptr).empty());
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace tvk
