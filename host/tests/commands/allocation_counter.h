// Counts heap allocations on the calling thread while a CountAllocations is
// alive. The test binary replaces the global operator new for this.
#pragma once

namespace tvk::testing {

class CountAllocations {
public:
  CountAllocations();
  ~CountAllocations();
  CountAllocations(const CountAllocations&) = delete;
  CountAllocations& operator=(const CountAllocations&) = delete;
  int count() const;
};

}  // namespace tvk::testing
