/*
 * Turns "MAJOR.MINOR.PATCH[-PRERELEASE][+BUILD]" text into a Version and orders two Versions by
 * precedence. parse_version cuts at the first '+' and checks the build identifiers before dropping
 * them. It then cuts at the first '-' of what remains, so later hyphens stay inside pre-release
 * identifiers ("1.0.0-x-y" gives ["x-y"]), and finally needs exactly three core numbers.
 * compare_versions orders by the three numbers, then by the pre-release identifiers.
 */
#include "version.h"

#include <charconv>

namespace hostkit::updater {

namespace {

bool all_digits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// A numeric part: digits without a leading zero (unless it is "0").
std::optional<unsigned long long> number(const std::string& s) {
  // from_chars rejects values beyond unsigned long long, so "18446744073709551616" also yields
  // nothing.
  if (!all_digits(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
  unsigned long long v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// Keeps empty pieces: "1..2" gives ["1", "", "2"] and "" gives [""], which the callers' checks
// then reject.
std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  while (true) {
    auto at = s.find(sep, start);
    parts.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

bool identifier_ok(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s) {
    bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

std::optional<Version> parse_version(const std::string& text) {
  std::string core = text;
  if (auto plus = core.find('+'); plus != std::string::npos) {
    for (const auto& id : split(core.substr(plus + 1), '.'))
      if (!identifier_ok(id)) return std::nullopt;
    core.resize(plus);
  }
  Version v;
  if (auto dash = core.find('-'); dash != std::string::npos) {
    v.prerelease = split(core.substr(dash + 1), '.');
    for (const auto& id : v.prerelease) {
      if (!identifier_ok(id)) return std::nullopt;
      // number also fails on overflow, so an all-digit identifier too large for unsigned long long
      // is refused here as well.
      if (all_digits(id) && !number(id)) return std::nullopt;  // numeric with a leading zero
    }
    core.resize(dash);
  }
  auto parts = split(core, '.');
  if (parts.size() != 3) return std::nullopt;
  auto major = number(parts[0]), minor = number(parts[1]), patch = number(parts[2]);
  if (!major || !minor || !patch) return std::nullopt;
  v.major = *major;
  v.minor = *minor;
  v.patch = *patch;
  return v;
}

int compare_versions(const Version& a, const Version& b) {
  auto cmp = [](unsigned long long x, unsigned long long y) { return x < y ? -1 : x > y ? 1 : 0; };
  if (int c = cmp(a.major, b.major)) return c;
  if (int c = cmp(a.minor, b.minor)) return c;
  if (int c = cmp(a.patch, b.patch)) return c;
  // When either side has no pre-release, both empty is equal; otherwise the release ranks higher,
  // so 1.0.0 is above 1.0.0-rc.
  if (a.prerelease.empty() || b.prerelease.empty())
    return a.prerelease.empty() == b.prerelease.empty() ? 0 : (a.prerelease.empty() ? 1 : -1);
  for (std::size_t i = 0; i < a.prerelease.size() && i < b.prerelease.size(); ++i) {
    const auto &x = a.prerelease[i], &y = b.prerelease[i];
    bool xn = all_digits(x), yn = all_digits(y);
    if (xn && yn) {
      // Numeric identifiers compare by value: longer (no leading zeros) is larger.
      if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
      if (int c = x.compare(y)) return c < 0 ? -1 : 1;
    } else if (xn != yn) {
      return xn ? -1 : 1;  // numeric identifiers are lower than alphanumeric ones
    } else if (int c = x.compare(y)) {
      return c < 0 ? -1 : 1;
    }
  }
  // All shared identifiers are equal, so the side with more identifiers is higher: 1.0.0-alpha is
  // below 1.0.0-alpha.1.
  return cmp(a.prerelease.size(), b.prerelease.size());
}

}  // namespace hostkit::updater
