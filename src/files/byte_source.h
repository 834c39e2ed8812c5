// Where the bytes of a file write come from: read once, in order, in pieces,
// so that a large write never needs the whole content in one more buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tq::files {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // The next piece of the bytes (empty at the end), valid until the next
  // call. False, with `error` set, when the bytes cannot be had.
  virtual bool next(std::span<const std::uint8_t>& piece, std::string& error) = 0;
};

// Bytes already in memory: one piece.
class MemorySource : public ByteSource {
 public:
  MemorySource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool next(std::span<const std::uint8_t>& piece, std::string&) override {
    piece = {data_, size_};
    size_ = 0;
    return true;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

// The content of an open file from its start, read with pread.
class FileSource : public ByteSource {
 public:
  explicit FileSource(int fd) : fd_(fd) {}
  bool next(std::span<const std::uint8_t>& piece, std::string& error) override;

 private:
  int fd_;
  std::uint64_t offset_ = 0;
  std::vector<std::uint8_t> buffer_;
};

}  // namespace tq::files
