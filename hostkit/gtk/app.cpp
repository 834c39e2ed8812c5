/*
 * Hosts a web application in GTK windows: each configured window gets a WebKit view that loads
 * pages from a private URI scheme served out of embedded assets. Pages reach native code through a
 * script-message bridge that `handle_message` routes either to plugin ops (checked against the
 * permission table) or to the application's invoke handler. Native code reaches the pages by
 * evaluating a dispatch script in every view that registered a listener. `Builder::build`
 * assembles an `AppImpl`, registers the single GApplication instance and creates the windows, and
 * `App::run` drives the main loop and then tears everything down. State shared across these paths
 * includes `AppImpl`'s window list, its `exiting` flag and `pages_lost` counter, plus the global
 * test-script path and dialog-answer queue.
 */
#include <gio/gio.h>
#include <libsoup/soup.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "app_impl.h"

namespace hostkit {

// A non-empty path turns on test mode. The main window runs the script after each finished load,
// every window registers the hostkitTest channel, and queued dialog answers are handed out.
std::string g_test_script_path;

// Must be set before windows are created, because `create_window` only registers the test message
// channel when this path is non-empty at that moment.
void set_test_script(const std::string& path) { g_test_script_path = path; }

namespace {
// Answers that a test script queued for the file dialogs, oldest first.
std::deque<nlohmann::json> g_test_dialog_answers;
}  // namespace

// Yields nothing outside test mode or when the queue is empty. A scripted "no path" answer arrives
// as a JSON null inside the optional, so callers can tell it apart from "no scripted answer".
std::optional<nlohmann::json> take_test_dialog_answer() {
  if (g_test_script_path.empty() || g_test_dialog_answers.empty()) return std::nullopt;
  nlohmann::json answer = std::move(g_test_dialog_answers.front());
  g_test_dialog_answers.pop_front();
  return answer;
}

// Compact output (indent -1) that keeps non-ASCII characters unescaped and replaces invalid UTF-8
// with U+FFFD instead of throwing. This makes it usable on any text a page or handler supplies.
std::string json_text(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// ---- Handle -----------------------------------------------------------------

namespace {

// What a posted emit carries to the main loop. The payload is already serialized text and the app
// is held weakly, so a pending job does not keep a finished application alive.
struct EmitJob {
  std::weak_ptr<AppImpl> app;
  std::string event;
  std::string payload;
  bool queue;
};

// Returns false only when there is no app or `App::run` has already marked it dead. True means the
// job was handed to the default main context, not that any page heard it.
// `g_main_context_invoke_full` runs the callback at once when the caller owns that context,
// otherwise it schedules the callback there.
bool post_emit(const std::shared_ptr<AppImpl>& impl, const std::string& event, const nlohmann::json& payload,
               bool queue) {
  if (!impl || !impl->alive) return false;
  // The payload is serialized here on the calling thread, so the main loop only ever handles
  // strings.
  auto* job = new EmitJob{impl, event, json_text(payload), queue};
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* job = static_cast<EmitJob*>(data);
        if (auto app = job->app.lock()) {
          // No window listens for this event. For `emit_or_queue` the payload is stored under the
          // event name in `queued`; for plain `emit` it is dropped.
          if (!app->emit_now(job->event, job->payload) && job->queue) {
            app->queued[job->event].push_back(job->payload);
          }
        }
        return G_SOURCE_REMOVE;
      },
      job, [](gpointer data) { delete static_cast<EmitJob*>(data); });
  return true;
}

// Carries an exit request to the main loop, with the same weak ownership as `EmitJob`.
struct ExitJob {
  std::weak_ptr<AppImpl> app;
  int code;
};

}  // namespace

// Fire-and-forget: if no window listens when the job runs, the event is lost.
bool AppHandle::emit(const std::string& event, const nlohmann::json& payload) const {
  return post_emit(impl_, event, payload, false);
}

// Like `emit`, but an event nobody listens to is kept in `queued` instead of being dropped.
bool AppHandle::emit_or_queue(const std::string& event, const nlohmann::json& payload) const {
  return post_emit(impl_, event, payload, true);
}

// Posted rather than run directly, so the run handler's ExitRequested callback runs on the main
// loop.
void AppHandle::exit(int code) const {
  if (!impl_) return;
  auto* job = new ExitJob{impl_, code};
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* job = static_cast<ExitJob*>(data);
        if (auto app = job->app.lock()) {
          // If the run handler holds the exit back while no window is left, the exit happens
          // anyway, because no window remains from which a later request could come.
          if (!app->request_exit(job->code) && app->windows.empty()) app->finish_exit(job->code);
        }
        return G_SOURCE_REMOVE;
      },
      job, [](gpointer data) { delete static_cast<ExitJob*>(data); });
}

// `App::run` compares the final exit code with `kRestartExitCode` after the loop returns and, on a
// match, re-executes the process.
void AppHandle::restart() const { exit(kRestartExitCode); }

// Lookup by label. Returns null for an unknown label or an empty handle.
GtkWindow* AppHandle::window(const std::string& label) const {
  auto* rec = impl_ ? impl_->find(label) : nullptr;
  return rec ? rec->window : nullptr;
}

// Holds at most one view, because each window record has a single view.
std::vector<WebKitWebView*> AppHandle::webviews(const std::string& label) const {
  auto* rec = impl_ ? impl_->find(label) : nullptr;
  if (!rec || !rec->view) return {};
  return {rec->view};
}

const AppConfig& AppHandle::config() const { return impl_->config; }

// ---- Windows and events -------------------------------------------------------

WindowRec* AppImpl::find(const std::string& label) const {
  for (const auto& w : windows) {
    if (w->label == label) return w.get();
  }
  return nullptr;
}

// Identity lookup by `GtkWindow` pointer. It is used to confirm that a window still belongs to the
// app before acting on it.
WindowRec* AppImpl::find(GtkWindow* window) const {
  for (const auto& w : windows) {
    if (w->window == window) return w.get();
  }
  return nullptr;
}

bool AppImpl::own_page(WebKitWebView* view) const {
  const char* uri = webkit_web_view_get_uri(view);
  if (!uri) return false;
  std::string prefix = origin() + "/";
  return std::string_view(uri).substr(0, prefix.size()) == prefix;
}

