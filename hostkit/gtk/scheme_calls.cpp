// Application commands called over the private URL scheme, for bytes:
//   POST <scheme>://localhost/__hostkit__/invoke?<percent-encoded message>
//   POST <scheme>://localhost/__hostkit__/part?upload=<name>&index=<n>
// The message is the bridge message's JSON text; the request's body carries
// the bytes of the argument it names under "body", which the command reads in
// pieces. A command that answers bytes announces them (byte_reads.cpp), and
// the page then reads them in slices; any other value comes as JSON
// ("application/json"), an error as plain text with status 400.
//
// A large body goes ahead in parts, one request each, numbered from 0 under
// an upload name the page picks; the call then names the upload in its
// message ("upload") and carries the last part. WebKit copies a request's
// body on the page's thread, so parts keep the page drawing, and they are
// faster than one large body. The parts wait here, unread, until the call
// takes them; parts left by a page that never made its call are dropped.

#include <libsoup/soup.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "app_impl.h"
#include "bridge_message.h"
#include "byte_slices.h"

namespace hostkit {

namespace {

void respond(WebKitURISchemeRequest* request, int status, const char* type, GBytes* body) {
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  const auto length = static_cast<gint64>(g_bytes_get_size(body));
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, length);
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  webkit_uri_scheme_response_set_content_type(response, type);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type);
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  soup_message_headers_set_content_length(headers, length);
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

// Parts older than this are dropped when another part arrives.
constexpr gint64 kUploadLifetimeUs = 120 * G_USEC_PER_SEC;

std::string upload_key(WebKitWebView* view, const std::string& name) {
  return std::to_string(reinterpret_cast<std::uintptr_t>(view)) + "/" + name;
}

void drop_parts(AppImpl::Upload& upload) {
  for (GInputStream* part : upload.parts) {
    if (part) g_object_unref(part);
  }
  upload.parts.clear();
}

}  // namespace

bool AppImpl::shows_page(WebKitWebView* view) const {
  for (const auto& w : windows) {
    if (w->view == view) return true;
  }
  return false;
}

bool is_scheme_call(const std::string& path) { return path == "/__hostkit__/invoke" || path == "/__hostkit__/part"; }

void AppImpl::handle_upload_part(WebKitURISchemeRequest* request, WindowRec* rec) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* query = uri ? std::strchr(uri, '?') : nullptr;
  GHashTable* params = query ? g_uri_parse_params(query + 1, -1, "&", G_URI_PARAMS_NONE, nullptr) : nullptr;
  const char* name = params ? static_cast<const char*>(g_hash_table_lookup(params, "upload")) : nullptr;
  const char* index_text = params ? static_cast<const char*>(g_hash_table_lookup(params, "index")) : nullptr;
  guint64 index = 0;
  const bool well_formed = name && *name && index_text && g_ascii_string_to_unsigned(index_text, 10, 0, G_MAXUINT32, &index, nullptr);
  const std::string key = well_formed ? upload_key(rec->view, name) : std::string();
  if (params) g_hash_table_unref(params);
  if (!well_formed) return respond_error(request, "malformed upload part");

  const gint64 now = g_get_monotonic_time();
  for (auto it = uploads.begin(); it != uploads.end();) {
    if (now - it->second.touched > kUploadLifetimeUs) {
      drop_parts(it->second);
      it = uploads.erase(it);
    } else {
      ++it;
    }
  }
  Upload& upload = uploads[key];
  if (index == 0) drop_parts(upload);
  if (index != upload.parts.size()) {
    drop_parts(upload);
    uploads.erase(key);
    return respond_error(request, "upload parts out of order");
  }
  upload.view = rec->view;
  upload.touched = now;
  upload.parts.push_back(webkit_uri_scheme_request_get_http_body(request));
  respond_text(request, 200, "application/json", "null");
}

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
  if (std::strcmp(webkit_uri_scheme_request_get_path(request), "/__hostkit__/part") == 0) {
    return handle_upload_part(request, rec);
  }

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
  auto answer = [this, request, view](const InvokeRequest& call) {
    run_command(call, nullptr, [this, request, view](InvokeAnswer answer) {
      if (!answer.ok) {
        respond_error(request, answer.text);
      } else if ((answer.reader || answer.bytes) && !shows_page(view)) {
        respond_error(request, "the page went away");
      } else if (answer.reader || answer.bytes) {
        auto reader = answer.reader ? answer.reader : memory_byte_reader(answer.bytes);
        respond_text(request, 200, kByteReadType, json_text(start_read(view, std::move(reader))));
      } else {
        respond_text(request, 200, "application/json", answer.text);
      }
      g_object_unref(request);
    });
  };
  if (!msg.body_key.empty()) {
    // The command reads the body in pieces on its worker: the parts sent
    // ahead, then this request's own.
    std::vector<GInputStream*> streams;
    if (!msg.upload.empty()) {
      auto it = uploads.find(upload_key(view, msg.upload));
      if (it == uploads.end()) {
        respond_error(request, "the parts sent ahead of this call are missing");
        g_object_unref(request);
        return;
      }
      streams = std::move(it->second.parts);
      uploads.erase(it);
    }
    streams.push_back(webkit_uri_scheme_request_get_http_body(request));
    call->body_key = msg.body_key;
    call->body = body_byte_stream(std::move(streams));
  }
  answer(*call);
}

}  // namespace hostkit
