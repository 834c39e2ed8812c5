/*
 * Looks up embedded assets by path, inflates their Brotli data and picks a Content-Type from a
 * file extension. find scans the table in order, decompress_asset decodes in one call into a
 * buffer sized by the recorded original size, and mime_for_path does not use the table at all.
 */
#include "assets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <cctype>

namespace hostkit {

// Exact, case-sensitive comparison; the first entry with the path wins.
const EmbeddedAsset* AssetTable::find(std::string_view path) const {
  for (std::size_t i = 0; i < count; ++i) {
    if (path == items[i].path) return &items[i];
  }
  return nullptr;
}

std::optional<std::vector<unsigned char>> decompress_asset(const EmbeddedAsset& asset) {
  std::vector<unsigned char> out(asset.original_size);
  std::size_t out_size = out.size();
  // An empty asset is answered before the decoder runs.
  if (asset.original_size == 0) return out;
  // Output that does not come to exactly original_size bytes counts as a damaged stream.
  if (BrotliDecoderDecompress(asset.size, asset.data, &out_size, out.data()) != BROTLI_DECODER_RESULT_SUCCESS ||
      out_size != asset.original_size) {
    return std::nullopt;
  }
  return out;
}

const char* mime_for_path(std::string_view path) {
  // Only the text after the last dot counts, lowercased: "/a/B.JS" gives "js"; a name without a
  // dot has an empty extension and ends at application/octet-stream.
  auto dot = path.rfind('.');
  std::string ext;
  if (dot != std::string_view::npos) ext.assign(path.substr(dot + 1));
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  struct Entry { const char* ext; const char* mime; };
  static const Entry table[] = {
      {"html", "text/html; charset=utf-8"},   {"htm", "text/html; charset=utf-8"},
      {"js", "text/javascript; charset=utf-8"}, {"mjs", "text/javascript; charset=utf-8"},
      {"css", "text/css; charset=utf-8"},     {"json", "application/json"},
      {"map", "application/json"},            {"svg", "image/svg+xml"},
      {"png", "image/png"},                   {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},                 {"gif", "image/gif"},
      {"webp", "image/webp"},                 {"ico", "image/x-icon"},
      {"woff", "font/woff"},                  {"woff2", "font/woff2"},
      {"ttf", "font/ttf"},                    {"otf", "font/otf"},
      {"wasm", "application/wasm"},           {"txt", "text/plain; charset=utf-8"},
  };
  for (const auto& e : table) {
    if (ext == e.ext) return e.mime;
  }
  return "application/octet-stream";
}

}  // namespace hostkit
