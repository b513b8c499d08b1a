// Host → page events queued for one window and sent as one script call.
#pragma once

#include <cstddef>
#include <string>

#include "commands/call.h"

namespace tvk {

// Runs of "chat-stream-chunk" events whose payloads are single lines travel
// as one item, {"event": …, "lines": "a\nb\nc"}: a streamed answer is
// thousands of such events, and one string per run is far cheaper for the
// page to receive than one object per event. The page splits the run again.
class EventBatch {
public:
  void add(const std::string& event, const Json& payload);
  bool empty() const { return count_ == 0; }
  std::size_t size_bytes() const { return items_.size() + run_.size(); }

  // The items as a JSON array text; empties the batch.
  std::string take();

private:
  void close_run();

  std::string items_;  // completed items, comma-separated, without brackets
  std::string run_;    // the open run's escaped lines, without quotes
  bool run_open_ = false;
  std::size_t count_ = 0;
};

}  // namespace tvk
