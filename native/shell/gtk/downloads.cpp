/*
 * Sits between the engine's downloads and the save dialog. on_started records each download in
 * active_ and cancels it at once unless admits() passes. decide-destination opens a dialog, and
 * on_answer points the download at a fresh temporary file beside the chosen path. On finished,
 * complete() renames that file into place, or unlinks it and reports why. An entry of active_
 * lives until its download has finished and no dialog of it is open; alive_ makes an answer that
 * comes after destruction do nothing.
 */
#include "downloads.hpp"

#include <fcntl.h>
#include <glib/gstdio.h>
#include <libsoup/soup.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "desktop.hpp"
#include "download_name.hpp"
#include "download_source.hpp"

namespace shell::gtk {
namespace {

constexpr const char* kFailureTitle = "Download failed";

std::optional<std::string> header(WebKitURIRequest* request, const char* name) {
  SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
  const char* value = headers ? soup_message_headers_get_one(headers, name) : nullptr;
  return value ? std::optional<std::string>(value) : std::nullopt;
}

DownloadRequest request_of(WebKitDownload* download) {
  WebKitURIRequest* request = webkit_download_get_request(download);
  const char* uri = webkit_uri_request_get_uri(request);
  return DownloadRequest{uri ? uri : "", header(request, "Referer"), header(request, "Sec-Fetch-Site"),
                         header(request, "Sec-Fetch-Dest")};
}

// The URL of the view's committed top document: the back-forward list moves on only when a
// load commits, unlike the view's URI, which already names a load that is still provisional.
std::string top_document_uri(WebKitWebView* view) {
  WebKitBackForwardListItem* current =
      webkit_back_forward_list_get_current_item(webkit_web_view_get_back_forward_list(view));
  const char* uri = current ? webkit_back_forward_list_item_get_uri(current) : nullptr;
  return uri ? uri : "";
}

// Created here, so that it is ours alone to replace and remove: the engine deletes whatever
// lies at a download's destination when the download fails.
std::optional<std::string> create_temporary_beside(const std::string& destination, std::string& error) {
  g_autofree gchar* folder = g_path_get_dirname(destination.c_str());
  g_autofree gchar* pattern = g_build_filename(folder, ".download-XXXXXX", nullptr);
  // g_mkstemp_full replaces XXXXXX with a name no file has yet and creates it, so no existing file
  // is taken over; the leading dot hides it in the folder.
  int fd = g_mkstemp_full(pattern, O_RDWR | O_CLOEXEC, 0666);
  std::optional<std::string> path;
  if (fd >= 0) {
    // Only the path is kept: the engine writes to the URI it is given later.
    close(fd);
    path = pattern;
  } else {
    error = g_strerror(errno);
  }
  return path;
}

// The engine reports a body cut short by the server as a finished download; an identity-coded
// response that announced its length shows it.
bool received_everything(WebKitDownload* download) {
  WebKitURIResponse* response = webkit_download_get_response(download);
  if (!response) return false;
  auto expected = static_cast<gint64>(webkit_uri_response_get_content_length(response));
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  const char* encoding = headers ? soup_message_headers_get_one(headers, "Content-Encoding") : nullptr;
  bool identity = !encoding || g_ascii_strcasecmp(encoding, "identity") == 0;
  // With no positive length, or a coded body whose received size need not equal the announced one,
  // there is nothing to compare and the download counts as complete. Example: Content-Length 1000,
  // identity coding, 600 bytes received gives false.
  if (expected <= 0 || !identity) return true;
  return webkit_download_get_received_data_length(download) == static_cast<guint64>(expected);
}

void report_failure(const std::string& destination, const std::string& reason) {
  g_autofree gchar* name = g_filename_display_basename(destination.c_str());
  show_message_dialog(
      kFailureTitle, std::string("The file could not be saved as \u201c") + name + "\u201d: " + reason + ".");
}

}  // namespace

struct Downloads::Active {
  // Holds a reference, so the pointer that keys active_ stays valid while the entry lives.
  GObjectPtr<WebKitDownload> download;
  // Compared only: which view's question this is.
  WebKitWebView* view = nullptr;
  std::vector<SignalConnection> signals;
  // refused: admits() said no, so a destination question is answered by cancelling. asking: a save
  // dialog for it is open. ended: finished has been seen.
  bool refused = false;
  bool asking = false;
  bool ended = false;
  std::string destination;
  // Set by on_answer and emptied by complete() once it has renamed or removed the file.
  std::string temporary;
  // Unset while nothing failed; empty for a cancellation, which is removed quietly; otherwise the
  // reason shown to the user.
  std::optional<std::string> failure;
};

Downloads::Downloads(EngineContext& engine, SaveDialogs& dialogs)
    : engine_(engine),
      dialogs_(dialogs),
      started_(engine.web_context.get(), "download-started", G_CALLBACK(on_started), this) {}

Downloads::~Downloads() { cancel_all(); }

void Downloads::cancel_all() {
  // The map is taken out first, so a dialog answering later finds no entry. Signals go before the
  // cancel, so its failed and finished reach no handler. A temporary file is unlinked here,
  // because complete() will not run for it.
  auto active = std::exchange(active_, {});
  for (auto& [download, state] : active) {
    state->signals.clear();
    if (!state->ended) webkit_download_cancel(download);
    if (!state->temporary.empty()) g_unlink(state->temporary.c_str());
  }
}

bool Downloads::admits(WebKitDownload* download) const {
  WebKitWebView* view = webkit_download_get_web_view(download);
  if (!view || !engine_.web_views.contains(view)) return false;
  // One question at a time for each window: a page cannot stack dialogs on the user.
  for (const auto& [other, state] : active_) {
    // An entry still asking blocks its view even when its download has already ended.
    if (state->view == view && state->asking) return false;
  }
  // A frame of another origin may not make the user save anything.
  return started_by_top_document(request_of(download), top_document_uri(view), engine_.scheme);
}

void Downloads::on_started(WebKitWebContext*, WebKitDownload* download, gpointer self) {
  auto* downloads = static_cast<Downloads*>(self);
  auto state = std::make_unique<Active>();
  state->download = GObjectPtr<WebKitDownload>::retain(download);
  state->view = webkit_download_get_web_view(download);
  state->refused = !downloads->admits(download);
  state->signals.emplace_back(download, "decide-destination", G_CALLBACK(on_decide_destination), self);
  state->signals.emplace_back(download, "failed", G_CALLBACK(on_failed), self);
  state->signals.emplace_back(download, "finished", G_CALLBACK(on_finished), self);
  bool refused = state->refused;
  downloads->active_[download] = std::move(state);
  // Cancelled only after the entry is in active_, so the signals the cancellation raises find it;
  // a later decide-destination is answered by cancelling rather than by the engine's default.
  if (refused) webkit_download_cancel(download);
}

gboolean Downloads::on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer self) {
  auto* downloads = static_cast<Downloads*>(self);
  auto found = downloads->active_.find(download);
  // Handled in every case: the engine's own handler would pick the download folder.
  if (found == downloads->active_.end() || found->second->refused) {
    webkit_download_cancel(download);
    return TRUE;
  }
  downloads->ask(*found->second, suggested);
  return TRUE;
}

