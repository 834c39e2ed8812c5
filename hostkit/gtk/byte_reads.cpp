// Bytes that a command answers over the private scheme reach the page in
// slices of base64 text, which the page asks for one after the other:
//
//   the call's answer   {"read": <id>, "size": <bytes>, "slice": <bytes per slice>}
//                       (Content-Type kByteReadType; "read" is null when size is 0)
//   the page asks       hostkitBytes.postMessage('{"read": <id>, "slice": <n>}')
//   and is answered     the base64 text of slice n (in its late form when the
//                       slice was not ready as the ask arrived, message_replies.h),
//                       or rejected with the error text
//
// Each slice crosses to the page in one message. WebKit hands a scheme
// response's body over in 8 KB pieces, one message each, and each such
// message costs far more than the copy of its bytes; one message per 1 MiB
// moves a large file several times faster, and the page decodes the text
// natively straight into the answer's array.
//
// A thread of its own reads and encodes a few slices ahead of the page's
// asking, so that the main thread only hands ready text over. Slices are
// asked in order, several at a time; a failure answers every waiting ask with
// the reader's error and ends the read. A read that nobody asks for any more
// is dropped when its page goes away, or after a while.

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "app_impl.h"
#include "main_thread.h"
#include "byte_slices.h"

namespace hostkit {

namespace {

constexpr std::size_t kSlice = std::size_t{1} << 20;  // bytes per slice
constexpr std::size_t kAhead = 5;                     // slices encoded ahead of the asking at most
constexpr gint64 kIdleLifetimeUs = 120 * G_USEC_PER_SEC;

}  // namespace

const char kByteReadType[] = "application/x-hostkit-read+json";

// One read in progress. The main thread owns the asks; the encoding thread
// and the main thread share the slices under the lock.
struct ByteRead {
  explicit ByteRead(std::shared_ptr<ByteReader> reader) : encoder(std::move(reader), kSlice), slices(encoder.slice_count()) {}

  // Encoding thread only.
  SliceEncoder encoder;
  // Set at the start.
  const std::uint64_t slices;

  // Shared.
  std::mutex lock;
  std::condition_variable wake;
  std::deque<std::string> ready;  // encoded slices not yet handed out, in order
  bool failed = false;
  std::string error;
  bool stopped = false;  // the read was dropped

