#include "signin/signin_bodies.h"

#include "net/net_bodies.h"
#include "signin/oidc_login.h"

namespace tvk {

void install_signin_bodies(CommandBodies& bodies) {
  // The wait holds the listener's thread only, never a task's.
  bodies.oidc_login = [](Context& ctx, const OidcLoginArgs& args) -> Result<Json> {
    return answer_later(ctx, [&](net::Completion done) {
      signin::start_oidc_login(args.url, args.timeoutSecs, [done](Result<std::string> url) {
        if (!url) return done(url.error());
        Json result = Json::object();
        result["url"] = std::move(*url);
        done(std::move(result));
      });
    });
  };
  // Ends a waiting attempt within one wait slice; with none waiting, the
  // next oidc_login clears it again.
  bodies.oidc_cancel_callback = [](Context&, const OidcCancelCallbackArgs&) -> Result<Json> {
    signin::signin_cancel_flag.store(true);
    return Json(nullptr);
  };
}

}  // namespace tvk
