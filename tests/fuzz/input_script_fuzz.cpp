// Input scripts: any text must parse or be refused with a message; a script that parses is
// played for a few seconds on the engine's test scene.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "engine/input/InputScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return -1;
  std::string text(reinterpret_cast<const char*>(data), size);
  dh::InputScript script;
  if (!script.Parse(text, "fuzz.txt") || script.commands().empty()) return 0;
  dh::fuzz::Game game;
  if (!game.engine->OpenScene("NavTest")) __builtin_trap();  // the scene itself must load
  game.engine->AddSystem(&script);
  for (int i = 0; i < 40 && !script.finished(); ++i) game.engine->Frame(0.1f);
  game.engine->RemoveSystem(&script);
  return 0;
}
