#include "Scripts/PersistedKeys.h"

#include "Scripts/Variables.h"
#include "platform/Stores.h"

namespace dh::PersistedKeys {

int32_t LoadMoney() { return Preferences::GetInt(kMoney, kMoneyDefault); }
bool StoreMoney() { return Preferences::SetInt(kMoney, Variables::Money); }

bool StorePurchase(const char* listKey, std::vector<bool>& unlocked, std::size_t index, int32_t price) {
  if (unlocked.size() <= index) unlocked.resize(index + 1, false);
  const int32_t moneyBefore = Variables::Money;
  const std::vector<bool> before = unlocked;
  Variables::Money -= price;
  unlocked[index] = true;
  if (SaveFile::Save(listKey, unlocked) && StoreMoney()) return true;
  Variables::Money = moneyBefore;
  unlocked = before;
  // The store keeps what it could not write for the rest of the run: put the old state back.
  SaveFile::Save(listKey, before);
  StoreMoney();
  return false;
}

int32_t LoadDifficulty() { return Preferences::GetInt(kDifficulty, kDifficultyDefault); }
bool HasDifficulty() { return Preferences::Has(kDifficulty); }
void StoreDifficulty(int32_t level) { Preferences::SetInt(kDifficulty, level); }

bool LoadIsDarkMode() { return Preferences::GetInt(kIsDarkMode, kIsDarkModeDefault) != 0; }
void StoreIsDarkMode(bool on) { Preferences::SetInt(kIsDarkMode, on ? 1 : 0); }

bool LoadIsMusic() { return Preferences::GetInt(kIsMusic, kIsMusicDefault) != 0; }
void StoreIsMusic(bool on) { Preferences::SetInt(kIsMusic, on ? 1 : 0); }

// The store already reads a value that is not a finite float as absent.
float LoadSensitivity() { return Preferences::GetFloat(kSensitivity, kSensitivityDefault); }
void StoreSensitivity(float value) { Preferences::SetFloat(kSensitivity, value); }

}  // namespace dh::PersistedKeys
