// Application commands called over the private URL scheme, for bytes:
//   POST <scheme>://localhost/__hostkit__/invoke?<percent-encoded message>
// The message is the bridge message's JSON text; the request's body carries
// the bytes of the argument it names under "body", which the command reads in
// pieces. A command that answers bytes sends them as the response's body
// ("application/octet-stream"), a file as it is read; any other value comes
// as JSON ("application/json"), an error as plain text with status 400. Bytes
// thus cross without being turned into text either way.

#include <libsoup/soup.h>

#include <algorithm>
#include <cstring>

#include "app_impl.h"
#include "bridge_message.h"

namespace hostkit {

namespace {

void respond(WebKitURISchemeRequest* request, int status, const char* type, GInputStream* stream, gint64 length) {
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, length);
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  webkit_uri_scheme_response_set_content_type(response, type);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type);
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

void respond(WebKitURISchemeRequest* request, int status, const char* type, GBytes* body) {
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  respond(request, status, type, stream, static_cast<gint64>(g_bytes_get_size(body)));
  g_object_unref(stream);
}

void respond_text(WebKitURISchemeRequest* request, int status, const char* type, const std::string& text) {
  GBytes* body = g_bytes_new(text.data(), text.size());
  respond(request, status, type, body);
  g_bytes_unref(body);
}

void respond_error(WebKitURISchemeRequest* request, const std::string& text) {
  respond_text(request, 400, "text/plain; charset=utf-8", text);
}

}  // namespace

bool is_scheme_call(const std::string& path) { return path == "/__hostkit__/invoke"; }

void AppImpl::handle_scheme_call(WebKitURISchemeRequest* request) {
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (!method || std::string(method) != "POST") return respond_error(request, "commands are called with POST");
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  WindowRec* rec = nullptr;
  for (const auto& w : windows) {
    if (w->view == view) rec = w.get();
  }
  // Application commands are open to the application's own page only.
  if (!rec || !own_page(view)) return respond_error(request, "not allowed outside the application's page");

  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* query = uri ? std::strchr(uri, '?') : nullptr;
  char* decoded = query ? g_uri_unescape_string(query + 1, nullptr) : nullptr;
  if (!decoded) return respond_error(request, "malformed bridge message");
  std::string text = decoded;
  g_free(decoded);
  auto read = read_bridge_message(std::move(text), [this](const std::string& name) { return knows(name); });
  if (auto* refusal = std::get_if<BridgeRefusal>(&read)) return respond_error(request, refusal->text);
  BridgeMessage& msg = std::get<BridgeMessage>(read);
  if (msg.name.rfind("plugin:", 0) == 0) return respond_error(request, msg.name + " is called through invoke");

  auto call = std::make_shared<InvokeRequest>();
  call->name = msg.name;
  call->window_label = rec->label;
  call->raw = msg.raw;
  call->raw_bytes = std::move(msg.raw_bytes);
  call->args = std::move(msg.args);
  call->takes_byte_reader = true;
  g_object_ref(request);
  auto answer = [this, request](const InvokeRequest& call) {
    run_command(call, nullptr, [request](InvokeAnswer answer) {
      if (!answer.ok) {
        respond_error(request, answer.text);
      } else if (answer.reader) {
        GInputStream* stream = reader_input_stream(answer.reader);
        respond(request, 200, "application/octet-stream", stream, static_cast<gint64>(answer.reader->size()));
        g_object_unref(stream);
      } else if (answer.bytes) {
        auto* held = new std::shared_ptr<const std::vector<unsigned char>>(answer.bytes);
        GBytes* body = g_bytes_new_with_free_func(
            (*held)->data(), (*held)->size(),
            [](gpointer p) { delete static_cast<std::shared_ptr<const std::vector<unsigned char>>*>(p); }, held);
        respond(request, 200, "application/octet-stream", body);
        g_bytes_unref(body);
      } else {
        respond_text(request, 200, "application/json", answer.text);
      }
      g_object_unref(request);
    });
  };
  if (!msg.body_key.empty()) {
    // The command reads the body in pieces on its worker.
    call->body_key = msg.body_key;
    call->body = body_byte_stream(webkit_uri_scheme_request_get_http_body(request));
  }
  answer(*call);
}

}  // namespace hostkit