// Builds one dispatch call with the event name as a JSON string and `payload_json` inserted
// verbatim, so the payload must already be valid JSON text. The call is guarded so it does nothing
// when the page has no `__HOSTKIT__` object. `only` limits delivery to one window.
bool AppImpl::emit_now(const std::string& event, const std::string& payload_json, WindowRec* only) {
  bool heard = false;
  std::string script = "window.__HOSTKIT__&&window.__HOSTKIT__.__dispatch(" + json_text(event) + "," +
                       payload_json + ");";
  for (const auto& w : windows) {
    if (only && w.get() != only) continue;
    auto it = w->listeners.find(event);
    // Only windows whose page registered at least one listener for this event get the script.
    // Listener sets are cleared when a new page commits or the web process dies.
    if (!w->view || it == w->listeners.end() || it->second.empty()) continue;
    // Evaluated without a callback: true only means the script was sent, not that it ran.
    webkit_web_view_evaluate_javascript(w->view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    heard = true;
  }
  return heard;
}

// Returns true when exit is under way, either already exiting or finished now, and false when the
// run handler prevented it. A nullopt code marks a user-driven request (last window closed, Quit
// menu item) and ends with code 0.
bool AppImpl::request_exit(std::optional<int> code) {
  if (exiting) return true;
  RunEvent event(RunEvent::Kind::ExitRequested, code);
  if (run_handler) {
    AppHandle handle(shared_from_this());
    run_handler(handle, event);
  }
  if (event.exit_prevented()) return false;
  finish_exit(code.value_or(0));
  return true;
}

// The `exiting` flag makes repeated calls harmless. The recorded code is what `App::run` reads
// once `g_application_run` returns after this quit.
void AppImpl::finish_exit(int code) {
  if (exiting) return;
  exiting = true;
  exit_code = code;
  g_application_quit(G_APPLICATION(gapp));
}

// Called from each window's destroy signal. It drops the window's record, which frees it, so
// nothing may use that `WindowRec` pointer afterwards.
void AppImpl::on_window_destroyed(WindowRec* rec) {
  for (auto it = windows.begin(); it != windows.end(); ++it) {
    if (it->get() == rec) {
      windows.erase(it);
      break;
    }
  }
  // While exiting, `App::run` is destroying the windows itself, so their destruction must not
  // raise a new exit request.
  if (!windows.empty() || exiting) return;
  // The last window is gone. Nobody is left to answer a held-back request,
  // so the application ends even when the handler holds the exit back.
  if (!request_exit(std::nullopt)) finish_exit(0);
}

// ---- Bridge messages ----------------------------------------------------------

void answer_message(WebKitScriptMessageReply* reply, JSCContext* ctx, bool ok, const std::string& json_or_error) {
  // Replies to the page with a JSON string. On success the value text is inserted verbatim and
  // must already be JSON, as in ok with "3" giving {"ok":true,"value":3}. On failure the message
  // becomes a JSON string, as in "x" giving {"ok":false,"error":"x"}.
  std::string text = ok ? "{\"ok\":true,\"value\":" + json_or_error + "}"
                        : "{\"ok\":false,\"error\":" + json_text(json_or_error) + "}";
  JSCValue* value = jsc_value_new_string(ctx, text.c_str());
  webkit_script_message_reply_return_value(reply, value);
  // Drops the reference that `jsc_value_new_string` returned.
  g_object_unref(value);
}

namespace {

// One plugin-op call in flight, handed to the op as a shared pointer so the op may answer after
// returning. It holds its own references to the reply and the JS context. The first resolve or
// reject answers and later ones are ignored. If the call is destroyed unanswered, the destructor
// rejects it, so the page gets exactly one reply.
class BridgeCall : public OpCall {
 public:
  // Keeps the window label rather than the record, so `window()` and `webview()` look the record
  // up again and return null once that window is gone.
  BridgeCall(std::shared_ptr<AppImpl> app, WindowRec* rec, std::string name, nlohmann::json args,
             WebKitScriptMessageReply* reply, JSCContext* ctx)
      : app_(std::move(app)), label_(rec->label), name_(std::move(name)), args_(std::move(args)),
        reply_(webkit_script_message_reply_ref(reply)), ctx_(JSC_CONTEXT(g_object_ref(ctx))) {}
  // A reply still held here means the op never answered, so the page receives a rejection instead
  // of waiting forever.
  ~BridgeCall() override {
    if (reply_) {
      answer_message(reply_, ctx_, false, "the operation ended without an answer");
      webkit_script_message_reply_unref(reply_);
    }
    g_object_unref(ctx_);
  }
  const std::string& name() const override { return name_; }
  const nlohmann::json& args() const override { return args_; }
  const std::string& window_label() const override { return label_; }
  GtkWindow* window() const override {
    auto* rec = app_->find(label_);
    return rec ? rec->window : nullptr;
  }
  WebKitWebView* webview() const override {
    auto* rec = app_->find(label_);
    return rec ? rec->view : nullptr;
  }
  AppHandle app() const override { return AppHandle(app_); }
  // Asks the permission table whether `url` is in scope of this command for this caller. The
  // own-page flag is evaluated now from the view's current URI. Without a permission table the
  // answer is false.
  bool url_in_scope(const std::string& url) const override {
    auto* view = webview();
    PermissionTable::Caller caller{label_, view && app_->own_page(view)};
    return app_->permissions && app_->permissions->url_in_scope(name_, caller, url);
  }
  void resolve(const nlohmann::json& value) override { finish(true, json_text(value)); }
  void reject(const std::string& message) override { finish(false, message); }

 private:
  // Answers at most once: after the first call `reply_` is null and later calls return at once.
  void finish(bool ok, const std::string& text) {
    if (!reply_) return;
    answer_message(reply_, ctx_, ok, text);
    webkit_script_message_reply_unref(reply_);
    reply_ = nullptr;
  }
  std::shared_ptr<AppImpl> app_;
  std::string label_;
  std::string name_;
  nlohmann::json args_;
  WebKitScriptMessageReply* reply_;
  JSCContext* ctx_;
};

}  // namespace

// Accepts only a string message holding a JSON object with a string "cmd". Names starting with
// "plugin:" must be both a registered op and a registry command, then pass the permission table
// for this window and page. Any other name is an application command, open only to the
// application's own page and answered synchronously by `invoke_handler`.
void AppImpl::handle_message(WindowRec* rec, JSCValue* message, WebKitScriptMessageReply* reply) {
  JSCContext* ctx = jsc_value_get_context(message);
  if (!jsc_value_is_string(message)) {
    answer_message(reply, ctx, false, "malformed bridge message");
    return;
  }
  char* raw = jsc_value_to_string(message);
  // Parsing with exceptions disabled turns bad JSON into a discarded value, which fails the
  // `is_object` check below.
  nlohmann::json msg = nlohmann::json::parse(raw, nullptr, false);
  g_free(raw);
  if (!msg.is_object() || !msg.contains("cmd") || !msg["cmd"].is_string()) {
    answer_message(reply, ctx, false, "malformed bridge message");
    return;
  }
  std::string name = msg["cmd"].get<std::string>();
  // Whether the message comes from the application's own page is judged by the view's current URI,
  // not by anything in the message.
  bool own = rec->view && own_page(rec->view);

  // `rfind` at position 0 is a prefix test: it matches only when the name starts with "plugin:".
  if (name.rfind("plugin:", 0) == 0) {
    auto op = ops.find(name);
    if (op == ops.end() || !registry.is_command(name)) {
      answer_message(reply, ctx, false, command_not_found(name));
      return;
    }
    PermissionTable::Caller caller{rec->label, own};
    if (!permissions || !permissions->allows(name, caller)) {
      // Uses the table's own refusal text when a table exists.
      answer_message(reply, ctx, false, permissions ? permissions->refusal(name) : name + " not allowed");
      return;
    }
    // Missing args default to an empty object. Present args are passed on as given, whatever their
    // JSON type.
    nlohmann::json args = msg.contains("args") ? msg["args"] : nlohmann::json::object();
    // The call shares ownership of the app, so an op that keeps it past this return keeps the app
    // alive.
    auto call = std::make_shared<BridgeCall>(shared_from_this(), rec, name, std::move(args), reply, ctx);
    op->second(call);
    return;
  }

  // Application commands are open to the application's own page only.
  if (!own) {
    answer_message(reply, ctx, false, name + " not allowed outside the application's page");
    return;
  }
  InvokeRequest request;
  request.name = name;
  request.window_label = rec->label;
  // Raw mode sends bytes instead of args, and args become JSON null. Array entries that are not
  // unsigned integers are skipped. The cast keeps the low eight bits, so 300 becomes 44.
  if (msg.value("raw", false)) {
    request.raw = true;
    request.args = nlohmann::json();
    if (msg.contains("bytes") && msg["bytes"].is_array()) {
      for (const auto& b : msg["bytes"]) {
        if (b.is_number_unsigned()) request.raw_bytes.push_back(static_cast<unsigned char>(b.get<unsigned>()));
      }
    }
  } else {
    request.args = msg.contains("args") ? msg["args"] : nlohmann::json::object();
  }
  std::optional<InvokeAnswer> answer;
  // No handler and a handler returning nothing both answer "command not found".
  if (invoke_handler) answer = invoke_handler(request);
  if (!answer) {
    answer_message(reply, ctx, false, command_not_found(name));
    return;
  }
  answer_message(reply, ctx, answer->ok, answer->text);
}

// ---- Test scripts -------------------------------------------------------------

void AppImpl::run_test_script(WindowRec* rec) {
  // Reads the whole script, prepends a `test` helper object whose calls post JSON to the
  // hostkitTest channel, and runs the result as an async function body in the main view. A result
  // of exactly "ok" exits with 0. Any other result exits with 1, and so does an error unless the
  // page dies first.
  std::ifstream in(g_test_script_path, std::ios::binary);
  if (!in) {
    std::cerr << "test script not readable: " << g_test_script_path << "\n";
    finish_exit(1);
    return;
  }
  std::stringstream body;
  body << in.rdbuf();
  std::string source =
      "const test = {\n"
      "  print: (t) => window.webkit.messageHandlers.hostkitTest.postMessage(JSON.stringify({op: 'print', text: "
      "String(t)})),\n"
      "  closeWindow: () => window.webkit.messageHandlers.hostkitTest.postMessage(JSON.stringify({op: "
      "'close'})),\n"
      "  sleep: (ms) => new Promise((r) => setTimeout(r, ms)),\n"
      "  answerDialog: (path) => window.webkit.messageHandlers.hostkitTest.postMessage(JSON.stringify({op: "
      "'answer-dialog', path: path ?? null})),\n"
      "};\n" +
      body.str();
  // `pages_lost` is recorded at start, so the callback can tell whether the page running the
  // script died in the meantime.
  struct Done {
    std::weak_ptr<AppImpl> app;
    unsigned pages_lost;
  };
  webkit_web_view_call_async_javascript_function(
      rec->view, source.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* object, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Done> done(static_cast<Done*>(data));
        auto app = done->app.lock();
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(object), result, &error);
        int status = 1;
        if (!app || app->exiting || app->pages_lost != done->pages_lost) {
          // The application ended while the script waited, or the page running it died and
          // the reloaded page runs the script again; either way this run has no say.
          if (error) g_error_free(error);
          else g_object_unref(value);
          return;
        }
        if (error) {
          // A script cut short by its web process dying fails before the view reports the
          // loss; give the report a moment to arrive before judging.
          struct Failure {
            std::weak_ptr<AppImpl> app;
            unsigned pages_lost;
            std::string message;
          };
          // The message is copied out before the error is freed.
          auto* failure = new Failure{app, done->pages_lost, error->message};
          g_error_free(error);
          // After one second the failure counts only if the app is not exiting and no page was
          // lost since the script started. A lost page is reloaded, and its finished load runs the
          // script again.
          g_timeout_add_full(
              G_PRIORITY_DEFAULT, 1000,
              [](gpointer data) -> gboolean {
                auto* f = static_cast<Failure*>(data);
                auto app = f->app.lock();
                if (app && !app->exiting && app->pages_lost == f->pages_lost) {
                  std::cout << "test script failed: " << f->message << std::endl;
                  app->finish_exit(1);
                }
                return G_SOURCE_REMOVE;
              },
              failure, [](gpointer data) { delete static_cast<Failure*>(data); });
          return;
        } else {
          char* text = jsc_value_to_string(value);
          std::cout << "test script result: " << (text ? text : "") << std::endl;
          // Only the exact string "ok" passes. A script returning true prints "true" and exits
          // with 1.
          if (text && std::string(text) == "ok") status = 0;
          g_free(text);
          g_object_unref(value);
        }
        app->finish_exit(status);
      },
      new Done{weak_from_this(), pages_lost});
}

