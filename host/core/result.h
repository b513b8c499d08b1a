// A small expected-like result: a value or an error text.
#pragma once

#include <cerrno>
#include <cstring>
#include <fmt/format.h>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace tvk {

// An error as the page sees it: one text, sent unchanged as a JSON string.
class Error {
public:
  explicit Error(std::string message) : message_(std::move(message)) {}

  template <typename... Args>
  static Error format(fmt::format_string<Args...> pattern, Args&&... args) {
    return Error(fmt::format(pattern, std::forward<Args>(args)...));
  }

  // "<what>: <strerror in the C locale> (os error N)". strerror_l keeps the
  // text English even after GTK has switched the process locale.
  static Error from_errno(int code, std::string_view what = {});
  static std::string os_error_text(int code);

  const std::string& message() const { return message_; }

private:
  std::string message_;
};

template <typename T>
class [[nodiscard]] Result {
public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  const T& value() const& { return std::get<0>(state_); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const Error& error() const { return std::get<1>(state_); }
  Error&& take_error() { return std::get<1>(std::move(state_)); }

private:
  std::variant<T, Error> state_;
};

struct Unit {};

template <>
class [[nodiscard]] Result<void> {
public:
  Result() = default;
  Result(Error error) : error_(std::move(error)), failed_(true) {}
  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const Error& error() const { return error_; }
  Error&& take_error() { return std::move(error_); }

private:
  Error error_{""};
  bool failed_ = false;
};

}  // namespace tvk

// Early return on failure: `TRY(auto x, make_x());` or `TRY_VOID(check());`
#define TVK_CONCAT_(a, b) a##b
#define TVK_CONCAT(a, b) TVK_CONCAT_(a, b)
#define TRY(decl, expr)                                          \
  auto TVK_CONCAT(tvk_try_, __LINE__) = (expr);                  \
  if (!TVK_CONCAT(tvk_try_, __LINE__).ok())                      \
    return TVK_CONCAT(tvk_try_, __LINE__).take_error();          \
  decl = std::move(TVK_CONCAT(tvk_try_, __LINE__)).value()
#define TRY_VOID(expr)                                           \
  do {                                                           \
    auto tvk_try_v_ = (expr);                                    \
    if (!tvk_try_v_.ok()) return tvk_try_v_.take_error();        \
  } while (0)
