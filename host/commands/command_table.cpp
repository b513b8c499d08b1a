/*
 * Turns a command name into its id by switching on the length and comparing the name with the few
 * literals of that length. Two compile-time checks tie this hand-written switch to kCommandTable:
 * one proves that each entry sits at the index of its id, the other runs every table name through
 * the same matcher. A command added to the table without a matching case here therefore stops the
 * build. The lookup keeps no state.
 */
#include "commands/command_table.h"

#include <string>

namespace tvk {
namespace {

// command_info indexes the table directly with the id, so an entry out of place would hand back
// another command's row. Lengths may repeat but not shrink: "fs_move" and "fs_copy" are both 7
// long and pass, while a 7 after a 10 fails.
constexpr bool table_is_in_dispatch_order() {
  for (std::size_t i = 0; i < kCommandTable.size(); ++i) {
    if (static_cast<std::size_t>(kCommandTable[i].id) != i) return false;
    if (i > 0 && kCommandTable[i].name.size() < kCommandTable[i - 1].name.size()) return false;
  }
  return true;
}
static_assert(table_is_in_dispatch_order(), "ids follow the table, names sorted by length");

// `name` (already known to be L bytes long) equals the literal. With L a
// constant the compiler turns the comparison (a builtin memcmp) into a few
// 4/8/16-byte compares; being constexpr, the whole match is checked against
// the table below at compile time.
template <std::size_t L, std::size_t N>
constexpr bool is(const char* name, const char (&literal)[N]) noexcept {
  // N counts the terminating zero: "fs_move" is a char[8], so N - 1 is 7. Without this check, a
  // literal filed under too small a length would match on its prefix alone.
  static_assert(N - 1 == L, "the literal's length must match its case");
  // Reads L bytes from `name` with no bounds check, so it may be called only under the case for
  // that length.
  return std::char_traits<char>::compare(name, literal, L) == 0;
}

// For "fs_copy" the size 7 selects the first case, the comparison with "fs_move" fails and the
// next one returns the id. A name of a listed length that equals none of its literals breaks out
// to the nullopt at the end.
constexpr std::optional<CommandId> match(std::string_view name) noexcept {
  using I = CommandId;
  // An empty view may have a null data pointer. That does no harm, as size 0 goes to the default
  // case and `p` is never read.
  const char* p = name.data();
  // Lengths 8, 9 and 21 and anything outside 7..25 have no command.
  switch (name.size()) {
    case 7:
      if (is<7>(p, "fs_move")) return I::fs_move;
      if (is<7>(p, "fs_copy")) return I::fs_copy;
      break;
    case 10:
      if (is<10>(p, "oidc_login")) return I::oidc_login;
      break;
    case 11:
      if (is<11>(p, "fs_get_info")) return I::fs_get_info;
      break;
    case 12:
      if (is<12>(p, "fs_read_file")) return I::fs_read_file;
      if (is<12>(p, "http_request")) return I::http_request;
      break;
    case 13:
      if (is<13>(p, "fs_write_file")) return I::fs_write_file;
      if (is<13>(p, "fs_edit_block")) return I::fs_edit_block;
      break;
    case 14:
      if (is<14>(p, "fs_append_file")) return I::fs_append_file;
      if (is<14>(p, "fs_delete_path")) return I::fs_delete_path;
      if (is<14>(p, "get_credential")) return I::get_credential;
      break;
    case 15:
      if (is<15>(p, "read_file_bytes")) return I::read_file_bytes;
      if (is<15>(p, "write_text_file")) return I::write_text_file;
      if (is<15>(p, "fs_search_files")) return I::fs_search_files;
      if (is<15>(p, "take_screenshot")) return I::take_screenshot;
      if (is<15>(p, "download_update")) return I::download_update;
      break;
    case 16:
      if (is<16>(p, "fetch_public_url")) return I::fetch_public_url;
      if (is<16>(p, "store_credential")) return I::store_credential;
      break;
    // The largest group: a name of 17 characters costs at most eight comparisons.
    case 17:
      if (is<17>(p, "read_file_content")) return I::read_file_content;
      if (is<17>(p, "write_binary_file")) return I::write_binary_file;
      if (is<17>(p, "fs_list_directory")) return I::fs_list_directory;
      if (is<17>(p, "fs_search_content")) return I::fs_search_content;
      if (is<17>(p, "open_external_url")) return I::open_external_url;
      if (is<17>(p, "upload_attachment")) return I::upload_attachment;
      if (is<17>(p, "abort_chat_stream")) return I::abort_chat_stream;
      if (is<17>(p, "delete_credential")) return I::delete_credential;
      break;
    case 18:
      if (is<18>(p, "get_install_locale")) return I::get_install_locale;
      break;
    case 19:
      if (is<19>(p, "fs_create_directory")) return I::fs_create_directory;
      if (is<19>(p, "update_tray_tooltip")) return I::update_tray_tooltip;
      if (is<19>(p, "stream_chat_request")) return I::stream_chat_request;
      break;
    case 20:
      if (is<20>(p, "oidc_cancel_callback")) return I::oidc_cancel_callback;
      if (is<20>(p, "take_launch_deeplink")) return I::take_launch_deeplink;
      break;
    case 22:
      if (is<22>(p, "read_browser_bookmarks")) return I::read_browser_bookmarks;
      break;
    case 23:
      if (is<23>(p, "read_text_file_for_chat")) return I::read_text_file_for_chat;
      break;
    case 24:
      if (is<24>(p, "apply_pending_update_now")) return I::apply_pending_update_now;
      break;
    case 25:
      if (is<25>(p, "write_text_file_with_dirs")) return I::write_text_file_with_dirs;
      break;
    default:
      break;
  }
  return std::nullopt;
}

// An empty optional compares unequal to any id, so a name the switch misses fails here just as a
// name mapped to the wrong id does.
constexpr bool every_name_matches_its_entry() {
  for (const CommandInfo& info : kCommandTable) {
    if (match(info.name) != info.id) return false;
  }
  return true;
}
static_assert(every_name_matches_its_entry());

}  // namespace

// Runtime lookups go through the very function the assertions ran, so what they prove holds here
// too.
std::optional<CommandId> find_command(std::string_view name) noexcept { return match(name); }

}  // namespace tvk
