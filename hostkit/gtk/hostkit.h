// hostkit: a small desktop web-view framework on GTK 3 and WebKitGTK 4.1.
//
// An application describes itself with a Context (configuration, embedded
// page assets, permission table), configures a Builder with plugins, a
// command handler, a setup hook and a menu, builds an App and runs its event
// loop. The page reaches the native side through a bridge object that is
// injected before its own scripts run:
//
//   await window.__HOSTKIT__.invoke("name", {args})   -> value, or rejects with a text
//   await window.__HOSTKIT__.invokeBinary("name", {path, contents: bytes})
//       the same over the private scheme: a byte array among the arguments
//       travels raw (a large one in parts) and reaches the command as a
//       ByteStream; bytes answered (InvokeAnswer::byte_list, or a ByteReader
//       read as they are handed over) follow in slices of base64 text and
//       arrive as a Uint8Array instead of a list of numbers
//   const release = await window.__HOSTKIT__.listen("event", ({event, payload}) => ...)
//
// Operations of the framework and its plugins are named "plugin:<part>|<op>"
// and are allowed only when the permission table grants them to the window.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <nlohmann/json.hpp>

#include "config.h"
#include "invoke.h"

namespace hostkit {

// The exit code that marks an exit request as part of a restart.
inline constexpr int kRestartExitCode = 2147483647;

class AppImpl;

// ---- Run events -------------------------------------------------------------

class RunEvent {
 public:
  enum class Kind {
    Ready,          // the application is built and the loop is about to run
    ExitRequested,  // someone asks the application to end; may be held back
    OpenFiles,      // the system asks to open files (a later launch, a file manager)
    PageLost,       // a window's page ended abnormally (its web process died); it is reloaded
    Exit,           // the loop has ended; the process ends next
  };

  Kind kind() const { return kind_; }
  // ExitRequested: the code asked for; none when the last window was closed.
  std::optional<int> exit_code() const { return code_; }
  // OpenFiles: the files as URLs ("file:///...").
  const std::vector<std::string>& urls() const { return urls_; }
  // ExitRequested: keep the application running.
  void prevent_exit() { prevented_ = true; }
  bool exit_prevented() const { return prevented_; }

  RunEvent(Kind kind, std::optional<int> code = std::nullopt, std::vector<std::string> urls = {})
      : kind_(kind), code_(code), urls_(std::move(urls)) {}

 private:
  Kind kind_;
  std::optional<int> code_;
  std::vector<std::string> urls_;
  bool prevented_ = false;
};

// ---- Application handle -----------------------------------------------------

// A cheap, copyable reference to the running application. emit, exit and
// restart may be called from any thread; the rest only on the main thread.
class AppHandle {
 public:
  AppHandle() = default;
  explicit AppHandle(std::shared_ptr<AppImpl> impl) : impl_(std::move(impl)) {}

  // Sends an event with a JSON payload to every listener of every web view.
  // Answers false when the application is gone.
  bool emit(const std::string& event, const nlohmann::json& payload) const;
  // Like emit, but when no page listens to the event yet, the event waits
  // and goes to the first listener that registers for it.
  bool emit_or_queue(const std::string& event, const nlohmann::json& payload) const;
  // Asks the application to end with a code: raises an exit request.
  void exit(int code) const;
  // Asks the application to restart: raises an exit request with the restart code.
  void restart() const;

  // The window with that label, or null.
  GtkWindow* window(const std::string& label) const;
  // The web views of the window with that label.
  std::vector<WebKitWebView*> webviews(const std::string& label) const;
  const AppConfig& config() const;

  explicit operator bool() const { return impl_ != nullptr; }

 private:
  std::shared_ptr<AppImpl> impl_;
};

// ---- Menus ------------------------------------------------------------------
//
// A key goes to the page first; only a key the page leaves alone reaches the
// menu's accelerators and the submenus' mnemonics (Alt and a letter of the
// title). While a text field of the page has the focus, its editing keys
// (Ctrl+Z and Ctrl+Shift+Z, which undo and redo its text, Backspace, Delete)
// never reach them. An item whose key the keyboard types only with Shift
// ("Plus") also answers to that key without Shift ("=" on a US keyboard).

// SelectAll selects a focused text field's text; outside text fields it is
// handed to the page's listeners of the event "hostkit://select-all", or, when
// the page has none, selects the page's text.
enum class PredefinedItem { Cut, Copy, Paste, SelectAll, Undo, Redo, Minimize, Zoom, CloseWindow, Quit };

struct MenuEntry {
  enum class Kind { Item, Separator, Predefined };
  Kind kind = Kind::Item;
  std::string id;           // Item: the identifier sent to the menu-event handler
  std::string label;        // Item, Predefined (empty: the standard label)
  std::string accelerator;  // "CmdOrCtrl+Shift+S"; empty: none
  PredefinedItem predefined = PredefinedItem::Cut;
  bool enabled = true;
};

class Submenu {
 public:
  // `mnemonic`: a letter of the title that opens the submenu with Alt (its
  // first occurrence, in either case, is underlined); 0 for none.
  explicit Submenu(std::string title, char mnemonic = 0) : title_(std::move(title)), mnemonic_(mnemonic) {}
  Submenu& item(std::string id, std::string label, std::string accelerator = "");
  Submenu& separator();
  Submenu& predefined(PredefinedItem which, std::string label = "");

