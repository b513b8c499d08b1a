/*
 * Stores, reads and deletes one secret per key through libsecret's blocking calls. Each operation
 * checks the key length first, then connects, builds the attribute table and makes its call, so an
 * oversized key fails without touching the service. Items are written with both attributes but
 * found by `target` alone, which credential_target derives from the key. GLib errors and
 * reference-counted objects go straight into owning pointers, so early returns release them.
 */
#include "platform/credential_store.h"

#include <libsecret/secret.h>

#include <memory>

#include "product.h"
#include "core/glib_ptr.h"

namespace tvk::platform {

namespace {

struct SecretValueUnref {
  void operator()(SecretValue* v) const { if (v) secret_value_unref(v); }
};
using SecretValuePtr = std::unique_ptr<SecretValue, SecretValueUnref>;
struct HashTableUnref {
  void operator()(GHashTable* t) const { if (t) g_hash_table_unref(t); }
};
using HashTablePtr = std::unique_ptr<GHashTable, HashTableUnref>;

const SecretSchema* schema() {
  // The schema keeps only a pointer to the name, so the string must be static too and be built
  // first. The zeroed struct ends the attribute list after the second entry.
  static const std::string name = credential_schema_name();
  static const SecretSchema value = [] {
    SecretSchema s{};
    s.name = name.c_str();
    s.flags = SECRET_SCHEMA_NONE;
    s.attributes[0] = {"target", SECRET_SCHEMA_ATTRIBUTE_STRING};
    s.attributes[1] = {"user", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return s;
  }();
  return &value;
}

// The key and target strings are borrowed; they outlive the table. A NUL
// inside a key ends it here, as it ends a wide-string target on Windows.
HashTablePtr attributes(const std::string& target, const std::string* user = nullptr) {
  HashTablePtr table(g_hash_table_new(g_str_hash, g_str_equal));
  g_hash_table_insert(table.get(), const_cast<char*>("target"), const_cast<char*>(target.c_str()));
  if (user) g_hash_table_insert(table.get(), const_cast<char*>("user"), const_cast<char*>(user->c_str()));
  return table;
}

std::string service_failure(const GError* error) {
  return fmt::format("Platform secure storage failure: {}", error ? error->message : "unknown error");
}

// No reachable Secret Service plays the part of Windows' "no credential
// store in this logon session".
Result<GObjectPtr<SecretService>> connect(std::string_view what) {
  GError* raw = nullptr;
  GObjectPtr<SecretService> service(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &raw));
  // Takes ownership only after the call, since `raw` is filled in by it; the same order is kept at
  // each libsecret call below.
  GErrorPtr error(raw);
  if (!service) {
    return Error::format("{}: Couldn't access platform secure storage: {}", what,
                         error ? error->message : "unknown error");
  }
  return service;
}

Result<void> check_key(std::string_view key) {
  // Counts bytes, not characters: 513 bytes pass and 514 fail.
  if (key.size() > kMaxKeyBytes) {
    return Error::format("Failed to open keyring entry: Attribute '{}' is longer than platform limit of {} chars",
                         "user", kMaxKeyBytes);
  }
  return {};
}

// Strict UTF-8 (no overlong forms, surrogates or code points past U+10FFFF);
// unlike g_utf8_validate it accepts NUL, which a stored value may hold.
bool is_utf8(const unsigned char* p, std::size_t n) {
  std::size_t i = 0;
  while (i < n) {
    unsigned char c = p[i];
    std::size_t len;
    // These bounds apply to the second byte alone and are narrowed for the lead bytes where some
    // sequences are illegal. ED A0 80 would encode the surrogate U+D800: ED sets `hi` to 9F, so A0
    // is refused. Lead bytes C0 and C1 could only start overlong forms and fall through to the
    // final else.
    unsigned char lo = 0x80, hi = 0xBF;
    if (c < 0x80) { ++i; continue; }
    if (c >= 0xC2 && c <= 0xDF) len = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    // Must come before the reads below: a text ending in a lone C3 has one byte left where two are
    // needed.
    if (n - i < len) return false;
    if (p[i + 1] < lo || p[i + 1] > hi) return false;
    for (std::size_t k = 2; k < len; ++k)
      if (p[i + k] < 0x80 || p[i + k] > 0xBF) return false;
    i += len;
  }
  return true;
}

}  // namespace

std::string credential_schema_name() { return fmt::format("{}.Credential", product::kIdentifier); }

std::string credential_target(std::string_view key) { return fmt::format("{}.{}", key, product::kPackageName); }

// Counts lead bytes only, and a lead byte of F0 or above stands for a surrogate pair. "a€" is 61
// E2 82 AC and gives 2; a four-byte emoji also gives 2. The input is not validated here.
std::size_t utf16_length(std::string_view utf8) {
  std::size_t units = 0;
  for (unsigned char c : utf8) {
    if ((c & 0xC0) == 0x80) continue;  // continuation byte
    units += c >= 0xF0 ? 2 : 1;
  }
  return units;
}

Result<void> store_credential(std::string_view key, std::string_view value) {
  constexpr std::string_view what = "Failed to store credential";
  TRY_VOID(check_key(key));
  // The limit is held in UTF-16 units but reported in bytes, so 1280 units appear as 2560 in the
  // message.
  if (utf16_length(value) > kMaxValueUtf16Units) {
    return Error::format("{}: Attribute '{}' is longer than platform limit of {} chars", what,
                         "password encoded as UTF-16", kMaxValueUtf16Units * 2);
  }
  TRY(auto service, connect(what));
  const std::string target = credential_target(key);
  const std::string user(key);
  // `target` and `user` must stay alive until the store call returns, because the table only
  // points into them. Storing a key again updates the existing item, as its attributes are the
  // same.
  auto attrs = attributes(target, &user);
  // libsecret copies the bytes into its own locked memory and wipes them when
  // the value is released; no other copy of the secret is made here.
  SecretValuePtr secret(secret_value_new(value.data(), static_cast<gssize>(value.size()), "text/plain"));
  GError* raw = nullptr;
  gboolean stored = secret_service_store_sync(service.get(), schema(), attrs.get(), SECRET_COLLECTION_DEFAULT,
                                              target.c_str(), secret.get(), nullptr, &raw);
  GErrorPtr error(raw);
  if (!stored) return Error::format("{}: {}", what, service_failure(error.get()));
  return {};
}

Result<std::optional<std::string>> get_credential(std::string_view key) {
  constexpr std::string_view what = "Failed to read credential";
  TRY_VOID(check_key(key));
  TRY(auto service, connect(what));
  const std::string target = credential_target(key);
  auto attrs = attributes(target);
  GError* raw = nullptr;
  SecretValuePtr secret(secret_service_lookup_sync(service.get(), schema(), attrs.get(), nullptr, &raw));
  GErrorPtr error(raw);
  // The error has to be tested first: a null secret means "no such item" only when no error was
  // set, and that case is a success with an empty optional.
  if (error) return Error::format("{}: {}", what, service_failure(error.get()));
  if (!secret) return std::optional<std::string>();
  gsize length = 0;
  const gchar* bytes = secret_value_get(secret.get(), &length);
  if (!is_utf8(reinterpret_cast<const unsigned char*>(bytes), length)) {
    return Error::format("{}: Data is not UTF-8 encoded", what);
  }
  // `bytes` belongs to `secret`, so it is copied before that is released. Passing the length keeps
  // any NUL inside the value.
  return std::optional<std::string>(std::in_place, bytes, length);
}

Result<void> delete_credential(std::string_view key) {
  constexpr std::string_view what = "Failed to delete credential";
  TRY_VOID(check_key(key));
  TRY(auto service, connect(what));
  const std::string target = credential_target(key);
  auto attrs = attributes(target);
  GError* raw = nullptr;
  // FALSE without an error means nothing matched, which counts as success.
  secret_service_clear_sync(service.get(), schema(), attrs.get(), nullptr, &raw);
  GErrorPtr error(raw);
  if (error) return Error::format("{}: {}", what, service_failure(error.get()));
  return {};
}

}  // namespace tvk::platform
