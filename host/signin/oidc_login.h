// The sign-in loopback: the page's authorization address is checked, the
// browser is started at it, and a listener on 127.0.0.1:19847 waits for the
// identity provider to redirect the browser back with the code.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace tvk::signin {

inline constexpr std::uint16_t kCallbackPort = 19847;
inline constexpr std::string_view kCallbackOrigin = "http://127.0.0.1:19847";
inline constexpr std::string_view kCallbackPath = "/callback";
// How late a cancel or the deadline may be noticed.
inline constexpr std::chrono::milliseconds kWaitSlice{200};

// The page shown to the browser once the callback has arrived.
extern const std::string_view login_success_page;

// The address checks, in order: it parses, it is https, its host is the
// maker's web host or its www form, and it holds no unsafe character.
Result<void> check_signin_url(std::string_view url);

// Set by oidc_cancel_callback, cleared when a sign-in passes its checks.
extern std::atomic<bool> signin_cancel_flag;

// The whole attempt: the checks, then the cancel flag cleared, the port
// bound, the browser started (xdg-open, found on PATH, with the address as
// its only argument), and the wait on the listener's own thread. `done` gets
// the full callback address or the error, once: right away for a failed
// check, else from the listener thread; the caller is free at once.
void start_oidc_login(std::string_view url, std::uint64_t timeout_secs,
                      std::function<void(Result<std::string>)> done);
// The same, waiting for the end.
Result<std::string> oidc_login(std::string_view url, std::uint64_t timeout_secs);

}  // namespace tvk::signin