// ---- Private scheme -------------------------------------------------------------

namespace {

// Serves every request on the private scheme from the embedded assets. The path is
// percent-decoded, and "" or "/" means "/index.html", so "/a%20b.css" is looked up as "/a b.css".
// A failed decode falls back to "/". A missing asset gives 404 "not found"; an asset that fails to
// decompress gives 500 "damaged asset".
void serve_asset(WebKitURISchemeRequest* request, gpointer data) {
  auto* app = static_cast<AppImpl*>(data);
  const char* raw_path = webkit_uri_scheme_request_get_path(request);
  char* decoded = g_uri_unescape_string(raw_path ? raw_path : "/", nullptr);
  std::string path = decoded ? decoded : "/";
  g_free(decoded);
  if (path.empty() || path == "/") path = "/index.html";

  const EmbeddedAsset* asset = app->assets.find(path);
  std::optional<std::vector<unsigned char>> bytes;
  if (asset) bytes = decompress_asset(*asset);
  int status = 200;
  const char* mime = asset ? asset->mime : "text/plain; charset=utf-8";
  if (!asset || !bytes) {
    status = asset ? 500 : 404;
    std::string text = asset ? "damaged asset" : "not found";
    bytes = std::vector<unsigned char>(text.begin(), text.end());
    mime = "text/plain; charset=utf-8";
  }
  // The bytes move into a heap vector owned by the GBytes. Its free function deletes the vector
  // when the last reference goes, so the data outlives this function for as long as WebKit reads
  // the stream.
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
  // Allows the application's own origin, which matters because the scheme is registered as
  // CORS-enabled in `build`.
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", app->origin().c_str());
  soup_message_headers_append(headers, "Cache-Control", "no-cache");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  // These drop this function's own references once the response has been handed to the request.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(gbytes);
}

// ---- Window signals -------------------------------------------------------------

gboolean on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer) {
  // The focused widget (the page) sees the key first; the window's
  // accelerators only get keys that the page left alone. The web view hands
  // a key the page did not take back to the window, which then lands here a
  // second time and goes on to the accelerators. The window's own default
  // handler must not run afterwards: it would give the key to the web view
  // again, which would send it to the page again, without end.
  GtkWindow* window = GTK_WINDOW(widget);
  // The focused widget gets the key first; accelerators are only tried when it declines.
  if (gtk_window_propagate_key_event(window, event)) return TRUE;
  if (gtk_window_activate_key(window, event)) return TRUE;
  gtk_bindings_activate_event(G_OBJECT(window), event);
  return TRUE;
}

// One per window, shared by all signal handlers of the window, its view and its content manager.
// The window's object data owns it and frees it when the window is finalized. The weak app pointer
// makes handlers return early once the app is gone.
struct WindowSignalData {
  std::weak_ptr<AppImpl> app;
  WindowRec* rec;
};

// Returning TRUE keeps the window open. While exiting, the close goes ahead. A page listening for
// close-requested gets that event and the window stays, so the page decides. The last window asks
// to end the app and closes only if the exit goes through. Any other window just closes.
gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* d = static_cast<WindowSignalData*>(data);
  auto app = d->app.lock();
  if (!app || app->exiting) return FALSE;
  WindowRec* rec = d->rec;
  auto it = rec->listeners.find("hostkit://close-requested");
  if (it != rec->listeners.end() && !it->second.empty()) {
    // The page decides: it destroys the window itself when it agrees.
    app->emit_now("hostkit://close-requested", "null", rec);
    return TRUE;
  }
  if (app->windows.size() == 1) {
    // Closing the last window asks to end the application.
    return app->request_exit(std::nullopt) ? FALSE : TRUE;
  }
  return FALSE;
}

