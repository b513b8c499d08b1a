// The protected-path tests: which paths the file-system tools refuse to
// touch, and where the prompt-driven writer refuses to write.
#pragma once

#include <string>
#include <string_view>

namespace tvk::files {

// A path in the three forms it is judged by, each lower-cased: as given;
// absolute with "." and ".." resolved by text; and canonical (the real path
// of its longest existing ancestor plus the rest), which sees through links.
// A form that cannot be made is empty and decides nothing.
struct PathForms {
  std::string given;
  std::string absolute;
  std::string canonical;

  static PathForms of(std::string_view path);
  // The forms of an entry met while walking this directory, derived from the
  // directory's own; only a link needs its canonical form made afresh, from
  // `os_path`, the entry's path as the file system spells it.
  PathForms child(std::string_view name, std::string_view entry_path, bool is_link,
                  std::string_view os_path) const;
};

enum class PathList {
  system_protected,  // the file-system tools and the walks
  system_write,      // "write_text_file_with_dirs"
};

bool is_refused(const PathForms& forms, PathList list);

bool is_system_protected(std::string_view path);
bool is_system_write_path(std::string_view path);

}  // namespace tvk::files
