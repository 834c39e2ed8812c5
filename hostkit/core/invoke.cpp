/*
 * Turns an answer's value into its JSON text, writing a byte list digit by digit with no number
 * formatting library.
 */
#include "invoke.h"

namespace hostkit {

std::string byte_list_json(const std::vector<unsigned char>& bytes) {
  std::string out;
  out.reserve(bytes.size() * 4 + 2);
  out += '[';
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i) out += ',';
    const unsigned b = bytes[i];
    // Leading zeros are skipped: 7 gives "7", 42 gives "42", 255 gives "2", "5", "5".
    if (b >= 100) out += static_cast<char>('0' + b / 100);
    if (b >= 10) out += static_cast<char>('0' + b / 10 % 10);
    out += static_cast<char>('0' + b % 10);
  }
  out += ']';
  return out;
}

std::string InvokeAnswer::json() const { return bytes ? byte_list_json(*bytes) : text; }

}  // namespace hostkit
