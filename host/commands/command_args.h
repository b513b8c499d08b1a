// One argument record per command, with its decoder. Members are named as
// the payload keys (camelCase) and decoded in the table's order
// (command_table.h); the first failure ends decoding.
//
// Optional arguments stay optional here: the defaults of the table (200
// results, depth 5 when recursive else 1, …) are the bodies' business.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/api_request.h"
#include "commands/arg_reader.h"
#include "commands/call.h"
#include "commands/command_table.h"
#include "core/result.h"

namespace tvk {

// Gives a record the two static members that run_command uses without knowing the command: `id`,
// which selects the name passed to the reader, and `decode`, which yields either the record or an
// error. `decode` is only declared here, so each record needs a definition in a source file. The
// macro leaves off the last semicolon, so each use supplies it.
#define TVK_COMMAND_ARGS(Type, command)                 \
  static constexpr CommandId id = CommandId::command;   \
  static Result<Type> decode(const ArgReader& in)

// The table lists `src` before `dst`, and the order matters when both are bad: the error then
// concerns `src`. Both are plain strings, so swapping them in a call compiles without complaint.
struct FsMoveArgs {
  std::string src;
  std::string dst;
  TVK_COMMAND_ARGS(FsMoveArgs, fs_move);
};

struct FsCopyArgs {
  std::string src;
  std::string dst;
  TVK_COMMAND_ARGS(FsCopyArgs, fs_copy);
};

struct OidcLoginArgs {
  std::string url;
  // The 0 keeps a default-constructed record from holding an indeterminate number. It is not a
  // fallback for a missing key, since the table lists this one as a required count64.
  std::uint64_t timeoutSecs = 0;
  TVK_COMMAND_ARGS(OidcLoginArgs, oidc_login);
};

struct FsGetInfoArgs {
  std::string path;
  TVK_COMMAND_ARGS(FsGetInfoArgs, fs_get_info);
};

struct FsReadFileArgs {
  std::string path;
  TVK_COMMAND_ARGS(FsReadFileArgs, fs_read_file);
};

// The request sits one level down, under the single key `req`: the payload is {"req": {...}}, not
// the request's own fields at the top.
struct HttpRequestArgs {
  ApiRequest req;
  TVK_COMMAND_ARGS(HttpRequestArgs, http_request);
};

struct FsWriteFileArgs {
  std::string path;
  std::string contents;
  TVK_COMMAND_ARGS(FsWriteFileArgs, fs_write_file);
};

// All three keys are required text in the table, so a deletion is expressed by an empty `newText`,
// not by leaving the key out.
struct FsEditBlockArgs {
  std::string path;
  std::string oldText;
  std::string newText;
  TVK_COMMAND_ARGS(FsEditBlockArgs, fs_edit_block);
};

struct FsAppendFileArgs {
  std::string path;
  std::string contents;
  TVK_COMMAND_ARGS(FsAppendFileArgs, fs_append_file);
};

struct FsDeletePathArgs {
  std::string path;
  TVK_COMMAND_ARGS(FsDeletePathArgs, fs_delete_path);
};

struct GetCredentialArgs {
  std::string key;
  TVK_COMMAND_ARGS(GetCredentialArgs, get_credential);
};

struct ReadFileBytesArgs {
  std::string path;
  TVK_COMMAND_ARGS(ReadFileBytesArgs, read_file_bytes);
};

struct WriteTextFileArgs {
  std::string path;
  std::string contents;
  TVK_COMMAND_ARGS(WriteTextFileArgs, write_text_file);
};

// With std::optional a body can tell an explicit 0 from no limit given: 0 arrives as a present
// value, while an absent or null key arrives as none.
struct FsSearchFilesArgs {
  std::string root;
  std::string pattern;
  std::optional<std::uint32_t> maxResults;  // none: 200
  TVK_COMMAND_ARGS(FsSearchFilesArgs, fs_search_files);
};

// Even a command without arguments has a record, because run_command takes the id, the decoder and
// the body's type from it.
struct TakeScreenshotArgs {
  TVK_COMMAND_ARGS(TakeScreenshotArgs, take_screenshot);
};

// The digest is held as plain text, so this type guarantees neither its length nor its hexadecimal
// form.
struct DownloadUpdateArgs {
  std::string url;
  std::string expectedSha256;
  std::string version;
  TVK_COMMAND_ARGS(DownloadUpdateArgs, download_update);
};

struct FetchPublicUrlArgs {
  std::string url;
  TVK_COMMAND_ARGS(FetchPublicUrlArgs, fetch_public_url);
};

struct StoreCredentialArgs {
  std::string key;
  std::string value;
  TVK_COMMAND_ARGS(StoreCredentialArgs, store_credential);
};

struct ReadFileContentArgs {
  std::string path;
  TVK_COMMAND_ARGS(ReadFileContentArgs, read_file_content);
};

// Here `contents` is a JSON array of integers, unlike the text under the same key in
// WriteTextFileArgs. For example, [72, 105] stands for two bytes.
struct WriteBinaryFileArgs {
  std::string path;
  Bytes contents;
  TVK_COMMAND_ARGS(WriteBinaryFileArgs, write_binary_file);
};

// The fallback for `maxDepth` depends on `recursive`, so a body has to look at both: neither given
// means depth 1, `recursive` true alone means 5, and an explicit `maxDepth` replaces either.
struct FsListDirectoryArgs {
  std::string path;
  std::optional<bool> recursive;           // none: false
  std::optional<std::uint32_t> maxDepth;   // none: 5 when recursive, else 1
  TVK_COMMAND_ARGS(FsListDirectoryArgs, fs_list_directory);
};

// An empty `extensions` array is not the same as none: it arrives as a present list with no
// entries, and a body must test the optional before it looks at the list.
struct FsSearchContentArgs {
  std::string root;
  std::string query;
  std::optional<std::uint32_t> maxResults;            // none: 100
  std::optional<std::vector<std::string>> extensions;  // none: every file
  TVK_COMMAND_ARGS(FsSearchContentArgs, fs_search_content);
};

struct OpenExternalUrlArgs {
  std::string url;
  TVK_COMMAND_ARGS(OpenExternalUrlArgs, open_external_url);
};

// An empty `token` still has to be sent as "", because the table lists the key as required text.
struct UploadAttachmentArgs {
  std::string url;
  std::string token;  // may be empty
  std::string filename;
  Bytes data;
  TVK_COMMAND_ARGS(UploadAttachmentArgs, upload_attachment);
};

struct AbortChatStreamArgs {
  TVK_COMMAND_ARGS(AbortChatStreamArgs, abort_chat_stream);
};

struct DeleteCredentialArgs {
  std::string key;
  TVK_COMMAND_ARGS(DeleteCredentialArgs, delete_credential);
};

struct GetInstallLocaleArgs {
  TVK_COMMAND_ARGS(GetInstallLocaleArgs, get_install_locale);
};

struct FsCreateDirectoryArgs {
  std::string path;
  TVK_COMMAND_ARGS(FsCreateDirectoryArgs, fs_create_directory);
};

// The application handle is not an argument here: the body reaches it
// through its Context's caller.
struct UpdateTrayTooltipArgs {
  std::string text;
  TVK_COMMAND_ARGS(UpdateTrayTooltipArgs, update_tray_tooltip);
};

// Holds the same field as HttpRequestArgs but stays a separate type, since `id` belongs to the
// type and each record can name only one command.
struct StreamChatRequestArgs {
  ApiRequest req;
  TVK_COMMAND_ARGS(StreamChatRequestArgs, stream_chat_request);
};

struct OidcCancelCallbackArgs {
  TVK_COMMAND_ARGS(OidcCancelCallbackArgs, oidc_cancel_callback);
};

struct TakeLaunchDeeplinkArgs {
  TVK_COMMAND_ARGS(TakeLaunchDeeplinkArgs, take_launch_deeplink);
};

struct ReadBrowserBookmarksArgs {
  TVK_COMMAND_ARGS(ReadBrowserBookmarksArgs, read_browser_bookmarks);
};

struct ReadTextFileForChatArgs {
  std::string path;
  TVK_COMMAND_ARGS(ReadTextFileForChatArgs, read_text_file_for_chat);
};

struct ApplyPendingUpdateNowArgs {
  TVK_COMMAND_ARGS(ApplyPendingUpdateNowArgs, apply_pending_update_now);
};

// Same fields and keys as WriteTextFileArgs; only `id` differs, and it leads run_command to
// another name and body.
struct WriteTextFileWithDirsArgs {
  std::string path;
  std::string contents;
  TVK_COMMAND_ARGS(WriteTextFileWithDirsArgs, write_text_file_with_dirs);
};

#undef TVK_COMMAND_ARGS

}  // namespace tvk
