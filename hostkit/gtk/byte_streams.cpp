// Bytes between a command and the private scheme, moved in pieces so that a
// large file is never held whole once more on its way:
//  - an answer's ByteReader becomes the response's GInputStream; a thread of
//    its own reads a few blocks ahead, so that WebKit's small reads on the
//    main thread only copy from memory and never wait on the disk;
//  - a request's body stream becomes a ByteStream that the command's worker
//    reads a block at a time.

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "app_impl.h"

namespace hostkit {

namespace {

constexpr std::size_t kBlock = std::size_t{1} << 20;  // bytes read at once
constexpr std::size_t kAhead = 4 * kBlock;           // read ahead of the consumer at most

// What the reading thread and the stream share.
struct Feed {
  explicit Feed(std::shared_ptr<ByteReader> r) : reader(std::move(r)) {}
  ~Feed() {
    if (context) g_main_context_unref(context);
  }
  Feed(const Feed&) = delete;
  Feed& operator=(const Feed&) = delete;
  std::shared_ptr<ByteReader> reader;
  std::mutex lock;
  std::condition_variable wake;
  std::deque<std::vector<unsigned char>> blocks;
  std::size_t front_used = 0;  // bytes of the first block already handed out
  std::size_t queued = 0;      // bytes in blocks not yet handed out
  bool at_end = false;
  bool failed = false;
  std::string error;
  bool stopped = false;  // the stream is gone
  GTask* waiting = nullptr;  // a read that found nothing yet
  void* waiting_into = nullptr;
  std::size_t waiting_count = 0;
  GMainContext* context = nullptr;
};

// Copies up to `count` queued bytes; lock held.
std::size_t take(Feed& f, void* into, std::size_t count) {
  std::size_t done = 0;
  auto* out = static_cast<unsigned char*>(into);
  while (done < count && !f.blocks.empty()) {
    auto& front = f.blocks.front();
    const std::size_t n = std::min(count - done, front.size() - f.front_used);
    std::memcpy(out + done, front.data() + f.front_used, n);
    done += n;
    f.front_used += n;
    if (f.front_used == front.size()) {
      f.blocks.pop_front();
      f.front_used = 0;
    }
  }
  f.queued -= done;
  if (done > 0) f.wake.notify_all();
  return done;
}

// How a read ends, settled with the lock held and answered without it: the
// answer may run the reader's callback at once, which reads again.
struct Settled {
  bool ready = false;
  gssize count = 0;
  bool failed = false;
  std::string error;
};

Settled settle(Feed& f, void* into, std::size_t count) {
  Settled out;
  if (!f.blocks.empty()) {
    out = {true, static_cast<gssize>(take(f, into, count)), false, {}};
  } else if (f.failed) {
    out = {true, -1, true, f.error};
  } else if (f.at_end) {
    out = {true, 0, false, {}};
  }
  return out;
}

void answer(GTask* task, const Settled& settled) {
  if (settled.failed) {
    g_task_return_new_error(task, G_IO_ERROR, G_IO_ERROR_FAILED, "%s", settled.error.c_str());
  } else {
    g_task_return_int(task, settled.count);
  }
  g_object_unref(task);
}

void read_ahead(std::shared_ptr<Feed> feed) {
  Feed& f = *feed;
  for (;;) {
    {
      std::unique_lock<std::mutex> held(f.lock);
      f.wake.wait(held, [&] { return f.stopped || f.queued < kAhead; });
      if (f.stopped) return;
    }
    std::vector<unsigned char> block(kBlock);
    std::string error;
    const auto got = f.reader->read(block.data(), block.size(), error);
    std::lock_guard<std::mutex> held(f.lock);
    if (!got) {
      f.failed = true;
      f.error = error.empty() ? "the bytes could not be read" : error;
    } else if (*got == 0) {
      f.at_end = true;
    } else {
      block.resize(*got);
      f.queued += *got;
      f.blocks.push_back(std::move(block));
    }
    if (f.waiting) {
      // The stream's owner waits on the main context: answer it there.
      g_main_context_invoke(
          f.context,
          [](gpointer data) {
            auto* kept = static_cast<std::shared_ptr<Feed>*>(data);
            Feed& f = **kept;
            GTask* task = nullptr;
            Settled settled;
            {
              std::lock_guard<std::mutex> held(f.lock);
              if (f.waiting) settled = settle(f, f.waiting_into, f.waiting_count);
              if (settled.ready) std::swap(task, f.waiting);
            }
            if (task) answer(task, settled);
            delete kept;
            return G_SOURCE_REMOVE;
          },
          new std::shared_ptr<Feed>(feed));
    }
    if (f.failed || f.at_end) return;
  }
}

}  // namespace

}  // namespace hostkit

// ---- The GInputStream over a feed ---------------------------------------

struct HostkitReaderStream {
  GInputStream parent;
  std::shared_ptr<hostkit::Feed>* feed;
};
struct HostkitReaderStreamClass {
  GInputStreamClass parent;
};

