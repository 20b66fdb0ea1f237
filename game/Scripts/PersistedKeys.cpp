#include "Scripts/PersistedKeys.h"

#include "Scripts/Variables.h"
#include "platform/Stores.h"

namespace dh::PersistedKeys {

int32_t LoadMoney() { return Preferences::GetInt(kMoney, kMoneyDefault); }
bool StoreMoney() { return Preferences::SetInt(kMoney, Variables::Money); }

int32_t LoadDifficulty() { return Preferences::GetInt(kDifficulty, kDifficultyDefault); }
void StoreDifficulty(int32_t level) { Preferences::SetInt(kDifficulty, level); }

bool LoadIsDarkMode() { return Preferences::GetInt(kIsDarkMode, kIsDarkModeDefault) != 0; }
void StoreIsDarkMode(bool on) { Preferences::SetInt(kIsDarkMode, on ? 1 : 0); }

bool LoadIsMusic() { return Preferences::GetInt(kIsMusic, kIsMusicDefault) != 0; }
void StoreIsMusic(bool on) { Preferences::SetInt(kIsMusic, on ? 1 : 0); }

// The store already reads a value that is not a finite float as absent.
float LoadSensitivity() { return Preferences::GetFloat(kSensitivity, kSensitivityDefault); }
void StoreSensitivity(float value) { Preferences::SetFloat(kSensitivity, value); }

}  // namespace dh::PersistedKeys
