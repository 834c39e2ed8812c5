// How large an update may be: the package that a download brings, and what
// the package unpacks to.
#pragma once

#include <cstdint>
#include <string>

namespace hostkit::updater {

// A package holds the executable with its page compressed, some megabytes; a
// gibibyte is far above any real one and still bounds what an update can put
// on the disk.
constexpr std::uint64_t kMaxPackageSize = std::uint64_t(1) << 30;

// "1 GiB", "64 MiB" or a number of bytes.
std::string size_text(std::uint64_t bytes);

}  // namespace hostkit::updater
