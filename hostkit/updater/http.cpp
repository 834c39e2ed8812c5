/*
 * Runs the updater's HTTPS transfers through libcurl. make_request builds a handle with the shared
 * settings, and fetch_text or download_file attach a sink that collects the body into a string or
 * a file under a size limit, then turn curl's result into a reason. ActiveTransfer keeps a
 * process-wide count of running transfers. At exit, stop_transfers_at_exit raises a flag that the
 * progress callback turns into an abort, then waits up to three seconds for the count to reach
 * zero. libcurl is initialised once, on the first request.
 */
#include "http.h"

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>

#include "package_size.h"

namespace hostkit::updater {

namespace {

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
using Curl = std::unique_ptr<CURL, CurlDeleter>;

// Transfers still running when the process ends would use the TLS library
// while its exit handler tears it down: at exit they are told to stop and are
// awaited for a moment.
std::atomic<bool> g_stopping{false};
std::mutex g_active_mutex;
std::condition_variable g_active_done;
int g_active = 0;

void stop_transfers_at_exit() {
  g_stopping = true;
  std::unique_lock lock(g_active_mutex);
  // The predicate makes spurious wakeups harmless; a transfer still running after three seconds is
  // no longer waited for.
  g_active_done.wait_for(lock, std::chrono::seconds(3), [] { return g_active == 0; });
}

// Counts a transfer as running for its lifetime.
struct ActiveTransfer {
  ActiveTransfer() {
    std::lock_guard lock(g_active_mutex);
    ++g_active;
  }
  ~ActiveTransfer() {
    std::lock_guard lock(g_active_mutex);
    --g_active;
    g_active_done.notify_all();
  }
};

// curl calls this repeatedly during a transfer because NOPROGRESS is set to 0 below; a nonzero
// answer makes curl abort the transfer.
int keep_going(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) { return g_stopping ? 1 : 0; }

bool start_library() {
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return false;
  // Registered after the TLS library's own exit handler, so it runs before it.
  std::atexit(stop_transfers_at_exit);
  return true;
}

Curl make_request(const std::string& url, const HttpSettings& settings, char* error_buffer) {
  // A function-local static, so curl_global_init runs once even with several threads; a failure is
  // kept, and every later request then fails as well.
  static const bool initialised = start_library();
  if (!initialised) return nullptr;
  Curl curl(curl_easy_init());
  if (!curl) return nullptr;
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_buffer);
  // Restricting both the first request and any redirect to https keeps a redirect from switching
  // to another protocol.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
  // NOSIGNAL keeps libcurl from using signals for its timeouts, which matters when transfers run
  // on threads other than the main one.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  // A transfer that stalls fails instead of waiting for ever.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, settings.stall_speed);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(settings.stall_time.count()));
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, keep_going);
  if (!settings.ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, settings.ca_file.c_str());
  return curl;
}

// "30 seconds", "1 second" or "1500 milliseconds".
std::string duration_text(std::chrono::milliseconds duration) {
  auto ms = duration.count();
  // For 1500 the answer is "1500 milliseconds"; 30000 gives "30 seconds" and 1000 gives "1
  // second".
  if (ms % 1000 != 0) return std::to_string(ms) + " milliseconds";
  return std::to_string(ms / 1000) + (ms == 1000 ? " second" : " seconds");
}

std::string stalled(const std::string& what, const HttpSettings& settings) {
  return what + " stalled: it stayed under " + std::to_string(settings.stall_speed) + " bytes a second for " +
         duration_text(settings.stall_time);
}

std::string failure(CURLcode code, const char* error_buffer) {
  // The error buffer's detail is preferred when curl filled it; otherwise the generic text for the
  // code is used.
  std::string text = error_buffer && *error_buffer ? error_buffer : curl_easy_strerror(code);
  return text;
}

struct TextSink {
  std::string* body;
  std::size_t limit;
  bool too_large = false;
};

size_t write_text(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<TextSink*>(user);
  size_t n = size * count;
  // Handing back fewer bytes than received makes curl fail with a write error, and too_large marks
  // the limit as the cause. For example, with a limit of 100, 90 held and 20 arriving, 110 is over
  // 100 and the piece is refused.
  if (sink->body->size() + n > sink->limit) {
    sink->too_large = true;
    return 0;
  }
  sink->body->append(data, n);
  return n;
}

