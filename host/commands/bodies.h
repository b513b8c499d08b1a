// The bodies of the 36 commands, one typed slot each. Every slot starts out
// answering "{name} is not available in this build yet"; the owning Parts
// plug their bodies in by assigning the member, e.g.
//
//   CommandBodies bodies;
//   bodies.fs_move = files::fs_move;   // Result<Json>(Context&, const FsMoveArgs&)
//
// A body is pure: it gets its decoded arguments and answers with a JSON value
// or an error text (sent to the page unchanged). Decoding, threads and the
// answer channel are the command layer's.
#pragma once

#include <functional>
#include <string>

#include "commands/call.h"
#include "commands/command_args.h"
#include "commands/command_table.h"
#include "core/result.h"

namespace tvk {

// What a body may reach besides its arguments. The caller carries the
// calling window and the host services (events; the application handle of
// update_tray_tooltip).
struct Context {
  const Caller& caller;
  // The call's answer channel. A body that answers later, from another
  // thread, moves it out with take_reply(); what the body returns is then
  // dropped. Absent when a body is called outside the command layer.
  Reply* reply = nullptr;

  Reply take_reply() { return reply ? std::move(*reply) : Reply(); }
};

template <typename Args>
using Body = std::function<Result<Json>(Context&, const Args&)>;

// "fs_move is not available in this build yet".
std::string not_available_text(CommandId id);

template <typename Args>
Body<Args> not_available() {
  return [](Context&, const Args&) -> Result<Json> { return Error(not_available_text(Args::id)); };
}

struct CommandBodies {
  Body<FsMoveArgs> fs_move = not_available<FsMoveArgs>();
  Body<FsCopyArgs> fs_copy = not_available<FsCopyArgs>();
  Body<OidcLoginArgs> oidc_login = not_available<OidcLoginArgs>();
  Body<FsGetInfoArgs> fs_get_info = not_available<FsGetInfoArgs>();
  Body<FsReadFileArgs> fs_read_file = not_available<FsReadFileArgs>();
  Body<HttpRequestArgs> http_request = not_available<HttpRequestArgs>();
  Body<FsWriteFileArgs> fs_write_file = not_available<FsWriteFileArgs>();
  Body<FsEditBlockArgs> fs_edit_block = not_available<FsEditBlockArgs>();
  Body<FsAppendFileArgs> fs_append_file = not_available<FsAppendFileArgs>();
  Body<FsDeletePathArgs> fs_delete_path = not_available<FsDeletePathArgs>();
  Body<GetCredentialArgs> get_credential = not_available<GetCredentialArgs>();
  Body<ReadFileBytesArgs> read_file_bytes = not_available<ReadFileBytesArgs>();
  Body<WriteTextFileArgs> write_text_file = not_available<WriteTextFileArgs>();
  Body<FsSearchFilesArgs> fs_search_files = not_available<FsSearchFilesArgs>();
  Body<TakeScreenshotArgs> take_screenshot = not_available<TakeScreenshotArgs>();
  Body<DownloadUpdateArgs> download_update = not_available<DownloadUpdateArgs>();
  Body<FetchPublicUrlArgs> fetch_public_url = not_available<FetchPublicUrlArgs>();
  Body<StoreCredentialArgs> store_credential = not_available<StoreCredentialArgs>();
  Body<ReadFileContentArgs> read_file_content = not_available<ReadFileContentArgs>();
  Body<WriteBinaryFileArgs> write_binary_file = not_available<WriteBinaryFileArgs>();
  Body<FsListDirectoryArgs> fs_list_directory = not_available<FsListDirectoryArgs>();
  Body<FsSearchContentArgs> fs_search_content = not_available<FsSearchContentArgs>();
  Body<OpenExternalUrlArgs> open_external_url = not_available<OpenExternalUrlArgs>();
  Body<UploadAttachmentArgs> upload_attachment = not_available<UploadAttachmentArgs>();
  Body<AbortChatStreamArgs> abort_chat_stream = not_available<AbortChatStreamArgs>();
  Body<DeleteCredentialArgs> delete_credential = not_available<DeleteCredentialArgs>();
  Body<GetInstallLocaleArgs> get_install_locale = not_available<GetInstallLocaleArgs>();
  Body<FsCreateDirectoryArgs> fs_create_directory = not_available<FsCreateDirectoryArgs>();
  Body<UpdateTrayTooltipArgs> update_tray_tooltip = not_available<UpdateTrayTooltipArgs>();
  Body<StreamChatRequestArgs> stream_chat_request = not_available<StreamChatRequestArgs>();
  Body<OidcCancelCallbackArgs> oidc_cancel_callback = not_available<OidcCancelCallbackArgs>();
  Body<TakeLaunchDeeplinkArgs> take_launch_deeplink = not_available<TakeLaunchDeeplinkArgs>();
  Body<ReadBrowserBookmarksArgs> read_browser_bookmarks =
      not_available<ReadBrowserBookmarksArgs>();
  Body<ReadTextFileForChatArgs> read_text_file_for_chat =
      not_available<ReadTextFileForChatArgs>();
  Body<ApplyPendingUpdateNowArgs> apply_pending_update_now =
      not_available<ApplyPendingUpdateNowArgs>();
  Body<WriteTextFileWithDirsArgs> write_text_file_with_dirs =
      not_available<WriteTextFileWithDirsArgs>();
};

}  // namespace tvk
