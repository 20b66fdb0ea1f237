// Compiled with the game library's include path only: this include must not be found.
#include "engine/core/World.h"
