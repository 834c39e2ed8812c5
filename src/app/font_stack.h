// Which families of a style sheet's font stack the system draws with a face of
// their own.
//
// The page's interface font is a stack written for several systems, and a Linux
// machine usually has none of its named families. The web view looks each missing
// family up again for every size and weight the page uses before it falls through
// to the next one, which made the window's first layout take about twice as long
// as with the families that actually draw. Fontconfig answers the same question
// once per family, and the page then keeps only the families that matter.
#pragma once

#include <string>
#include <vector>

namespace tq {

// The families of `stack`, in order, that fontconfig resolves to another face
// than the stack's last family (the generic one, such as "sans-serif"), followed
// by that last family. A family left out would have been drawn with the same face
// as the last one, whether the system has it or not. Without any font at all the
// stack comes back whole.
std::vector<std::string> distinct_font_families(const std::vector<std::string>& stack);

}  // namespace tq