void on_destroy(GtkWidget*, gpointer data) {
  auto* d = static_cast<WindowSignalData*>(data);
  if (auto app = d->app.lock()) app->on_window_destroyed(d->rec);
}

// Emits to this window's page only, and only on change. "resized" fires when the size changed,
// "moved" when the frame origin changed. Values are multiplied by the scale factor, so 800x600 at
// scale 2 reports 1600x1200. Returns FALSE so GTK's own handling continues.
gboolean on_configure(GtkWidget* widget, GdkEventConfigure*, gpointer data) {
  auto* d = static_cast<WindowSignalData*>(data);
  auto app = d->app.lock();
  if (!app) return FALSE;
  WindowRec* rec = d->rec;
  int scale = gtk_widget_get_scale_factor(widget);
  int w = 0, h = 0;
  gtk_window_get_size(GTK_WINDOW(widget), &w, &h);
  GdkRectangle frame{0, 0, 0, 0};
  if (GdkWindow* gdk = gtk_widget_get_window(widget)) gdk_window_get_frame_extents(gdk, &frame);
  if (w != rec->last_width || h != rec->last_height) {
    rec->last_width = w;
    rec->last_height = h;
    app->emit_now("hostkit://resized", json_text({{"width", w * scale}, {"height", h * scale}}), rec);
  }
  if (frame.x != rec->last_x || frame.y != rec->last_y) {
    rec->last_x = frame.x;
    rec->last_y = frame.y;
    app->emit_now("hostkit://moved", json_text({{"x", frame.x * scale}, {"y", frame.y * scale}}), rec);
  }
  return FALSE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* d = static_cast<WindowSignalData*>(data);
  auto app = d->app.lock();
  if (!app) return;
  // A committed load means a new document, which registers its own listeners, so the old page's
  // registrations are dropped.
  if (event == WEBKIT_LOAD_COMMITTED) d->rec->listeners.clear();
  // Runs on every finished load of the window labelled "main", which includes the reload after a
  // lost web process.
  if (event == WEBKIT_LOAD_FINISHED && !g_test_script_path.empty() && d->rec->label == "main") {
    app->run_test_script(d->rec);
  }
}

// The web process behind a window died: its listeners went with it, so nothing would
// answer a held-back close any more. Forget them, tell the application, and reload the page.
void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer data) {
  auto* d = static_cast<WindowSignalData*>(data);
  auto app = d->app.lock();
  if (!app) return;
  d->rec->listeners.clear();
  // Bumping the counter makes pending test-script results and failure timers from the dead page
  // ignore themselves.
  ++app->pages_lost;
  RunEvent event(RunEvent::Kind::PageLost);
  if (app->run_handler) {
    AppHandle handle(app);
    app->run_handler(handle, event);
  }
  webkit_web_view_reload(view);
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  auto* d = static_cast<WindowSignalData*>(data);
  auto app = d->app.lock();
  // Only navigation actions are judged; other decision types return FALSE and get WebKit's default
  // handling.
  if (!app || type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
  WebKitURIRequest* req = webkit_navigation_action_get_request(action);
  std::string uri = webkit_uri_request_get_uri(req);
  std::string prefix = app->origin() + "/";
  // Allows URLs under `origin() + "/"`, the bare origin and about:blank. Everything else is
  // ignored, and TRUE marks the decision as taken.
  if (uri.rfind(prefix, 0) == 0 || uri == app->origin() || uri == "about:blank") return FALSE;
  // The window shows the application's own page only.
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// Returning null refuses every request for a new view, such as window.open or a link targeting a
// new window.
GtkWidget* on_create_view(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// TRUE tells WebKit the message is handled; `handle_message` answers the reply on each of its
// paths, directly or through a `BridgeCall`.
gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                           gpointer data) {
  auto* d = static_cast<WindowSignalData*>(data);
  auto app = d->app.lock();
  if (!app) return FALSE;
  app->handle_message(d->rec, message, reply);
  return TRUE;
}

// Test channel with three operations: print writes the text to stdout, answer-dialog queues a path
// (JSON null when none is given), and close closes this window. Every message, including an
// unknown op, is answered with null.
gboolean on_test_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                         gpointer data) {
  auto* d = static_cast<WindowSignalData*>(data);
  auto app = d->app.lock();
  JSCContext* ctx = jsc_value_get_context(message);
  char* raw = jsc_value_to_string(message);
  nlohmann::json msg = nlohmann::json::parse(raw ? raw : "", nullptr, false);
  g_free(raw);
  std::string op = msg.is_object() ? msg.value("op", "") : "";
  if (op == "print") {
    std::cout << msg.value("text", "") << std::endl;
  } else if (op == "answer-dialog") {
    g_test_dialog_answers.push_back(msg.value("path", nlohmann::json(nullptr)));
  } else if (op == "close" && app) {
    // Re-finds the window by label so a window that is already gone is skipped. `gtk_window_close`
    // goes through delete-event like a user close, so close-requested listeners still apply.
    if (auto* rec = app->find(d->rec->label)) gtk_window_close(rec->window);
  }
  answer_message(reply, ctx, true, "null");
  return TRUE;
}

}  // namespace

// ---- Menus ----------------------------------------------------------------------

Submenu& Submenu::item(std::string id, std::string label, std::string accelerator) {
  // The three builders append entries in call order and return the submenu, so calls can be
  // chained.
  MenuEntry e;
  e.kind = MenuEntry::Kind::Item;
  e.id = std::move(id);
  e.label = std::move(label);
  e.accelerator = std::move(accelerator);
  entries_.push_back(std::move(e));
  return *this;
}

Submenu& Submenu::separator() {
  MenuEntry e;
  e.kind = MenuEntry::Kind::Separator;
  entries_.push_back(std::move(e));
  return *this;
}

Submenu& Submenu::predefined(PredefinedItem which, std::string label) {
  MenuEntry e;
  e.kind = MenuEntry::Kind::Predefined;
  e.predefined = which;
  e.label = std::move(label);
  entries_.push_back(std::move(e));
  return *this;
}

