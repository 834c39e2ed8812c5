// The application's configuration as the framework reads it: identity, the
// private URL scheme and the windows to create at start.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "assets.h"
#include "permissions.h"

namespace hostkit {

struct WindowConfig {
  std::string label = "main";
  std::string url = "index.html";  // page of the embedded assets
  std::string title;
  double width = 800, height = 600;
  std::optional<double> min_width, min_height, max_width, max_height;
  std::optional<double> x, y;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool focus = true;
  bool visible = true;
  bool decorations = true;
  bool maximized = false;
  bool fullscreen = false;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool center = false;
  bool drag_drop = true;
};

struct AppConfig {
  std::string product_name;
  std::string identifier;   // reverse-DNS, also the data folder's name
  std::string version;
  std::string scheme = "app";  // private URL scheme serving the assets
  std::vector<std::string> bridge_names;  // globals for the bridge besides __HOSTKIT__
  std::string icon;  // asset path of the default window icon
  std::vector<WindowConfig> windows;
  nlohmann::json plugins = nlohmann::json::object();  // per-plugin settings

  // Parses the configuration text; answers nothing and sets `error` on a
  // missing or mistyped field.
  static std::optional<AppConfig> parse(const nlohmann::json& doc, std::string* error);
};

// Everything the framework needs to build the application.
struct Context {
  AppConfig config;
  AssetTable assets;
  PermissionRegistry registry;
  nlohmann::json grants;  // the permission table's grants, checked at build
};

}  // namespace hostkit
