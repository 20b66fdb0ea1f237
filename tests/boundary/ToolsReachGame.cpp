// Compiled with the tools libraries' include path only: the game's own headers are out of reach too.
#include "Scripts/Lock.h"
