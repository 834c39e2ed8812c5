/*
 * Builds an AppConfig from a parsed JSON document, checking each field's kind. A small Reader
 * bound to one object and a path prefix copies members into their targets, keeps defaults for
 * missing members, and records only the first bad field as "<where>.<key> must be <kind>". parse
 * reads the top-level identity fields, then bridgeNames, plugins and windows in that order,
 * stopping at the first failure.
 */
#include "config.h"

namespace hostkit {

namespace {

struct Reader {
  const nlohmann::json& obj;
  std::string where;
  std::string* error;
  bool ok = true;

  // Only the first failure's text is written, and only when an error string was given; ok stays
  // false after any failure.
  void fail(const std::string& key, const char* kind) {
    if (ok && error) *error = where + "." + key + " must be " + kind;
    ok = false;
  }
  void text(const char* key, std::string& out, bool required = false) {
    if (!obj.contains(key)) {
      if (required) fail(key, "given");
      return;
    }
    // On a wrong kind the target keeps its default value.
    if (!obj[key].is_string()) return fail(key, "a text");
    out = obj[key].get<std::string>();
  }
  void number(const char* key, double& out) {
    if (!obj.contains(key)) return;
    if (!obj[key].is_number()) return fail(key, "a number");
    out = obj[key].get<double>();
  }
  // Here null counts as missing, while the double overload answers null with "must be a number".
  void number(const char* key, std::optional<double>& out) {
    if (!obj.contains(key) || obj[key].is_null()) return;
    if (!obj[key].is_number()) return fail(key, "a number");
    out = obj[key].get<double>();
  }
  void flag(const char* key, bool& out) {
    if (!obj.contains(key)) return;
    if (!obj[key].is_boolean()) return fail(key, "a boolean");
    out = obj[key].get<bool>();
  }
};

}  // namespace

std::optional<AppConfig> AppConfig::parse(const nlohmann::json& doc, std::string* error) {
  if (!doc.is_object()) {
    if (error) *error = "the configuration must be a JSON object";
    return std::nullopt;
  }
  AppConfig c;
  Reader r{doc, "config", error};
  r.text("productName", c.product_name, true);
  r.text("identifier", c.identifier, true);
  r.text("version", c.version, true);
  r.text("scheme", c.scheme);
  r.text("icon", c.icon);
  // Checked after all five reads, so error holds the earliest of them: missing productName and
  // identifier reports "config.productName must be given".
  if (!r.ok) return std::nullopt;
  if (doc.contains("bridgeNames")) {
    if (!doc["bridgeNames"].is_array()) {
      if (error) *error = "config.bridgeNames must be a list";
      return std::nullopt;
    }
    for (const auto& n : doc["bridgeNames"]) {
      if (!n.is_string()) {
        if (error) *error = "config.bridgeNames entries must be texts";
        return std::nullopt;
      }
      c.bridge_names.push_back(n.get<std::string>());
    }
  }
  // plugins is taken as it is, of any JSON kind.
  if (doc.contains("plugins")) c.plugins = doc["plugins"];
  if (doc.contains("windows")) {
    if (!doc["windows"].is_array()) {
      if (error) *error = "config.windows must be a list";
      return std::nullopt;
    }
    for (const auto& w : doc["windows"]) {
      if (!w.is_object()) {
        if (error) *error = "config.windows entries must be objects";
        return std::nullopt;
      }
      WindowConfig wc;
      // Window errors read "config.windows[].width", without the entry's index.
      Reader wr{w, "config.windows[]", error};
      wr.text("label", wc.label);
      wr.text("url", wc.url);
      wr.text("title", wc.title);
      wr.number("width", wc.width);
      wr.number("height", wc.height);
      wr.number("minWidth", wc.min_width);
      wr.number("minHeight", wc.min_height);
      wr.number("maxWidth", wc.max_width);
      wr.number("maxHeight", wc.max_height);
      wr.number("x", wc.x);
      wr.number("y", wc.y);
      wr.flag("resizable", wc.resizable);
      wr.flag("maximizable", wc.maximizable);
      wr.flag("minimizable", wc.minimizable);
      wr.flag("closable", wc.closable);
      wr.flag("focus", wc.focus);
      wr.flag("visible", wc.visible);
      wr.flag("decorations", wc.decorations);
      wr.flag("maximized", wc.maximized);
      wr.flag("fullscreen", wc.fullscreen);
      wr.flag("alwaysOnTop", wc.always_on_top);
      wr.flag("skipTaskbar", wc.skip_taskbar);
      wr.flag("center", wc.center);
      wr.flag("dragDropEnabled", wc.drag_drop);
      // One bad window drops the whole configuration.
      if (!wr.ok) return std::nullopt;
      c.windows.push_back(std::move(wc));
    }
  }
  return c;
}

}  // namespace hostkit
