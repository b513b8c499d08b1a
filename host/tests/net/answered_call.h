// Calls a command body as the command layer does, with an answer channel,
// and waits for the answer, however late the body sends it.
#pragma once

#include <future>
#include <memory>

#include "commands/bodies.h"

namespace tvk::testing {

template <typename Args>
Result<Json> answered_call(const Body<Args>& body, const Args& args, EventSink* events = nullptr) {
  auto answered = std::make_shared<std::promise<Result<Json>>>();
  auto answer = answered->get_future();
  Reply reply([answered](bool ok, Json value) {
    answered->set_value(ok ? Result<Json>(std::move(value)) : Result<Json>(Error(value.get<std::string>())));
  });
  Caller caller{"main", events};
  Context ctx{caller, &reply};
  auto result = body(ctx, args);
  if (result) {
    reply.resolve(std::move(*result));
  } else {
    reply.reject(result.error().message());
  }
  return answer.get();
}

}  // namespace tvk::testing