// Turns text such as "CmdOrCtrl+Shift+S" into GTK's "<Primary><Shift>s". "Ctrl++" splits into
// ["Ctrl", "+"] and gives "<Primary>plus", and "Ctrl+F5" gives "<Primary>F5". An unknown modifier
// or key, or a result GTK cannot parse, gives "". Cmd and Meta map to Super while CmdOrCtrl maps
// to Primary.
std::string accelerator_to_gtk(const std::string& accelerator) {
  if (accelerator.empty()) return "";
  std::vector<std::string> parts;
  std::string current;
  for (std::size_t i = 0; i < accelerator.size(); ++i) {
    char c = accelerator[i];
    // A "+" that ends the text or follows another "+" is the key itself.
    if (c == '+' && !current.empty()) {
      parts.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) parts.push_back(current);
  if (parts.empty()) return "";
  std::string out;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    std::string m = parts[i];
    // Modifiers match without regard to case; every part but the last is a modifier.
    for (auto& ch : m) ch = static_cast<char>(g_ascii_tolower(ch));
    if (m == "cmdorctrl" || m == "commandorcontrol" || m == "ctrl" || m == "control") out += "<Primary>";
    else if (m == "shift") out += "<Shift>";
    else if (m == "alt" || m == "option") out += "<Alt>";
    else if (m == "cmd" || m == "command" || m == "super" || m == "meta") out += "<Super>";
    else return "";
  }
  std::string key = parts.back();
  std::string lower = key;
  for (auto& ch : lower) ch = static_cast<char>(g_ascii_tolower(ch));
  static const std::pair<const char*, const char*> names[] = {
      {"plus", "plus"},       {"+", "plus"},           {"-", "minus"},         {"minus", "minus"},
      {"=", "equal"},         {"[", "bracketleft"},    {"]", "bracketright"},  {"backspace", "BackSpace"},
      {"delete", "Delete"},   {"enter", "Return"},     {"return", "Return"},   {"esc", "Escape"},
      {"escape", "Escape"},   {"space", "space"},      {"tab", "Tab"},         {",", "comma"},
      {".", "period"},        {"/", "slash"},          {";", "semicolon"},     {"'", "apostrophe"},
      {"`", "grave"},         {"\\", "backslash"},     {"up", "Up"},           {"down", "Down"},
      {"left", "Left"},       {"right", "Right"},      {"home", "Home"},       {"end", "End"},
      {"pageup", "Page_Up"},  {"pagedown", "Page_Down"}};
  std::string gtk_key;
  for (const auto& [from, to] : names) {
    // Named keys are matched on the lowercased text, so "PageUp" and "pageup" both give Page_Up.
    if (lower == from) gtk_key = to;
  }
  if (gtk_key.empty()) {
    // A single letter or digit is lowercased, so "S" gives "s" and Shift must be written
    // explicitly. "f" followed by a digit gives "F" plus the rest: "f12" gives "F12", while "f1x"
    // gives "F1x", which the parse check below rejects.
    if (key.size() == 1 && g_ascii_isalnum(key[0])) gtk_key = std::string(1, static_cast<char>(g_ascii_tolower(key[0])));
    else if (lower.size() >= 2 && lower[0] == 'f' && g_ascii_isdigit(lower[1])) gtk_key = "F" + lower.substr(1);
    else return "";
  }
  out += gtk_key;
  guint k = 0;
  GdkModifierType mods{};
  // A key value of 0 means GTK could not parse the accelerator, so the whole conversion gives "".
  gtk_accelerator_parse(out.c_str(), &k, &mods);
  return k == 0 ? "" : out;
}

namespace {

// Per-item data for the activate handler, freed by the closure's destroy notify when the handler
// is disconnected.
struct MenuItemData {
  std::weak_ptr<AppImpl> app;
  WindowRec* rec;
  std::string id;
  bool predefined;
  PredefinedItem which;
};

// Underscores mark mnemonics. These labels are used only when the entry has no label of its own,
// and only then is the item built with the mnemonic constructor.
const char* predefined_label(PredefinedItem which) {
  switch (which) {
    case PredefinedItem::Cut: return "Cu_t";
    case PredefinedItem::Copy: return "_Copy";
    case PredefinedItem::Paste: return "_Paste";
    case PredefinedItem::SelectAll: return "Select _All";
    case PredefinedItem::Undo: return "_Undo";
    case PredefinedItem::Redo: return "_Redo";
    case PredefinedItem::Minimize: return "Minimize";
    case PredefinedItem::Zoom: return "Zoom";
    case PredefinedItem::CloseWindow: return "Close Window";
    case PredefinedItem::Quit: return "_Quit";
  }
  return "";
}

// Undo, Redo and Zoom get no accelerator; their cases fall to the default.
const char* predefined_accel(PredefinedItem which) {
  switch (which) {
    case PredefinedItem::Cut: return "<Primary>x";
    case PredefinedItem::Copy: return "<Primary>c";
    case PredefinedItem::Paste: return "<Primary>v";
    case PredefinedItem::SelectAll: return "<Primary>a";
    case PredefinedItem::Minimize: return "<Primary>m";
    case PredefinedItem::CloseWindow: return "<Primary>w";
    case PredefinedItem::Quit: return "<Primary>q";
    default: return "";
  }
}

// Predefined items run built-in actions on their window; all other ids go to the application's
// menu handler.
void on_menu_item(GtkMenuItem*, gpointer data) {
  auto* d = static_cast<MenuItemData*>(data);
  auto app = d->app.lock();
  if (!app) return;
  if (d->predefined) {
    app->predefined_action(d->which, d->rec);
    return;
  }
  if (app->menu_handler) {
    AppHandle handle(app);
    app->menu_handler(handle, d->id);
  }
}

}  // namespace

// Acts only while the window still belongs to the app. Editing commands go to the page's view, and
// Quit asks the run handler first, just like closing the last window.
void AppImpl::predefined_action(PredefinedItem which, WindowRec* rec) {
  if (!find(rec->window)) return;
  auto edit = [&](const char* command) {
    if (rec->view) webkit_web_view_execute_editing_command(rec->view, command);
  };
  switch (which) {
    case PredefinedItem::Cut: edit(WEBKIT_EDITING_COMMAND_CUT); break;
    case PredefinedItem::Copy: edit(WEBKIT_EDITING_COMMAND_COPY); break;
    case PredefinedItem::Paste: edit(WEBKIT_EDITING_COMMAND_PASTE); break;
    case PredefinedItem::SelectAll: edit(WEBKIT_EDITING_COMMAND_SELECT_ALL); break;
    case PredefinedItem::Undo: edit(WEBKIT_EDITING_COMMAND_UNDO); break;
    case PredefinedItem::Redo: edit(WEBKIT_EDITING_COMMAND_REDO); break;
    case PredefinedItem::Minimize: gtk_window_iconify(rec->window); break;
    case PredefinedItem::Zoom:
      if (gtk_window_is_maximized(rec->window)) gtk_window_unmaximize(rec->window);
      else gtk_window_maximize(rec->window);
      break;
    case PredefinedItem::CloseWindow: gtk_window_close(rec->window); break;
    case PredefinedItem::Quit: request_exit(std::nullopt); break;
  }
}

// Builds one top-level item per submenu, with entries in their given order. Every menu uses the
// window's accel group, so shortcuts work while the menus are closed. Each item gets its own
// `MenuItemData`, owned by its activate handler.
GtkWidget* AppImpl::build_menu_bar(const Menu& menu, GtkAccelGroup* accel, WindowRec* rec) {
  GtkWidget* bar = gtk_menu_bar_new();
  for (const auto& sub : menu.submenus) {
    GtkWidget* top = gtk_menu_item_new_with_label(sub.title().c_str());
    GtkWidget* list = gtk_menu_new();
    gtk_menu_set_accel_group(GTK_MENU(list), accel);
    for (const auto& e : sub.entries()) {
      if (e.kind == MenuEntry::Kind::Separator) {
        gtk_menu_shell_append(GTK_MENU_SHELL(list), gtk_separator_menu_item_new());
        continue;
      }
      bool predefined = e.kind == MenuEntry::Kind::Predefined;
      // A custom label wins. Otherwise a predefined entry gets its built-in mnemonic label; a
      // plain item without a label gets an empty one.
      std::string label = !e.label.empty() ? e.label : predefined_label(e.predefined);
      GtkWidget* item = predefined && e.label.empty() ? gtk_menu_item_new_with_mnemonic(label.c_str())
                                                      : gtk_menu_item_new_with_label(label.c_str());
      gtk_widget_set_sensitive(item, e.enabled);
      // Predefined entries use their fixed accelerators and ignore any accelerator text of their
      // own.
      std::string accelerator = predefined ? predefined_accel(e.predefined) : accelerator_to_gtk(e.accelerator);
      if (!accelerator.empty()) {
        guint key = 0;
        GdkModifierType mods{};
        gtk_accelerator_parse(accelerator.c_str(), &key, &mods);
        if (key != 0) gtk_widget_add_accelerator(item, "activate", accel, key, mods, GTK_ACCEL_VISIBLE);
      }
      auto* data = new MenuItemData{weak_from_this(), rec, e.id, predefined, e.predefined};
      g_signal_connect_data(item, "activate", G_CALLBACK(on_menu_item), data,
                            [](gpointer p, GClosure*) { delete static_cast<MenuItemData*>(p); }, GConnectFlags(0));
      gtk_menu_shell_append(GTK_MENU_SHELL(list), item);
    }
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), list);
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), top);
  }
  return bar;
}

