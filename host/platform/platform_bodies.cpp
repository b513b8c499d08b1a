/*
 * Fills four command slots with thin lambdas that pass their arguments to the platform functions
 * and turn each outcome into JSON, where an operation without a result answers null on success.
 */
#include "platform/platform_bodies.h"

#include "platform/credential_store.h"
#include "platform/external_url.h"

namespace tvk {

namespace {

Result<Json> null_or_error(Result<void> done) {
  if (!done) return done.take_error();
  return Json(nullptr);
}

}  // namespace

void install_platform_bodies(CommandBodies& bodies) {
  bodies.store_credential = [](Context&, const StoreCredentialArgs& a) -> Result<Json> {
    return null_or_error(platform::store_credential(a.key, a.value));
  };
  bodies.get_credential = [](Context&, const GetCredentialArgs& a) -> Result<Json> {
    TRY(auto value, platform::get_credential(a.key));
    // A key with no stored value is a success with null, which keeps it apart from a failed
    // lookup.
    if (!value) return Json(nullptr);
    return Json(std::move(*value));
  };
  bodies.delete_credential = [](Context&, const DeleteCredentialArgs& a) -> Result<Json> {
    return null_or_error(platform::delete_credential(a.key));
  };
  bodies.open_external_url = [](Context&, const OpenExternalUrlArgs& a) -> Result<Json> {
    return null_or_error(platform::open_external_url(a.url));
  };
}

}  // namespace tvk
