/*
 * Formats a byte count in GiB or MiB only when that unit divides it exactly, so 1536 MiB stays
 * "1536 MiB".
 */
#include "package_size.h"

namespace hostkit::updater {

std::string size_text(std::uint64_t bytes) {
  constexpr std::uint64_t MiB = 1 << 20, GiB = 1 << 30;
  if (bytes >= GiB && bytes % GiB == 0) return std::to_string(bytes / GiB) + " GiB";
  if (bytes >= MiB && bytes % MiB == 0) return std::to_string(bytes / MiB) + " MiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace hostkit::updater
