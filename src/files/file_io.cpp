/*
 * Reads whole regular files under a size limit, writes buffers fully, checks and repairs UTF-8,
 * and streams an open file in chunks. read_regular_file calls open_regular_file, which checks type
 * and size by path and then again on the open descriptor, and then read_to_end, which collects
 * bytes until end of file and fails once past the limit. The optional after_whole_read hook runs
 * between that read and the second fstat. is_valid_utf8 and utf8_lossy share one decoder,
 * utf8_sequence. FileSource reads with pread from its own offset_, so the descriptor's file
 * position never moves.
 */
#include "file_io.h"

#include "byte_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tq::files::detail {
// Copied into a std::string, so the text survives later strerror calls.
std::string sys_error(int err) { return std::strerror(err); }

namespace {

const char kNotRegular[] = "Not a regular file";

}  // namespace

int write_all(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    // A short write advances data and shrinks size, so the loop resumes at the first unwritten
    // byte; EINTR retries without losing progress.
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

OpenOutcome open_regular_file(const std::string& path, std::uint64_t limit) {
  OpenOutcome out;
  // Closes a descriptor that is already open. An err of 0 means "not a regular file" and gets
  // kNotRegular, and only EFBIG sets too_large.
  auto fail = [&](int err, int fd = -1) {
    if (fd >= 0) ::close(fd);
    out.err = err;
    out.error = err != 0 ? sys_error(err) : std::string(kNotRegular);
    out.too_large = err == EFBIG;
    return out;
  };
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return fail(errno);
  if (S_ISDIR(st.st_mode)) return fail(EISDIR);
  if (!S_ISREG(st.st_mode)) return fail(0);
  // The checks by path only refuse early; the same checks on the descriptor below decide.
  if (static_cast<std::uint64_t>(st.st_size) > limit) return fail(EFBIG);
  // The path may have changed since stat: open without blocking and check
  // again on the open descriptor.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return fail(errno);
  struct stat fst {};
  if (::fstat(fd, &fst) != 0) return fail(errno, fd);
  // A FIFO or device swapped in after stat was opened without blocking and is refused here, before
  // any read.
  if (!S_ISREG(fst.st_mode)) return fail(S_ISDIR(fst.st_mode) ? EISDIR : 0, fd);
  if (static_cast<std::uint64_t>(fst.st_size) > limit) return fail(EFBIG, fd);
  out.fd = fd;
  out.size = static_cast<std::uint64_t>(fst.st_size);
  out.st = fst;
  return out;
}

ReadOutcome read_to_end(int fd, std::uint64_t size_hint, std::uint64_t limit) {
  ReadOutcome out;
  // Reserving min(size_hint, limit) bounds the allocation; a reported size of 0 just reserves
  // nothing.
  out.bytes.reserve(static_cast<std::size_t>(std::min(size_hint, limit)));
  std::uint8_t buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      out.err = errno;
      out.error = sys_error(errno);
      out.bytes.clear();
      return out;
    }
    if (n == 0) break;
    // A file that grows while it is read never takes more than the limit.
    if (out.bytes.size() + static_cast<std::size_t>(n) > limit) {
      out.too_large = true;
      out.err = EFBIG;
      out.error = sys_error(EFBIG);
      // Assigning an empty vector also releases the reserved capacity, which clear would keep.
      out.bytes = {};
      return out;
    }
    out.bytes.insert(out.bytes.end(), buffer, buffer + n);
  }
  out.ok = true;
  return out;
}

void (*after_whole_read)(const std::string& path) = nullptr;

ReadOutcome read_regular_file(const std::string& path, std::uint64_t limit) {
  OpenOutcome opened = open_regular_file(path, limit);
  if (opened.fd < 0) {
    ReadOutcome out;
    out.too_large = opened.too_large;
    out.err = opened.err;
    out.error = std::move(opened.error);
    return out;
  }
  ReadOutcome out = read_to_end(opened.fd, opened.size, limit);
  out.st = opened.st;
  // The descriptor is still open here, so end_st reflects whatever the hook changed.
  if (after_whole_read) after_whole_read(path);
  if (::fstat(opened.fd, &out.end_st) != 0) out.end_st = {};
  ::close(opened.fd);
  return out;
}

namespace {

// Length of the well-formed UTF-8 sequence at `i`, or 0 when ill-formed;
// `bad` then receives the length of the maximal ill-formed prefix.
std::size_t utf8_sequence(const std::string& s, std::size_t i, std::size_t& bad) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  // Defaults to 1; each accepted continuation byte below extends it.
  bad = 1;
  if (c < 0x80) return 1;
  std::size_t need;
  unsigned char lo = 0x80, hi = 0xBF;
  // Lone continuation bytes (0x80-0xBF), 0xC0, 0xC1 and 0xF5-0xFF start no sequence and fall to
  // the final else.
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    // Narrowing the first continuation byte rejects overlong forms (E0, F0), UTF-16 surrogates
    // (ED) and code points above U+10FFFF (F4).
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    if (i + k >= s.size()) return 0;
    const unsigned char d = b(i + k);
    const unsigned char l = k == 1 ? lo : 0x80;
    const unsigned char h = k == 1 ? hi : 0xBF;
    if (d < l || d > h) return 0;
    // Trace for E2 82 41: E2 needs 2 bytes, 82 passes and sets bad to 2, then 41 fails. utf8_lossy
    // emits one U+FFFD for E2 82 and resumes at 41.
    bad = k + 1;
  }
  return need + 1;
}

}  // namespace

bool is_valid_utf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    std::size_t bad;
    const std::size_t n = utf8_sequence(text, i, bad);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string utf8_lossy(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::size_t bad;
    const std::size_t n = utf8_sequence(text, i, bad);
    if (n == 0) {
      // The UTF-8 encoding of U+FFFD.
      out += "\xEF\xBF\xBD";
      i += bad;
    } else {
      out.append(text, i, n);
      i += n;
    }
  }
  return out;
}

}  // namespace tq::files::detail

namespace tq::files {

bool FileSource::next(std::span<const std::uint8_t>& piece, std::string& error) {
  // A 1 MiB buffer, allocated on first use and reused by later calls.
  if (buffer_.empty()) buffer_.resize(std::size_t{1} << 20);
  for (;;) {
    // At end of file n is 0 and the piece is empty, which write_source treats as the end.
    const ssize_t n = ::pread(fd_, buffer_.data(), buffer_.size(), static_cast<off_t>(offset_));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = detail::sys_error(errno);
      return false;
    }
    offset_ += static_cast<std::uint64_t>(n);
    // The piece points into buffer_ and is overwritten by the next call.
    piece = {buffer_.data(), static_cast<std::size_t>(n)};
    return true;
  }
}

}  // namespace tq::files
