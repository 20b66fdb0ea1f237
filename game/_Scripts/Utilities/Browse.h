#pragma once
// Stepping through a shop's catalogue with its Previous and Next buttons: the index moves by one
// within [0, count) and each button shows only while there is somewhere to go that way.
#include <cstdint>

#include "_Scripts/Utilities/Show.h"
#include "platform/UI.h"

namespace dh {

/// Moves `index` one step (`forward` or back) when it can; true when it moved.
inline bool BrowseStep(int32_t& index, int32_t count, bool forward, const Ref<Button>& previous,
                       const Ref<Button>& next) {
  if (forward) {
    if (index >= count - 1) return false;
    if (index == 0) Show(previous, true);
    if (index == count - 2) Show(next, false);
    ++index;
  } else {
    if (index <= 0) return false;
    if (index == 1) Show(previous, false);
    if (index >= count - 1) Show(next, true);
    --index;
  }
  return true;
}

}  // namespace dh
