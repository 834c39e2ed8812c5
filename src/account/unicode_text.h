// Small Unicode helpers on UTF-8 texts: white space, trimming and cutting by
// scalar values. The texts are valid UTF-8 (made so by utf8_lossy).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tq::account {

// Whether the code point has the Unicode White_Space property.
bool is_unicode_space(char32_t c);

// The words of `text`, separated by runs of Unicode white space.
std::vector<std::string_view> split_unicode_space(std::string_view text);

// `text` without Unicode white space at either end.
std::string_view trim_unicode_space(std::string_view text);

// The first `count` Unicode scalar values of `text`.
std::string first_scalars(std::string_view text, std::size_t count);

}  // namespace tq::account
