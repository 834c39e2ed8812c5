// The account secrets of the application family, one Secret Service item per
// application id (service "com.haldenor.account", account = the id). Every
// call opens the item afresh; nothing is kept between calls. The calls block
// on the Secret Service (which may wait for an unlock prompt): run them off the
// main thread.
#pragma once

#include <optional>
#include <string>

#include "result.h"

namespace tq::account {

// The ids of the family, compared byte for byte.
bool is_known_app_id(const std::string& app_id);

// The limit of a stored value, in UTF-8 bytes.
constexpr std::size_t secret_size_limit = 4096;

// The stored text, or nothing when there is no item.
Result<std::optional<std::string>> get_secret(const std::string& app_id);
// Stores the text, replacing an existing item's.
Result<std::nullptr_t> set_secret(const std::string& app_id, const std::string& value);
// Removes the item; succeeds also when there was none.
Result<std::nullptr_t> delete_secret(const std::string& app_id);

}  // namespace tq::account
