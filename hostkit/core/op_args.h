// The arguments of the framework's and the plugins' operations, read and
// checked before anything acts on them. Each reader answers the arguments or
// the argument-error text that the page receives.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace hostkit::op_args {

// The text of an argument error.
struct ArgError {
  std::string text;
};

template <class T>
using Read = std::variant<T, ArgError>;  // the arguments, or the error

// plugin:event|listen, plugin:event|unlisten
struct Listener {
  std::string event;
  long id = 0;
};
Read<Listener> listener(const std::string& op, const nlohmann::json& args);

// plugin:event|emit, plugin:event|emit_to (`target` only for emit_to)
struct Emit {
  std::string event;
  std::string target;
  nlohmann::json payload;
};
Read<Emit> emit(const std::string& op, const nlohmann::json& args, bool with_target);

// plugin:window|set_size, plugin:window|set_position: two numbers, in
// logical pixels or, with {"type": "Physical"}, in physical ones; either at
// the top level or inside "value", "size" or "position".
struct Pair {
  double a = 0, b = 0;
  bool physical = false;
};
Read<Pair> pair(const std::string& op, const nlohmann::json& args, const char* a_key, const char* b_key);

// plugin:window|set_title: "value" or "title".
Read<std::string> title(const std::string& op, const nlohmann::json& args);

// A boolean "value" that may be missing (then `fallback`).
Read<bool> flag(const std::string& op, const nlohmann::json& args, bool fallback);

// A number "value".
Read<double> number(const std::string& op, const nlohmann::json& args);

// plugin:process|exit: an optional whole-number "code" (0 when missing).
Read<int> exit_code(const std::string& op, const nlohmann::json& args);

// A text member such as "url" or "path".
Read<std::string> text(const std::string& op, const nlohmann::json& args, const char* key);

// plugin:webview|print: what the print dialog opens with, both optional. The
// paper's "orientation" ("portrait" or "landscape"); the file that printing
// to a file proposes ("defaultPath": a name, in a folder when it names one).
struct Print {
  std::optional<std::string> orientation;
  std::optional<std::string> default_path;
};
Read<Print> print(const std::string& op, const nlohmann::json& args);

// plugin:window|set_theme: the "value" "light" or "dark", or null (or none)
// to follow the desktop.
Read<std::optional<std::string>> theme(const std::string& op, const nlohmann::json& args);

// plugin:dialog|open and plugin:dialog|save: the options, either as the
// arguments or inside their "options" member.
struct Filter {
  std::string name;
  std::vector<std::string> extensions;
};
struct FileDialog {
  std::optional<std::string> title;
  std::optional<std::string> default_path;
  bool directory = false;
  bool multiple = false;
  std::vector<Filter> filters;
};
Read<FileDialog> file_dialog(const std::string& op, const nlohmann::json& args);

// plugin:dialog|message, ask, confirm.
struct MessageDialog {
  std::string message;
  std::optional<std::string> title;
  std::string kind = "info";  // "info", "warning" or "error"
};
Read<MessageDialog> message_dialog(const std::string& op, const nlohmann::json& args);

}  // namespace hostkit::op_args
