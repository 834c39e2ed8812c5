/*
 * Picks the device's display name from the last PRETTY_HOSTNAME line of the machine-info file,
 * unquoted. Failing that it uses the system host name, and failing that the fixed "Linux". Each
 * candidate is read as lossy UTF-8, trimmed, and cut to name_limit scalars.
 */
#include "device_name.h"

#include <unistd.h>

#include <climits>
#include <fstream>
#include <optional>

#include "file_io.h"
#include "unicode_text.h"

namespace tq::account {

namespace {

constexpr std::size_t name_limit = 80;

// One value of an environment-style file: KEY=value, KEY="value" (with
// backslash escapes) or KEY='value'.
std::string unquote(std::string value) {
  if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') return value.substr(1, value.size() - 2);
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    std::string out;
    for (std::size_t i = 1; i + 1 < value.size(); ++i) {
      // A backslash escapes the next character, but one right before the closing quote is kept, so
      // the quoted a\"b gives a"b.
      if (value[i] == '\\' && i + 2 < value.size()) ++i;
      out += value[i];
    }
    return out;
  }
  return value;
}

std::optional<std::string> pretty_hostname(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::optional<std::string> found;
  while (std::getline(in, line)) {
    constexpr std::string_view key = "PRETTY_HOSTNAME=";
    // This is a prefix match, and a later entry overrides an earlier one; a missing file leaves
    // nothing.
    if (line.rfind(key, 0) == 0) found = unquote(line.substr(key.size()));
  }
  return found;
}

// The name trimmed and cut, or nothing when only white space is left.
std::optional<std::string> usable(const std::string& raw) {
  const std::string text = files::detail::utf8_lossy(raw);
  const std::string_view trimmed = trim_unicode_space(text);
  if (trimmed.empty()) return std::nullopt;
  return first_scalars(trimmed, name_limit);
}

}  // namespace

std::string device_name(const std::string& machine_info) {
  if (auto pretty = pretty_hostname(machine_info))
    if (auto name = usable(*pretty)) return *name;
  char host[HOST_NAME_MAX + 1] = {};
  // Passing one byte less than the buffer keeps its last zero, so the name stays terminated even
  // when cut.
  if (::gethostname(host, sizeof host - 1) == 0)
    if (auto name = usable(host)) return *name;
  return "Linux";
}

}  // namespace tq::account
