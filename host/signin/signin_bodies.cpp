#include "signin/signin_bodies.h"

#include "signin/oidc_login.h"

namespace tvk {

void install_signin_bodies(CommandBodies& bodies) {
  bodies.oidc_login = [](Context&, const OidcLoginArgs& args) -> Result<Json> {
    TRY(auto url, signin::oidc_login(args.url, args.timeoutSecs));
    Json result = Json::object();
    result["url"] = std::move(url);
    return result;
  };
  // Ends a waiting attempt within one wait slice; with none waiting, the
  // next oidc_login clears it again.
  bodies.oidc_cancel_callback = [](Context&, const OidcCancelCallbackArgs&) -> Result<Json> {
    signin::signin_cancel_flag.store(true);
    return Json(nullptr);
  };
}

}  // namespace tvk
