#pragma once
// The one list of everything the game keeps between launches: the keys of the preference store
// (integers and floats) and of the save file (typed values), each with the value it reads as
// when absent. Keys are case-sensitive. A stored entry that cannot be read (not a number, beyond
// 32 bits, not finite, of the wrong type) reads as absent, so it gives the default below.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace dh::PersistedKeys {

// ---- preference store ----
inline constexpr const char* kMoney = "Money";              // int, the coin balance
inline constexpr int32_t kMoneyDefault = 100;
inline constexpr const char* kDifficulty = "Difficulty";    // int 0, 1 or 2
inline constexpr int32_t kDifficultyDefault = 1;
inline constexpr const char* kIsDarkMode = "IsDarkMode";    // int, non-zero reads as on
inline constexpr int32_t kIsDarkModeDefault = 0;
inline constexpr const char* kIsMusic = "IsMusic";          // int, non-zero reads as on
inline constexpr int32_t kIsMusicDefault = 1;
inline constexpr const char* kSensitivity = "Sensitivity";  // float, the look sensitivity
inline constexpr float kSensitivityDefault = 1.0f;
inline constexpr const char* kPassed = "PASSED";            // int, 1 once the store review passed
inline constexpr int32_t kPassedDefault = 0;

// ---- save file ----
inline constexpr const char* kZorva = "Zorva";    // bool list, one per Zorva skin, true = unlocked
inline constexpr const char* kKettor = "Kettor";  // bool list, as "Zorva"
inline constexpr const char* kZorvaSelectedIndex = "zorvaSelectedIndex";    // int, default 0
inline constexpr const char* kKettorSelectedIndex = "kettorSelectedIndex";  // int, default 0
inline constexpr const char* kMods = "Mods";                                // bool list, as "Zorva"
inline constexpr const char* kModSelectedIndex = "ModSelectedIndex";        // int, default 0

// ---- the preference settings, read with their defaults and encodings above ----
// (the save-file keys are read and written with SaveFile directly, each always with one type)
int32_t LoadMoney();
/// Writes the whole in-memory balance (Variables::Money) to "Money"; false when the store refused it.
bool StoreMoney();
/// Buys entry `index` of the unlock list stored under `listKey` for `price` coins: the balance
/// and the list change together and both are stored; when either write is refused, the balance,
/// the list and the store are put back and false is returned.
bool StorePurchase(const char* listKey, std::vector<bool>& unlocked, std::size_t index, int32_t price);
int32_t LoadDifficulty();
/// True once a level has been stored (the player chose one on an earlier visit to the menu).
bool HasDifficulty();
void StoreDifficulty(int32_t level);
bool LoadIsDarkMode();
void StoreIsDarkMode(bool on);  // 1 or 0
bool LoadIsMusic();
void StoreIsMusic(bool on);     // 1 or 0
float LoadSensitivity();
void StoreSensitivity(float value);

}  // namespace dh::PersistedKeys
