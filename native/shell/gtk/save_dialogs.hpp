#pragma once
// Save dialogs, for callers on other threads and for the main thread's own downloads. Each
// request is settled exactly once: by the user's answer, by an error when the loop ends with
// the dialog still open, or by an error when the request is dropped before its dialog opened.

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "shell/result.hpp"

namespace shell::gtk {

// The chosen path, or none when the user cancelled.
using SaveResult = Result<std::optional<std::string>>;

class SaveRequest {
 public:
  explicit SaveRequest(std::function<void(SaveResult)> answer) : answer_(std::move(answer)) {}
  SaveRequest(const SaveRequest&) = delete;
  SaveRequest& operator=(const SaveRequest&) = delete;
  ~SaveRequest();

  void settle(SaveResult result);

 private:
  std::function<void(SaveResult)> answer_;
};

// Main thread only.
class SaveDialogs {
 public:
  SaveDialogs() = default;
  SaveDialogs(const SaveDialogs&) = delete;
  SaveDialogs& operator=(const SaveDialogs&) = delete;
  ~SaveDialogs() { abandon_all(); }

  // `parent` may be null: a dialog of its own, owned by no window.
  void open(const std::string& suggested_name, GtkWindow* parent, std::shared_ptr<SaveRequest> request);
  void abandon_all();

 private:
  static void on_response(GtkDialog* dialog, gint response, gpointer self);
  std::unordered_map<GtkWidget*, std::shared_ptr<SaveRequest>> open_;
};

}  // namespace shell::gtk
