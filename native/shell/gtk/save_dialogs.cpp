/*
 * Runs GTK save dialogs and routes each answer to a SaveRequest. A SaveRequest's callback is
 * cleared on first use, so later settles do nothing, and a request destroyed unsettled reports an
 * error. `open` keys each dialog widget to its request. `on_response` finds the dialog, removes
 * it, settles with the chosen path or none, then destroys the widget. `abandon_all` settles every
 * open request with an error.
 */
#include "save_dialogs.hpp"

#include <utility>

namespace shell::gtk {

// Has an effect only when nothing settled the request first, because `settle` empties `answer_`.
SaveRequest::~SaveRequest() { settle(make_error("the save dialog could not be shown")); }

void SaveRequest::settle(SaveResult result) {
  // Exchanging the callback out before calling it makes a second `settle` find it empty.
  if (auto answer = std::exchange(answer_, nullptr)) answer(std::move(result));
}

void SaveDialogs::open(const std::string& suggested_name, GtkWindow* parent,
                       std::shared_ptr<SaveRequest> request) {
  GtkWidget* dialog = gtk_file_chooser_dialog_new("Save", parent, GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel",
                                                  GTK_RESPONSE_CANCEL, "_Save", GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_file_chooser_set_current_name(chooser, suggested_name.c_str());
  // The handler gets `this`; the destructor's `abandon_all` destroys every dialog still open.
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), this);
  open_.emplace(dialog, std::move(request));
  gtk_widget_show(dialog);
}

void SaveDialogs::on_response(GtkDialog* dialog, gint response, gpointer self) {
  auto* dialogs = static_cast<SaveDialogs*>(self);
  auto found = dialogs->open_.find(GTK_WIDGET(dialog));
  // A dialog already removed, for example by `abandon_all`, is ignored.
  if (found == dialogs->open_.end()) return;
  std::shared_ptr<SaveRequest> request = std::move(found->second);
  dialogs->open_.erase(found);
  std::optional<std::string> path;
  // Cancel, close and any other response leave `path` empty, which means the user cancelled.
  if (response == GTK_RESPONSE_ACCEPT) {
    g_autofree char* chosen = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
    if (chosen) path = chosen;
  }
  request->settle(std::move(path));
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

void SaveDialogs::abandon_all() {
  // The map is emptied before any dialog is destroyed, so a response reaching `on_response` for
  // these dialogs finds nothing.
  auto open = std::exchange(open_, {});
  for (auto& [dialog, request] : open) {
    request->settle(make_error("the event loop ended before the dialog was answered"));
    gtk_widget_destroy(dialog);
  }
}

}  // namespace shell::gtk