  // Main thread only.
  WebKitWebView* view = nullptr;
  gint64 touched = 0;          // monotonic time of the start or the last ask
  std::uint64_t asked = 0;     // slices asked for so far
  std::uint64_t answered = 0;  // slices handed out so far
  using Ask = std::unique_ptr<MessageReply>;
  std::deque<Ask> waiting;  // asks not answered yet, oldest first
};

namespace {

struct Wakeup {
  std::weak_ptr<AppImpl> app;
  std::uint64_t id;
};

void encode_ahead(std::shared_ptr<ByteRead> read, std::weak_ptr<AppImpl> app, std::uint64_t id) {
  ByteRead& r = *read;
  while (!r.encoder.done()) {
    {
      std::unique_lock<std::mutex> held(r.lock);
      r.wake.wait(held, [&] { return r.stopped || r.ready.size() < kAhead; });
      if (r.stopped) return;
    }
    std::string error;
    auto slice = r.encoder.next(error);
    {
      std::lock_guard<std::mutex> held(r.lock);
      if (slice) {
        r.ready.push_back(std::move(*slice));
      } else {
        r.failed = true;
        r.error = std::move(error);
      }
    }
    run_on_main_thread(
        [](gpointer data) -> gboolean {
          std::unique_ptr<Wakeup> wakeup(static_cast<Wakeup*>(data));
          if (auto app = wakeup->app.lock()) app->answer_read_asks(wakeup->id);
          return G_SOURCE_REMOVE;
        },
        new Wakeup{app, id});
    if (!slice) return;
  }
}

}  // namespace

nlohmann::json AppImpl::start_read(WebKitWebView* view, std::shared_ptr<ByteReader> reader) {
  const gint64 now = g_get_monotonic_time();
  std::vector<std::uint64_t> idle;
  for (const auto& [id, read] : reads) {
    if (now - read->touched > kIdleLifetimeUs) idle.push_back(id);
  }
  for (std::uint64_t id : idle) drop_read(id, "the read was left unfinished");

  const std::uint64_t size = reader->size();
  nlohmann::json out = {{"read", nullptr}, {"size", size}, {"slice", kSlice}};
  if (size == 0) return out;
  auto read = std::make_shared<ByteRead>(std::move(reader));
  read->view = view;
  read->touched = now;
  const std::uint64_t id = next_read_id++;
  reads[id] = read;
  std::thread(encode_ahead, read, weak_from_this(), id).detach();
  out["read"] = id;
  return out;
}

void AppImpl::answer_read_asks(std::uint64_t id) {
  auto it = reads.find(id);
  if (it == reads.end()) return;
  std::shared_ptr<ByteRead> read = it->second;
  std::vector<std::pair<ByteRead::Ask, std::string>> answers;
  bool failed = false;
  std::string error;
  {
    std::lock_guard<std::mutex> held(read->lock);
    while (!read->waiting.empty() && !read->ready.empty()) {
      answers.emplace_back(std::move(read->waiting.front()), std::move(read->ready.front()));
      read->waiting.pop_front();
      read->ready.pop_front();
    }
    if (!answers.empty()) read->wake.notify_all();
    failed = read->failed && read->ready.empty();
    error = read->error;
  }
  // Answered without the lock, so that the encoding thread goes on meanwhile.
  for (auto& [ask, text] : answers) ask->send_text(text);
  read->answered += answers.size();
  // A failure is told to the asks that wait for it, or to the next one.
  if (failed && !read->waiting.empty()) {
    drop_read(id, error);
  } else if (read->answered == read->slices) {
    drop_read(id, "the read is over");
  }
}

void AppImpl::drop_read(std::uint64_t id, const std::string& why) {
  auto it = reads.find(id);
  if (it == reads.end()) return;
  std::shared_ptr<ByteRead> read = it->second;
  reads.erase(it);
  {
    std::lock_guard<std::mutex> held(read->lock);
    read->stopped = true;
    read->ready.clear();
    read->wake.notify_all();
  }
  while (!read->waiting.empty()) {
    read->waiting.front()->send_error(why);
    read->waiting.pop_front();
  }
}

void AppImpl::drop_reads(WebKitWebView* view) {
  std::vector<std::uint64_t> ids;
  for (const auto& [id, read] : reads) {
    if (read->view == view) ids.push_back(id);
  }
  for (std::uint64_t id : ids) drop_read(id, "the page went away");
}

void AppImpl::handle_read_ask(WindowRec* rec, JSCValue* message, WebKitScriptMessageReply* reply) {
  auto ask = std::make_unique<MessageReply>(reply);
  // An ask is a short text; anything longer is refused before it is parsed.
  constexpr std::size_t kLongestAsk = 128;
  nlohmann::json asked;
  if (jsc_value_is_string(message)) {
    char* text = jsc_value_to_string(message);
    if (text && std::strlen(text) <= kLongestAsk) asked = nlohmann::json::parse(text, nullptr, false);
    g_free(text);
  }
  const bool well_formed = asked.is_object() && asked.contains("read") && asked["read"].is_number_unsigned() &&
                           asked.contains("slice") && asked["slice"].is_number_unsigned();
  if (!well_formed) return ask->send_error("malformed read request");
  auto it = reads.find(asked["read"].get<std::uint64_t>());
  if (it == reads.end() || it->second->view != rec->view) return ask->send_error("no such read");
  const std::uint64_t id = it->first;
  ByteRead& read = *it->second;
  const std::uint64_t slice = asked["slice"].get<std::uint64_t>();
  if (slice != read.asked || slice >= read.slices) {
    ask->send_error("slices asked out of order");
    return drop_read(id, "slices asked out of order");
  }
  ++read.asked;
  read.touched = g_get_monotonic_time();
  read.waiting.push_back(std::move(ask));
  answer_read_asks(id);
}

}  // namespace hostkit
