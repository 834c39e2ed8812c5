/*
 * Walks valid UTF-8 one scalar value at a time with next_scalar, which picks a one- to four-byte
 * sequence from the lead byte's range. Word splitting, trimming and prefix cutting are all built
 * on that walk. Each answer is either a view into the given text or a copy of a prefix of it, so
 * the views live only as long as that text.
 */
#include "unicode_text.h"

namespace tq::account {

namespace {

// Decodes the scalar value at `i` of valid UTF-8 and advances `i` past it.
char32_t next_scalar(std::string_view s, std::size_t& i) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  if (c < 0x80) {
    i += 1;
    return c;
  }
  // Lead bytes below 0xE0 start two-byte sequences: 0xC2 0xA0 gives (0x02 << 6) | 0x20 = 0xA0, the
  // no-break space.
  if (c < 0xE0) {
    const char32_t v = ((c & 0x1F) << 6) | (b(i + 1) & 0x3F);
    i += 2;
    return v;
  }
  if (c < 0xF0) {
    const char32_t v = ((c & 0x0F) << 12) | ((b(i + 1) & 0x3F) << 6) | (b(i + 2) & 0x3F);
    i += 3;
    return v;
  }
  const char32_t v = ((c & 0x07) << 18) | ((b(i + 1) & 0x3F) << 12) | ((b(i + 2) & 0x3F) << 6) | (b(i + 3) & 0x3F);
  i += 4;
  return v;
}

}  // namespace

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::vector<std::string_view> split_unicode_space(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t start = std::string_view::npos;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t at = i;
    const bool space = is_unicode_space(next_scalar(text, i));
    if (space && start != std::string_view::npos) {
      words.push_back(text.substr(start, at - start));
      start = std::string_view::npos;
    } else if (!space && start == std::string_view::npos) {
      start = at;
    }
  }
  if (start != std::string_view::npos) words.push_back(text.substr(start));
  return words;
}

std::string_view trim_unicode_space(std::string_view text) {
  // begin stays at text.size() until a non-space scalar is seen, and end is the byte just past the
  // last one. A text of only spaces therefore keeps begin >= end and answers empty.
  std::size_t begin = text.size(), end = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t at = i;
    if (!is_unicode_space(next_scalar(text, i))) {
      if (begin == text.size()) begin = at;
      end = i;
    }
  }
  return begin >= end ? std::string_view{} : text.substr(begin, end - begin);
}

std::string first_scalars(std::string_view text, std::size_t count) {
  std::size_t i = 0;
  // Stops at the text's end, so a count above the number of scalars answers the whole text. The
  // cut always falls between sequences.
  for (std::size_t n = 0; n < count && i < text.size(); ++n) next_scalar(text, i);
  return std::string(text.substr(0, i));
}

}  // namespace tq::account
