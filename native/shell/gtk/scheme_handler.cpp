/*
 * Serves the backend's private URI scheme from a `serve` callback. `register_private_scheme` gives
 * WebKit a heap SchemeServer, which WebKit deletes through the destroy notify, and marks the
 * scheme secure, CORS-enabled and local. For each request, `answer` refuses callers that are not
 * among the context's web views and asks `serve` for the path. It wraps the body in a memory
 * stream and replies with the status, an optional content type and an optional
 * Content-Security-Policy header.
 */
#include "scheme_handler.hpp"

#include <libsoup/soup.h>

#include <memory>
#include <string>

#include "gobject_ptr.hpp"

namespace shell::gtk {
namespace {

struct SchemeServer {
  EngineContext* context;
  std::function<FileResponse(std::string_view path)> serve;
};

GObjectPtr<GInputStream> body_stream(Bytes body) {
  // The body moves to the heap and the GBytes frees it, so the data outlives `answer` while WebKit
  // reads the stream. The local GBytes reference is dropped here; the stream keeps its own.
  auto* bytes = new Bytes(std::move(body));
  g_autoptr(GBytes) wrapped = g_bytes_new_with_free_func(
      bytes->data(), bytes->size(), [](gpointer data) { delete static_cast<Bytes*>(data); }, bytes);
  return GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(wrapped));
}

void answer(WebKitURISchemeRequest* request, gpointer data) {
  auto* server = static_cast<SchemeServer*>(data);
  // The built-in files, and the page bridge's grants that follow their origin, belong to this
  // backend's windows: a request from no web view (a worker, a download) or from a view that
  // some other code made on the same context gets nothing.
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  // Only views tracked in `web_views` are served. The refusal is a permission-denied error, not an
  // empty response.
  if (!view || !server->context->web_views.contains(view)) {
    g_autoptr(GError) error =
        g_error_new_literal(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, "not served here");
    webkit_uri_scheme_request_finish_error(request, error);
    return;
  }

  const char* path = webkit_uri_scheme_request_get_path(request);
  // A request with no path is served as "/".
  FileResponse file = server->serve(path ? path : "/");
  // The length is taken before the body is moved into the stream.
  gint64 length = static_cast<gint64>(file.body.size());
  auto stream = body_stream(std::move(file.body));
  auto owned =
      GObjectPtr<WebKitURISchemeResponse>::adopt(webkit_uri_scheme_response_new(stream.get(), length));
  WebKitURISchemeResponse* response = owned.get();
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(file.status), nullptr);
  // An empty content type is not set at all.
  if (!file.content_type.empty()) {
    webkit_uri_scheme_response_set_content_type(response, file.content_type.c_str());
  }
  if (file.content_security_policy) {
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Security-Policy", file.content_security_policy->c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  }
  webkit_uri_scheme_request_finish_with_response(request, response);
}

}  // namespace

void register_private_scheme(EngineContext& context,
                             std::function<FileResponse(std::string_view path)> serve) {
  // Lives until WebKit calls the destroy notify below; the context it points to must outlive it.
  auto* server = new SchemeServer{&context, std::move(serve)};
  webkit_web_context_register_uri_scheme(context.web_context.get(), context.scheme.c_str(), answer, server,
                                         [](gpointer data) { delete static_cast<SchemeServer*>(data); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context.web_context.get());
  webkit_security_manager_register_uri_scheme_as_secure(security, context.scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, context.scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_local(security, context.scheme.c_str());
}

}  // namespace shell::gtk
