// Application commands called over the private URL scheme, for bytes:
//   POST <scheme>://localhost/__hostkit__/invoke?<percent-encoded message>
// The message is the bridge message's JSON text; the request's body carries
// the bytes of the argument it names under "body". A command that answers
// bytes sends them as the response's body ("application/octet-stream"); any
// other value comes as JSON ("application/json"), an error as plain text with
// status 400. Bytes thus cross without being turned into text either way.

#include <libsoup/soup.h>

#include <algorithm>
#include <cstring>

#include "app_impl.h"
#include "bridge_message.h"

namespace hostkit {

namespace {

void respond(WebKitURISchemeRequest* request, int status, const char* type, GBytes* body) {
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  webkit_uri_scheme_response_set_content_type(response, type);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type);
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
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

// The whole of a request body, or nothing when reading it fails. Runs on a
// worker thread: the stream is the request's own and nothing else reads it.
// `expected` is the announced length, so that the buffer is made once at its
// size rather than grown by copying.
std::optional<std::vector<unsigned char>> read_body(GInputStream* stream, std::size_t expected) {
  std::vector<unsigned char> out;
  if (!stream) return out;
  // One byte more than announced, so that the end of the stream is seen
  // without growing the buffer.
  out.resize(expected > 0 ? expected + 1 : std::size_t{1} << 20);

  std::size_t filled = 0;
  bool ok = true;
  for (;;) {
    if (filled == out.size()) out.resize(out.size() * 2);
    gsize got = 0;
    if (!g_input_stream_read_all(stream, out.data() + filled, out.size() - filled, &got, nullptr, nullptr)) {
      ok = false;
      break;
    }
    filled += got;
    if (filled < out.size()) break;  // the stream ended
  }
  g_object_unref(stream);
  if (!ok) return std::nullopt;
  out.resize(filled);
  if (out.capacity() > filled + (1u << 20)) out.shrink_to_fit();
  return out;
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
  g_object_ref(request);
  auto answer = [this, request](const InvokeRequest& call) {
    run_command(call, nullptr, [request](InvokeAnswer answer) {
      if (!answer.ok) {
        respond_error(request, answer.text);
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
  if (msg.body_key.empty()) return answer(*call);
  // The body is read on a worker, then the command runs as any other.
  call->body_key = msg.body_key;
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  std::size_t expected = 0;
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    const goffset length = soup_message_headers_get_content_length(headers);
    if (length > 0 && static_cast<guint64>(length) < (guint64{1} << 40)) expected = static_cast<std::size_t>(length);
  }
  auto read_failed = std::make_shared<bool>(false);
  auto work = [call, stream, expected, read_failed] {
    auto body = read_body(stream, expected);
    if (body) call->body = std::make_shared<const std::vector<unsigned char>>(std::move(*body));
    else *read_failed = true;
    return InvokeAnswer::null();
  };
  auto self = shared_from_this();
  answer_in_background(std::move(work), [self, call, read_failed, request, answer](InvokeAnswer) {
    if (*read_failed) {
      respond_error(request, "the request's body could not be read");
      g_object_unref(request);
      return;
    }
    answer(*call);
  });
}

}  // namespace hostkit
