// The menu bar's tree as data: the counts of items, separators and standard
// items, identifiers that are unique and well formed, accelerators that GTK
// can parse, the About label composed from the product name, and a letter of
// its own for each submenu.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "shell.h"

namespace {

using hostkit::MenuEntry;

// Entry kinds are counted by adding each `bool` comparison to an `int`. Titles must come in this
// order.
TEST(AppMenuTree, HoldsEightSubmenusOf61ItemsThirteenSeparatorsAndEightStandardItems) {
  hostkit::Menu menu = tq::app_menu_tree("TQ Orvane");
  std::vector<std::string> titles;
  int items = 0, separators = 0, standard = 0;
  for (const auto& sub : menu.submenus) {
    titles.push_back(sub.title());
    for (const auto& e : sub.entries()) {
      items += e.kind == MenuEntry::Kind::Item;
      separators += e.kind == MenuEntry::Kind::Separator;
      standard += e.kind == MenuEntry::Kind::Predefined;
    }
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"File", "Edit", "View", "Insert", "Arrange", "Format", "Window", "Help"}));
  EXPECT_EQ(items, 61);
  EXPECT_EQ(separators, 13);
  EXPECT_EQ(standard, 8);
}

// The pattern allows lower-case letters and digits in groups joined by single hyphens, so no
// leading, trailing or doubled hyphen. Every item is also enabled, has no "..." in its label, and
// has an accelerator that converts to non-empty GTK text.
TEST(AppMenuTree, IdentifiersAreUniqueLowerCaseWithHyphensAndAcceleratorsParse) {
  const std::regex well_formed("[a-z0-9]+(-[a-z0-9]+)*");
  std::set<std::string> seen;
  for (const auto& sub : tq::app_menu_tree("TQ Orvane").submenus) {
    for (const auto& e : sub.entries()) {
      if (e.kind != MenuEntry::Kind::Item) continue;
      EXPECT_TRUE(std::regex_match(e.id, well_formed)) << e.id;
      EXPECT_TRUE(seen.insert(e.id).second) << "twice: " << e.id;
      EXPECT_EQ(e.label.find("..."), std::string::npos) << e.label;
      EXPECT_TRUE(e.enabled) << e.id;
      if (!e.accelerator.empty()) {
        EXPECT_NE(hostkit::accelerator_to_gtk(e.accelerator), "") << e.accelerator;
      }
    }
  }
  // With every insert checked above, 61 entries here means all 61 items have distinct identifiers.
  EXPECT_EQ(seen.size(), 61u);
}

TEST(AppMenuTree, PalettesFollowTheListAndAboutNamesTheProduct) {
  hostkit::Menu menu = tq::app_menu_tree("Other Name");
  std::vector<std::string> palettes;
  // Submenu 2 is View. `substr(13)` drops the 13-character prefix "view-palette-", keeping the
  // palette name in menu order.
  for (const auto& e : menu.submenus.at(2).entries()) {
    if (e.id.rfind("view-palette-", 0) == 0) palettes.push_back(e.id.substr(13));
  }
  EXPECT_EQ(palettes, (std::vector<std::string>{"velmora", "warm", "windows", "mac", "pineapple", "matrix", "miami"}));
  const auto& help = menu.submenus.back().entries();
  ASSERT_FALSE(help.empty());
  EXPECT_EQ(help.back().id, "help-about");
  EXPECT_EQ(help.back().label, "About Other Name");
}

// Letters are compared in lower case. Format takes "o" because "f" belongs to File.
TEST(AppMenuTree, EachSubmenuOpensWithALetterOfItsOwn) {
  std::set<char> letters;
  std::vector<std::string> labels;
  for (const auto& sub : tq::app_menu_tree("TQ Orvane").submenus) {
    labels.push_back(hostkit::mnemonic_label(sub.title(), sub.mnemonic()));
    EXPECT_TRUE(letters.insert(g_ascii_tolower(sub.mnemonic())).second) << "twice: " << sub.mnemonic();
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"_File", "_Edit", "_View", "_Insert", "_Arrange", "F_ormat", "_Window",
                                              "_Help"}));
}

TEST(AppMenuTree, MnemonicLabelsKeepTheTitlesOwnUnderscores) {
  // Underscores already in the title are doubled and one is placed before the chosen letter. A
  // letter absent from the title, or 0, gives an empty label.
  EXPECT_EQ(hostkit::mnemonic_label("Save_As", 'a'), "S_ave__As");
  EXPECT_EQ(hostkit::mnemonic_label("A_B", 'B'), "A___B");
  EXPECT_EQ(hostkit::mnemonic_label("File", 'x'), "");
  EXPECT_EQ(hostkit::mnemonic_label("File", 0), "");
}

}  // namespace
