// Host → page events queued for one window and sent as one script call.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "commands/call.h"

namespace tvk {

// Runs of "chat-stream-chunk" events whose payloads are single lines travel
// as one item, {"event": …, "count": n}, whose n payloads are the next n lines
// of a second text that holds every run's lines as they are, joined by "\n".
// A streamed answer is thousands of such events: the page then splits one
// string instead of parsing an escaped copy of every line.
class EventBatch {
public:
  // One event written out for a batch. Writing it is the costly part, so a
  // thread that emits events does it before it takes any lock.
  struct Encoded {
    std::string_view event;  // borrowed from the caller
    std::string text;        // the line itself when `line`, else the payload's JSON text
    bool line = false;
  };
  static Encoded encode(std::string_view event, const Json& payload);

  void add(const Encoded& item);
  void add(std::string_view event, const Json& payload) { add(encode(event, payload)); }
  // Adds every event of `other`, in order.
  void append(const EventBatch& other);
  void append(EventBatch&& other);

  bool empty() const { return count_ == 0; }
  std::size_t size_bytes() const { return items_.size() + lines_.size(); }

  struct Texts {
    std::string events;  // JSON array of the items
    std::string lines;   // valid UTF-8 without NUL
  };
  // Empties the batch.
  Texts take();

private:
  void close_run();
  void add_line(std::string_view line);

  std::string items_;  // completed items, comma-separated, without brackets
  std::string lines_;
  std::size_t line_count_ = 0;  // lines in lines_
  std::size_t run_ = 0;         // lines in the open run, the last of lines_
  std::size_t count_ = 0;
};

}  // namespace tvk