// ---- Builder ----------------------------------------------------------------------

struct Builder::State {
  // Collected by the Builder setters and read once in `build`. Each setter replaces the previous
  // value, except `plugin`, which appends.
  std::vector<Plugin> plugins;
  InvokeHandler invoke;
  SetupHook setup;
  MenuBuilder menu;
  MenuEventHandler menu_event;
  LaunchPaths launch_paths;
};

Builder::Builder() : state_(std::make_shared<State>()) {}
// `build` registers core ops first and then each plugin's ops in order, so a later op with the
// same name replaces an earlier one, core ops included.
Builder& Builder::plugin(Plugin plugin) {
  state_->plugins.push_back(std::move(plugin));
  return *this;
}
Builder& Builder::invoke_handler(InvokeHandler handler) {
  state_->invoke = std::move(handler);
  return *this;
}
Builder& Builder::setup(SetupHook hook) {
  state_->setup = std::move(hook);
  return *this;
}
Builder& Builder::menu(MenuBuilder builder) {
  state_->menu = std::move(builder);
  return *this;
}
Builder& Builder::on_menu_event(MenuEventHandler handler) {
  state_->menu_event = std::move(handler);
  return *this;
}
Builder& Builder::launch_paths(LaunchPaths picker) {
  state_->launch_paths = std::move(picker);
  return *this;
}

namespace {

void on_open(GApplication*, GFile** files, gint n, const gchar*, gpointer data) {
  auto* weak = static_cast<std::weak_ptr<AppImpl>*>(data);
  auto app = weak->lock();
  if (!app) return;
  std::vector<std::string> urls;
  for (gint i = 0; i < n; ++i) {
    char* uri = g_file_get_uri(files[i]);
    if (uri) urls.emplace_back(uri);
    g_free(uri);
  }
  if (auto* main = app->windows.empty() ? nullptr : app->windows.front().get()) gtk_window_present(main->window);
  RunEvent event(RunEvent::Kind::OpenFiles, std::nullopt, std::move(urls));
  if (app->run_handler) {
    AppHandle handle(app);
    app->run_handler(handle, event);
  }
}

// Windows exist before the loop starts, so activation, whether from this launch or a later one
// without paths, only raises the first window.
void on_activate(GApplication*, gpointer data) {
  auto* weak = static_cast<std::weak_ptr<AppImpl>*>(data);
  auto app = weak->lock();
  if (!app || app->windows.empty()) return;
  gtk_window_present(app->windows.front()->window);
}

// `XDG_DATA_HOME` counts only when it is absolute; otherwise the base is ~/.local/share. With it
// unset, identifier "org.example.app" gives "$HOME/.local/share/org.example.app".
std::string data_dir_for(const std::string& identifier) {
  const char* xdg = g_getenv("XDG_DATA_HOME");
  std::string base = (xdg && g_path_is_absolute(xdg)) ? xdg : std::string(g_get_home_dir()) + "/.local/share";
  return base + "/" + identifier;
}

// Same rule as the data folder, with ~/.cache as the fallback base.
std::string cache_dir_for(const std::string& identifier) {
  const char* xdg = g_getenv("XDG_CACHE_HOME");
  std::string base = (xdg && g_path_is_absolute(xdg)) ? xdg : std::string(g_get_home_dir()) + "/.cache";
  return base + "/" + identifier;
}

// An automation driver asking for a view gets the first window's existing view rather than a new
// one.
GtkWidget* on_automation_create_view(WebKitAutomationSession*, gpointer data) {
  auto* weak = static_cast<std::weak_ptr<AppImpl>*>(data);
  auto app = weak->lock();
  if (!app || app->windows.empty()) return nullptr;
  return GTK_WIDGET(app->windows.front()->view);
}

// The version is read as "%u.%u.%u"; parts that fail to parse stay 0, so "2.1" reports 2.1.0 and
// "abc" reports 0.0.0. The weak pointer passed on is the one freed with the GApplication's open
// handler.
void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* weak = static_cast<std::weak_ptr<AppImpl>*>(data);
  auto app = weak->lock();
  if (!app) return;
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, app->config.product_name.c_str());
  unsigned major = 0, minor = 0, micro = 0;
  std::sscanf(app->config.version.c_str(), "%u.%u.%u", &major, &minor, &micro);
  webkit_application_info_set_version(info, major, minor, micro);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), data);
}

void on_view_close(WebKitWebView*, gpointer data) {
  // Only connected under automation: the driver ends its session this way.
  auto* d = static_cast<WindowSignalData*>(data);
  auto app = d->app.lock();
  if (app && app->find(d->rec->window)) gtk_widget_destroy(GTK_WIDGET(d->rec->window));
}

// Whether the machine has a GPU that WebKit can render with (a DRM render node).
bool has_gpu_render_node() {
  // A missing /dev/dri folder counts as no GPU.
  GDir* dir = g_dir_open("/dev/dri", 0, nullptr);
  if (!dir) return false;
  bool found = false;
  while (const char* name = g_dir_read_name(dir)) {
    if (g_str_has_prefix(name, "renderD")) {
      found = true;
      break;
    }
  }
  g_dir_close(dir);
  return found;
}

// Appends a call to the `bridge_js` text with the configured bridge names as a JSON array, so
// names ["a","b"] end in (["a","b"]);.
std::string bridge_script(const AppConfig& config) {
  nlohmann::json names = nlohmann::json::array();
  for (const auto& n : config.bridge_names) names.push_back(n);
  return std::string(bridge_js) + "(" + json_text(names) + ");";
}