struct FileSink {
  CURL* curl;
  FILE* file;
  std::uint64_t limit;
  const DownloadObserver* observer;
  std::uint64_t written = 0;
  bool started = false;
  bool write_failed = false;
  bool too_large = false;

  // Runs on the first piece, when the response headers and their announced length are known; the
  // started flag keeps it to once, also when download_file calls it after the transfer.
  void start() {
    if (started) return;
    started = true;
    curl_off_t length = -1;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (observer->started)
      observer->started(length >= 0 ? std::optional<std::uint64_t>(length) : std::nullopt);
  }
};

size_t write_file(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<FileSink*>(user);
  size_t n = size * count;
  sink->start();
  // The test is written as a subtraction so that it cannot overflow, and written never passes the
  // limit. For example, with a limit of 1000, 990 written and 20 arriving, 20 is over the 10 left.
  if (n > sink->limit - sink->written) {
    sink->too_large = true;
    return 0;
  }
  sink->written += n;
  if (std::fwrite(data, 1, n, sink->file) != n) {
    sink->write_failed = true;
    return 0;
  }
  if (sink->observer->received) sink->observer->received(n);
  return n;
}

}  // namespace

std::string fetch_text(const std::string& url, const HttpSettings& settings, std::size_t limit, std::string* body) {
  ActiveTransfer active;  // declared first: it ends after the handle is gone
  char error_buffer[CURL_ERROR_SIZE] = {0};
  Curl curl = make_request(url, settings, error_buffer);
  if (!curl) return "the HTTP client could not start";
  body->clear();
  TextSink sink{body, limit};
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, write_text);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(settings.text_deadline.count()));
  const auto started = std::chrono::steady_clock::now();
  CURLcode rc = curl_easy_perform(curl.get());
  // Checked before rc, because the sink's refusal shows up in rc only as a write error.
  if (sink.too_large) return "the answer from " + url + " is larger than expected";
  // curl reports the same code for the overall TIMEOUT_MS and for the low-speed limit; the elapsed
  // time tells the two apart.
  if (rc == CURLE_OPERATION_TIMEDOUT) {
    // The deadline, or a stall before it.
    if (std::chrono::steady_clock::now() - started >= settings.text_deadline)
      return "the answer from " + url + " did not come within " + duration_text(settings.text_deadline);
    return stalled("the answer from " + url, settings);
  }
  if (rc != CURLE_OK) return failure(rc, error_buffer);
  return "";
}

std::string download_file(const std::string& url, const HttpSettings& settings, const std::string& path,
                          std::uint64_t limit, const DownloadObserver& observer) {
  ActiveTransfer active;  // declared first: it ends after the handle is gone
  char error_buffer[CURL_ERROR_SIZE] = {0};
  Curl curl = make_request(url, settings, error_buffer);
  if (!curl) return "the HTTP client could not start";
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return "cannot write the download to " + path;
  FileSink sink{curl.get(), file, limit, &observer};
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, write_file);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &sink);
  // An announced length over the limit fails before the body arrives.
  if (limit <= static_cast<std::uint64_t>(std::numeric_limits<curl_off_t>::max()))
    curl_easy_setopt(curl.get(), CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limit));
  CURLcode rc = curl_easy_perform(curl.get());
  // fclose flushes buffered data, so a close that fails after an otherwise successful transfer
  // means the file is incomplete.
  bool closed = std::fclose(file) == 0;
  // Either the sink refused a piece past the limit, or curl refused an announced length over it.
  if (sink.too_large || rc == CURLE_FILESIZE_EXCEEDED)
    return "the download from " + url + " is over " + size_text(limit) + ", the largest an update may be";
  if (sink.write_failed || (rc == CURLE_OK && !closed)) return "cannot write the download to " + path;
  if (rc == CURLE_PARTIAL_FILE) return "the download ended before the whole update arrived";
  if (rc == CURLE_OPERATION_TIMEDOUT) return stalled("the download from " + url, settings);
  if (rc != CURLE_OK) return failure(rc, error_buffer);
  // With an empty body write_file is never called, so without this the observer would never be
  // told that the download started.
  sink.start();  // an empty body still has a start
  return "";
}

}  // namespace hostkit::updater
