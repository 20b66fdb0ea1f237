#include "Lantern.h"
#include "Scripts/Lantern.h"
  #  include <cstdint>
#include "platform/Clock.h"
// #include "engine/core/World.h" is only a comment here, but a real include line is checked
