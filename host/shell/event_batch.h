// Host → page events queued for one window and sent as one script call.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "commands/call.h"

namespace tvk {

// Runs of "chat-stream-chunk" events whose payloads are single lines travel
// as one item, {"event": …, "lines": "a\nb\nc"}: a streamed answer is
// thousands of such events, and one string per run is far cheaper for the
// page to receive than one object per event. The page splits the run again.
class EventBatch {
public:
  // One event written out for a batch. Writing it is the costly part, so a
  // thread that emits events does it before it takes any lock.
  struct Encoded {
    std::string_view event;  // borrowed from the caller
    std::string payload;     // JSON text
    bool line = false;       // a chunk whose payload is a single-line text
  };
  static Encoded encode(std::string_view event, const Json& payload);

  void add(const Encoded& item);
  void add(std::string_view event, const Json& payload) { add(encode(event, payload)); }
  // Adds every event of `other`, in order.
  void append(const EventBatch& other);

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
