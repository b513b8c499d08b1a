/*
 * Supplies a full set of command bodies that do no real work, so tests can see what the command
 * layer decoded. When a body runs, it records its command's name, lets the optional hook fail it,
 * and otherwise turns its argument record back into JSON. One overload per record spells out the
 * payload keys and passes each member on to the overload for its type. The factory at the end ties
 * one such body to each command. All bodies write to the caller's vector by reference, so that
 * vector must outlive them.
 */
#include "echo_bodies.h"

namespace tvk::testing {

Json echo(const std::string& v) { return v; }
// A string literal passed to echo would land here and not in the text overload, since pointer to
// bool is a standard conversion and takes precedence over building a std::string.
Json echo(bool v) { return v; }
Json echo(std::uint32_t v) { return v; }
// Stays an unsigned 64-bit integer, so 18446744073709551615 is echoed as that number and not as a
// negative or rounded one.
Json echo(std::uint64_t v) { return v; }
// Gives an array of numbers such as [0, 1, 255], the form in which the tests send bytes.
Json echo(const Bytes& v) { return Json(v); }
// The parentheses matter: with braces the JSON library may take the vector as one element and wrap
// it in a second array.
Json echo(const std::vector<std::string>& v) { return Json(v); }
Json echo(const ApiRequest& v) {
  // Starts as an object so that a request without headers echoes {} and not null.
  Json headers = Json::object();
  // Assignment by name keeps one entry per name; if a name came twice, the later value would stay.
  for (const auto& [name, value] : v.headers) headers[name] = value;
  return {{"url", v.url}, {"method", v.method}, {"headers", headers}, {"body", echo(v.body)}};
}

// The argument records' echoes, in this namespace so that they overload the
// member echoes above.
static Json echo(const FsMoveArgs& a) { return {{"src", echo(a.src)}, {"dst", echo(a.dst)}}; }
static Json echo(const FsCopyArgs& a) { return {{"src", echo(a.src)}, {"dst", echo(a.dst)}}; }
static Json echo(const OidcLoginArgs& a) {
  // The keys repeat the payload's spelling, camel case included. The tests compare whole objects,
  // so a key misspelled or left out here fails the command's round trip.
  return {{"url", echo(a.url)}, {"timeoutSecs", echo(a.timeoutSecs)}};
}
// The outer braces hold a list with one pair, which the JSON library turns into an object. With a
// single pair of braces the result would be the two-element array ["path", value].
static Json echo(const FsGetInfoArgs& a) { return {{"path", echo(a.path)}}; }
static Json echo(const FsReadFileArgs& a) { return {{"path", echo(a.path)}}; }
static Json echo(const HttpRequestArgs& a) { return {{"req", echo(a.req)}}; }
static Json echo(const FsWriteFileArgs& a) {
  return {{"path", echo(a.path)}, {"contents", echo(a.contents)}};
}
static Json echo(const FsEditBlockArgs& a) {
  // If oldText and newText were swapped here, nothing but the round trip would show it: the tests
  // send each text key a value that contains its own name.
  return {{"path", echo(a.path)}, {"oldText", echo(a.oldText)}, {"newText", echo(a.newText)}};
}
static Json echo(const FsAppendFileArgs& a) {
  return {{"path", echo(a.path)}, {"contents", echo(a.contents)}};
}
static Json echo(const FsDeletePathArgs& a) { return {{"path", echo(a.path)}}; }
static Json echo(const GetCredentialArgs& a) { return {{"key", echo(a.key)}}; }
static Json echo(const ReadFileBytesArgs& a) { return {{"path", echo(a.path)}}; }
static Json echo(const WriteTextFileArgs& a) {
  return {{"path", echo(a.path)}, {"contents", echo(a.contents)}};
}
static Json echo(const FsSearchFilesArgs& a) {
  return {{"root", echo(a.root)}, {"pattern", echo(a.pattern)},
          {"maxResults", echo(a.maxResults)}};
}
// There are no members to echo. The empty object matches the payload the tests build for a command
// without arguments; null would not.
static Json echo(const TakeScreenshotArgs&) { return Json::object(); }
static Json echo(const DownloadUpdateArgs& a) {
  return {{"url", echo(a.url)}, {"expectedSha256", echo(a.expectedSha256)},
          {"version", echo(a.version)}};
}
static Json echo(const FetchPublicUrlArgs& a) { return {{"url", echo(a.url)}}; }
static Json echo(const StoreCredentialArgs& a) { return {{"key", echo(a.key)}, {"value", echo(a.value)}}; }
static Json echo(const ReadFileContentArgs& a) { return {{"path", echo(a.path)}}; }
static Json echo(const WriteBinaryFileArgs& a) {
  return {{"path", echo(a.path)}, {"contents", echo(a.contents)}};
}
static Json echo(const FsListDirectoryArgs& a) {
  // A std::optional member goes through the template in the header: without a value it echoes
  // null, so its key is still present in the answer.
  return {{"path", echo(a.path)}, {"recursive", echo(a.recursive)},
          {"maxDepth", echo(a.maxDepth)}};
}
static Json echo(const FsSearchContentArgs& a) {
  return {{"root", echo(a.root)}, {"query", echo(a.query)}, {"maxResults", echo(a.maxResults)},
          {"extensions", echo(a.extensions)}};
}
static Json echo(const OpenExternalUrlArgs& a) { return {{"url", echo(a.url)}}; }
static Json echo(const UploadAttachmentArgs& a) {
  return {{"url", echo(a.url)}, {"token", echo(a.token)}, {"filename", echo(a.filename)},
          {"data", echo(a.data)}};
}
static Json echo(const AbortChatStreamArgs&) { return Json::object(); }
static Json echo(const DeleteCredentialArgs& a) { return {{"key", echo(a.key)}}; }
static Json echo(const GetInstallLocaleArgs&) { return Json::object(); }
static Json echo(const FsCreateDirectoryArgs& a) { return {{"path", echo(a.path)}}; }
static Json echo(const UpdateTrayTooltipArgs& a) { return {{"text", echo(a.text)}}; }
static Json echo(const StreamChatRequestArgs& a) { return {{"req", echo(a.req)}}; }
static Json echo(const OidcCancelCallbackArgs&) { return Json::object(); }
static Json echo(const TakeLaunchDeeplinkArgs&) { return Json::object(); }
static Json echo(const ReadBrowserBookmarksArgs&) { return Json::object(); }
static Json echo(const ReadTextFileForChatArgs& a) { return {{"path", echo(a.path)}}; }
static Json echo(const ApplyPendingUpdateNowArgs&) { return Json::object(); }
static Json echo(const WriteTextFileWithDirsArgs& a) {
  return {{"path", echo(a.path)}, {"contents", echo(a.contents)}};
}

namespace {

// Makes the body for one argument record. The recorded name comes from Args::id and not from the
// CommandBodies member the body is assigned to, so a record tied to the wrong command would show
// in `ran`.
template <typename Args>
Body<Args> echo_body(std::vector<std::string>& ran, const EchoHook& hook) {
  // Capturing ran by reference refers to the caller's vector itself, while the hook is copied and
  // each body owns its copy.
  return [&ran, hook](Context&, const Args& args) -> Result<Json> {
    // Recorded before the hook is asked, so a command that the hook fails or throws from still
    // counts as having run.
    ran.emplace_back(command_name(Args::id));
    // The default hook is an empty std::function, and calling one throws std::bad_function_call.
    if (hook) {
      // Only nullopt lets the body go on to its echo; an empty string is still a value and so
      // makes the body fail.
      if (std::optional<std::string> error = hook(command_name(Args::id))) return Error(*error);
    }
    return echo(args);
  };
}

}  // namespace

// The list is kept by hand. A command without a line here keeps its default body, which answers
// that it is not available, and its round trip test then fails.
CommandBodies echo_bodies(std::vector<std::string>& ran, EchoHook hook) {
  CommandBodies b;
  b.fs_move = echo_body<FsMoveArgs>(ran, hook);
  b.fs_copy = echo_body<FsCopyArgs>(ran, hook);
  b.oidc_login = echo_body<OidcLoginArgs>(ran, hook);
  b.fs_get_info = echo_body<FsGetInfoArgs>(ran, hook);
  b.fs_read_file = echo_body<FsReadFileArgs>(ran, hook);
  b.http_request = echo_body<HttpRequestArgs>(ran, hook);
  b.fs_write_file = echo_body<FsWriteFileArgs>(ran, hook);
  b.fs_edit_block = echo_body<FsEditBlockArgs>(ran, hook);
  b.fs_append_file = echo_body<FsAppendFileArgs>(ran, hook);
  b.fs_delete_path = echo_body<FsDeletePathArgs>(ran, hook);
  b.get_credential = echo_body<GetCredentialArgs>(ran, hook);
  b.read_file_bytes = echo_body<ReadFileBytesArgs>(ran, hook);
  b.write_text_file = echo_body<WriteTextFileArgs>(ran, hook);
  b.fs_search_files = echo_body<FsSearchFilesArgs>(ran, hook);
  b.take_screenshot = echo_body<TakeScreenshotArgs>(ran, hook);
  b.download_update = echo_body<DownloadUpdateArgs>(ran, hook);
  b.fetch_public_url = echo_body<FetchPublicUrlArgs>(ran, hook);
  b.store_credential = echo_body<StoreCredentialArgs>(ran, hook);
  b.read_file_content = echo_body<ReadFileContentArgs>(ran, hook);
  b.write_binary_file = echo_body<WriteBinaryFileArgs>(ran, hook);
  b.fs_list_directory = echo_body<FsListDirectoryArgs>(ran, hook);
  b.fs_search_content = echo_body<FsSearchContentArgs>(ran, hook);
  b.open_external_url = echo_body<OpenExternalUrlArgs>(ran, hook);
  b.upload_attachment = echo_body<UploadAttachmentArgs>(ran, hook);
  b.abort_chat_stream = echo_body<AbortChatStreamArgs>(ran, hook);
  b.delete_credential = echo_body<DeleteCredentialArgs>(ran, hook);
  b.get_install_locale = echo_body<GetInstallLocaleArgs>(ran, hook);
  b.fs_create_directory = echo_body<FsCreateDirectoryArgs>(ran, hook);
  b.update_tray_tooltip = echo_body<UpdateTrayTooltipArgs>(ran, hook);
  b.stream_chat_request = echo_body<StreamChatRequestArgs>(ran, hook);
  b.oidc_cancel_callback = echo_body<OidcCancelCallbackArgs>(ran, hook);
  b.take_launch_deeplink = echo_body<TakeLaunchDeeplinkArgs>(ran, hook);
  b.read_browser_bookmarks = echo_body<ReadBrowserBookmarksArgs>(ran, hook);
  b.read_text_file_for_chat = echo_body<ReadTextFileForChatArgs>(ran, hook);
  b.apply_pending_update_now = echo_body<ApplyPendingUpdateNowArgs>(ran, hook);
  b.write_text_file_with_dirs = echo_body<WriteTextFileWithDirsArgs>(ran, hook);
  return b;
}

}  // namespace tvk::testing