// The record joins `windows` first, so the signal data can point at it before any signal fires.
// Then come the window properties, the content manager with bridge script and channels, the view
// with its settings and signals, an optional menu bar and the window signals. The page load comes
// last.
void create_window(AppImpl& app, const WindowConfig& wc, const MenuResult& menu) {
  auto rec_ptr = std::make_unique<WindowRec>();
  WindowRec* rec = rec_ptr.get();
  rec->label = wc.label;
  app.windows.push_back(std::move(rec_ptr));

  // The window owns this through its object data (next lines) and frees it when the window is
  // finalized.
  auto* signal_data = new WindowSignalData{app.weak_from_this(), rec};

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  rec->window = GTK_WINDOW(window);
  g_object_set_data_full(G_OBJECT(window), "hostkit-window", signal_data,
                         [](gpointer p) { delete static_cast<WindowSignalData*>(p); });
  gtk_window_set_title(rec->window, wc.title.c_str());
  gtk_window_set_default_size(rec->window, static_cast<int>(wc.width), static_cast<int>(wc.height));
  gtk_window_set_resizable(rec->window, wc.resizable);
  gtk_window_set_decorated(rec->window, wc.decorations);
  gtk_window_set_deletable(rec->window, wc.closable);
  gtk_window_set_keep_above(rec->window, wc.always_on_top);
  gtk_window_set_skip_taskbar_hint(rec->window, wc.skip_taskbar);
  gtk_window_set_accept_focus(rec->window, TRUE);
  gtk_window_set_focus_on_map(rec->window, wc.focus);
  // Hints are set only when some bound is given. A missing minimum side becomes 0 and a missing
  // maximum side becomes G_MAXSHORT (32767), so max_width 800 alone gives a maximum of 800x32767.
  if (wc.min_width || wc.min_height || wc.max_width || wc.max_height) {
    GdkGeometry geometry{};
    int mask = 0;
    if (wc.min_width || wc.min_height) {
      geometry.min_width = static_cast<int>(wc.min_width.value_or(0));
      geometry.min_height = static_cast<int>(wc.min_height.value_or(0));
      mask |= GDK_HINT_MIN_SIZE;
    }
    if (wc.max_width || wc.max_height) {
      geometry.max_width = static_cast<int>(wc.max_width.value_or(G_MAXSHORT));
      geometry.max_height = static_cast<int>(wc.max_height.value_or(G_MAXSHORT));
      mask |= GDK_HINT_MAX_SIZE;
    }
    gtk_window_set_geometry_hints(rec->window, nullptr, &geometry, static_cast<GdkWindowHints>(mask));
  }
  if (wc.center) gtk_window_set_position(rec->window, GTK_WIN_POS_CENTER);
  // Moves the window only when both coordinates are given.
  if (wc.x && wc.y) gtk_window_move(rec->window, static_cast<int>(*wc.x), static_cast<int>(*wc.y));
  if (wc.maximized) gtk_window_maximize(rec->window);
  if (wc.fullscreen) gtk_window_fullscreen(rec->window);

  // The page and its bridge.
  rec->content = webkit_user_content_manager_new();
  std::string script = bridge_script(app.config);
  // The bridge script is injected at document start into the top frame of pages under the
  // application's origin only.
  std::string pattern = app.origin() + "/*";
  const char* allow[] = {pattern.c_str(), nullptr};
  WebKitUserScript* user_script =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(rec->content, user_script);
  webkit_user_script_unref(user_script);
  // The "hostkit" channel expects replies, so every message needs a reply answered by
  // `handle_message` or a `BridgeCall`.
  webkit_user_content_manager_register_script_message_handler_with_reply(rec->content, "hostkit", nullptr);
  g_signal_connect(rec->content, "script-message-with-reply-received::hostkit", G_CALLBACK(on_bridge_message),
                   signal_data);
  // The test channel exists only in test mode.
  if (!g_test_script_path.empty()) {
    webkit_user_content_manager_register_script_message_handler_with_reply(rec->content, "hostkitTest", nullptr);
    g_signal_connect(rec->content, "script-message-with-reply-received::hostkitTest", G_CALLBACK(on_test_message),
                     signal_data);
  }

  WebKitSettings* settings = webkit_settings_new();
  if (!has_gpu_render_node()) {
    // Without a GPU the compositor would run on a software OpenGL renderer: setting that up
    // costs about half a second before the first frame, and each frame is then composited on
    // the processor after being painted there. The page is painted directly instead.
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  // Presence of the variable is what counts; any value, even an empty one, turns the feature on.
  webkit_settings_set_enable_developer_extras(settings, g_getenv("HOSTKIT_DEVTOOLS") != nullptr);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, g_getenv("HOSTKIT_CONSOLE") != nullptr);
  // Pages cannot open windows on their own, and file URLs get no extra access.
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);

  // All views share the app's web context, so they share storage, the private scheme and the
  // sandbox. Automation control is set when --automation was given.
  rec->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", app.web_context,
                                           "user-content-manager", rec->content, "settings", settings,
                                           "is-controlled-by-automation", app.automation ? TRUE : FALSE, nullptr));
  g_object_unref(settings);
  g_object_unref(rec->content);  // the view keeps it
  g_signal_connect(rec->view, "load-changed", G_CALLBACK(on_load_changed), signal_data);
  g_signal_connect(rec->view, "decide-policy", G_CALLBACK(on_decide_policy), signal_data);
  g_signal_connect(rec->view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), signal_data);
  g_signal_connect(rec->view, "create", G_CALLBACK(on_create_view), signal_data);
  // Only connected under automation.
  if (app.automation) g_signal_connect(rec->view, "close", G_CALLBACK(on_view_close), signal_data);

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  // A menu bar is built only for a menu with at least one submenu, separately for each window with
  // its own accel group. The window keeps the group, so the local reference is dropped.
  if (menu.menu && !menu.menu->submenus.empty()) {
    GtkAccelGroup* accel = gtk_accel_group_new();
    gtk_window_add_accel_group(rec->window, accel);
    gtk_box_pack_start(GTK_BOX(box), app.build_menu_bar(*menu.menu, accel, rec), FALSE, FALSE, 0);
    g_object_unref(accel);
  }
  gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(rec->view), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window), box);

  // Needs no data; it works on the window it receives.
  g_signal_connect(window, "key-press-event", G_CALLBACK(on_key_press), nullptr);
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), signal_data);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), signal_data);
  g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), signal_data);

  // Leading slashes are stripped so "/x.html", "//x.html" and "x.html" all load `origin() +
  // "/x.html"`. An empty url loads `origin() + "/"`, which `serve_asset` serves as index.html.
  std::string url = wc.url;
  while (!url.empty() && url.front() == '/') url.erase(0, 1);
  webkit_web_view_load_uri(rec->view, (app.origin() + "/" + url).c_str());
  gtk_widget_grab_focus(GTK_WIDGET(rec->view));
  // A hidden window still loads its page.
  if (wc.visible) gtk_widget_show_all(window);
}

// Any failure along the way leaves the default icon unchanged.
void set_default_icon(const AppImpl& app) {
  if (app.config.icon.empty()) return;
  const EmbeddedAsset* asset = app.assets.find(app.config.icon);
  if (!asset) return;
  auto bytes = decompress_asset(*asset);
  if (!bytes) return;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  if (gdk_pixbuf_loader_write(loader, bytes->data(), bytes->size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) gtk_window_set_default_icon(pixbuf);
  } else {
    // The loader is closed on both paths, because GdkPixbuf expects a loader to be closed before
    // it is released.
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
}

}  // namespace