G_DEFINE_TYPE(HostkitReaderStream, hostkit_reader_stream, G_TYPE_INPUT_STREAM)

namespace {

hostkit::Feed& feed_of(GInputStream* stream) { return **reinterpret_cast<HostkitReaderStream*>(stream)->feed; }

gssize reader_stream_read(GInputStream* stream, void* into, gsize count, GCancellable*, GError** error) {
  hostkit::Feed& f = feed_of(stream);
  std::unique_lock<std::mutex> held(f.lock);
  f.wake.wait(held, [&] { return !f.blocks.empty() || f.failed || f.at_end; });
  if (!f.blocks.empty()) return static_cast<gssize>(hostkit::take(f, into, count));
  if (f.failed) {
    g_set_error(error, G_IO_ERROR, G_IO_ERROR_FAILED, "%s", f.error.c_str());
    return -1;
  }
  return 0;
}

void reader_stream_read_async(GInputStream* stream, void* into, gsize count, int, GCancellable* cancellable,
                              GAsyncReadyCallback callback, gpointer data) {
  GTask* task = g_task_new(stream, cancellable, callback, data);
  hostkit::Feed& f = feed_of(stream);
  hostkit::Settled settled;
  {
    std::lock_guard<std::mutex> held(f.lock);
    if (f.waiting) {
      settled = {true, -1, true, "a read is already waiting"};
    } else {
      settled = hostkit::settle(f, into, count);
      if (!settled.ready) {
        f.waiting = task;  // answered once the reading thread has more
        f.waiting_into = into;
        f.waiting_count = count;
        return;
      }
    }
  }
  hostkit::answer(task, settled);
}

gssize reader_stream_read_finish(GInputStream*, GAsyncResult* result, GError** error) {
  return g_task_propagate_int(G_TASK(result), error);
}

void reader_stream_finalize(GObject* object) {
  auto* self = reinterpret_cast<HostkitReaderStream*>(object);
  {
    hostkit::Feed& f = **self->feed;
    std::lock_guard<std::mutex> held(f.lock);
    f.stopped = true;
    f.wake.notify_all();
  }
  delete self->feed;
  G_OBJECT_CLASS(hostkit_reader_stream_parent_class)->finalize(object);
}

}  // namespace

static void hostkit_reader_stream_class_init(HostkitReaderStreamClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = reader_stream_finalize;
  GInputStreamClass* input = G_INPUT_STREAM_CLASS(klass);
  input->read_fn = reader_stream_read;
  input->read_async = reader_stream_read_async;
  input->read_finish = reader_stream_read_finish;
}

static void hostkit_reader_stream_init(HostkitReaderStream* self) { self->feed = nullptr; }

namespace hostkit {

GInputStream* reader_input_stream(std::shared_ptr<ByteReader> reader) {
  auto feed = std::make_shared<Feed>(std::move(reader));
  feed->context = g_main_context_ref_thread_default();
  auto* stream = static_cast<HostkitReaderStream*>(g_object_new(hostkit_reader_stream_get_type(), nullptr));
  stream->feed = new std::shared_ptr<Feed>(feed);
  std::thread(read_ahead, feed).detach();
  return G_INPUT_STREAM(stream);
}

namespace {

// A request body read a block at a time by the command's worker, from the
// parts sent ahead and the call's own body in turn.
class BodyStream : public ByteStream {
 public:
  explicit BodyStream(std::vector<GInputStream*> streams) : streams_(std::move(streams)) {}
  ~BodyStream() override {
    // The streams hold the requests' bodies, which belong to the main thread.
    for (GInputStream* stream : streams_) {
      if (!stream) continue;
      g_main_context_invoke(
          nullptr,
          [](gpointer s) {
            g_object_unref(s);
            return G_SOURCE_REMOVE;
          },
          stream);
    }
  }
  bool next(std::span<const unsigned char>& piece, std::string& error) override {
    if (buffer_.empty()) buffer_.resize(kBlock);
    for (; at_ < streams_.size(); ++at_) {
      if (!streams_[at_]) continue;
      gsize got = 0;
      GError* failure = nullptr;
      if (!g_input_stream_read_all(streams_[at_], buffer_.data(), buffer_.size(), &got, nullptr, &failure)) {
        error = failure ? failure->message : "the request's body could not be read";
        g_clear_error(&failure);
        return false;
      }
      if (got > 0) {
        piece = {buffer_.data(), got};
        return true;
      }
    }
    piece = {};
    return true;
  }

 private:
  std::vector<GInputStream*> streams_;
  std::size_t at_ = 0;
  std::vector<unsigned char> buffer_;
};

}  // namespace

std::shared_ptr<ByteStream> body_byte_stream(std::vector<GInputStream*> streams) {
  return std::make_shared<BodyStream>(std::move(streams));
}

}  // namespace hostkit
