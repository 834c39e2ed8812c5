// The account secrets in a real Secret Service: the keyring cases run inside a
// private D-Bus session with an unlocked gnome-keyring (with_keyring.sh); the
// unavailable cases in a session whose keyring was never unlocked, in one whose
// unlock prompt nobody answers, and with no session bus at all; the recovery
// cases kill the session's keyring daemon (between calls, during a call, and
// during an unlock prompt) and start another.
#include "account_secrets.h"

#include <gtest/gtest.h>
#include <libsecret/secret.h>
#include <signal.h>

#include <cstdlib>
#include <functional>
#include <future>
#include <thread>

using namespace std::chrono_literals;
using tq::account::delete_secret;
using tq::account::get_secret;
using tq::account::set_secret;

namespace {

std::optional<std::string> stored(const std::string& app_id) {
  auto r = get_secret(app_id);
  EXPECT_TRUE(r.ok()) << r.error();
  return r.ok() ? r.value() : std::nullopt;
}

constexpr const char* secrets_name = "org.freedesktop.secrets";

// A question to the session bus itself, on a connection of the test's own.
GVariant* ask_bus(const char* method, GVariant* args, const char* answer_type) {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return nullptr;
  GVariant* answer = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                 "org.freedesktop.DBus", method, args, G_VARIANT_TYPE(answer_type),
                                                 G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  g_object_unref(bus);
  return answer;
}

bool keyring_on_bus() {
  GVariant* answer = ask_bus("NameHasOwner", g_variant_new("(s)", secrets_name), "(b)");
  gboolean has = FALSE;
  if (answer) g_variant_get(answer, "(b)", &has);
  if (answer) g_variant_unref(answer);
  return has;
}

// The process that owns the Secret Service's name, if any.
std::optional<guint32> keyring_pid() {
  GVariant* answer = ask_bus("GetConnectionUnixProcessID", g_variant_new("(s)", secrets_name), "(u)");
  if (!answer) return std::nullopt;
  guint32 pid = 0;
  g_variant_get(answer, "(u)", &pid);
  g_variant_unref(answer);
  return pid;
}

// Sends a signal to this session's keyring daemon; SIGKILL also waits until
// the name has left it (the bus may start another daemon at once for a call
// left under way).
void signal_keyring_daemon(int signal) {
  std::optional<guint32> pid = keyring_pid();
  for (int i = 0; i < 500 && !pid; ++i, pid = keyring_pid()) std::this_thread::sleep_for(20ms);
  ASSERT_TRUE(pid) << "no keyring daemon on the bus";
  ASSERT_EQ(::kill(static_cast<pid_t>(*pid), signal), 0);
  if (signal != SIGKILL) return;
  for (int i = 0; i < 500 && keyring_pid() == pid; ++i) std::this_thread::sleep_for(20ms);
  ASSERT_NE(keyring_pid(), pid) << "the killed daemon is still on the bus";
}

// Starts another keyring daemon, which unlocks the same login keyring with the
// password with_keyring.sh gave the first.
void start_keyring_daemon() {
  ASSERT_EQ(std::system("printf pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null"), 0);
  for (int i = 0; i < 500 && !keyring_on_bus(); ++i) std::this_thread::sleep_for(20ms);
  ASSERT_TRUE(keyring_on_bus()) << "the new daemon is not on the bus";
}

void restart_keyring_daemon() {
  signal_keyring_daemon(SIGKILL);
  if (testing::Test::HasFatalFailure()) return;
  start_keyring_daemon();
}

// Locks the login keyring: a call that needs it unlocked then asks for its
// password on the screen.
void lock_login_keyring() {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  ASSERT_NE(bus, nullptr);
  GVariant* locked = g_dbus_connection_call_sync(
      bus, secrets_name, "/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "Lock",
      g_variant_new_parsed("([objectpath '/org/freedesktop/secrets/collection/login'],)"), nullptr,
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  g_object_unref(bus);
  ASSERT_NE(locked, nullptr);
  g_variant_unref(locked);
}

// The error text of a call run on a thread of its own (left running there when
// the test stops waiting for it).
std::future<std::string> start_call(std::function<std::string()> call) {
  auto answer = std::make_shared<std::promise<std::string>>();
  std::future<std::string> error = answer->get_future();
  std::thread([answer, call = std::move(call)] { answer->set_value(call()); }).detach();
  return error;
}

// The error text of a call, or nothing when it has not answered within `guard`.
std::optional<std::string> error_within(std::chrono::seconds guard, std::function<std::string()> call) {
  std::future<std::string> error = start_call(std::move(call));
  if (error.wait_for(guard) != std::future_status::ready) return std::nullopt;
  return error.get();
}

}  // namespace

TEST(SecretDeadline, ACallWithoutOneWaitsTwoMinutes) {
  // Long enough to answer an unlock prompt; the calls below that pass no
  // deadline are still waiting after a few seconds.
  EXPECT_EQ(tq::account::secret_call_deadline, 120s);
}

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

TEST(SecretsKeyringRestart, TheCallAfterAFailedOneReachesTheNewDaemon) {
  // Each kind of call, as the first after the restart, may find the daemon that
  // died; the call after it reaches the new one.
  const std::pair<const char*, std::function<void()>> firsts[] = {
      {"get", [] { get_secret("tq-orvane"); }},
      {"set", [] { set_secret("tq-varden", "other"); }},
      {"delete", [] { delete_secret("tq-varden"); }},
  };
  for (const auto& [name, first] : firsts) {
    ASSERT_TRUE(set_secret("tq-orvane", name).ok()) << name;
    restart_keyring_daemon();
    if (testing::Test::HasFatalFailure()) return;
    first();
    auto r = get_secret("tq-orvane");
    ASSERT_TRUE(r.ok()) << "after a " << name << " call: " << r.error();
    EXPECT_EQ(r.value(), name);
  }
  EXPECT_TRUE(delete_secret("tq-orvane").ok());
}

TEST(SecretsKeyringRestart, ACallWhoseDaemonDiesFindsTheStoreUnavailable) {
  // The daemon is stopped, so that each call is still under way when it dies.
  const std::pair<const char*, std::function<std::string()>> calls[] = {
      {"get", [] { return get_secret("tq-orvane").error(); }},
      {"set", [] { return set_secret("tq-orvane", "v").error(); }},
      {"delete", [] { return delete_secret("tq-orvane").error(); }},
  };
  for (const auto& [name, call] : calls) {
    signal_keyring_daemon(SIGSTOP);
    if (HasFatalFailure()) return;
    std::future<std::string> error = start_call(call);
    const bool waited = error.wait_for(2s) == std::future_status::timeout;
    signal_keyring_daemon(SIGKILL);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waited) << name << " answered a stopped daemon: " << error.get();
    ASSERT_EQ(error.wait_for(20s), std::future_status::ready) << name << " still waits after the daemon died";
    const std::string text = error.get();
    EXPECT_TRUE(text.starts_with("Couldn't access platform secure storage: ")) << name << ": " << text;
    start_keyring_daemon();
    if (HasFatalFailure()) return;
  }
}

