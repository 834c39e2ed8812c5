// Internal state of a hostkit application (main thread only unless noted).
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "hostkit.h"
#include "message_replies.h"

namespace hostkit {

extern const std::string_view bridge_js;

struct ByteRead;

struct WindowRec {
  std::string label;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  WebKitUserContentManager* content = nullptr;
  GtkWidget* menu_bar = nullptr;  // none when the application has no menu
  std::map<std::string, std::set<long>> listeners;  // the page's event listeners
  int last_width = -1, last_height = -1, last_x = INT32_MIN, last_y = INT32_MIN;
  bool load_done = false;
  // Whether a text field of the page had the focus at the page's latest key press (bridge.js).
  bool text_focus = false;
};

class AppImpl : public std::enable_shared_from_this<AppImpl> {
 public:
  AppConfig config;
  AssetTable assets;
  PermissionRegistry registry;
  std::optional<PermissionTable> permissions;
  std::map<std::string, OpHandler> ops;
  InvokeHandler invoke_handler;
  std::set<std::string> command_names;  // empty: the handler decides
  MenuEventHandler menu_handler;
  RunEventHandler run_handler;
  unsigned pages_lost = 0;  // pages whose web process died, so that stale answers are told apart
  unsigned page_loads = 0;  // loads started in any window, so that a test script's run outlived by its page is told apart
  LaunchPaths launch_paths;

  GtkApplication* gapp = nullptr;
  WebKitWebContext* web_context = nullptr;
  WebKitWebsiteDataManager* data_manager = nullptr;
  std::vector<std::unique_ptr<WindowRec>> windows;
  std::vector<std::string> argv;  // for a restart
  // The executable's path, read at start: the path restarts go to, also
  // after an update has put a new file in its place.
  std::string executable;
  bool automation = false;
  bool exiting = false;
  int exit_code = 0;
  std::atomic<bool> alive{true};
  // Bodies sent ahead in parts, until the call they belong to takes them.
  struct Upload {
    WebKitWebView* view = nullptr;
    std::vector<GInputStream*> parts;  // owned
    gint64 touched = 0;                // monotonic time of the last part
  };
  std::map<std::string, Upload> uploads;
  // Bytes answered over the private scheme that the page reads in slices, by id.
  std::map<std::uint64_t, std::shared_ptr<ByteRead>> reads;
  std::uint64_t next_read_id = 1;
  // Events sent with emit_or_queue while nobody listened, by event name.
  std::map<std::string, std::vector<std::string>> queued;

  std::string origin() const { return config.scheme + "://localhost"; }
  bool own_page(WebKitWebView* view) const;
  // Whether a window still shows the web view.
  bool shows_page(WebKitWebView* view) const;

  WindowRec* find(const std::string& label) const;
  WindowRec* find(GtkWindow* window) const;

  // Main thread only.
  // Answers whether some page listens to the event.
  bool emit_now(const std::string& event, const std::string& payload_json, WindowRec* only = nullptr);
  bool request_exit(std::optional<int> code);
  void finish_exit(int code);
  void on_window_destroyed(WindowRec* rec);

  void handle_message(WindowRec* rec, JSCValue* message, WebKitScriptMessageReply* reply);
  // Whether a command or operation of that name exists.
  bool knows(const std::string& name) const;
  // Runs an application command for a window's page and hands its answer to
  // `deliver` on the main thread, at once or after its work ran on a worker.
  // `prepare` runs where the answer was made (for instance on the worker),
  // before delivery. Nothing the handler throws gets past this.
  void run_command(const InvokeRequest& request, std::function<void(InvokeAnswer&)> prepare,
                   std::function<void(InvokeAnswer)> deliver);
  void handle_scheme_call(WebKitURISchemeRequest* request);
  void handle_upload_part(WebKitURISchemeRequest* request, WindowRec* rec);
  // Starts handing a reader's bytes to a page in slices; answers what the
  // page needs to ask for them ({read, size, slice}).
  nlohmann::json start_read(WebKitWebView* view, std::shared_ptr<ByteReader> reader);
  // A page's ask for the next slice of a read.
  void handle_read_ask(WindowRec* rec, JSCValue* message, WebKitScriptMessageReply* reply);
  void answer_read_asks(std::uint64_t id);
  // Ends a read, answering its waiting asks with `why`.
  void drop_read(std::uint64_t id, const std::string& why);
  // Ends the reads of a page that went away.
  void drop_reads(WebKitWebView* view);
  void run_test_script(WindowRec* rec);

  GtkWidget* build_menu_bar(const Menu& menu, GtkAccelGroup* accel, WindowRec* rec);
  void predefined_action(PredefinedItem which, WindowRec* rec);
};

// Registers the framework's own operations (events, windows, web views, app).
void register_core_ops(AppImpl& app);
// Its parts, each in a file of its own: the event operations, the window
// operations, and those of the web views and the application.
void add_event_ops(AppImpl& app);
void add_window_ops(AppImpl& app);
void add_webview_ops(AppImpl& app);

// Answers a bridge message: its JSON value, or its error text.
void answer_message(MessageReply& reply, bool ok, const std::string& json_or_error);

std::string json_text(const nlohmann::json& value);

// Runs a command's blocking work on a worker thread of the named queue and
// hands its answer to `deliver` on the main thread.
void answer_in_background(const std::string& queue, std::function<InvokeAnswer()> work,
                          std::function<void(InvokeAnswer)> deliver);

// The answer for whatever a command or operation threw.
std::string thrown_text(std::exception_ptr thrown);

// The Content-Type of a call's answer that announces bytes to read in slices.
extern const char kByteReadType[];
// A request body for a command to read in pieces on its worker: the streams
// one after the other. Takes the streams (a null one holds no bytes).
std::shared_ptr<ByteStream> body_byte_stream(std::vector<GInputStream*> streams);

// Whether a path of the private scheme is the one for command calls.
bool is_scheme_call(const std::string& path);

// Serves an embedded page asset through the private URL scheme; `app` is the AppImpl.
void serve_asset(WebKitURISchemeRequest* request, gpointer app);

extern std::string g_test_script_path;
// Adds the test's prelude (see set_test_prelude), if any, to a window's page scripts.
void add_test_prelude(WebKitUserContentManager* content, const char* const* allow);

// For test scripts: the menu bar as shown ([{title, enabled, entries: [{label, accelerators,
// enabled, check, submenu} or {separator}]}]), and the item shown as `label` in the submenu
// `title` (none when there is no such item).
nlohmann::json menu_bar_json(GtkWidget* bar);
GtkWidget* find_menu_item(GtkWidget* bar, const std::string& title, const std::string& label);
// The title of the submenu that is open on the screen, or null.
nlohmann::json open_submenu(GtkWidget* bar);

}  // namespace hostkit
