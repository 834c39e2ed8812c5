// The account secrets in a real Secret Service: the keyring cases run inside a
// private D-Bus session with an unlocked gnome-keyring (with_keyring.sh); the
// unavailable cases in a session whose keyring was never unlocked, and with no
// session bus at all.
#include "account_secrets.h"

#include <gtest/gtest.h>
#include <libsecret/secret.h>

using tq::account::delete_secret;
using tq::account::get_secret;
using tq::account::set_secret;

namespace {

std::optional<std::string> stored(const std::string& app_id) {
  auto r = get_secret(app_id);
  EXPECT_TRUE(r.ok()) << r.error();
  return r.ok() ? r.value() : std::nullopt;
}

}  // namespace

TEST(SecretsInKeyring, RoundTripReplaceAndDelete) {
  ASSERT_TRUE(delete_secret("tq-orvane").ok());
  EXPECT_EQ(stored("tq-orvane"), std::nullopt);
  const std::string value = "{\"refreshToken\":\"r1\",\"name\":\"Zoë\"}";
  ASSERT_TRUE(set_secret("tq-orvane", value).ok());
  EXPECT_EQ(stored("tq-orvane"), value);
  ASSERT_TRUE(set_secret("tq-orvane", "second").ok());
  EXPECT_EQ(stored("tq-orvane"), "second");
  // Exactly one item for the id after two stores.
  GError* error = nullptr;
  GHashTable* attrs = g_hash_table_new(g_str_hash, g_str_equal);
  g_hash_table_insert(attrs, (gpointer) "service", (gpointer) "com.haldenor.account");
  g_hash_table_insert(attrs, (gpointer) "account", (gpointer) "tq-orvane");
  GList* items = secret_service_search_sync(nullptr, nullptr, attrs, SECRET_SEARCH_ALL, nullptr, &error);
  g_hash_table_unref(attrs);
  EXPECT_EQ(error, nullptr);
  EXPECT_EQ(g_list_length(items), 1u);
  g_list_free_full(items, g_object_unref);

  ASSERT_TRUE(delete_secret("tq-orvane").ok());
  EXPECT_EQ(stored("tq-orvane"), std::nullopt);
  auto again = delete_secret("tq-orvane");
  EXPECT_TRUE(again.ok()) << again.error();
}

TEST(SecretsInKeyring, ApplicationsHaveTheirOwnItems) {
  ASSERT_TRUE(set_secret("tq-orvane", "mine").ok());
  ASSERT_TRUE(set_secret("tq-varden", "theirs").ok());
  EXPECT_EQ(stored("tq-orvane"), "mine");
  EXPECT_EQ(stored("tq-varden"), "theirs");
  ASSERT_TRUE(delete_secret("tq-varden").ok());
  EXPECT_EQ(stored("tq-orvane"), "mine");
  EXPECT_EQ(stored("tq-varden"), std::nullopt);
  for (const char* id : {"tq-sarnik", "tq-pellam", "tq-miraq", "tq-bostel"}) EXPECT_TRUE(get_secret(id).ok()) << id;
}

TEST(SecretsInKeyring, SizeLimitCountsUtf8Bytes) {
  ASSERT_TRUE(set_secret("tq-orvane", "before").ok());
  const std::string at_limit(4096, 'x');
  ASSERT_TRUE(set_secret("tq-orvane", at_limit).ok());
  EXPECT_EQ(stored("tq-orvane"), at_limit);
  std::string over = std::string(4094, 'x') + "\xC3\xA9";  // 4,096 bytes in 4,095 characters: fits
  EXPECT_TRUE(set_secret("tq-orvane", over).ok());
  over = std::string(4095, 'x') + "\xC3\xA9";  // 4,097 bytes
  auto r = set_secret("tq-orvane", over);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "too large");
  EXPECT_EQ(stored("tq-orvane"), std::string(4094, 'x') + "\xC3\xA9");
}

TEST(SecretsInKeyring, TextWithNulIsKeptWhole) {
  const std::string value("a\0b", 3);
  ASSERT_TRUE(set_secret("tq-orvane", value).ok());
  EXPECT_EQ(stored("tq-orvane"), value);
}

TEST(SecretsInKeyring, DataThatIsNotUtf8IsRefusedOnRead) {
  // Another program of the family could have stored raw bytes.
  SecretSchema schema{};
  schema.name = "com.haldenor.account";
  schema.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
  schema.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
  schema.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
  SecretValue* raw = secret_value_new("\xFF\xFE", 2, "application/octet-stream");
  GError* error = nullptr;
  ASSERT_TRUE(secret_password_store_binary_sync(&schema, SECRET_COLLECTION_DEFAULT, "raw", raw, nullptr, &error,
                                                "service", "com.haldenor.account", "account", "tq-miraq", nullptr));
  secret_value_unref(raw);
  auto r = get_secret("tq-miraq");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "Data is not UTF-8 encoded");
  EXPECT_TRUE(delete_secret("tq-miraq").ok());
}

TEST(SecretsInKeyring, UnknownIdsAreRefusedBeforeTheKeyring) {
  const std::vector<std::string> ids = {"TQ-Orvane", " tq-orvane", "tq-orvane ", "", "tq-other",
                                        std::string("tq-orvane\0", 10)};
  for (const std::string& id : ids) {
    EXPECT_EQ(get_secret(id).error(), "unknown app") << id;
    EXPECT_EQ(set_secret(id, std::string(5000, 'x')).error(), "unknown app") << id;
    EXPECT_EQ(delete_secret(id).error(), "unknown app") << id;
  }
}

TEST(SecretsLocked, AKeyringThatCannotBeReachedIsReportedAsUnavailable) {
  // A session bus whose keyring was never unlocked: nothing to store into.
  auto r = set_secret("tq-orvane", "v");
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().starts_with("Couldn't access platform secure storage: ")) << r.error();
  EXPECT_EQ(set_secret("nope", "v").error(), "unknown app");
}

TEST(SecretsNoBus, NoSessionBusIsReportedAsUnavailable) {
  const std::vector<std::string> errors = {get_secret("tq-orvane").error(), set_secret("tq-orvane", "v").error(),
                                           delete_secret("tq-orvane").error()};
  for (const auto& r : errors) {
    EXPECT_TRUE(r.starts_with("Couldn't access platform secure storage: ")) << r;
  }
  EXPECT_EQ(set_secret("tq-orvane", std::string(4097, 'x')).error(), "too large");
}
