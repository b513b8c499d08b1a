/*
 * Builds GTK dialogs from JSON arguments and turns the user's response into one JSON answer.
 * run_dialog sends "open" and "save" to file_chooser and hands the rest to message_box. Both read
 * what they need from the arguments before showing the dialog, then return at once. What the
 * answer depends on later sits in a small job struct that the "response" handler shares. That
 * handler resolves the reply first and disposes of the dialog last.
 */
#include "shell/dialogs.h"

#include <memory>
#include <string>

#include "core/glib_ptr.h"
#include "shell/service_args.h"

namespace tvk {

namespace {

// [{name, extensions: ["pdf", "txt"]}] → one filter per entry.
void add_filters(GtkFileChooser* chooser, const Json& args) {
  // Filters are optional: a missing or non-array value leaves the chooser without any, and
  // malformed entries or extensions are skipped one by one instead of failing the request.
  auto filters = args.find("filters");
  if (filters == args.end() || !filters->is_array()) return;
  for (const auto& entry : *filters) {
    if (!entry.is_object()) continue;
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, text_arg(entry, "name").c_str());
    if (auto ext = entry.find("extensions"); ext != entry.end() && ext->is_array()) {
      for (const auto& e : *ext) {
        if (!e.is_string()) continue;
        // GTK wants glob patterns, so "pdf" becomes "*.pdf", while "*" stays as it is because
        // "*.*" would hide files without a dot.
        std::string pattern = e.get<std::string>() == "*" ? "*" : "*." + e.get<std::string>();
        gtk_file_filter_add_pattern(filter, pattern.c_str());
      }
    }
    gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
  }
}

// An existing directory only sets the starting folder. Other paths are split: "/home/me/a.txt"
// opens "/home/me" and, when saving, proposes "a.txt" as the name, even if that file does not
// exist yet.
void set_default_path(GtkFileChooser* chooser, const Json& args, bool saving) {
  std::string path = text_arg(args, "defaultPath");
  if (path.empty()) return;
  if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
    gtk_file_chooser_set_current_folder(chooser, path.c_str());
    return;
  }
  GCharPtr dir(g_path_get_dirname(path.c_str()));
  GCharPtr base(g_path_get_basename(path.c_str()));
  // For a bare name such as "a.txt" the directory part is ".", so relative paths leave the folder
  // to GTK.
  if (g_path_is_absolute(path.c_str())) gtk_file_chooser_set_current_folder(chooser, dir.get());
  // GTK accepts a proposed name only in the save and create-folder modes, hence the check.
  if (saving) gtk_file_chooser_set_current_name(chooser, base.get());
}

struct ChooserJob {
  Reply reply;
  // Decides the shape of the answer: a list when true, a single path when false.
  bool multiple = false;
};

