#pragma once
// Save dialogs opened for callers on other threads. Each request is settled exactly once: by
// the user's answer, by an error when the loop ends with the dialog still open, or by an
// error when the request is dropped before its dialog could open.

#include <gtk/gtk.h>

#include <future>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "shell/result.hpp"

namespace shell::gtk {

using SaveResult = Result<std::optional<std::string>>;

class SaveRequest {
 public:
  SaveRequest() = default;
  SaveRequest(const SaveRequest&) = delete;
  SaveRequest& operator=(const SaveRequest&) = delete;
  ~SaveRequest();

  std::future<SaveResult> result() { return promise_.get_future(); }
  void settle(SaveResult result);

 private:
  std::promise<SaveResult> promise_;
  bool settled_ = false;
};

// Main thread only.
class SaveDialogs {
 public:
  SaveDialogs() = default;
  SaveDialogs(const SaveDialogs&) = delete;
  SaveDialogs& operator=(const SaveDialogs&) = delete;
  ~SaveDialogs() { abandon_all(); }

  void open(const std::string& suggested_name, std::shared_ptr<SaveRequest> request);
  void abandon_all();

 private:
  static void on_response(GtkDialog* dialog, gint response, gpointer self);
  std::unordered_map<GtkWidget*, std::shared_ptr<SaveRequest>> open_;
};

}  // namespace shell::gtk
