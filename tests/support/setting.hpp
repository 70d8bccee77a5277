// Process-wide settings that tests change for one scope: the value is put
// back at the scope's end, whatever the assertions inside did.
#pragma once

#include "core/parallel.hpp"

namespace bmp::test {

// Calls set(value) now and set(usual) at the end of the scope.
template <auto set, auto usual>
class Setting {
 public:
  explicit Setting(decltype(usual) value) { set(value); }
  ~Setting() { set(usual); }
  Setting(const Setting&) = delete;
  Setting& operator=(const Setting&) = delete;
};

// The threads that share work, whatever the cores (back to one per core).
using Workers = Setting<&set_workers, 0u>;

}  // namespace bmp::test
