// The 36 commands of the command layer: names, how each runs,
// and the payload keys it decodes, in dispatch order (by name length, then
// the order in which names of equal length are tried).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tvk {

enum class CommandId : std::uint8_t {
  fs_move,
  fs_copy,
  oidc_login,
  fs_get_info,
  fs_read_file,
  http_request,
  fs_write_file,
  fs_edit_block,
  fs_append_file,
  fs_delete_path,
  get_credential,
  read_file_bytes,
  write_text_file,
  fs_search_files,
  take_screenshot,
  download_update,
  fetch_public_url,
  store_credential,
  read_file_content,
  write_binary_file,
  fs_list_directory,
  fs_search_content,
  open_external_url,
  upload_attachment,
  abort_chat_stream,
  delete_credential,
  get_install_locale,
  fs_create_directory,
  update_tray_tooltip,
  stream_chat_request,
  oidc_cancel_callback,
  take_launch_deeplink,
  read_browser_bookmarks,
  read_text_file_for_chat,
  apply_pending_update_now,
  write_text_file_with_dirs,
};

inline constexpr std::size_t kCommandCount = 36;

// sync: decoded, run and answered on the calling (UI) thread.
// async: the whole call moves into a task; decoded and answered there.
enum class Runs : std::uint8_t { sync, async };

enum class ArgKind : std::uint8_t {
  text,                // JSON string; required
  optional_boolean,    // true/false; absent or null: none
  optional_count32,    // integer 0..4294967295; absent or null: none
  count64,             // integer 0..18446744073709551615; required
  optional_text_list,  // array of strings; absent or null: none
  bytes,               // array of integers 0..255; required
  api_request,         // the ApiRequest record; required
};

struct ArgSpec {
  std::string_view key;  // camelCase payload key
  ArgKind kind;
};

struct CommandInfo {
  CommandId id;
  std::string_view name;
  Runs runs;
  std::size_t arg_count;
  std::array<ArgSpec, 4> args;  // the first arg_count, in decoding order

  constexpr std::span<const ArgSpec> arguments() const { return {args.data(), arg_count}; }
};

namespace command_table_detail {
using K = ArgKind;
using R = Runs;
using I = CommandId;
constexpr CommandInfo entry(I id, std::string_view name, R runs) {
  return {id, name, runs, 0, {}};
}
constexpr CommandInfo entry(I id, std::string_view name, R runs, ArgSpec a) {
  return {id, name, runs, 1, {a}};
}
constexpr CommandInfo entry(I id, std::string_view name, R runs, ArgSpec a, ArgSpec b) {
  return {id, name, runs, 2, {a, b}};
}
constexpr CommandInfo entry(I id, std::string_view name, R runs, ArgSpec a, ArgSpec b,
                            ArgSpec c) {
  return {id, name, runs, 3, {a, b, c}};
}
constexpr CommandInfo entry(I id, std::string_view name, R runs, ArgSpec a, ArgSpec b,
                            ArgSpec c, ArgSpec d) {
  return {id, name, runs, 4, {a, b, c, d}};
}
}  // namespace command_table_detail

