// HTTPS requests of the updater through libcurl. Only HTTPS is spoken, also
// after redirects, and server certificates are always checked.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace hostkit::updater {

struct HttpSettings {
  // A file of certificates to trust instead of the system's trust store;
  // empty for the system's store. Set only by test programs.
  std::string ca_file;
  // The longest a small text (the update feed) may take, from the start of
  // the connection to its last byte: a server that answers slowly or
  // trickles its answer does not hold the check for ever.
  std::chrono::milliseconds text_deadline = std::chrono::seconds(30);
  // A transfer that stays under `stall_speed` bytes a second for
  // `stall_time` has stalled and fails. A package of up to a gibibyte has no
  // overall deadline; one that keeps coming at a usable speed completes.
  long stall_speed = 1024;
  std::chrono::seconds stall_time = std::chrono::seconds(60);
};

// Download progress: the start with the announced length (when there is
// one), then each received piece.
struct DownloadObserver {
  std::function<void(std::optional<std::uint64_t> length)> started;
  std::function<void(std::size_t bytes)> received;
};

// Fetches a small text (at most `limit` bytes, within the settings' text
// deadline). Answers "" and fills `body`, or the reason it failed.
std::string fetch_text(const std::string& url, const HttpSettings& settings, std::size_t limit, std::string* body);

// Downloads into the file at `path` (created or truncated), at most `limit`
// bytes: a body that announces more fails before it arrives, one without an
// announced length fails once it passes the limit. Answers "" or the reason
// it failed; a body shorter than its announced length fails.
std::string download_file(const std::string& url, const HttpSettings& settings, const std::string& path,
                          std::uint64_t limit, const DownloadObserver& observer);

}  // namespace hostkit::updater
