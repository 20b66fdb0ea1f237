#include "Scripts/PersistedKeys.h"

#include "Scripts/Variables.h"
#include "platform/Stores.h"

namespace dh::PersistedKeys {

int32_t LoadMoney() { return PlayerPrefs::GetInt(kMoney, kMoneyDefault); }
void StoreMoney() { PlayerPrefs::SetInt(kMoney, Variables::Money); }

int32_t LoadDifficulty() { return PlayerPrefs::GetInt(kDifficulty, kDifficultyDefault); }
void StoreDifficulty(int32_t level) { PlayerPrefs::SetInt(kDifficulty, level); }

bool LoadIsDarkMode() { return PlayerPrefs::GetInt(kIsDarkMode, kIsDarkModeDefault) != 0; }
void StoreIsDarkMode(bool on) { PlayerPrefs::SetInt(kIsDarkMode, on ? 1 : 0); }

bool LoadIsMusic() { return PlayerPrefs::GetInt(kIsMusic, kIsMusicDefault) != 0; }
void StoreIsMusic(bool on) { PlayerPrefs::SetInt(kIsMusic, on ? 1 : 0); }

// The store already reads a value that is not a finite float as absent.
float LoadSensitivity() { return PlayerPrefs::GetFloat(kSensitivity, kSensitivityDefault); }
void StoreSensitivity(float value) { PlayerPrefs::SetFloat(kSensitivity, value); }

}  // namespace dh::PersistedKeys
