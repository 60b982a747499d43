#pragma once
// Every download the engine starts, from any web view of the backend's web context (pop-ups
// included). The engine's own default writes a file of the page's choosing into the download
// folder and replaces what is there; here nothing is written until the user picks a place in
// the save dialog. The bytes go to a temporary file beside the chosen one, which takes the
// chosen name only once the download is complete: the file there before is replaced at that
// moment and never otherwise, and a failed or cancelled download leaves no trace.

#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine_context.hpp"
#include "gobject_ptr.hpp"
#include "save_dialogs.hpp"
#include "signal_connection.hpp"

namespace shell::gtk {

// Main thread only.
class Downloads {
 public:
  Downloads(EngineContext& engine, SaveDialogs& dialogs);
  Downloads(const Downloads&) = delete;
  Downloads& operator=(const Downloads&) = delete;
  ~Downloads();

  // Stops every download still running and removes its temporary file.
  void cancel_all();

 private:
  struct Active;

  static void on_started(WebKitWebContext* context, WebKitDownload* download, gpointer self);
  static gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer self);
  static void on_failed(WebKitDownload* download, GError* error, gpointer self);
  static void on_finished(WebKitDownload* download, gpointer self);

  bool admits(WebKitDownload* download) const;
  void ask(Active& active, const char* suggested);
  void on_answer(WebKitDownload* download, SaveResult answer);
  void complete(Active& active);

  EngineContext& engine_;
  SaveDialogs& dialogs_;
  SignalConnection started_;
  std::unordered_map<WebKitDownload*, std::unique_ptr<Active>> active_;
  // Lets a dialog's answer find out whether this object still exists.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace shell::gtk
