// The private URL scheme that serves the embedded page assets.

#include <libsoup/soup.h>

#include "app_impl.h"

namespace hostkit {

// Answers a request on the private scheme. Command paths go to handle_scheme_call; any other path
// is served from the embedded assets, fully decompressed and sent with no-cache and the
// application's origin allowed.
void serve_asset(WebKitURISchemeRequest* request, gpointer data) {
  auto* app = static_cast<AppImpl*>(data);
  const char* raw_path = webkit_uri_scheme_request_get_path(request);
  // If percent-decoding fails, the path falls back to "/". An empty path or "/" then becomes
  // "/index.html".
  char* decoded = g_uri_unescape_string(raw_path ? raw_path : "/", nullptr);
  std::string path = decoded ? decoded : "/";
  g_free(decoded);
  if (is_scheme_call(path)) return app->handle_scheme_call(request);
  if (path.empty() || path == "/") path = "/index.html";

  const EmbeddedAsset* asset = app->assets.find(path);
  std::optional<std::vector<unsigned char>> bytes;
  if (asset) bytes = decompress_asset(*asset);
  int status = 200;
  const char* mime = asset ? asset->mime : "text/plain; charset=utf-8";
  // An unknown path gets 404 with "not found". An asset that fails to decompress gets 500 with
  // "damaged asset". Both are sent as plain text.
  if (!asset || !bytes) {
    status = asset ? 500 : 404;
    std::string text = asset ? "damaged asset" : "not found";
    bytes = std::vector<unsigned char>(text.begin(), text.end());
    mime = "text/plain; charset=utf-8";
  }
  // The bytes move into a heap vector owned by the GBytes and are deleted by its free function
  // when the last reference drops, so the stream can outlive this call.
  auto* copy = new std::vector<unsigned char>(std::move(*bytes));
  GBytes* gbytes = g_bytes_new_with_free_func(copy->data(), copy->size(),
                                              [](gpointer p) { delete static_cast<std::vector<unsigned char>*>(p); },
                                              copy);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(gbytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(gbytes)));
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  webkit_uri_scheme_response_set_content_type(response, mime);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", mime);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", app->origin().c_str());
  soup_message_headers_append(headers, "Cache-Control", "no-cache");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  // This releases only the references this function created.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(gbytes);
}

}  // namespace hostkit
