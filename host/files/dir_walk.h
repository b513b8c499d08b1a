// The three tree walks: the listing and the searches by name and by content.
// Depth-first, pre-order, bounded by a depth and a count; a link to a folder
// is never entered and protected paths are neither listed inside nor matched.
#pragma once

#include <cstdint>

#include "commands/bodies.h"

namespace tvk::files {

inline constexpr std::size_t kListingCap = 5000;
inline constexpr std::uint32_t kSearchDepth = 7;  // folders at depth 7 are not read
inline constexpr std::uint64_t kSearchFileLimit = 5242880;
inline constexpr std::size_t kExcerptChars = 300;

Result<Json> fs_list_directory(Context&, const FsListDirectoryArgs& args);
Result<Json> fs_search_files(Context&, const FsSearchFilesArgs& args);
Result<Json> fs_search_content(Context&, const FsSearchContentArgs& args);

}  // namespace tvk::files
