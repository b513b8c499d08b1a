/*
 * Checks storing, reading and deleting credentials against the size limits, an unreachable bus and
 * a live Secret Service. The limit and unreachable-bus tests need no keyring, while the Keyring
 * fixture first probes with a read and then runs, skips or fails. Its tests write to a real
 * collection, so most use keys that carry the process id and are deleted in TearDown. Two tests
 * also talk to libsecret directly, one to look at the stored layout and one to plant bytes that
 * the read must refuse.
 */
#include "platform/credential_store.h"

#include <libsecret/secret.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/platform_bodies.h"
#include "product.h"

namespace tvk::platform {
namespace {

const std::string kTooLongKey =
    "Failed to open keyring entry: Attribute 'user' is longer than platform limit of 513 chars";
const std::string kTooLongValue =
    "Failed to store credential: Attribute 'password encoded as UTF-16' is longer than platform limit of 2560 "
    "chars";

std::string repeat(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// Folds a result into one string, so success and refusal can both be compared with EXPECT_EQ. The
// value itself is dropped; tests that need it read it separately.
template <typename T>
std::string error_of(const Result<T>& r) {
  return r ? std::string("<ok>") : r.error().message();
}

TEST(CredentialLimits, Utf16Length) {
  // Lengths are in UTF-16 units: "a", an emoji outside the basic plane and "b" make 1 + 2 + 1 = 4,
  // although the text takes six bytes. The last literal is split because b is a hex digit and
  // would otherwise be read as part of the \x80 escape.
  const std::pair<std::string, std::size_t> cases[] = {
      {"", 0}, {"a", 1}, {"\xC3\xA9", 1}, {"\xE2\x82\xAC", 1}, {"\xF0\x9F\x98\x80", 2}, {"a\xF0\x9F\x98\x80" "b", 4}};
  for (const auto& [text, units] : cases) EXPECT_EQ(utf16_length(text), units) << text;
}

// Refusals by size come before any use of the Secret Service, so they need none.
TEST(CredentialLimits, OnePastEachLimitIsRefusedByEveryCommand) {
  // One byte more than the 513 named in the message. The same text is expected from all three
  // commands, so the key check has to be shared or kept identical.
  const std::string key(514, 'k');
  EXPECT_EQ(error_of(store_credential(key, "v")), kTooLongKey);
  EXPECT_EQ(error_of(get_credential(key)), kTooLongKey);
  EXPECT_EQ(error_of(delete_credential(key)), kTooLongKey);
  // Counted in bytes: 257 characters of two bytes each are one too many.
  EXPECT_EQ(error_of(store_credential(repeat("\xC3\xA9", 257), "v")), kTooLongKey);

  // The 2560 in the message counts UTF-16 bytes, two per unit, so 1280 units fit and 1281 do not.
  // In the next row 640 emoji of two units each already fill the 1280, and the added "a" is the
  // one too many.
  EXPECT_EQ(error_of(store_credential("k", std::string(1281, 'a'))), kTooLongValue);
  EXPECT_EQ(error_of(store_credential("k", repeat("\xF0\x9F\x98\x80", 640) + "a")), kTooLongValue);
  EXPECT_EQ(error_of(store_credential("k", repeat("\xF0\x9F\x98\x80", 641))), kTooLongValue);
}

// Stands in for Windows' "no credential store in this logon session".
TEST(CredentialService, UnreachableServiceGivesTheAccessText) {
  // libsecret caches its service connection, so it is dropped here to make the calls below connect
  // again and meet the bad address. The second disconnect, after the address is restored, keeps
  // this state from reaching later tests.
  secret_service_disconnect();
  const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // Copied, because setenv may invalidate the text that getenv pointed to.
  const std::string before = saved ? saved : "";
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tvk-no-bus", 1);
  auto got = get_credential("k");
  auto stored = store_credential("k", "v");
  auto deleted = delete_credential("k");
  if (saved) setenv("DBUS_SESSION_BUS_ADDRESS", before.c_str(), 1);
  else unsetenv("DBUS_SESSION_BUS_ADDRESS");
  secret_service_disconnect();
  const std::pair<std::string, std::string> cases[] = {
      {error_of(got), "Failed to read credential: Couldn't access platform secure storage: "},
      {error_of(stored), "Failed to store credential: Couldn't access platform secure storage: "},
      {error_of(deleted), "Failed to delete credential: Couldn't access platform secure storage: "},
  };
  // Only the prefix is compared, since the rest of the message is the system's own text.
  for (const auto& [message, prefix] : cases) EXPECT_EQ(message.substr(0, prefix.size()), prefix) << message;
}

// A private Secret Service is started by run-with-keyring.sh, which also sets
// TVK_REQUIRE_KEYRING so a broken setup fails instead of skipping.
class Keyring : public ::testing::Test {
protected:
  void SetUp() override {
    // The probe reads a key that was not stored, so it relies on a missing entry being a success;
    // only an error counts as unreachable. An unset or empty bus address is settled first, without
    // a probe.
    const bool required = std::getenv("TVK_REQUIRE_KEYRING") != nullptr;
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    std::string why;
    if (!bus || !*bus) {
      why = "no session bus";
    } else if (auto probe = get_credential(key("probe")); !probe) {
      why = probe.error().message();
    }
    if (why.empty()) return;
    // FAIL and GTEST_SKIP both return from SetUp, after which gtest leaves out the test body but
    // still calls TearDown.
    if (required) FAIL() << "Secret Service not reachable: " << why;
    GTEST_SKIP() << "Secret Service not reachable: " << why;
  }
  void TearDown() override {
    // Results are discarded because a test may have deleted its key already or never stored it.
    for (const auto& k : used_) (void)delete_credential(k);
  }

  // Keys unique to this run, removed afterwards.
  std::string key(std::string_view name) {
    std::string k = fmt::format("tvk-test-{}-{}", ::getpid(), name);
    // Recorded before the caller can store anything, so the entry is removed even when an
    // assertion ends the test early.
    used_.push_back(k);
    return k;
  }

  std::vector<std::string> used_;
};

TEST_F(Keyring, StoreReadReplaceDelete) {
  const auto k = key("round-trip");
  ASSERT_EQ(error_of(store_credential(k, "first")), "<ok>");
  EXPECT_EQ(get_credential(k)->value_or("<null>"), "first");
  ASSERT_EQ(error_of(store_credential(k, "second")), "<ok>");
  EXPECT_EQ(get_credential(k)->value_or("<null>"), "second");
  ASSERT_EQ(error_of(delete_credential(k)), "<ok>");
  // The "<null>" text marks an absent entry and keeps it apart from a stored empty string.
  EXPECT_EQ(get_credential(k)->value_or("<null>"), "<null>");
}

TEST_F(Keyring, MissingEntryReadsNullAndDeletesQuietly) {
  const auto k = key("never-stored");
  auto got = get_credential(k);
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_FALSE(got->has_value());
  EXPECT_EQ(error_of(delete_credential(k)), "<ok>");
}

TEST_F(Keyring, ValuesComeBackByteForByte) {
  const std::string values[] = {
      "",  // empty text, not null
      std::string("nul\0inside", 10),
      "\xF0\x9F\x98\x80 \xC3\xA6\xC3\xB8\xC3\xA5 \xE2\x82\xAC",
      std::string(1280, 'a'),                 // exactly at the limit
      repeat("\xF0\x9F\x98\x80", 640),        // 1,280 units, 2,560 bytes of UTF-8
      repeat("\xC3\xA9", 1280),               // 1,280 units of two bytes each
  };
  // One key takes all the values in turn, so each store after the first also replaces a value of
  // another length.
  const auto k = key("values");
  for (const auto& v : values) {
    SCOPED_TRACE(v.size());
    ASSERT_EQ(error_of(store_credential(k, v)), "<ok>");
    auto got = get_credential(k);
    ASSERT_TRUE(got) << got.error().message();
    ASSERT_TRUE(got->has_value());
    EXPECT_EQ(**got, v);
  }
}

TEST_F(Keyring, KeysAtTheByteLimitAndEmptyKeyAreAccepted) {
  // Cleaned up by hand: these keys are not from key().
  for (const std::string& k : {std::string(513, 'k'), repeat("\xC3\xA9", 256) + "k", std::string()}) {
    // Sizes are 513, then 256 * 2 + 1 = 513, then 0. The second key has only 257 characters, which
    // shows that bytes decide.
    SCOPED_TRACE(k.size());
    ASSERT_EQ(error_of(store_credential(k, "v")), "<ok>");
    EXPECT_EQ(get_credential(k)->value_or("<null>"), "v");
    EXPECT_EQ(error_of(delete_credential(k)), "<ok>");
  }
}

TEST_F(Keyring, RefusedWriteKeepsTheOldSecret) {
  const auto k = key("keep");
  ASSERT_EQ(error_of(store_credential(k, "old")), "<ok>");
  // The size check has to come before any change to the entry, or the refused write would cost the
  // user the old secret.
  EXPECT_EQ(error_of(store_credential(k, std::string(1281, 'x'))), kTooLongValue);
  EXPECT_EQ(get_credential(k)->value_or("<null>"), "old");
}

// What another Secret Service client sees: one item found by its target
// name, with the key as user and the value as plain UTF-8 text.
SecretSchema test_schema(const std::string& name) {
  SecretSchema s{};
  // Only the pointer is kept, so name must outlive the returned schema; callers hold it in a local
  // of their own.
  s.name = name.c_str();
  s.flags = SECRET_SCHEMA_NONE;
  // The zeroed entries after these two end the attribute list.
  s.attributes[0] = {"target", SECRET_SCHEMA_ATTRIBUTE_STRING};
  s.attributes[1] = {"user", SECRET_SCHEMA_ATTRIBUTE_STRING};
  return s;
}

TEST_F(Keyring, EntryLayoutSeenFromOutside) {
  const auto k = key("layout");
  ASSERT_EQ(error_of(store_credential(k, "s3cret")), "<ok>");
  const std::string name = credential_schema_name();
  const SecretSchema schema = test_schema(name);
  const std::string target = k + "." + product::kPackageName;
  EXPECT_EQ(credential_target(k), target);
  EXPECT_EQ(credential_target(""), std::string(".") + product::kPackageName);
  GError* error = nullptr;
  // Attributes are passed as name and value pairs closed by a null. A lookup without a match
  // returns null and leaves error unset, so the two are checked separately.
  gchar* found = secret_password_lookup_sync(&schema, nullptr, &error, "target", target.c_str(), "user", k.c_str(),
                                             nullptr);
  ASSERT_EQ(error, nullptr);
  ASSERT_NE(found, nullptr);
  EXPECT_STREQ(found, "s3cret");
  secret_password_free(found);
}

TEST_F(Keyring, StoredBytesThatAreNotUtf8FailTheRead) {
  const auto k = key("binary");
  const std::string name = credential_schema_name();
  const SecretSchema schema = test_schema(name);
  const std::string target = credential_target(k);
  // The byte 0xFF cannot occur in UTF-8, so the write must go round store_credential and the read
  // has to notice it.
  const char bytes[] = {'\xFF', '\xFE', 'a'};
  SecretValue* value = secret_value_new(bytes, sizeof bytes, "application/octet-stream");
  GError* error = nullptr;
  ASSERT_TRUE(secret_password_store_binary_sync(&schema, SECRET_COLLECTION_DEFAULT, "test", value, nullptr, &error,
                                                "target", target.c_str(), "user", k.c_str(), nullptr));
  // The store call does not take over the reference made by secret_value_new, so it is released
  // here.
  secret_value_unref(value);
  EXPECT_EQ(error_of(get_credential(k)), "Failed to read credential: Data is not UTF-8 encoded");
}

TEST_F(Keyring, CommandBodiesAnswerNullTextOrNull) {
  CommandBodies bodies;
  install_platform_bodies(bodies);
  Caller caller{"main", nullptr};
  Context ctx{caller};
  const auto k = key("bodies");
  // The stored text is empty on purpose: the read must answer "" while the entry exists and JSON
  // null once it is deleted. Store and delete answer null on success.
  auto stored = bodies.store_credential(ctx, StoreCredentialArgs{k, ""});
  ASSERT_TRUE(stored) << stored.error().message();
  EXPECT_EQ(*stored, Json(nullptr));
  auto got = bodies.get_credential(ctx, GetCredentialArgs{k});
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, Json(""));
  auto deleted = bodies.delete_credential(ctx, DeleteCredentialArgs{k});
  ASSERT_TRUE(deleted);
  EXPECT_EQ(*deleted, Json(nullptr));
  got = bodies.get_credential(ctx, GetCredentialArgs{k});
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, Json(nullptr));
}

}  // namespace
}  // namespace tvk::platform
