// The page's own file access: readers for chat attachments and knowledge
// imports (allow-listed kinds, links resolved), writers for exports.
#pragma once

#include <cstdint>
#include <string>

#include "commands/bodies.h"

namespace tvk::files {

inline constexpr std::uint64_t kReadBytesLimit = 20971520;
inline constexpr std::uint64_t kReadContentLimit = 20971520;
inline constexpr std::uint64_t kChatTextLimit = 5242880;
inline constexpr std::uint64_t kExportWriteLimit = 52428800;

// The canonical path of an allow-listed file, or the command's error.
Result<std::string> validate_chat_file(const std::string& path);

Result<Json> read_file_content(Context&, const ReadFileContentArgs& args);
Result<Json> read_file_bytes(Context&, const ReadFileBytesArgs& args);
Result<Json> read_text_file_for_chat(Context&, const ReadTextFileForChatArgs& args);
Result<Json> write_text_file(Context&, const WriteTextFileArgs& args);
Result<Json> write_text_file_with_dirs(Context&, const WriteTextFileWithDirsArgs& args);
Result<Json> write_binary_file(Context&, const WriteBinaryFileArgs& args);

}  // namespace tvk::files
