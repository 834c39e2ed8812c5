#include "url_check.h"

#include <glib.h>

namespace hostkit {

namespace {

// Valid UTF-8 without control characters and without white space of any
// script: such characters end a URL for many a program that receives it.
bool plain_text(const std::string& url) {
  if (!g_utf8_validate(url.data(), static_cast<gssize>(url.size()), nullptr)) return false;
  for (const char* p = url.c_str(); *p; p = g_utf8_next_char(p)) {
    const gunichar c = g_utf8_get_char(p);
    if (g_unichar_iscntrl(c) || g_unichar_isspace(c) || g_unichar_type(c) == G_UNICODE_SPACE_SEPARATOR ||
        g_unichar_type(c) == G_UNICODE_LINE_SEPARATOR || g_unichar_type(c) == G_UNICODE_PARAGRAPH_SEPARATOR)
      return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> openable_url(const std::string& url,
                                        const std::function<bool(const std::string&)>& in_scope) {
  // A NUL would cut the text short for GLib; the check below refuses it too.
  if (url.empty() || !plain_text(url) || url.find('\0') != std::string::npos) return std::nullopt;
  GUri* parsed = g_uri_parse(url.c_str(), G_URI_FLAGS_ENCODED, nullptr);
  if (!parsed) return std::nullopt;
  char* text = g_uri_to_string(parsed);
  g_uri_unref(parsed);
  std::string normal = text ? text : "";
  g_free(text);
  if (normal.empty() || !plain_text(normal) || !in_scope(normal)) return std::nullopt;
  return normal;
}

}  // namespace hostkit
