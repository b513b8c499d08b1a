/*
 * Connects the functions of the files namespace to the command table by storing each one in the
 * CommandBodies member of the same name, so that a call through the table reaches it.
 */
#include "files/files_bodies.h"

#include "files/bookmarks.h"
#include "files/chat_files.h"
#include "files/dir_walk.h"
#include "files/fs_tools.h"
#include "files/screen_capture.h"

namespace tvk {

// Sets just the members listed here and leaves the rest of `bodies` as they were; a second call
// stores the same values again. A function whose signature does not fit its member fails to
// compile here.
void install_files_bodies(CommandBodies& bodies) {
  bodies.fs_read_file = files::fs_read_file;
  bodies.fs_write_file = files::fs_write_file;
  bodies.fs_append_file = files::fs_append_file;
  bodies.fs_edit_block = files::fs_edit_block;
  bodies.fs_delete_path = files::fs_delete_path;
  bodies.fs_create_directory = files::fs_create_directory;
  bodies.fs_move = files::fs_move;
  bodies.fs_copy = files::fs_copy;
  bodies.fs_get_info = files::fs_get_info;
  bodies.fs_list_directory = files::fs_list_directory;
  bodies.fs_search_files = files::fs_search_files;
  bodies.fs_search_content = files::fs_search_content;
  bodies.read_file_content = files::read_file_content;
  bodies.read_file_bytes = files::read_file_bytes;
  bodies.read_text_file_for_chat = files::read_text_file_for_chat;
  bodies.write_text_file = files::write_text_file;
  bodies.write_text_file_with_dirs = files::write_text_file_with_dirs;
  bodies.write_binary_file = files::write_binary_file;
  bodies.read_browser_bookmarks = files::read_browser_bookmarks;
  bodies.take_screenshot = files::take_screenshot;
}

}  // namespace tvk
