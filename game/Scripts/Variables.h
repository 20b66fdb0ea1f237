#pragma once
// The game's global settings and the coin balance, shared by both scenes. Static fields only:
// they hold false and 0 until the main menu loads the stored values (see PersistedKeys.h for
// the keys they are stored under). Every change to Money is followed at once by writing the
// whole new balance to "Money".
#include <cstdint>

namespace dh {

class Variables {
 public:
  static inline bool IsDarkMode = false;         // dark mode on (the renderer's global fog)
  static inline bool TempDarkModeValue = false;  // the player's own choice while level 2 forces dark mode
  static inline int32_t difficulty = 0;          // 0, 1 or 2
  static inline bool IsMusicOn = false;          // the ambient music is audible
  static inline int32_t Money = 0;               // the coin balance

  Variables() = delete;
};

}  // namespace dh
