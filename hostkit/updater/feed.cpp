/*
 * Parses the update feed's JSON and decides whether it offers a release newer than the running
 * one. newer_release compares versions before looking up the platform's package, so a feed with
 * nothing newer answers nothing without an error even when it lacks this platform. The platform
 * key comes from the architecture the build was compiled for.
 */
#include "feed.h"

#include <nlohmann/json.hpp>

#include "version.h"

namespace hostkit::updater {

std::string current_platform() {
#if defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__aarch64__)
  return "linux-aarch64";
#elif defined(__i386__)
  return "linux-i686";
#elif defined(__arm__)
  return "linux-armv7";
#else
  return "linux-unknown";
#endif
}

std::optional<Release> newer_release(const std::string& feed_text, const std::string& current,
                                     const std::string& platform, std::string* error) {
  auto fail = [&](std::string text) -> std::optional<Release> {
    if (error) *error = std::move(text);
    return std::nullopt;
  };
  if (error) error->clear();
  // With exceptions turned off, malformed text gives a discarded value instead of throwing; the
  // next line checks for it.
  nlohmann::json doc = nlohmann::json::parse(feed_text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return fail("the update feed is not a JSON object");
  if (!doc.contains("version") || !doc["version"].is_string()) return fail("the update feed names no version");
  std::string offered = doc["version"].get<std::string>();
  auto offered_version = parse_version(offered);
  if (!offered_version) return fail("the update feed's version \"" + offered + "\" is not a semantic version");
  auto running = parse_version(current);
  if (!running) return fail("the running version \"" + current + "\" is not a semantic version");
  // When compare_versions answers zero or less, there is no release to offer and `error` stays
  // cleared, as for a feed offering "1.2.0" to a running "1.2.0".
  if (compare_versions(*offered_version, *running) <= 0) return std::nullopt;

  auto text_field = [](const nlohmann::json& obj, const char* key) {
    return obj.contains(key) && obj[key].is_string() ? obj[key].get<std::string>() : std::string();
  };
  const nlohmann::json* entry = nullptr;
  if (doc.contains("platforms") && doc["platforms"].is_object() && doc["platforms"].contains(platform))
    entry = &doc["platforms"][platform];
  if (!entry || !entry->is_object()) return fail("the update feed has no package for " + platform);
  Release r;
  r.version = offered;
  r.notes = text_field(doc, "notes");
  r.pub_date = text_field(doc, "pub_date");
  r.url = text_field(*entry, "url");
  r.signature = text_field(*entry, "signature");
  // text_field reads a missing or non-string field as empty, so either case fails here, as does an
  // empty string.
  if (r.url.empty() || r.signature.empty())
    return fail("the update feed's package for " + platform + " lacks its url or signature");
  return r;
}

}  // namespace hostkit::updater