void file_chooser(GtkWindow* parent, bool saving, const Json& args, Reply reply) {
  // "directory" and "multiple" count only when opening; GTK does not allow multiple selection in
  // save mode.
  bool directory = !saving && bool_arg(args, "directory");
  GtkFileChooserAction action = saving      ? GTK_FILE_CHOOSER_ACTION_SAVE
                                : directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                            : GTK_FILE_CHOOSER_ACTION_OPEN;
  std::string title = text_arg(args, "title", saving ? "Save" : "Open");
  GtkFileChooserNative* native = gtk_file_chooser_native_new(title.c_str(), parent, action, nullptr, nullptr);
  auto* chooser = GTK_FILE_CHOOSER(native);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  auto job = std::make_shared<ChooserJob>(std::move(reply), !saving && bool_arg(args, "multiple"));
  gtk_file_chooser_set_select_multiple(chooser, job->multiple);
  add_filters(chooser, args);
  set_default_path(chooser, args, saving);
  // The handler owns the job; it goes with the dialog.
  connect_signal<void, GtkNativeDialog*, int>(native, "response", [job](GtkNativeDialog* dialog, int response) {
                     // Stays null for every response other than accept, which is how cancelling is
                     // reported.
                     Json answer = nullptr;
                     if (response == GTK_RESPONSE_ACCEPT) {
                       GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
                       Json paths = Json::array();
                       for (GSList* l = files; l; l = l->next) {
                         // The JSON array copies the string, so the GLib one can be freed right
                         // after; g_slist_free below releases only the list's links.
                         paths.push_back(static_cast<char*>(l->data));
                         g_free(l->data);
                       }
                       g_slist_free(files);
                       // With "multiple" set, one chosen file still gives a list of one; without
                       // it the first path goes out as a plain string.
                       if (job->multiple) {
                         answer = std::move(paths);
                       } else if (!paths.empty()) {
                         answer = paths[0];
                       }
                     }
                     job->reply.resolve(std::move(answer));
                     // Drops the reference gtk_file_chooser_native_new returned. Native choosers
                     // are not owned by GTK as windows are, so without this the dialog would leak.
                     g_object_unref(dialog);
                   }).release();
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

struct MessageJob {
  Reply reply;
  // True for yes/no answers; false makes the reply null whichever way the box was closed.
  bool question = false;
};

// Unknown or empty kinds fall back to the info style. Questions never get here, as they have a
// style of their own.
GtkMessageType message_type(const std::string& kind) {
  if (kind == "warning") return GTK_MESSAGE_WARNING;
  if (kind == "error") return GTK_MESSAGE_ERROR;
  return GTK_MESSAGE_INFO;
}

void message_box(GtkWindow* parent, std::string_view op, const Json& args, Reply reply) {
  bool question = op != "message";
  // The text goes through "%s" so that a percent sign in it is not read as a format, and GTK adds
  // no buttons because the labels come from the arguments.
  GtkWidget* dialog = gtk_message_dialog_new(
      parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      question ? GTK_MESSAGE_QUESTION : message_type(text_arg(args, "kind")), GTK_BUTTONS_NONE, "%s",
      text_arg(args, "message").c_str());
  std::string title = text_arg(args, "title");
  if (!title.empty()) gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  if (!question) {
    gtk_dialog_add_button(GTK_DIALOG(dialog), text_arg(args, "okLabel", "OK").c_str(), GTK_RESPONSE_OK);
  } else if (op == "ask") {
    gtk_dialog_add_button(GTK_DIALOG(dialog), text_arg(args, "cancelLabel", "No").c_str(), GTK_RESPONSE_NO);
    // Yes and OK are the two response codes the handler below counts as agreement, so a new
    // affirmative button must use one of them.
    gtk_dialog_add_button(GTK_DIALOG(dialog), text_arg(args, "okLabel", "Yes").c_str(), GTK_RESPONSE_YES);
  } else {
    gtk_dialog_add_button(GTK_DIALOG(dialog), text_arg(args, "cancelLabel", "Cancel").c_str(),
                          GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(dialog), text_arg(args, "okLabel", "OK").c_str(), GTK_RESPONSE_OK);
  }
  auto job = std::make_shared<MessageJob>(std::move(reply), question);
  connect_signal<void, GtkDialog*, int>(dialog, "response", [job](GtkDialog* d, int response) {
                     // Closing the box with Escape or the window's close button gives a different
                     // response code, so a question then answers false, just like No or Cancel.
                     bool yes = response == GTK_RESPONSE_OK || response == GTK_RESPONSE_YES;
                     job->reply.resolve(job->question ? Json(yes) : Json(nullptr));
                     // GTK holds its own reference to a toplevel window, so the box is destroyed
                     // rather than unreferenced.
                     gtk_widget_destroy(GTK_WIDGET(d));
                   }).release();
  gtk_widget_show(dialog);
}

}  // namespace

void run_dialog(GtkWindow* parent, std::string_view op, const Json& args, Reply reply) {
  if (op == "open" || op == "save") {
    file_chooser(parent, op == "save", args, std::move(reply));
  } else {
    message_box(parent, op, args, std::move(reply));
  }
}

}  // namespace tvk