// Steps run in this order: copy the context and flags, build the permission table, register ops,
// register the single instance (a second launch forwards its paths and exits here), set up the web
// context and scheme, set the icon, build the menu, create the windows and run the setup hook.
// Each failure throws `std::runtime_error`.
App Builder::build(Context context, int argc, char** argv) {
  auto impl = std::make_shared<AppImpl>();
  impl->config = std::move(context.config);
  impl->assets = context.assets;
  impl->registry = std::move(context.registry);
  impl->invoke_handler = state_->invoke;
  impl->menu_handler = state_->menu_event;
  impl->launch_paths = state_->launch_paths;
  for (int i = 0; i < argc; ++i) {
    impl->argv.emplace_back(argv[i]);
    // Matches the exact argument anywhere in argv, argv[0] included.
    if (std::string(argv[i]) == "--automation") impl->automation = true;
  }

  std::string error;
  impl->permissions = PermissionTable::build(impl->registry, context.grants, &error);
  if (!impl->permissions) throw std::runtime_error("invalid permission table: " + error);

  register_core_ops(*impl);
  for (auto& plugin : state_->plugins) {
    // Plugin ops override core ops of the same name, as do later plugins over earlier ones.
    for (auto& [name, handler] : plugin.ops) impl->ops[name] = std::move(handler);
  }

  // One instance per user session: a later launch hands its paths over.
  GApplicationFlags flags = G_APPLICATION_HANDLES_OPEN;
  // Under automation every launch is its own instance, so a driver can start a fresh app while
  // another runs.
  if (impl->automation) flags = GApplicationFlags(flags | G_APPLICATION_NON_UNIQUE);
  impl->gapp = gtk_application_new(impl->config.identifier.c_str(), flags);
  // One heap weak pointer, freed with the open handler. The activate and automation handlers reuse
  // it without their own destroy notify.
  auto* weak = new std::weak_ptr<AppImpl>(impl);
  g_signal_connect_data(impl->gapp, "open", G_CALLBACK(on_open), weak,
                        [](gpointer p, GClosure*) { delete static_cast<std::weak_ptr<AppImpl>*>(p); },
                        GConnectFlags(0));
  g_signal_connect(impl->gapp, "activate", G_CALLBACK(on_activate), weak);
  GError* gerror = nullptr;
  if (!g_application_register(G_APPLICATION(impl->gapp), nullptr, &gerror)) {
    std::string why = gerror ? gerror->message : "unknown error";
    if (gerror) g_error_free(gerror);
    throw std::runtime_error("cannot register the application: " + why);
  }
  // A remote instance means this process is not the primary. It forwards its launch paths (or a
  // plain activation), flushes the bus so the message leaves before exit, and ends with status 0;
  // `build` does not return.
  if (g_application_get_is_remote(G_APPLICATION(impl->gapp))) {
    std::vector<std::string> paths;
    if (impl->launch_paths) paths = impl->launch_paths(argc, argv);
    if (paths.empty()) {
      g_application_activate(G_APPLICATION(impl->gapp));
    } else {
      std::vector<GFile*> files;
      for (const auto& p : paths) files.push_back(g_file_new_for_path(p.c_str()));
      g_application_open(G_APPLICATION(impl->gapp), files.data(), static_cast<gint>(files.size()), "");
      for (auto* f : files) g_object_unref(f);
    }
    if (GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(impl->gapp))) {
      g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    }
    std::exit(0);
  }
  // The windows are plain GtkWindows not added to the GtkApplication, so this hold is what keeps
  // `g_application_run` running; `finish_exit`'s quit ends it.
  g_application_hold(G_APPLICATION(impl->gapp));

  // The web view's storage lives in the application's data folder, so that
  // local storage survives restarts.
  std::string data_dir = data_dir_for(impl->config.identifier);
  std::string cache_dir = cache_dir_for(impl->config.identifier);
  // The data folder is created for the current user only (mode 0700).
  g_mkdir_with_parents(data_dir.c_str(), 0700);
  impl->data_manager = webkit_website_data_manager_new("base-data-directory", data_dir.c_str(),
                                                       "base-cache-directory", cache_dir.c_str(), nullptr);
  impl->web_context = webkit_web_context_new_with_website_data_manager(impl->data_manager);
  // Sandboxing is enabled for the web processes.
  webkit_web_context_set_sandbox_enabled(impl->web_context, TRUE);
  webkit_web_context_set_cache_model(impl->web_context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  // The handler gets a raw `AppImpl` pointer with no destroy notify. The web context it is
  // registered on is itself held by that `AppImpl`.
  webkit_web_context_register_uri_scheme(impl->web_context, impl->config.scheme.c_str(), serve_asset, impl.get(),
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(impl->web_context);
  // Secure and CORS-enabled registration lets pages on the private scheme be treated as secure and
  // make CORS requests, answered with the header set in `serve_asset`.
  webkit_security_manager_register_uri_scheme_as_secure(security, impl->config.scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, impl->config.scheme.c_str());
  if (impl->automation) {
    webkit_web_context_set_automation_allowed(impl->web_context, TRUE);
    g_signal_connect(impl->web_context, "automation-started", G_CALLBACK(on_automation_started), weak);
  }

  set_default_icon(*impl);
  AppHandle handle(impl);
  MenuResult menu;
  if (state_->menu) {
    // The menu builder runs before any window exists. A result without a menu aborts with its
    // error text.
    menu = state_->menu(handle);
    if (!menu.menu) throw std::runtime_error("cannot create the menu: " + menu.error);
  }
  // At least one window is required; an empty list throws.
  if (impl->config.windows.empty()) throw std::runtime_error("the configuration holds no window");
  for (const auto& wc : impl->config.windows) create_window(*impl, wc, menu);

  App app(impl);
  if (state_->setup) {
    // Setup runs after the windows exist and before the loop; any non-empty returned string aborts
    // `build`.
    std::string setup_error = state_->setup(app);
    if (!setup_error.empty()) throw std::runtime_error("setup failed: " + setup_error);
  }
  return app;
}

// ---- Running ------------------------------------------------------------------------

namespace {

// Flushes and closes the session bus connection so the new process can register the same
// application name. It then re-executes /proc/self/exe with the saved argv. `execv` returns only
// on failure, which prints errno and ends with status 1.
[[noreturn]] void restart_process(AppImpl& app) {
  // Let the session bus forget this instance before the new one registers.
  if (GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(app.gapp))) {
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
  }
  std::vector<char*> args;
  for (auto& a : app.argv) args.push_back(a.data());
  args.push_back(nullptr);
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    // `readlink` does not terminate the text; the size passed leaves room for this terminator.
    exe[n] = 0;
    execv(exe, args.data());
  }
  std::cerr << "restart failed: " << g_strerror(errno) << "\n";
  std::_Exit(1);
}

}  // namespace

// Sends Ready, runs the main loop until `finish_exit` quits it, then marks the app dead so later
// emits return false. It sends Exit with the recorded code, destroys the windows, drains pending
// events and ends the process by restart or exit; it does not return.
void App::run(RunEventHandler on_event) {
  impl_->run_handler = std::move(on_event);
  {
    RunEvent ready(RunEvent::Kind::Ready);
    AppHandle handle(impl_);
    if (impl_->run_handler) impl_->run_handler(handle, ready);
  }
  // Only the program name is passed, so GApplication never parses the application's own arguments.
  // "hostkit" is used when argv is empty.
  char* args[] = {impl_->argv.empty() ? const_cast<char*>("hostkit") : impl_->argv[0].data(), nullptr};
  g_application_run(G_APPLICATION(impl_->gapp), 1, args);

  impl_->alive = false;
  {
    RunEvent exit_event(RunEvent::Kind::Exit, impl_->exit_code);
    AppHandle handle(impl_);
    if (impl_->run_handler) impl_->run_handler(handle, exit_event);
  }
  // Close the windows so that the web processes store what they hold.
  while (!impl_->windows.empty()) {
    WindowRec* rec = impl_->windows.back().get();
    gtk_widget_destroy(GTK_WIDGET(rec->window));  // the destroy handler forgets it
    // Pops only when the record is still last, so the loop ends even if the destroy handler did
    // not remove it.
    if (!impl_->windows.empty() && impl_->windows.back().get() == rec) impl_->windows.pop_back();
  }
  // Runs the events already pending, without blocking, until none are left.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  std::cout.flush();
  if (impl_->exit_code == kRestartExitCode) restart_process(*impl_);
  // `std::exit` flushes C stdio and runs static destructors before the process ends with the
  // recorded code.
  std::exit(impl_->exit_code);
}

}  // namespace hostkit
