#include "commands.h"

#include <string>

#include "args.h"
#include "files/file_commands.h"

namespace tq {

bool document_dirty = false;
bool exit_permitted = false;

namespace {

std::function<void(int)> g_exit_request;

hostkit::InvokeAnswer json_answer(const files::json& value) {
  return hostkit::InvokeAnswer::value(value.dump(-1, ' ', false, files::json::error_handler_t::replace));
}

hostkit::InvokeAnswer result_answer(const files::Result<files::json>& r) {
  if (!r.ok()) return hostkit::InvokeAnswer::error(r.error());
  return json_answer(r.value());
}

hostkit::InvokeAnswer arg_error(const CommandArgs& args) { return hostkit::InvokeAnswer::error(args.error()); }

}  // namespace

void set_exit_request(std::function<void(int)> request) { g_exit_request = std::move(request); }

std::optional<hostkit::InvokeAnswer> handle_invoke(const hostkit::InvokeRequest& request) {
  const std::string& name = request.name;
  CommandArgs args(request);

  if (name == "read_file_bytes") {
    auto path = args.text("path");
    if (!path) return arg_error(args);
    return result_answer(files::read_file_bytes(*path));
  }
  if (name == "write_file_bytes") {
    auto path = args.text("path");
    if (!path) return arg_error(args);
    auto contents = args.bytes("contents");
    if (!contents) return arg_error(args);
    return result_answer(files::write_file_bytes(*path, *contents));
  }
  if (name == "file_stat") {
    auto path = args.text("path");
    if (!path) return arg_error(args);
    return json_answer(files::file_stat(*path));
  }
  if (name == "read_file_if_exists") {
    auto path = args.text("path");
    if (!path) return arg_error(args);
    return json_answer(files::read_file_if_exists(*path));
  }
  if (name == "remove_file_quiet") {
    auto path = args.text("path");
    if (!path) return arg_error(args);
    return json_answer(files::remove_file_quiet(*path));
  }
  if (name == "app_data_file") {
    auto file = args.text("name");
    if (!file) return arg_error(args);
    return result_answer(files::app_data_file(*file));
  }
  if (name == "get_recent_files") return result_answer(files::get_recent_files());
  if (name == "add_recent_file") {
    auto path = args.text("path");
    if (!path) return arg_error(args);
    return result_answer(files::add_recent_file(*path));
  }
  if (name == "tq_apps_default_roots") return json_answer(files::tq_apps_default_roots());
  if (name == "set_document_dirty") {
    auto dirty = args.boolean("dirty");
    if (!dirty) return arg_error(args);
    document_dirty = *dirty;
    return hostkit::InvokeAnswer::null();
  }
  if (name == "permit_exit") {
    exit_permitted = true;
    return hostkit::InvokeAnswer::null();
  }
  if (name == "allow_app_exit") {
    exit_permitted = true;
    if (g_exit_request) g_exit_request(0);
    return hostkit::InvokeAnswer::null();
  }
  return std::nullopt;
}

}  // namespace tq
