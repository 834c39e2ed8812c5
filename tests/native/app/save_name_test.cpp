// The extension a save dialog adds to a typed name that lacks its filter's.
#include <gtest/gtest.h>

#include "save_name.h"

namespace {

struct NameCase {
  const char* chosen;
  std::vector<std::string> extensions;
  const char* saved;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << '"' << c.chosen << '"'; }

class SaveName : public ::testing::TestWithParam<NameCase> {};

TEST_P(SaveName, GetsTheFiltersExtensionWhenItLacksOne) {
  EXPECT_EQ(hostkit::with_filter_extension(GetParam().chosen, GetParam().extensions), GetParam().saved);
}

const std::vector<std::string> kDiagram = {"tqorvane"};

INSTANTIATE_TEST_SUITE_P(
    Dialogs, SaveName,
    ::testing::Values(NameCase{"/docs/inline", kDiagram, "/docs/inline.tqorvane"},
                      NameCase{"/docs/inline.tqorvane", kDiagram, "/docs/inline.tqorvane"},
                      NameCase{"/docs/X.TQORVANE", kDiagram, "/docs/X.TQORVANE"},
                      NameCase{"/docs/Plan.TqOrVaNe", kDiagram, "/docs/Plan.TqOrVaNe"},
                      // Another extension stays, and the filter's follows it.
                      NameCase{"/docs/notes.txt", kDiagram, "/docs/notes.txt.tqorvane"},
                      NameCase{"/docs/plan.tqorvane.bak", kDiagram, "/docs/plan.tqorvane.bak.tqorvane"},
                      // The extension alone is a hidden name without one.
                      NameCase{"/docs/.tqorvane", kDiagram, "/docs/.tqorvane.tqorvane"},
                      // Only the last component counts.
                      NameCase{"/docs.tqorvane/inline", kDiagram, "/docs.tqorvane/inline.tqorvane"},
                      NameCase{"/docs/inline", {"png"}, "/docs/inline.png"},
                      NameCase{"/docs/inline", {"svg"}, "/docs/inline.svg"},
                      NameCase{"/docs/inline", {"pdf"}, "/docs/inline.pdf"},
                      NameCase{"/docs/INLINE.SVG", {"svg"}, "/docs/INLINE.SVG"},
                      // Any of the filter's extensions is kept; the first is added.
                      NameCase{"/img/photo.jpeg", {"jpg", "jpeg"}, "/img/photo.jpeg"},
                      NameCase{"/img/photo", {"jpg", "jpeg"}, "/img/photo.jpg"},
                      // Nothing to add.
                      NameCase{"/docs/inline", {}, "/docs/inline"},
                      NameCase{"/docs/inline", {"*"}, "/docs/inline"},
                      NameCase{"/docs/inline", {"tqorvane", "*"}, "/docs/inline"},
                      NameCase{"/docs/", kDiagram, "/docs/"},
                      NameCase{"inline", kDiagram, "inline.tqorvane"}));

}  // namespace
