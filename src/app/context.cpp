/*
 * Builds the framework context from configuration text linked into the program. The app JSON must
 * parse into an AppConfig and the permission table must be JSON, or construction throws
 * runtime_error. Assets and the published permission registry are taken as they are.
 */
#include <stdexcept>
#include <string_view>

#include "shell.h"

namespace tq {

namespace config {
extern const std::string_view app_json;
extern const std::string_view permissions_json;
}  // namespace config

extern const hostkit::AssetTable ui_assets;

hostkit::Context build_app_context() {
  hostkit::Context context;
  std::string error;
  auto app = nlohmann::json::parse(config::app_json, nullptr, false);
  auto parsed = hostkit::AppConfig::parse(app, &error);
  if (!parsed) throw std::runtime_error("configuration: " + error);
  context.config = std::move(*parsed);
  context.assets = ui_assets;
  context.registry = hostkit::PermissionRegistry::published();
  context.grants = nlohmann::json::parse(config::permissions_json, nullptr, false);
  if (context.grants.is_discarded()) throw std::runtime_error("permission table: not JSON");
  return context;
}

}  // namespace tq
