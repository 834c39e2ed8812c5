// The name a save dialog answers: the extension of the dialog's filter is
// added to a typed name that lacks it, as the platform dialogs of other
// systems do.
#pragma once

#include <string>
#include <vector>

namespace hostkit {

// `path` with "." and the first of `extensions` appended when its last
// component ends in none of them (letter case ignored, so "X.TQORVANE" keeps
// its own); unchanged when there is no extension to add, when a filter
// takes every name ("*"), or when the path ends in a separator.
std::string with_filter_extension(const std::string& path, const std::vector<std::string>& extensions);

}  // namespace hostkit
