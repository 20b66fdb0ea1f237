// stb_image's decoders compiled into the picture target itself, from the system's header, so
// the fuzzer sees their coverage and the sanitizers check their reads (the system library is
// built without either). The rest of the game uses the system library.
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
