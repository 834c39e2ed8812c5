// The account secrets of the application family, one Secret Service item per
// application id (service "com.haldenor.account", account = the id). Every
// call opens the item afresh. The calls block on the Secret Service (which may
// wait for an unlock prompt): run them off the main thread.
//
// Each call answers by its deadline: one still waiting then (on an unlock
// prompt nobody answers, or a keyring daemon that hangs) fails as storage that
// cannot be reached, and is left behind (secret_call.h). A waiting call fails
// the same way at once when the Secret Service leaves the session bus (its
// daemon died). A call that fails drops the connection to the Secret Service,
// so that the next one connects afresh (to a keyring daemon that was
// restarted, say).
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "result.h"

namespace tq::account {

// The ids of the family, compared byte for byte.
bool is_known_app_id(const std::string& app_id);

// The limit of a stored value, in UTF-8 bytes.
constexpr std::size_t secret_size_limit = 4096;

// The deadline of a call that is given none: long enough for a person to
// notice an unlock prompt and answer it.
constexpr std::chrono::milliseconds secret_call_deadline = std::chrono::minutes(2);

// The stored text, or nothing when there is no item.
Result<std::optional<std::string>> get_secret(const std::string& app_id,
                                              std::chrono::milliseconds deadline = secret_call_deadline);
// Stores the text, replacing an existing item's.
Result<std::nullptr_t> set_secret(const std::string& app_id, const std::string& value,
                                  std::chrono::milliseconds deadline = secret_call_deadline);
// Removes the item; succeeds also when there was none.
Result<std::nullptr_t> delete_secret(const std::string& app_id,
                                     std::chrono::milliseconds deadline = secret_call_deadline);

}  // namespace tq::account
