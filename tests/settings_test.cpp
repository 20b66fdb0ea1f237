// The persisted settings on the real store file: the keys letter for letter, their defaults on
// a first launch, the on/off encodings, the whole balance, and damaged entries giving defaults.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Scripts/PersistedKeys.h"
#include "Scripts/Variables.h"
#include "platform/Log.h"
#include "platform/Stores.h"
#include "support/Sim.h"

using namespace dh;
namespace Pk = dh::PersistedKeys;

namespace {

// Every test gets a new fixture object, so each one starts with an empty temporary data folder and
// a store file that does not exist yet. Tests go through Pk and Preferences for the program's
// view, and through RawSql for what is really in the file.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { DataFolder::Set(dir.path()); }
  // The store is closed before the data folder is changed, and both happen before the fixture's
  // members are destroyed, so the database is not open when its directory goes.
  void TearDown() override {
    Stores::Close();
    DataFolder::Set("");
  }

  /// Runs `sql` on the store file itself (the store closed meanwhile); rows of the first column.
  std::vector<std::string> RawSql(const std::string& sql) {
    // Closing first leaves this connection as the only one on the file. Nothing reopens the store
    // here: the next Preferences or Pk call does that, so what it returns has been through the
    // file.
    Stores::Close();
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(Stores::FilePath().c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    // The lambda captures nothing, because sqlite3_exec takes a plain function pointer; the rows
    // travel through the void pointer instead. Returning 0 lets the query go on. An SQL NULL
    // arrives as a null pointer, which a std::string must not be built from.
    auto collect = [](void* out, int, char** values, char**) {
      static_cast<std::vector<std::string>*>(out)->push_back(values[0] ? values[0] : "NULL");
      return 0;
    };
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), collect, &rows, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
    return rows;
  }

  test::TempDir dir;
};

TEST_F(SettingsTest, AFirstLaunchReadsEveryDefaultAndTheSaveFileHoldsNothing) {
  EXPECT_EQ(Pk::LoadMoney(), 100);
  EXPECT_EQ(Pk::LoadDifficulty(), 1);
  EXPECT_FALSE(Pk::LoadIsDarkMode());
  EXPECT_TRUE(Pk::LoadIsMusic());
  EXPECT_EQ(Pk::LoadSensitivity(), 1.0f);
  EXPECT_EQ(Preferences::GetInt(Pk::kPassed, Pk::kPassedDefault), 0);
  for (const char* key : {Pk::kZorva, Pk::kKettor, Pk::kMods, Pk::kZorvaSelectedIndex, Pk::kKettorSelectedIndex,
                          Pk::kModSelectedIndex})
    EXPECT_FALSE(SaveFile::Exists(key)) << key;
  // A missing integer reads as 0 when the caller gives no default, which selects the first entry
  // of a list.
  EXPECT_EQ(SaveFile::LoadInt(Pk::kModSelectedIndex), 0);
}

TEST_F(SettingsTest, EverySettingIsStoredUnderItsExactKey) {
  // StoreMoney takes no argument; it writes whatever Variables::Money holds at that moment.
  Variables::Money = 321;
  Pk::StoreMoney();
  Pk::StoreDifficulty(2);
  Pk::StoreIsDarkMode(true);
  Pk::StoreIsMusic(false);
  Pk::StoreSensitivity(3.5f);
  auto names = RawSql("SELECT name FROM preferences ORDER BY name");
  // Comparing the whole set catches an extra or misspelled key as well as a missing one.
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
            (std::set<std::string>{"Money", "Difficulty", "IsDarkMode", "IsMusic", "Sensitivity"}));
  // sqlite3_exec hands every value over as text, hence "321" and not 321.
  EXPECT_EQ(RawSql("SELECT value FROM preferences WHERE name = 'Money'"), std::vector<std::string>{"321"});
  EXPECT_EQ(RawSql("SELECT value FROM preferences WHERE name = 'IsDarkMode'"), std::vector<std::string>{"1"});
  EXPECT_EQ(RawSql("SELECT value FROM preferences WHERE name = 'IsMusic'"), std::vector<std::string>{"0"});
  EXPECT_EQ(Pk::LoadMoney(), 321);
  EXPECT_EQ(Pk::LoadDifficulty(), 2);
  EXPECT_TRUE(Pk::LoadIsDarkMode());
  EXPECT_FALSE(Pk::LoadIsMusic());
  EXPECT_EQ(Pk::LoadSensitivity(), 3.5f);
}