  const std::string& title() const { return title_; }
  char mnemonic() const { return mnemonic_; }
  const std::vector<MenuEntry>& entries() const { return entries_; }

 private:
  std::string title_;
  char mnemonic_;
  std::vector<MenuEntry> entries_;
};

struct Menu {
  std::vector<Submenu> submenus;
  Menu& add(Submenu submenu) {
    submenus.push_back(std::move(submenu));
    return *this;
  }
};

// A menu, or the error that stopped building it.
struct MenuResult {
  std::optional<Menu> menu;
  std::string error;
};

// Turns "CmdOrCtrl+Shift+S" into GTK's "<Primary><Shift>s"; empty when the
// text cannot be read.
std::string accelerator_to_gtk(const std::string& accelerator);

// A submenu's title as a GTK mnemonic label ("F_ormat"): its own underscores
// doubled, an underscore before the first occurrence of the mnemonic letter.
// Empty when the title has no such letter.
std::string mnemonic_label(const std::string& title, char mnemonic);

// ---- Plugins and framework operations ------------------------------------

// One call of a framework or plugin operation from a page. Answer it exactly
// once, now or later, on the main thread.
class OpCall {
 public:
  virtual ~OpCall() = default;
  virtual const std::string& name() const = 0;
  virtual const nlohmann::json& args() const = 0;
  virtual const std::string& window_label() const = 0;
  virtual GtkWindow* window() const = 0;
  virtual WebKitWebView* webview() const = 0;
  virtual AppHandle app() const = 0;
  // Whether the URL lies in the scope that the permission table grants with
  // this operation.
  virtual bool url_in_scope(const std::string& url) const = 0;
  virtual void resolve(const nlohmann::json& value) = 0;
  virtual void reject(const std::string& message) = 0;
};

using OpHandler = std::function<void(std::shared_ptr<OpCall>)>;

struct Plugin {
  std::string name;
  std::vector<std::pair<std::string, OpHandler>> ops;  // full names: "plugin:opener|open_url"
};

namespace plugins {
Plugin opener();
Plugin dialog();
Plugin updater();
Plugin process();
}  // namespace plugins

// ---- Builder and application ---------------------------------------------

class App;

using InvokeHandler = std::function<std::optional<InvokeAnswer>(const InvokeRequest&)>;
using SetupHook = std::function<std::string(App&)>;  // "" on success, else the error
using MenuBuilder = std::function<MenuResult(AppHandle&)>;
using MenuEventHandler = std::function<void(AppHandle&, const std::string& id)>;
using RunEventHandler = std::function<void(AppHandle&, RunEvent&)>;
// Paths that a later launch hands to the running instance.
using LaunchPaths = std::function<std::vector<std::string>(int argc, char** argv)>;

class Builder {
 public:
  Builder();
  Builder& plugin(Plugin plugin);
  // The handler of the application's commands. With `names`, a call of any
  // other name is answered "Command <name> not found" as soon as its name is
  // read, before its arguments are.
  Builder& invoke_handler(InvokeHandler handler, std::set<std::string> names = {});
  Builder& setup(SetupHook hook);
  Builder& menu(MenuBuilder builder);
  Builder& on_menu_event(MenuEventHandler handler);
  // How a later launch picks the paths it forwards to the running instance.
  Builder& launch_paths(LaunchPaths picker);

  // Creates the event loop, the menu and the windows, then runs the setup
  // hook. Throws std::runtime_error when something cannot be created. A
  // later launch of an application that is already running forwards its
  // paths to that instance and ends the process here with status 0.
  App build(Context context, int argc, char** argv);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

class App {
 public:
  AppHandle handle() const { return AppHandle(impl_); }
  // Runs the event loop and ends the process when it stops. Never returns.
  [[noreturn]] void run(RunEventHandler on_event);

 private:
  friend class Builder;
  explicit App(std::shared_ptr<AppImpl> impl) : impl_(std::move(impl)) {}
  std::shared_ptr<AppImpl> impl_;
};

// ---- Testing --------------------------------------------------------------

// A script file run in the main window's page after each load, as the body
// of an async function; its result decides the exit status (the text "ok"
// ends the process with 0, anything else or a failure with 1). The script
// also finds `test` with print(text), closeWindow(), sleep(ms), menuBar(),
// chooseMenu(title, item), windowTitle(), screenshot(path) (the window as drawn
// after the page's latest changes, as a PNG file), listens(event),
// untilListening(...events) and blankPage(). Only for test executables.
void set_test_script(const std::string& path);

// A script file run in the main window's page at the start of each load,
// before the page's own scripts (for instance to route the page's requests
// for an outside service to a test's stand-in on loopback). Only for test
// executables.
void set_test_prelude(const std::string& path);

// Update settings for test programs: a feed to ask instead of the configured
// one, the public key of the test's own signing key, and a file of
// certificates (the test's own authority) to trust instead of the system's.
// Empty fields keep the configured values. Only for test executables.
struct TestUpdaterSettings {
  std::string endpoint;
  std::string pubkey;
  std::string ca_file;
};
void set_test_updater(TestUpdaterSettings settings);

}  // namespace hostkit
