// Page assets compiled into the executable, stored Brotli-compressed and
// decompressed on each request.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hostkit {

struct EmbeddedAsset {
  const char* path;            // "/index.html", "/assets/index-abc.js"
  const char* mime;            // Content-Type sent with it
  const unsigned char* data;   // Brotli stream
  std::size_t size;            // compressed size
  std::size_t original_size;   // size after decompression
};

struct AssetTable {
  const EmbeddedAsset* items = nullptr;
  std::size_t count = 0;

  const EmbeddedAsset* find(std::string_view path) const;
};

// The decompressed bytes of an asset, or nothing when the stream is damaged.
std::optional<std::vector<unsigned char>> decompress_asset(const EmbeddedAsset& asset);

// The Content-Type for a file name, by its extension.
const char* mime_for_path(std::string_view path);

}  // namespace hostkit
