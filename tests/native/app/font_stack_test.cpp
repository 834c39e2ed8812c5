// The interface font stack as the system draws it, against the machine's real
// fontconfig: a family that would draw with the generic family's face is left
// out, one with a face of its own stays, in its place.
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "font_stack.h"

namespace {

using Stack = std::vector<std::string>;

// The family name of the face fontconfig draws "sans-serif" with on this machine.
std::string sans_serif_family() {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  std::string family;
  FcChar8* name = nullptr;
  if (match && FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch) family = reinterpret_cast<char*>(name);
  if (match) FcPatternDestroy(match);
  return family;
}

TEST(DistinctFontFamilies, KeepsOnlyFamiliesWithAFaceOfTheirOwn) {
  const std::string own = sans_serif_family();
  ASSERT_FALSE(own.empty()) << "the machine has no sans-serif face";
  struct Case {
    Stack stack;
    Stack kept;
  };
  const Case cases[] = {
      // Families the machine lacks fall through to the generic family's face.
      {{"Avenir Next", "Segoe UI", "Helvetica Neue", "sans-serif"}, {"sans-serif"}},
      {{"No Such Family 7f3a", "sans-serif"}, {"sans-serif"}},
      // The generic family's own face, named, draws the same.
      {{own, "sans-serif"}, {"sans-serif"}},
      // A face of its own stays, in its place among the dropped ones.
      {{"No Such Family 7f3a", "monospace", "Helvetica Neue", "sans-serif"}, {"monospace", "sans-serif"}},
      // Nothing to compare with: the stack as it is.
      {{"sans-serif"}, {"sans-serif"}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tq::distinct_font_families(c.stack), c.kept) << "stack of " << c.stack.size() << " starting "
                                                         << (c.stack.empty() ? "" : c.stack.front());
  }
}

}  // namespace
