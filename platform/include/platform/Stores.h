#pragma once
// The two persistent stores of the game, both kept in one SQLite file in the data folder:
//  - Preferences: integers and floats under string keys (settings, coin balance);
//  - SaveFile: typed values under string keys (integers and lists of booleans).
// Every write is its own transaction: a crash never leaves half a value behind.
// A file that cannot be used as a store is logged, renamed with a ".corrupt-<stamp>" suffix
// and replaced by an empty one, so the game starts on defaults; a file that fails later is
// replaced the same way and given back every value of the run. A read-only file is still read.
#include <cstdint>
#include <string>
#include <vector>

namespace dh {

namespace DataFolder {
/// The folder the stores and caches live in: --data-dir, else $XDG_DATA_HOME/dreadhouse,
/// else ~/.local/share/dreadhouse. Created on first use.
std::string Path();
/// Points the data folder (and the stores) at `dir`; closes any open store first.
/// An empty `dir` goes back to the default folder.
void Set(const std::string& dir);
}  // namespace DataFolder

namespace Preferences {
int32_t GetInt(const std::string& key, int32_t defaultValue = 0);
/// True when the value is stored (false, after an error line, when the store refused it).
bool SetInt(const std::string& key, int32_t value);
/// A stored value that is not a finite number reads as absent.
float GetFloat(const std::string& key, float defaultValue = 0.0f);
bool SetFloat(const std::string& key, float value);
bool Has(const std::string& key);
void Remove(const std::string& key);
}  // namespace Preferences

namespace SaveFile {
bool Exists(const std::string& key);
int32_t LoadInt(const std::string& key, int32_t defaultValue = 0);
/// An absent key or a value of another type gives the empty list.
std::vector<bool> LoadBoolList(const std::string& key);
/// True when the value is stored (false, after an error line, when the store refused it).
bool Save(const std::string& key, int32_t value);
bool Save(const std::string& key, const std::vector<bool>& value);
}  // namespace SaveFile

namespace Stores {
/// Closes the store file (it reopens on the next use). Tests use it to simulate a restart.
void Close();
/// Full path of the store file in the data folder.
std::string FilePath();
/// For the player, once per start: "Settings can't be saved: <why>" when the store cannot keep
/// what is written (a read-only or foreign file, a full disk); empty otherwise and after the
/// first call. The values still last until the game ends.
std::string TakeNotice();
}  // namespace Stores

}  // namespace dh
