/*
 * Appends the first extension of a save dialog's filter to a chosen file name that ends in none of
 * that filter's extensions, comparing letters with GLib without regard to case.
 */
#include "save_name.h"

#include <glib.h>

namespace hostkit {

namespace {

bool ends_with_extension(const std::string& name, const std::string& extension) {
  const std::string suffix = "." + extension;
  // The name must be longer than the suffix, so a name that is only ".png" gets the extension
  // added and becomes ".png.png".
  return name.size() > suffix.size() &&
         g_ascii_strcasecmp(name.c_str() + (name.size() - suffix.size()), suffix.c_str()) == 0;
}

}  // namespace

std::string with_filter_extension(const std::string& path, const std::vector<std::string>& extensions) {
  if (extensions.empty() || extensions.front().empty()) return path;
  for (const auto& extension : extensions) {
    // One empty or wildcard extension anywhere in the list leaves the path unchanged.
    if (extension.empty() || extension.find('*') != std::string::npos) return path;
  }
  const auto slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty()) return path;
  for (const auto& extension : extensions) {
    if (ends_with_extension(name, extension)) return path;
  }
  return path + "." + extensions.front();
}

}  // namespace hostkit
