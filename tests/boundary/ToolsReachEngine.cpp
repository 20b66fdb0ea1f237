// Compiled with the tools libraries' include path only: this include must not be found.
#include "engine/nav/NavWorld.h"
