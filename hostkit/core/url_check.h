// Checking a URL that the page asks the system to open.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace hostkit {

// The URL to hand to the system's opener, or nothing when `url` holds a
// control character or white space anywhere, is not a well-formed absolute
// URL (GLib's parser), or its parsed form matches no pattern of the scope.
std::optional<std::string> openable_url(const std::string& url,
                                        const std::function<bool(const std::string& url)>& in_scope);

}  // namespace hostkit
