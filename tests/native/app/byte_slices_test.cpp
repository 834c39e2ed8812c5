// Bytes answered in slices of base64 text: every size comes back byte for
// byte, slices are whole but the last, and a reader that fails or ends early
// ends the slices with its error.
#include <glib.h>

#include <gtest/gtest.h>

#include "byte_slices.h"

namespace hostkit {
namespace {

std::shared_ptr<const std::vector<unsigned char>> pattern(std::size_t size) {
  auto out = std::make_shared<std::vector<unsigned char>>(size);
  for (std::size_t i = 0; i < size; ++i) (*out)[i] = static_cast<unsigned char>(i * 131 + i / 253);
  return out;
}

std::vector<unsigned char> decode(const std::string& text) {
  gsize length = 0;
  guchar* raw = g_base64_decode(text.c_str(), &length);
  std::vector<unsigned char> out(raw, raw + length);
  g_free(raw);
  return out;
}

// Hands out at most `piece` bytes per read, as a file may; fails, or ends,
// after `good` bytes.
class UnevenReader : public ByteReader {
 public:
  UnevenReader(std::size_t size, std::size_t piece, std::size_t good, bool fails)
      : size_(size), piece_(piece), good_(good), fails_(fails) {}
  std::uint64_t size() const override { return size_; }
  std::optional<std::size_t> read(unsigned char* into, std::size_t count, std::string& error) override {
    if (at_ == size_) return 0;
    if (at_ == good_) {
      if (!fails_) return 0;
      error = "Could not read f: the file became shorter while it was read";
      return std::nullopt;
    }
    const std::size_t n = std::min({count, piece_, good_ - at_});
    for (std::size_t i = 0; i < n; ++i) into[i] = static_cast<unsigned char>(at_ + i);
    at_ += n;
    return n;
  }

 private:
  std::size_t size_, piece_, good_, at_ = 0;
  bool fails_;
};

TEST(ByteSlices, EverySizeComesBackWholeInSlicesOfTheSliceSize) {
  // Each slice is encoded on its own: slice sizes that divide by 3 and two that do not.
  constexpr std::size_t kSlice = 3000;
  for (std::size_t size : {0ul, 1ul, 2ul, 3ul, 4ul, kSlice - 1, kSlice, kSlice + 1, 3 * kSlice + 2}) {
    for (std::size_t slice : {kSlice, kSlice + 1, kSlice + 2}) {
      auto bytes = pattern(size);
      SliceEncoder encoder(memory_byte_reader(bytes), slice);
      EXPECT_EQ(encoder.size(), size);
      EXPECT_EQ(encoder.slice_count(), (size + slice - 1) / slice) << size;
      std::vector<unsigned char> back;
      while (!encoder.done()) {
        std::string error;
        auto text = encoder.next(error);
        ASSERT_TRUE(text) << error;
        auto piece = decode(*text);
        const bool last = encoder.done();
        if (!last) EXPECT_EQ(piece.size(), slice) << "size " << size << ", slice " << slice;
        back.insert(back.end(), piece.begin(), piece.end());
      }
      EXPECT_EQ(back, *bytes) << "size " << size << ", slice " << slice;
    }
  }
}

TEST(ByteSlices, SlicesAreFilledFromReadersThatAnswerLittleAtATime) {
  SliceEncoder encoder(std::make_shared<UnevenReader>(10000, 7, 10000, false), 4096);
  std::vector<unsigned char> back;
  std::string error;
  while (!encoder.done()) {
    auto text = encoder.next(error);
    ASSERT_TRUE(text) << error;
    auto piece = decode(*text);
    back.insert(back.end(), piece.begin(), piece.end());
  }
  ASSERT_EQ(back.size(), 10000u);
  for (std::size_t i = 0; i < back.size(); ++i) ASSERT_EQ(back[i], static_cast<unsigned char>(i)) << i;
}

TEST(ByteSlices, AFailureOrAnEarlyEndEndsTheSlicesWithItsText) {
  struct Case {
    bool fails;
    const char* error;
  };
  for (const Case& c : {Case{true, "Could not read f: the file became shorter while it was read"},
                        Case{false, "the bytes ended before their announced size"}}) {
    SliceEncoder encoder(std::make_shared<UnevenReader>(10000, 4096, 5000, c.fails), 4096);
    std::string error;
    EXPECT_TRUE(encoder.next(error));
    EXPECT_FALSE(encoder.next(error));
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace hostkit
