// A request's body for a command to read on its worker: the streams of the
// parts sent ahead and of the call itself, a block at a time, so that a large
// body is never held whole once more on its way to the file.

#include "app_impl.h"
#include "main_thread.h"

namespace hostkit {

namespace {

constexpr std::size_t kBlock = std::size_t{1} << 20;  // bytes read at once

// The request body read a block at a time by the command's worker, from the
// parts sent ahead and the call's own body in turn.
class BodyStream : public ByteStream {
 public:
  explicit BodyStream(std::vector<GInputStream*> streams) : streams_(std::move(streams)) {}
  ~BodyStream() override {
    // The streams hold the requests' bodies, which belong to the main thread.
    for (GInputStream* stream : streams_) {
      if (!stream) continue;
      run_on_main_thread(
          [](gpointer s) -> gboolean {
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
