/*
 * Turns a ByteReader's bytes into base64 slices one call at a time, and wraps an in-memory vector
 * as a ByteReader. SliceEncoder::next reads the whole next slice into a reused buffer before
 * encoding it with GLib, and advances produced_ only on success, so a failed slice is not counted
 * as handed out.
 */
#include "byte_slices.h"

#include <glib.h>

#include <algorithm>
#include <cstring>

namespace hostkit {

SliceEncoder::SliceEncoder(std::shared_ptr<ByteReader> reader, std::size_t slice_size)
    : reader_(std::move(reader)), size_(reader_->size()), slice_size_(slice_size) {}

std::optional<std::string> SliceEncoder::next(std::string& error) {
  // E.g. slice size 1000 and size 2500: the third call starts at 2000 and wants 500 bytes.
  const std::uint64_t start = produced_ * slice_size_;
  const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(slice_size_, size_ - start));
  buffer_.resize(want);
  std::size_t filled = 0;
  while (filled < want) {
    const auto got = reader_->read(buffer_.data() + filled, want - filled, error);
    if (!got) {
      // A reader that fails without a message still leaves an error text.
      if (error.empty()) error = "the bytes could not be read";
      return std::nullopt;
    }
    if (*got == 0) {
      error = "the bytes ended before their announced size";
      return std::nullopt;
    }
    filled += *got;
  }
  // Room for GLib's encoder: 4 characters per 3 bytes, plus what its steps
  // may hold back and flush at the close.
  std::string text((want / 3 + 1) * 4 + 4, '\0');
  int state = 0, save = 0;
  gsize length = g_base64_encode_step(buffer_.data(), want, FALSE, text.data(), &state, &save);
  // FALSE on both steps means no line breaks in the text.
  length += g_base64_encode_close(FALSE, text.data() + length, &state, &save);
  text.resize(length);
  ++produced_;
  return text;
}

namespace {

class MemoryReader : public ByteReader {
 public:
  explicit MemoryReader(std::shared_ptr<const std::vector<unsigned char>> bytes) : bytes_(std::move(bytes)) {}
  std::uint64_t size() const override { return bytes_->size(); }
  std::optional<std::size_t> read(unsigned char* into, std::size_t count, std::string&) override {
    // Reads past the end answer 0, which SliceEncoder reports as bytes ending early.
    const std::size_t n = std::min(count, bytes_->size() - at_);
    std::memcpy(into, bytes_->data() + at_, n);
    at_ += n;
    return n;
  }

 private:
  std::shared_ptr<const std::vector<unsigned char>> bytes_;
  std::size_t at_ = 0;
};

}  // namespace

std::shared_ptr<ByteReader> memory_byte_reader(std::shared_ptr<const std::vector<unsigned char>> bytes) {
  return std::make_shared<MemoryReader>(std::move(bytes));
}

}  // namespace hostkit
