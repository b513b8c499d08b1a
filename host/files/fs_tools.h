// The file-system tool commands: read, write, append, edit, delete, create a
// folder, move, copy and report on a path, each behind the protected-path test.
#pragma once

#include <cstdint>

#include "commands/bodies.h"

namespace tvk::files {

inline constexpr std::uint64_t kFsReadLimit = 20971520;
inline constexpr std::uint64_t kFsWriteLimit = 52428800;

// "Path is in the system-protected list: {}" for a protected path.
Result<void> check_not_protected(const std::string& path);

Result<Json> fs_read_file(Context&, const FsReadFileArgs& args);
Result<Json> fs_write_file(Context&, const FsWriteFileArgs& args);
Result<Json> fs_append_file(Context&, const FsAppendFileArgs& args);
Result<Json> fs_edit_block(Context&, const FsEditBlockArgs& args);
Result<Json> fs_delete_path(Context&, const FsDeletePathArgs& args);
Result<Json> fs_create_directory(Context&, const FsCreateDirectoryArgs& args);
Result<Json> fs_move(Context&, const FsMoveArgs& args);
Result<Json> fs_copy(Context&, const FsCopyArgs& args);
Result<Json> fs_get_info(Context&, const FsGetInfoArgs& args);

}  // namespace tvk::files
