// Which URLs the opener hands to the system, for the scope the application
// grants: "mailto:*", "tel:*", "http://*" and "https://*".
#include <gtest/gtest.h>

#include "permissions.h"
#include "url_check.h"

namespace {

// One case: the input, and the exact string opened or nullptr when the URL is refused.
struct UrlCase {
  const char* url;
  const char* opened;  // nullptr: refused
};

// Lets gtest name a failing parameter by its URL.
void PrintTo(const UrlCase& c, std::ostream* os) { *os << '"' << c.url << '"'; }

class OpenUrl : public ::testing::TestWithParam<UrlCase> {};

// The predicate tries the application's four patterns; openable_url answers the URL only when it
// parses and the predicate accepts it.
TEST_P(OpenUrl, IsParsedAndCheckedBeforeTheScope) {
  const auto in_scope = [](const std::string& url) {
    for (const char* pattern : {"mailto:*", "tel:*", "http://*", "https://*"}) {
      if (hostkit::glob_match(pattern, url)) return true;
    }
    return false;
  };
  const auto opened = hostkit::openable_url(GetParam().url, in_scope);
  if (GetParam().opened) {
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(*opened, GetParam().opened);
  } else {
    // The streamed *opened is evaluated only when the check fails, and it fails only when opened
    // holds a value.
    EXPECT_FALSE(opened.has_value()) << *opened;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Opener, OpenUrl,
    ::testing::Values(UrlCase{"https://example.com/a?b=c#d", "https://example.com/a?b=c#d"},
                      UrlCase{"http://example.com", "http://example.com"},
                      UrlCase{"mailto:someone@example.com", "mailto:someone@example.com"},
                      UrlCase{"tel:+4912345", "tel:+4912345"},
                      UrlCase{"https://example.com/%20space", "https://example.com/%20space"},
                      UrlCase{"https://example.com/\nfile:///etc/passwd", nullptr},
                      UrlCase{"https://example.com/ file:///etc/passwd", nullptr},
                      UrlCase{"https://example.com/\tx", nullptr},
                      UrlCase{"https://example.com/\x7f", nullptr},
                      UrlCase{"https://example.com/\xc2\x85x", nullptr},      // NEXT LINE
                      UrlCase{"https://example.com/\xe2\x80\xa8x", nullptr},  // LINE SEPARATOR
                      UrlCase{"https://example.com/\xc2\xa0x", nullptr},      // NO-BREAK SPACE
                      UrlCase{"https://exa mple.com", nullptr},
                      UrlCase{"https://example.com/\xff", nullptr},
                      UrlCase{"https://[::1", nullptr},
                      UrlCase{"file:///etc/passwd", nullptr},
                      UrlCase{"javascript:alert(1)", nullptr},
                      UrlCase{"", nullptr},
                      UrlCase{"https", nullptr}));

}  // namespace
