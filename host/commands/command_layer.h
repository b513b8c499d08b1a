// The command layer's dispatcher: installed into the shell
// once, it takes every call that is not a shell plugin call.
#pragma once

#include <memory>

#include "commands/bodies.h"
#include "commands/call.h"

namespace tvk {

class CommandLayer {
public:
  // `runner` must outlive the layer. The bodies are shared with the tasks of
  // asynchronous calls, so a task may outlive the layer.
  // `file_worker`, when given, must run its tasks one at a time in the order
  // they were spawned; the file commands go there (runs_on_file_worker).
  CommandLayer(TaskRunner& runner, CommandBodies bodies, TaskRunner* file_worker = nullptr);

  // False, with `call` untouched, when the name is not one of the 36; the
  // shell then rejects it with "Command {} not found". True otherwise: the
  // call has been consumed and is answered exactly once, right away for a
  // synchronous command, from its task for an asynchronous one.
  bool invoke_handler(Call& call);

private:
  TaskRunner& runner_;
  TaskRunner* file_worker_;
  std::shared_ptr<const CommandBodies> bodies_;
};

}  // namespace tvk