TEST(SecretsKeyringRestart, ACallThatStartsTheServiceIsAnswered) {
  // With no daemon, the bus starts one for the call: the name gains an owner
  // during the call, which is no loss.
  // (A daemon started earlier may be queued for the name behind the one killed.)
  for (int i = 0; i < 5 && keyring_on_bus(); ++i) {
    signal_keyring_daemon(SIGKILL);
    if (HasFatalFailure()) return;
  }
  ASSERT_FALSE(keyring_on_bus());
  auto r = delete_secret("tq-varden", 20s);
  EXPECT_TRUE(r.ok()) << r.error();
  EXPECT_TRUE(keyring_on_bus());
}

TEST(SecretsPromptUnanswered, EachCallFailsByItsDeadline) {
  ASSERT_TRUE(set_secret("tq-orvane", "kept").ok());
  // Locked again, the login keyring asks for its password on the screen, where nobody answers.
  lock_login_keyring();
  if (HasFatalFailure()) return;
  struct Call {
    const char* name;
    bool unlocks;  // whether it needs the keyring unlocked
    std::function<std::string()> run;
  };
  const Call calls[] = {
      {"get", true, [] { return get_secret("tq-orvane", 2s).error(); }},
      {"set", true, [] { return set_secret("tq-orvane", "v", 2s).error(); }},
      {"delete", false, [] { return delete_secret("tq-varden", 2s).error(); }},
  };
  for (const auto& c : calls) {
    const auto error = error_within(30s, c.run);
    ASSERT_TRUE(error) << c.name << " did not answer";
    if (c.unlocks) {
      EXPECT_EQ(*error, "Couldn't access platform secure storage: no answer from the Secret Service within 2 s")
          << c.name;
    } else {
      EXPECT_EQ(*error, "") << c.name;
    }
  }
}

TEST(SecretsPromptUnanswered, ACallWaitingOnThePromptEndsWhenTheDaemonDies) {
  lock_login_keyring();
  if (HasFatalFailure()) return;
  // The call's own deadline (two minutes) is far beyond the wait below.
  std::future<std::string> error = start_call([] { return set_secret("tq-orvane", "v").error(); });
  ASSERT_EQ(error.wait_for(3s), std::future_status::timeout) << "not waiting on the prompt: " << error.get();
  signal_keyring_daemon(SIGKILL);
  if (HasFatalFailure()) return;
  ASSERT_EQ(error.wait_for(20s), std::future_status::ready) << "still waiting after the Secret Service died";
  EXPECT_EQ(error.get(),
            "Couldn't access platform secure storage: the Secret Service left the session bus without answering");
}

TEST(SecretsNoBus, NoSessionBusIsReportedAsUnavailable) {
  const std::vector<std::string> errors = {get_secret("tq-orvane").error(), set_secret("tq-orvane", "v").error(),
                                           delete_secret("tq-orvane").error()};
  for (const auto& r : errors) {
    EXPECT_TRUE(r.starts_with("Couldn't access platform secure storage: ")) << r;
  }
  EXPECT_EQ(set_secret("tq-orvane", std::string(4097, 'x')).error(), "too large");
}