TEST_F(SettingsTest, AnyNonZeroSwitchReadsAsOnAndTheNextChangeWritesOneOrZero) {
  struct Case {
    int32_t stored;
    bool on;
  };
  // The -3 case shows that the test is for non-zero, not for greater than zero.
  for (Case c : {Case{7, true}, Case{1, true}, Case{-3, true}, Case{0, false}}) {
    SCOPED_TRACE(c.stored);
    Preferences::SetInt("IsDarkMode", c.stored);
    Preferences::SetInt("IsMusic", c.stored);
    EXPECT_EQ(Pk::LoadIsDarkMode(), c.on);
    EXPECT_EQ(Pk::LoadIsMusic(), c.on);
  }
  Preferences::SetInt("IsDarkMode", 7);
  // A stored 7 loads as true and is written back as 1, so the odd value is gone after one round
  // trip.
  Pk::StoreIsDarkMode(Pk::LoadIsDarkMode());
  EXPECT_EQ(Preferences::GetInt("IsDarkMode"), 1);
  Pk::StoreIsMusic(false);
  EXPECT_EQ(Preferences::GetInt("IsMusic"), 0);
}

TEST_F(SettingsTest, TheBalanceWrittenIsAlwaysTheWholeInMemoryBalance) {
  Variables::Money = Pk::LoadMoney();  // 100 on a first launch
  Variables::Money -= 100;               // a purchase
  Pk::StoreMoney();
  Stores::Close();
  // The default of -1 tells a stored 0 from a missing entry: 100 - 100 leaves 0, and that must be
  // written like any other balance.
  EXPECT_EQ(Preferences::GetInt("Money", -1), 0);
  Variables::Money += 500;  // a video reward
  Pk::StoreMoney();
  EXPECT_EQ(Pk::LoadMoney(), 500);
}

TEST_F(SettingsTest, ADamagedEntryGivesItsKeysDefaultAndNamesTheKeyInTheLog) {
  // One damaged row: its key, the kind column, the value as an SQL literal, a check that loading
  // gives the default, and the log wording expected after the quoted key.
  struct Case {
    const char* key;
    const char* kind;
    const char* valueSql;
    std::function<bool()> readsDefault;
    const char* says = "is corrupt";  // a sound value of the other kind is reported as such
  };
  // The numbers sit just outside what fits: 5000000000 is above the 32-bit maximum of 2147483647,
  // -2147483649 is one below the minimum, 9e999 overflows to infinity in SQLite, and 1e300 is a
  // finite double but far beyond a float.
  const std::vector<Case> cases = {
      {"Money", "int", "'lots'", [] { return Pk::LoadMoney() == 100; }},
      {"Money", "int", "5000000000", [] { return Pk::LoadMoney() == 100; }},
      {"Money", "float", "250.0", [] { return Pk::LoadMoney() == 100; }, "holds a number, not an integer"},
      {"Difficulty", "int", "NULL", [] { return Pk::LoadDifficulty() == 1; }},
      {"Difficulty", "int", "1.5", [] { return Pk::LoadDifficulty() == 1; }},
      {"IsDarkMode", "int", "-2147483649", [] { return !Pk::LoadIsDarkMode(); }},
      {"IsMusic", "int", "'on'", [] { return Pk::LoadIsMusic(); }},
      {"Sensitivity", "float", "9e999", [] { return Pk::LoadSensitivity() == 1.0f; }},
      {"Sensitivity", "float", "NULL", [] { return Pk::LoadSensitivity() == 1.0f; }},
      {"Sensitivity", "float", "1e300", [] { return Pk::LoadSensitivity() == 1.0f; }},
      {"Sensitivity", "int", "3", [] { return Pk::LoadSensitivity() == 1.0f; }, "holds an integer, not a number"},
  };
  Preferences::Has("Money");  // the store file exists from its first use
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.kind + " " + c.valueSql);
    // The value is spliced in without quotes of its own, so SQL gives it its type: 'lots' becomes
    // text, 250.0 a real, NULL a null.
    RawSql(std::string("INSERT OR REPLACE INTO preferences (name, kind, value) VALUES ('") + c.key + "', '" + c.kind +
           "', " + c.valueSql + ")");
    // The capture starts after the row is written and is new for each case, so the count of 1
    // belongs to this single load.
    LogCapture log;
    EXPECT_TRUE(c.readsDefault());
    EXPECT_EQ(log.Count(std::string("\"") + c.key + "\" " + c.says, true), 1);
  }
}

}  // namespace
