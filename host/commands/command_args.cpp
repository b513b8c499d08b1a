/*
 * Builds each command's typed argument record from an ArgReader. The decoders read one key after
 * another and return at the first failure, so the order of the reads decides which error the page
 * sees. Key names are the page's camelCase spelling, while the locals use snake_case. The records
 * are filled by position, so the values in the braces must follow the field order of the struct.
 */
#include "commands/command_args.h"

#include <utility>

namespace tvk {

// An empty object reports only src, because dst is not read after that failure. Both fields are
// strings, so swapping them in the braces would still compile and reverse the move.
Result<FsMoveArgs> FsMoveArgs::decode(const ArgReader& in) {
  TRY(std::string src, in.text("src"));
  TRY(std::string dst, in.text("dst"));
  return FsMoveArgs{std::move(src), std::move(dst)};
}

// Has the same shape as FsMoveArgs but stays its own type, since the default body finds its
// command through the id of the argument type.
Result<FsCopyArgs> FsCopyArgs::decode(const ArgReader& in) {
  TRY(std::string src, in.text("src"));
  TRY(std::string dst, in.text("dst"));
  return FsCopyArgs{std::move(src), std::move(dst)};
}

Result<OidcLoginArgs> OidcLoginArgs::decode(const ArgReader& in) {
  TRY(std::string url, in.text("url"));
  // Required, with no default: a call without timeoutSecs fails here and never reaches the login
  // body.
  TRY(std::uint64_t timeout_secs, in.count64("timeoutSecs"));
  return OidcLoginArgs{std::move(url), timeout_secs};
}

Result<FsGetInfoArgs> FsGetInfoArgs::decode(const ArgReader& in) {
  TRY(std::string path, in.text("path"));
  return FsGetInfoArgs{std::move(path)};
}

Result<FsReadFileArgs> FsReadFileArgs::decode(const ArgReader& in) {
  TRY(std::string path, in.text("path"));
  return FsReadFileArgs{std::move(path)};
}

// The whole request sits under the single key req. Its url or headers at the top level of the
// payload would not be found.
Result<HttpRequestArgs> HttpRequestArgs::decode(const ArgReader& in) {
  TRY(ApiRequest req, in.api_request("req"));
  return HttpRequestArgs{std::move(req)};
}

Result<FsWriteFileArgs> FsWriteFileArgs::decode(const ArgReader& in) {
  TRY(std::string path, in.text("path"));
  // Read as a JSON string, unlike the contents of WriteBinaryFileArgs, which is a list of bytes
  // under the same key name.
  TRY(std::string contents, in.text("contents"));
  return FsWriteFileArgs{std::move(path), std::move(contents)};
}

Result<FsEditBlockArgs> FsEditBlockArgs::decode(const ArgReader& in) {
  TRY(std::string path, in.text("path"));
  // Old text comes before new text both here and in the braces. The two have the same type, so the
  // compiler would not notice an exchange.
  TRY(std::string old_text, in.text("oldText"));
  TRY(std::string new_text, in.text("newText"));
  return FsEditBlockArgs{std::move(path), std::move(old_text), std::move(new_text)};
}

Result<FsAppendFileArgs> FsAppendFileArgs::decode(const ArgReader& in) {
  TRY(std::string path, in.text("path"));
  TRY(std::string contents, in.text("contents"));
  return FsAppendFileArgs{std::move(path), std::move(contents)};
}

Result<FsDeletePathArgs> FsDeletePathArgs::decode(const ArgReader& in) {
  TRY(std::string path, in.text("path"));
  return FsDeletePathArgs{std::move(path)};
}

Result<GetCredentialArgs> GetCredentialArgs::decode(const ArgReader& in) {
  // The argument itself is called "key"; this is not the reader's own key parameter.
  TRY(std::string key, in.text("key"));
  return GetCredentialArgs{std::move(key)};
}

Result<ReadFileBytesArgs> ReadFileBytesArgs::decode(const ArgReader& in) {
  TRY(std::string path, in.text("path"));
  return ReadFileBytesArgs{std::move(path)};
}

Result<WriteTextFileArgs> WriteTextFileArgs::decode(const ArgReader& in) {
  TRY(std::string path, in.text("path"));
  TRY(std::string contents, in.text("contents"));
  return WriteTextFileArgs{std::move(path), std::move(contents)};
}

Result<FsSearchFilesArgs> FsSearchFilesArgs::decode(const ArgReader& in) {
  TRY(std::string root, in.text("root"));
  TRY(std::string pattern, in.text("pattern"));
  // Absent or null stays an empty optional, so the choice of a limit is left to the body.
  TRY(std::optional<std::uint32_t> max_results, in.optional_count32("maxResults"));
  return FsSearchFilesArgs{std::move(root), std::move(pattern), max_results};
}

// Takes no arguments and never touches the reader, so it can't fail. Even a raw bytes payload is
// accepted, because that check happens only when a key is looked up. The other decoders with an
// unnamed parameter behave the same way.
Result<TakeScreenshotArgs> TakeScreenshotArgs::decode(const ArgReader&) {
  return TakeScreenshotArgs{};
}

Result<DownloadUpdateArgs> DownloadUpdateArgs::decode(const ArgReader& in) {
  TRY(std::string url, in.text("url"));
  // Decoded as plain text like its neighbours; nothing at this point looks at its length or its
  // characters.
  TRY(std::string expected_sha256, in.text("expectedSha256"));
  TRY(std::string version, in.text("version"));
  return DownloadUpdateArgs{std::move(url), std::move(expected_sha256), std::move(version)};
}

Result<FetchPublicUrlArgs> FetchPublicUrlArgs::decode(const ArgReader& in) {
  TRY(std::string url, in.text("url"));
  return FetchPublicUrlArgs{std::move(url)};
}

// Both parts are required, so a call without value is rejected here and not taken as a request to
// clear the entry.
Result<StoreCredentialArgs> StoreCredentialArgs::decode(const ArgReader& in) {
  TRY(std::string key, in.text("key"));
  TRY(std::string value, in.text("value"));
  return StoreCredentialArgs{std::move(key), std::move(value)};
}

Result<ReadFileContentArgs> ReadFileContentArgs::decode(const ArgReader& in) {
  TRY(std::string path, in.text("path"));
  return ReadFileContentArgs{std::move(path)};
}

Result<WriteBinaryFileArgs> WriteBinaryFileArgs::decode(const ArgReader& in) {
  TRY(std::string path, in.text("path"));
  // The bytes come from a list inside the JSON object. A raw bytes payload would already fail at
  // path, as it has no keys.
  TRY(Bytes contents, in.bytes("contents"));
  return WriteBinaryFileArgs{std::move(path), std::move(contents)};
}

Result<FsListDirectoryArgs> FsListDirectoryArgs::decode(const ArgReader& in) {
  TRY(std::string path, in.text("path"));
  // Three states reach the body: true, false and not given. For {"path": "/a", "recursive": null}
  // both options arrive empty.
  TRY(std::optional<bool> recursive, in.optional_boolean("recursive"));
  TRY(std::optional<std::uint32_t> max_depth, in.optional_count32("maxDepth"));
  return FsListDirectoryArgs{std::move(path), recursive, max_depth};
}

Result<FsSearchContentArgs> FsSearchContentArgs::decode(const ArgReader& in) {
  TRY(std::string root, in.text("root"));
  TRY(std::string query, in.text("query"));
  TRY(std::optional<std::uint32_t> max_results, in.optional_count32("maxResults"));
  // A missing list arrives as an empty optional, which the body can tell apart from a list that
  // was given.
  TRY(std::optional<std::vector<std::string>> extensions, in.optional_text_list("extensions"));
  return FsSearchContentArgs{std::move(root), std::move(query), max_results,
                             std::move(extensions)};
}

Result<OpenExternalUrlArgs> OpenExternalUrlArgs::decode(const ArgReader& in) {
  TRY(std::string url, in.text("url"));
  return OpenExternalUrlArgs{std::move(url)};
}

// The byte list, likely the largest argument, is read last, so a missing url, token or filename is
// reported without decoding it.
Result<UploadAttachmentArgs> UploadAttachmentArgs::decode(const ArgReader& in) {
  TRY(std::string url, in.text("url"));
  TRY(std::string token, in.text("token"));
  TRY(std::string filename, in.text("filename"));
  TRY(Bytes data, in.bytes("data"));
  // Moving hands over the decoded buffers instead of copying a whole attachment.
  return UploadAttachmentArgs{std::move(url), std::move(token), std::move(filename),
                              std::move(data)};
}

Result<AbortChatStreamArgs> AbortChatStreamArgs::decode(const ArgReader&) {
  return AbortChatStreamArgs{};
}

Result<DeleteCredentialArgs> DeleteCredentialArgs::decode(const ArgReader& in) {
  TRY(std::string key, in.text("key"));
  return DeleteCredentialArgs{std::move(key)};
}

Result<GetInstallLocaleArgs> GetInstallLocaleArgs::decode(const ArgReader&) {
  return GetInstallLocaleArgs{};
}

Result<FsCreateDirectoryArgs> FsCreateDirectoryArgs::decode(const ArgReader& in) {
  TRY(std::string path, in.text("path"));
  return FsCreateDirectoryArgs{std::move(path)};
}

Result<UpdateTrayTooltipArgs> UpdateTrayTooltipArgs::decode(const ArgReader& in) {
  TRY(std::string text, in.text("text"));
  return UpdateTrayTooltipArgs{std::move(text)};
}

// Reads the same req record as HttpRequestArgs. An error still names the right command, since that
// name comes from the reader.
Result<StreamChatRequestArgs> StreamChatRequestArgs::decode(const ArgReader& in) {
  TRY(ApiRequest req, in.api_request("req"));
  return StreamChatRequestArgs{std::move(req)};
}

Result<OidcCancelCallbackArgs> OidcCancelCallbackArgs::decode(const ArgReader&) {
  return OidcCancelCallbackArgs{};
}

Result<TakeLaunchDeeplinkArgs> TakeLaunchDeeplinkArgs::decode(const ArgReader&) {
  return TakeLaunchDeeplinkArgs{};
}

Result<ReadBrowserBookmarksArgs> ReadBrowserBookmarksArgs::decode(const ArgReader&) {
  return ReadBrowserBookmarksArgs{};
}

// Only the path is decoded here; whether it can be read is found out by the body.
Result<ReadTextFileForChatArgs> ReadTextFileForChatArgs::decode(const ArgReader& in) {
  TRY(std::string path, in.text("path"));
  return ReadTextFileForChatArgs{std::move(path)};
}

Result<ApplyPendingUpdateNowArgs> ApplyPendingUpdateNowArgs::decode(const ArgReader&) {
  return ApplyPendingUpdateNowArgs{};
}

// Takes the same keys as WriteTextFileArgs. The difference between the two commands lies in their
// bodies, so a change to the accepted arguments has to be made in both decoders.
Result<WriteTextFileWithDirsArgs> WriteTextFileWithDirsArgs::decode(const ArgReader& in) {
  TRY(std::string path, in.text("path"));
  TRY(std::string contents, in.text("contents"));
  return WriteTextFileWithDirsArgs{std::move(path), std::move(contents)};
}

}  // namespace tvk
