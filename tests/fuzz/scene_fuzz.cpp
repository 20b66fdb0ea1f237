// Scene files as a damaged or hostile file could hold them: any text must load or be refused
// with a message, and a scene that loads must run a few frames.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 256 * 1024) return -1;  // larger inputs add nothing but time
  std::string text(reinterpret_cast<const char*>(data), size);
  dh::fuzz::Game game;
  if (game.engine->LoadSceneText(text, "fuzz.json"))
    for (int i = 0; i < 3; ++i) game.engine->Frame(1.0f / 60.0f);
  return 0;
}
