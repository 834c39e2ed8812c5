// The error text of a secret call that failed, as the account commands answer
// it: the storage cannot be reached, or it failed otherwise.
#pragma once

#include <gio/gio.h>

#include <string>

namespace tq::account {

// Whether the error means the storage cannot be reached at all.
bool storage_unavailable(const GError* e);

// "Couldn't access platform secure storage: " or "Platform secure storage
// failure: ", followed by the error's message.
std::string storage_error(const GError* e);

}  // namespace tq::account
