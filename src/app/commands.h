// The application's command table: the commands the page may call by name,
// each with its arguments checked before its body runs.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "invoke.h"

namespace tq {

// Process-wide flags, read and written on the main thread only.
// The page's document has unsaved changes.
extern bool document_dirty;
// The page has allowed the process to end; never goes back to false.
extern bool exit_permitted;

// How allow_app_exit ends the application (set by run).
void set_exit_request(std::function<void(int code)> request);

// How commands send an event to every page of the application (set by run);
// callable from any thread.
using EventEmitter = std::function<void(const std::string& event, const nlohmann::json& payload)>;
void set_event_emitter(EventEmitter emit);

// Answers a command of the table, or nothing for a name that is not one of
// them (the framework then answers "Command <name> not found").
std::optional<hostkit::InvokeAnswer> handle_invoke(const hostkit::InvokeRequest& request);

// The names handle_invoke answers.
const std::set<std::string>& command_names();

}  // namespace tq
