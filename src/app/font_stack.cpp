#include "font_stack.h"

#include <fontconfig/fontconfig.h>

#include <optional>

namespace tq {

namespace {

// The file and face index that fontconfig draws a family with, as the web view
// asks for it: the family with the configuration's substitutions and defaults.
std::optional<std::string> face_of(const std::string& family) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return std::nullopt;
  std::optional<std::string> face;
  FcChar8* file = nullptr;
  int index = 0;
  if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    face = std::string(reinterpret_cast<const char*>(file)) + "#" + std::to_string(index);
  }
  FcPatternDestroy(match);
  return face;
}

}  // namespace

std::vector<std::string> distinct_font_families(const std::vector<std::string>& stack) {
  if (stack.size() < 2) return stack;
  const auto last = face_of(stack.back());
  if (!last) return stack;
  std::vector<std::string> kept;
  for (std::size_t i = 0; i + 1 < stack.size(); ++i) {
    if (face_of(stack[i]) != last) kept.push_back(stack[i]);
  }
  kept.push_back(stack.back());
  return kept;
}

}  // namespace tq