// `update_tray_tooltip` also takes the application handle, which comes from
// the caller, not from the payload, so it has no key here.
inline constexpr std::array<CommandInfo, kCommandCount> kCommandTable = [] {
  using namespace command_table_detail;
  const ArgSpec path{"path", K::text};
  const ArgSpec url{"url", K::text};
  const ArgSpec contents{"contents", K::text};
  const ArgSpec key{"key", K::text};
  const ArgSpec req{"req", K::api_request};
  return std::array<CommandInfo, kCommandCount>{
      entry(I::fs_move, "fs_move", R::sync, {"src", K::text}, {"dst", K::text}),
      entry(I::fs_copy, "fs_copy", R::sync, {"src", K::text}, {"dst", K::text}),
      entry(I::oidc_login, "oidc_login", R::async, url, {"timeoutSecs", K::count64}),
      entry(I::fs_get_info, "fs_get_info", R::sync, path),
      entry(I::fs_read_file, "fs_read_file", R::sync, path),
      entry(I::http_request, "http_request", R::async, req),
      entry(I::fs_write_file, "fs_write_file", R::sync, path, contents),
      entry(I::fs_edit_block, "fs_edit_block", R::sync, path, {"oldText", K::text},
            {"newText", K::text}),
      entry(I::fs_append_file, "fs_append_file", R::sync, path, contents),
      entry(I::fs_delete_path, "fs_delete_path", R::sync, path),
      entry(I::get_credential, "get_credential", R::sync, key),
      entry(I::read_file_bytes, "read_file_bytes", R::sync, path),
      entry(I::write_text_file, "write_text_file", R::sync, path, contents),
      entry(I::fs_search_files, "fs_search_files", R::sync, {"root", K::text},
            {"pattern", K::text}, {"maxResults", K::optional_count32}),
      entry(I::take_screenshot, "take_screenshot", R::sync),
      entry(I::download_update, "download_update", R::async, url,
            {"expectedSha256", K::text}, {"version", K::text}),
      entry(I::fetch_public_url, "fetch_public_url", R::async, url),
      entry(I::store_credential, "store_credential", R::sync, key, {"value", K::text}),
      entry(I::read_file_content, "read_file_content", R::sync, path),
      entry(I::write_binary_file, "write_binary_file", R::sync, path,
            {"contents", K::bytes}),
      entry(I::fs_list_directory, "fs_list_directory", R::sync, path,
            {"recursive", K::optional_boolean}, {"maxDepth", K::optional_count32}),
      entry(I::fs_search_content, "fs_search_content", R::sync, {"root", K::text},
            {"query", K::text}, {"maxResults", K::optional_count32},
            {"extensions", K::optional_text_list}),
      entry(I::open_external_url, "open_external_url", R::sync, url),
      entry(I::upload_attachment, "upload_attachment", R::async, url, {"token", K::text},
            {"filename", K::text}, {"data", K::bytes}),
      entry(I::abort_chat_stream, "abort_chat_stream", R::sync),
      entry(I::delete_credential, "delete_credential", R::sync, key),
      entry(I::get_install_locale, "get_install_locale", R::sync),
      entry(I::fs_create_directory, "fs_create_directory", R::sync, path),
      entry(I::update_tray_tooltip, "update_tray_tooltip", R::sync, {"text", K::text}),
      entry(I::stream_chat_request, "stream_chat_request", R::async, req),
      entry(I::oidc_cancel_callback, "oidc_cancel_callback", R::sync),
      entry(I::take_launch_deeplink, "take_launch_deeplink", R::sync),
      entry(I::read_browser_bookmarks, "read_browser_bookmarks", R::sync),
      entry(I::read_text_file_for_chat, "read_text_file_for_chat", R::sync, path),
      entry(I::apply_pending_update_now, "apply_pending_update_now", R::sync),
      entry(I::write_text_file_with_dirs, "write_text_file_with_dirs", R::sync, path,
            contents),
  };
}();

constexpr const CommandInfo& command_info(CommandId id) {
  return kCommandTable[static_cast<std::size_t>(id)];
}

constexpr std::string_view command_name(CommandId id) { return command_info(id).name; }

// The synchronous file commands. Given a file worker, the layer runs them
// there, one at a time in arrival order, so a walk of a large tree or a big
// read never holds up the windows. The screen capture stays on the UI thread.
constexpr bool runs_on_file_worker(CommandId id) {
  switch (id) {
    case CommandId::fs_move:
    case CommandId::fs_copy:
    case CommandId::fs_get_info:
    case CommandId::fs_read_file:
    case CommandId::fs_write_file:
    case CommandId::fs_edit_block:
    case CommandId::fs_append_file:
    case CommandId::fs_delete_path:
    case CommandId::read_file_bytes:
    case CommandId::write_text_file:
    case CommandId::fs_search_files:
    case CommandId::read_file_content:
    case CommandId::write_binary_file:
    case CommandId::fs_list_directory:
    case CommandId::fs_search_content:
    case CommandId::fs_create_directory:
    case CommandId::read_browser_bookmarks:
    case CommandId::read_text_file_for_chat:
    case CommandId::write_text_file_with_dirs:
      return true;
    default:
      return false;
  }
}

// The exact, case-sensitive match of a command name: one switch on the
// length, then fixed-width byte comparisons. Allocates nothing.
std::optional<CommandId> find_command(std::string_view name) noexcept;

}  // namespace tvk
