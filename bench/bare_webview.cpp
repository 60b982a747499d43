// The smallest program of the same kind as the client: one GTK window with one web view that
// loads one page from a custom scheme, whose script posts one script message. It is the yardstick
// for the client's start-up time and memory (bench/startup-and-memory).
//
// It prints "ready" on standard output when the message arrives, then quits, or with --stay keeps
// running so that its idle memory can be read.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr char kPage[] =
    "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Bare</title></head>"
    "<body><main><p>Bare</p><button type=\"button\">Open</button></main>"
    "<script>window.webkit.messageHandlers.ready.postMessage('ready');</script></body></html>";

bool stay = false;

void serve_page(WebKitURISchemeRequest* request, gpointer) {
  GInputStream* stream = g_memory_input_stream_new_from_data(kPage, sizeof kPage - 1, nullptr);
  webkit_uri_scheme_request_finish(request, stream, sizeof kPage - 1, "text/html");
  g_object_unref(stream);
}

void on_ready(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer) {
  std::puts("ready");
  std::fflush(stdout);
  if (!stay) gtk_main_quit();
}

}  // namespace

int main(int argc, char** argv) {
  stay = argc > 1 && std::strcmp(argv[1], "--stay") == 0;
  gtk_init(&argc, &argv);

  webkit_web_context_register_uri_scheme(webkit_web_context_get_default(), "bare", serve_page, nullptr,
                                         nullptr);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-received::ready", G_CALLBACK(on_ready), nullptr);
  webkit_user_content_manager_register_script_message_handler(content, "ready");

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Bare");
  gtk_window_set_default_size(GTK_WINDOW(window), 1380, 900);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  GtkWidget* view = webkit_web_view_new_with_user_content_manager(content);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bare://localhost/index.html");
  gtk_widget_show_all(window);

  gtk_main();
  return 0;
}