void Downloads::ask(Active& active, const char* suggested) {
  active.asking = true;
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(active.view));
  GtkWindow* parent = gtk_widget_is_toplevel(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
  WebKitDownload* download = active.download.get();
  // The lambda holds the download pointer without a reference and only a weak pointer to alive_;
  // on_answer looks the pointer up in active_, so an answer for a removed entry does nothing.
  auto answer = [this, alive = std::weak_ptr<int>(alive_), download](SaveResult chosen) {
    if (!alive.expired()) on_answer(download, std::move(chosen));
  };
  // A null suggestion is taken as empty and so becomes kFallbackDownloadName.
  dialogs_.open(suggested_download_name(suggested ? suggested : ""), parent,
                std::make_shared<SaveRequest>(std::move(answer)));
}

void Downloads::on_answer(WebKitDownload* download, SaveResult answer) {
  auto found = active_.find(download);
  if (found == active_.end()) return;
  Active& active = *found->second;
  active.asking = false;
  // on_finished kept this entry only for this answer; it goes now and the answer is dropped.
  if (active.ended) {
    active_.erase(found);
    return;
  }
  // A failed dialog or no chosen path cancels; on_failed records that as an empty failure, and the
  // entry goes when finished arrives.
  if (!answer.ok() || !answer.value()) {
    webkit_download_cancel(download);
    return;
  }
  std::string error;
  auto temporary = create_temporary_beside(*answer.value(), error);
  if (!temporary) {
    webkit_download_cancel(download);
    report_failure(*answer.value(), error);
    return;
  }
  active.destination = *answer.value();
  active.temporary = *temporary;
  g_autofree gchar* uri = g_filename_to_uri(temporary->c_str(), nullptr, nullptr);
  // Overwrite must be allowed, as the temporary file already exists at the destination.
  webkit_download_set_allow_overwrite(download, TRUE);
  webkit_download_set_destination(download, uri);
}

void Downloads::on_failed(WebKitDownload* download, GError* error, gpointer self) {
  auto* downloads = static_cast<Downloads*>(self);
  auto found = downloads->active_.find(download);
  if (found == downloads->active_.end()) return;
  bool cancelled = g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER);
  // A cancellation becomes an empty failure, so complete() removes the temporary file without a
  // dialog; any other error keeps its message for report_failure.
  found->second->failure = cancelled ? std::string() : std::string(error->message);
}

void Downloads::on_finished(WebKitDownload* download, gpointer self) {
  auto* downloads = static_cast<Downloads*>(self);
  auto found = downloads->active_.find(download);
  if (found == downloads->active_.end()) return;
  Active& active = *found->second;
  active.ended = true;
  // Disconnected before complete(), so nothing more from this download reaches the handlers.
  active.signals.clear();
  // Only a download the user answered has a temporary file to rename or remove.
  if (!active.temporary.empty()) downloads->complete(active);
  // An open dialog still answers into this entry; it goes once answered.
  if (!active.asking) downloads->active_.erase(found);
}

void Downloads::complete(Active& active) {
  // Taking the path out means cancel_all() never unlinks a file already renamed, and a second call
  // finds nothing to do.
  std::string temporary = std::exchange(active.temporary, {});
  if (!active.failure && !received_everything(active.download.get())) {
    active.failure = "the connection ended before the whole file arrived";
  }
  // The file already at the destination is replaced here, after the body is known complete, and at
  // no other point.
  if (!active.failure && g_rename(temporary.c_str(), active.destination.c_str()) != 0) {
    active.failure = g_strerror(errno);
  }
  if (!active.failure) return;
  g_unlink(temporary.c_str());
  // An empty failure is a cancellation: the file goes without a message.
  if (!active.failure->empty()) report_failure(active.destination, *active.failure);
}

}  // namespace shell::gtk
