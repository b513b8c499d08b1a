// Bodies that answer with their decoded arguments as JSON, keyed and ordered
// like the payload, so a test can check that every key reached its member.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/bodies.h"

namespace tvk::testing {

Json echo(const std::string& v);
Json echo(bool v);
Json echo(std::uint32_t v);
Json echo(std::uint64_t v);
Json echo(const Bytes& v);
Json echo(const std::vector<std::string>& v);
Json echo(const ApiRequest& v);
template <typename T>
Json echo(const std::optional<T>& v) {
  return v ? echo(*v) : Json(nullptr);
}

// Called by every echo body after it has recorded its name: an error text
// makes the body fail with it; the hook may also throw.
using EchoHook = std::function<std::optional<std::string>(std::string_view command)>;

// Every body records its command's name in `ran` and answers echo(args),
// unless `hook` says otherwise.
CommandBodies echo_bodies(std::vector<std::string>& ran, EchoHook hook = {});

}  // namespace tvk::testing
