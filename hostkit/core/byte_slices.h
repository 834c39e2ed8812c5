// Bytes answered to the page as base64 text in slices of a fixed size. A
// slice crosses to the page as one message, whatever its size, and the page
// decodes it with its own base64 decoder straight into the answer's array.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "invoke.h"

namespace hostkit {

// Reads a ByteReader in order and encodes it slice by slice.
class SliceEncoder {
 public:
  SliceEncoder(std::shared_ptr<ByteReader> reader, std::size_t slice_size);

  std::uint64_t size() const { return size_; }
  std::size_t slice_size() const { return slice_size_; }
  // ceil(size / slice size): 0 for no bytes.
  std::uint64_t slice_count() const { return (size_ + slice_size_ - 1) / slice_size_; }
  // Whether every slice was handed out.
  bool done() const { return produced_ == slice_count(); }

  // The next slice's bytes (slice_size of them, fewer only in the last) as
  // base64 text; nothing, with `error` set, when they cannot be read, among
  // them bytes that end before the size announced. Not called once done().
  std::optional<std::string> next(std::string& error);

 private:
  std::shared_ptr<ByteReader> reader_;
  std::uint64_t size_;
  std::size_t slice_size_;
  std::uint64_t produced_ = 0;
  std::vector<unsigned char> buffer_;
};

// Bytes already in memory, as a reader.
std::shared_ptr<ByteReader> memory_byte_reader(std::shared_ptr<const std::vector<unsigned char>> bytes);

}  // namespace hostkit
