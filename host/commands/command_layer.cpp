#include "commands/command_layer.h"

#include <cassert>
#include <exception>
#include <utility>

#include <fmt/format.h>

#include "commands/arg_reader.h"
#include "commands/command_table.h"

namespace tvk {
namespace {

// Decode, run the body, answer: the same for both kinds of command, on
// whatever thread runs it. Answers exactly once: every path ends in resolve
// or reject, and a throwing decoder or body is answered with its what().
template <typename Args>
void run_command(const Body<Args>& body, Call& call) {
  assert(call.name == command_name(Args::id));
  Reply& reply = call.reply;
  try {
    const ArgReader reader(command_name(Args::id), call.payload);
    Result<Args> args = Args::decode(reader);
    if (!args) return reply.reject(args.error().message());
    if (!body) return reply.reject(not_available_text(Args::id));
    Context context{call.caller, &reply};
    Result<Json> result = body(context, *args);
    if (!result) return reply.reject(result.error().message());
    reply.resolve(std::move(result).value());
  } catch (const std::exception& e) {
    reply.reject(e.what());
  } catch (...) {
    reply.reject(fmt::format("{} failed with an unknown exception", call.name));
  }
}

void run(CommandId id, const CommandBodies& b, Call& call) {
  switch (id) {
    case CommandId::fs_move: return run_command(b.fs_move, call);
    case CommandId::fs_copy: return run_command(b.fs_copy, call);
    case CommandId::oidc_login: return run_command(b.oidc_login, call);
    case CommandId::fs_get_info: return run_command(b.fs_get_info, call);
    case CommandId::fs_read_file: return run_command(b.fs_read_file, call);
    case CommandId::http_request: return run_command(b.http_request, call);
    case CommandId::fs_write_file: return run_command(b.fs_write_file, call);
    case CommandId::fs_edit_block: return run_command(b.fs_edit_block, call);
    case CommandId::fs_append_file: return run_command(b.fs_append_file, call);
    case CommandId::fs_delete_path: return run_command(b.fs_delete_path, call);
    case CommandId::get_credential: return run_command(b.get_credential, call);
    case CommandId::read_file_bytes: return run_command(b.read_file_bytes, call);
    case CommandId::write_text_file: return run_command(b.write_text_file, call);
    case CommandId::fs_search_files: return run_command(b.fs_search_files, call);
    case CommandId::take_screenshot: return run_command(b.take_screenshot, call);
    case CommandId::download_update: return run_command(b.download_update, call);
    case CommandId::fetch_public_url: return run_command(b.fetch_public_url, call);
    case CommandId::store_credential: return run_command(b.store_credential, call);
    case CommandId::read_file_content: return run_command(b.read_file_content, call);
    case CommandId::write_binary_file: return run_command(b.write_binary_file, call);
    case CommandId::fs_list_directory: return run_command(b.fs_list_directory, call);
    case CommandId::fs_search_content: return run_command(b.fs_search_content, call);
    case CommandId::open_external_url: return run_command(b.open_external_url, call);
    case CommandId::upload_attachment: return run_command(b.upload_attachment, call);
    case CommandId::abort_chat_stream: return run_command(b.abort_chat_stream, call);
    case CommandId::delete_credential: return run_command(b.delete_credential, call);
    case CommandId::get_install_locale: return run_command(b.get_install_locale, call);
    case CommandId::fs_create_directory: return run_command(b.fs_create_directory, call);
    case CommandId::update_tray_tooltip: return run_command(b.update_tray_tooltip, call);
    case CommandId::stream_chat_request: return run_command(b.stream_chat_request, call);
    case CommandId::oidc_cancel_callback: return run_command(b.oidc_cancel_callback, call);
    case CommandId::take_launch_deeplink: return run_command(b.take_launch_deeplink, call);
    case CommandId::read_browser_bookmarks: return run_command(b.read_browser_bookmarks, call);
    case CommandId::read_text_file_for_chat: return run_command(b.read_text_file_for_chat, call);
    case CommandId::apply_pending_update_now:
      return run_command(b.apply_pending_update_now, call);
    case CommandId::write_text_file_with_dirs:
      return run_command(b.write_text_file_with_dirs, call);
  }
  // Not reached: every id has its case (-Wswitch checks it).
  call.reply.reject(fmt::format("{} has no body", call.name));
}

}  // namespace

CommandLayer::CommandLayer(TaskRunner& runner, CommandBodies bodies, TaskRunner* file_worker)
    : runner_(runner), file_worker_(file_worker), bodies_(std::make_shared<const CommandBodies>(std::move(bodies))) {}

bool CommandLayer::invoke_handler(Call& call) {
  const std::optional<CommandId> id = find_command(call.name);
  if (!id) return false;

  const bool on_file_worker = file_worker_ && runs_on_file_worker(*id);
  if (command_info(*id).runs == Runs::sync && !on_file_worker) {
    Call owned = std::move(call);
    run(*id, *bodies_, owned);
    return true;  // `owned` and what is left of it are released here
  }

  // The whole call, payload still undecoded, moves into the task; the task's
  // handle is not kept. TaskRunner takes a copyable function, hence the
  // shared_ptr around the move-only call. If the task never runs, dropping
  // it drops the reply, which rejects, so the page still gets an answer.
  auto owned = std::make_shared<Call>(std::move(call));
  TaskRunner& runner = on_file_worker ? *file_worker_ : runner_;
  try {
    runner.spawn([bodies = bodies_, owned, id = *id] { run(id, *bodies, *owned); });
  } catch (const std::exception& e) {
    // The runner refused the task (shutting down, out of memory).
    owned->reply.reject(e.what());
  }
  return true;
}

}  // namespace tvk
