// The preference store and the save file: defaults, round trips, restarts, typed values,
// damaged entries, damaged files and a writer killed in the middle of a burst of writes.
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Log.h"
#include "platform/Stores.h"

namespace dh {
namespace {

namespace fs = std::filesystem;

/// A fresh, not yet existing data folder (two levels below a temp root) for every test.
class StoresTest : public ::testing::Test {
 protected:
  // Runs before each test. The folder handed to the store is only named here, not created, so the
  // first store call has to make both missing levels itself.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "dh_stores_XXXXXX").string();
    // mkdtemp fills in the six X's inside pattern's own buffer, so the string holds the real
    // folder name afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    UseFolder(root_ + "/data/nested");
  }
  // Close comes first, so that no open connection still points into the tree that is about to be
  // deleted.
  void TearDown() override {
    Stores::Close();
    std::error_code ec;
    // The error_code overload does not throw when something can't be removed, so a clean-up
    // problem does not fail a test.
    fs::remove_all(root_, ec);
  }

  // Keeps data_ and the store's own folder in step. File() and CorruptCopies() build on data_, so
  // after a bare DataFolder::Set they would look in the wrong place.
  void UseFolder(const std::string& dir) {
    data_ = dir;
    DataFolder::Set(dir);
  }
  std::string File() const { return data_ + "/store.db"; }

  /// Files in the data folder whose name starts with "store.db.corrupt-" (journals excluded).
  std::vector<std::string> CorruptCopies() const {
    std::vector<std::string> found;
    std::error_code ec;
    // With an error code, a folder that does not exist gives an empty list here instead of an
    // exception.
    for (const auto& entry : fs::directory_iterator(data_, ec)) {
      std::string name = entry.path().filename().string();
      // rfind with position 0 is a plain prefix test. Skipping the side files makes the size of
      // the result equal the number of stores moved aside.
      if (name.rfind("store.db.corrupt-", 0) == 0 && !name.ends_with("-wal") &&
          !name.ends_with("-journal"))
        found.push_back(entry.path().string());
    }
    return found;
  }

  /// Runs `sql` on the store file directly, with the store closed (test-made statements only).
  void RawSql(const std::string& sql) {
    // The statement runs on a separate connection, so the store lets go of the file first; the
    // next Preferences or SaveFile call opens it again and sees the change. A failed ASSERT in
    // this helper leaves the helper, not the test that called it.
    Stores::Close();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(File().c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    // Copied because the text must be freed before the assertion prints it; on success the pointer
    // is null.
    std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    // Checked last, so a statement that fails still has its message freed and its connection
    // closed.
    ASSERT_EQ(rc, SQLITE_OK) << message;
  }

  // Stays the same through a test while data_ may move from case to case below it, so removing
  // this one folder clears up after the whole test.
  std::string root_;
  std::string data_;
};

// Returns the file byte for byte. A file that can't be opened reads as an empty string, the same
// as an empty file.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole content of the file. It does not create parent folders, so tests make those
// first.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

/// A list of `n` booleans whose pattern also depends on `n`: a list of one length can not pass
/// for a list of another length.
std::vector<bool> Pattern(int n) {
  std::vector<bool> list(static_cast<size_t>(n));
  // 7 % 3 is 1, so every third entry is true and n shifts where the first one falls: Pattern(3) is
  // {1, 0, 0} and Pattern(4) is {0, 0, 1, 0}. Pattern(0) is empty.
  for (int t = 0; t < n; ++t) list[static_cast<size_t>(t)] = (t * 7 + n) % 3 == 0;
  return list;
}

/// Runs `body` in a child process that ends with _exit(0) (no clean-up, no store Close).
pid_t Fork(const std::function<void()>& body) {
  Stores::Close();  // an open connection must not cross fork()
  pid_t pid = fork();
  // The child never returns to the test: if it did, it would run TearDown and delete the folder
  // the parent still needs. A body that wants another exit code calls _exit itself.
  if (pid == 0) {
    body();
    _exit(0);
  }
  // Reached in the parent only. A failed fork gives -1 here, which is why callers check for a
  // value above 0.
  return pid;
}

TEST_F(StoresTest, FirstUseGivesEveryDefaultAndCreatesTheFile) {
  EXPECT_FALSE(fs::exists(data_));
  EXPECT_EQ(Preferences::GetInt("Money", 100), 100);
  EXPECT_EQ(Preferences::GetInt("Difficulty", 1), 1);
  EXPECT_EQ(Preferences::GetInt("PASSED"), 0);
  EXPECT_EQ(Preferences::GetFloat("Sensitivity", 1.0f), 1.0f);
  EXPECT_FALSE(Preferences::Has("Money"));
  EXPECT_FALSE(SaveFile::Exists("Zorva"));
  EXPECT_TRUE(SaveFile::LoadBoolList("Zorva").empty());
  EXPECT_EQ(SaveFile::LoadInt("zorvaSelectedIndex"), 0);
  EXPECT_EQ(SaveFile::LoadInt("ModSelectedIndex", 3), 3);
  EXPECT_EQ(Stores::FilePath(), File());
  // Nothing has been written at this point: opening the store for a read is enough to create the
  // file.
  EXPECT_TRUE(fs::is_regular_file(File()));
}

TEST_F(StoresTest, ValuesRoundTripAndSurviveClose) {
  // Covers both ends of the 32-bit range and keys that would break a statement put together by
  // pasting text.
  const std::vector<std::pair<std::string, int32_t>> ints = {
      {"Money", 100},
      {"zero", 0},
      {"negative", -1},
      {"min", std::numeric_limits<int32_t>::min()},
      {"max", std::numeric_limits<int32_t>::max()},
      {"", 42},                                    // the empty key is a key like any other
      {"it's \"quoted\"; DROP TABLE preferences; --", 7},
      {"ключ", 9},
  };
  const std::vector<std::pair<std::string, float>> floats = {
      {"Sensitivity", 0.35f},
      {"one", 1.0f},
      {"negative zero", -0.0f},
      {"tiny", std::numeric_limits<float>::denorm_min()},
      {"huge", std::numeric_limits<float>::max()},
      {"lowest", std::numeric_limits<float>::lowest()},
  };
  const std::vector<std::pair<std::string, std::vector<bool>>> lists = {
      {"empty", {}},
      {"Zorva", {true, false, false, true}},
      {"single false", {false}},
      {"long", Pattern(1000)},
  };
  const std::vector<std::pair<std::string, int32_t>> saved = {
      {"zorvaSelectedIndex", 2},
      {"ModSelectedIndex", std::numeric_limits<int32_t>::min()},
      {"x'); DELETE FROM save_file; --", 5},
  };
  // Everything is written before anything is read back, so a key that ran as SQL and dropped or
  // emptied a table would show up as missing neighbours.
  for (const auto& [k, v] : ints) Preferences::SetInt(k, v);
  for (const auto& [k, v] : floats) Preferences::SetFloat(k, v);
  for (const auto& [k, v] : lists) SaveFile::Save(k, v);
  for (const auto& [k, v] : saved) SaveFile::Save(k, v);

  // The first pass reads through the connection that did the writing. The Close at its end makes
  // the second pass open the file anew, so that pass proves the values reached the disk.
  for (const char* phase : {"same session", "after Close"}) {
    SCOPED_TRACE(phase);
    for (const auto& [k, v] : ints) {
      EXPECT_TRUE(Preferences::Has(k)) << k;
      // -5 is not among the values written, so a lost entry that falls back to the default can't
      // pass for a stored one.
      EXPECT_EQ(Preferences::GetInt(k, -5), v) << k;
    }
    for (const auto& [k, v] : floats) {
      float got = Preferences::GetFloat(k, 123.0f);
      EXPECT_EQ(got, v) << k;
      // -0.0f == 0.0f is true, so the comparison above would not notice a lost sign.
      EXPECT_EQ(std::signbit(got), std::signbit(v)) << k;
    }
    for (const auto& [k, v] : lists) {
      // An absent key also loads as an empty list; for the key "empty" this check is what tells a
      // stored empty list from no entry.
      EXPECT_TRUE(SaveFile::Exists(k)) << k;
      EXPECT_EQ(SaveFile::LoadBoolList(k), v) << k;
    }
    for (const auto& [k, v] : saved) EXPECT_EQ(SaveFile::LoadInt(k, -5), v) << k;
    Stores::Close();
  }
}

TEST_F(StoresTest, OverwriteAndDeleteReplaceTheWholeValue) {
  Preferences::SetInt("Money", 100);
  Preferences::SetInt("Money", 600);
  SaveFile::Save("Mods", std::vector<bool>{true, true, true});
  // Shorter than the list it replaces: if the new value were merged into the old one, the length
  // read back would still be 3.
  SaveFile::Save("Mods", std::vector<bool>{false});
  Preferences::SetInt("gone", 3);
  Preferences::Remove("gone");
  // Removing a key that was never set must pass without effect.
  Preferences::Remove("never there");
  Stores::Close();

  EXPECT_EQ(Preferences::GetInt("Money"), 600);
  EXPECT_EQ(SaveFile::LoadBoolList("Mods"), std::vector<bool>{false});
  EXPECT_FALSE(Preferences::Has("gone"));
  EXPECT_EQ(Preferences::GetInt("gone", 11), 11);
}

TEST_F(StoresTest, ValuesSurviveARealProcessRestart) {
  // The child ends through _exit without closing the store, so the parent finds these values only
  // if each call had already put its value in the file.
  pid_t child = Fork([] {
    Preferences::SetInt("Money", 250);
    Preferences::SetFloat("Sensitivity", 0.75f);
    SaveFile::Save("Zorva", std::vector<bool>{true, false, true});
    SaveFile::Save("zorvaSelectedIndex", 2);
  });
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  LogCapture log;
  // The defaults given here differ from the values the child stored, so falling back to them would
  // be noticed.
  EXPECT_EQ(Preferences::GetInt("Money", 100), 250);
  EXPECT_EQ(Preferences::GetFloat("Sensitivity", 1.0f), 0.75f);
  EXPECT_EQ(SaveFile::LoadBoolList("Zorva"), (std::vector<bool>{true, false, true}));
  EXPECT_EQ(SaveFile::LoadInt("zorvaSelectedIndex"), 2);
  EXPECT_EQ(log.Count("", true), 0);
}

TEST_F(StoresTest, TypesAreKeptApart) {
  Preferences::SetInt("int", 3);
  Preferences::SetFloat("float", 1.5f);
  Preferences::SetInt("retyped", 4);
  // The last write decides the kind as well as the value: from here on the key holds a number, and
  // reading it as an integer gives the default.
  Preferences::SetFloat("retyped", 2.5f);
  SaveFile::Save("saved int", 8);
  SaveFile::Save("saved list", std::vector<bool>{true});

  Stores::Close();  // read back from the file
  LogCapture log;
  EXPECT_EQ(Preferences::GetFloat("int", 9.5f), 9.5f);
  EXPECT_EQ(Preferences::GetInt("float", 9), 9);
  EXPECT_EQ(Preferences::GetInt("retyped", 9), 9);
  EXPECT_EQ(Preferences::GetFloat("retyped"), 2.5f);
  EXPECT_TRUE(SaveFile::LoadBoolList("saved int").empty());
  EXPECT_EQ(SaveFile::LoadInt("saved list", 9), 9);
  // A value of the other kind is reported, naming the key and both kinds; the default stands in.
  for (const char* line : {"preference \"int\" holds an integer, not a number",
                           "preference \"float\" holds a number, not an integer",
                           "preference \"retyped\" holds a number, not an integer",
                           "save entry \"saved int\" holds an integer, not a list of booleans",
                           "save entry \"saved list\" holds a list of booleans, not an integer"})
    EXPECT_EQ(log.Count(line, true), 1) << line;
  // Six reads were made above, and the one of "retyped" as a float matches its kind, which leaves
  // five lines.
  EXPECT_EQ(log.Count("", true), 5);
  // The two stores are separate: a key in one is absent from the other, and that is no fault.
  log.Clear();
  EXPECT_FALSE(SaveFile::Exists("int"));
  EXPECT_FALSE(Preferences::Has("saved int"));
  EXPECT_EQ(SaveFile::LoadInt("int", 9), 9);
  EXPECT_EQ(log.Count("", true), 0);
}

TEST_F(StoresTest, NonFiniteFloatIsRefusedAndTheOldValueKept) {
  Preferences::SetFloat("Sensitivity", 2.0f);
  LogCapture log;
  // NaN and infinity have no place in the store: each attempt is logged and leaves the earlier 2.0
  // as it was.
  Preferences::SetFloat("Sensitivity", std::numeric_limits<float>::quiet_NaN());
  Preferences::SetFloat("Sensitivity", std::numeric_limits<float>::infinity());
  EXPECT_EQ(log.Count("\"Sensitivity\"", true), 2);
  EXPECT_EQ(Preferences::GetFloat("Sensitivity"), 2.0f);
}

TEST_F(StoresTest, CorruptEntryReadsAsDefaultAndIsLogged) {
  struct Case {
    const char* table;
    const char* kind;
    const char* valueSql;  // an SQL literal written straight into the table
  };
  // The rows mix three kinds of damage: a value whose SQL type does not fit the kind, a number
  // outside the range of the C++ type, and a kind the table does not know. -2147483649 is one
  // below the smallest int32_t, and a plain integer 3 under kind float counts as damage too.
  const std::vector<Case> cases = {
      {"preferences", "int", "'abc'"},
      {"preferences", "int", "5000000000"},
      {"preferences", "int", "-2147483649"},
      {"preferences", "int", "2.5"},
      {"preferences", "int", "NULL"},
      {"preferences", "float", "'x'"},
      {"preferences", "float", "1e300"},  // finite as a double, not as a float
      {"preferences", "float", "9e999"},  // infinity
      {"preferences", "float", "NULL"},   // what SQLite makes of a NaN
      {"preferences", "float", "3"},
      {"preferences", "colour", "3"},
      {"save_file", "int", "'7'"},
      {"save_file", "int", "4294967296"},
      {"save_file", "bools", "'01x1'"},
      {"save_file", "bools", "X'3031'"},  // "01" but as a blob
      {"save_file", "bools", "101"},
      {"save_file", "bools", "NULL"},
      {"save_file", "list", "'01'"},
  };
  // These two writes also create the file and its tables, which the raw INSERT statements below
  // need.
  Preferences::SetInt("neighbour", 5);
  SaveFile::Save("neighbour list", std::vector<bool>{true});
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    // Damaged rows pile up in one file, so each case needs a key of its own; a repeated name would
    // make the INSERT fail.
    std::string key = "bad" + std::to_string(i);
    SCOPED_TRACE(std::string(c.table) + " " + c.kind + " " + c.valueSql);
    RawSql(std::string("INSERT INTO ") + c.table + " (name, kind, value) VALUES ('" + key +
           "', '" + c.kind + "', " + c.valueSql + ")");

    // A fresh capture for each case keeps the lines of earlier cases out of the counts.
    LogCapture log;
    if (std::string(c.table) == "preferences") {
      // A damaged entry gives the caller's default whichever type is asked for, and counts as
      // absent for Has.
      EXPECT_EQ(Preferences::GetInt(key, 77), 77);
      EXPECT_EQ(Preferences::GetFloat(key, 7.5f), 7.5f);
      EXPECT_FALSE(Preferences::Has(key));
    } else {
      EXPECT_EQ(SaveFile::LoadInt(key, 77), 77);
      EXPECT_TRUE(SaveFile::LoadBoolList(key).empty());
      EXPECT_FALSE(SaveFile::Exists(key));
    }
    // Three reads, one line: a repeat is counted, not written again.
    EXPECT_EQ(log.Count("\"" + key + "\"", true), 1);
    // Rows damaged in earlier cases are still in the file, but they add no line as long as nobody
    // reads them.
    EXPECT_EQ(log.Count("corrupt", true), 1);
  }
  // The damage stays in its entries: the rest of the store reads fine, no file was moved aside,
  // and writing a damaged key repairs it.
  EXPECT_EQ(Preferences::GetInt("neighbour"), 5);
  EXPECT_EQ(SaveFile::LoadBoolList("neighbour list"), std::vector<bool>{true});
  EXPECT_TRUE(CorruptCopies().empty());
  // bad0 is the row holding 'abc'. Its name is already in the table, so this write must replace
  // the row, not add a second one.
  Preferences::SetInt("bad0", 12);
  EXPECT_EQ(Preferences::GetInt("bad0"), 12);
}

TEST_F(StoresTest, UnusableFileIsLoggedMovedAsideAndReplacedByAnEmptyStore) {
  // Each case makes a store.db that cannot serve as a store.
  struct Case {
    const char* name;
    std::function<void(const std::string& file)> make;
  };
  // The returned function keeps only the pointer to the SQL text, so pass string literals or other
  // text that outlives the case list.
  auto withSql = [](const char* sql) {
    return [sql](const std::string& file) {
      sqlite3* db = nullptr;
      ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
      ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
      sqlite3_close(db);
    };
  };
  const std::vector<Case> cases = {
      {"random bytes",
       [](const std::string& file) {
         // A fixed seed gives the same garbage on each run, so a failure can be repeated.
         std::mt19937 rng(1234);
         std::string bytes(8192, '\0');
         for (char& b : bytes) b = static_cast<char>(rng());
         WriteBytes(file, bytes);
       }},
      {"text file", [](const std::string& file) { WriteBytes(file, "Money=100\n"); }},
      {"table without a kind column",
       withSql("CREATE TABLE preferences (name TEXT PRIMARY KEY, value);")},
      {"name that is not unique",
       withSql("CREATE TABLE save_file (name TEXT, kind TEXT, value);")},
      {"newer schema version", withSql("PRAGMA user_version = 99;")},
      {"damaged page",
       [&](const std::string& file) {
         // The page size is set before the first table because it fixes the layout the byte
         // offsets below count on. DELETE journal mode keeps the content in the main file, where
         // the damage is done.
         withSql("PRAGMA page_size = 4096; PRAGMA journal_mode = DELETE;"
                 "CREATE TABLE preferences (name TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value);"
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                 "INSERT INTO preferences SELECT 'k' || i, 'int', randomblob(40) FROM n;")(file);
         std::string bytes = ReadBytes(file);
         ASSERT_GT(bytes.size(), 3 * 4096u);
         // Overwrites bytes 4104 to 6143, which lie in the second page. Page one with the file
         // header and schema stays whole, so the file still looks like a database, and the damage
         // shows only when the contents are checked.
         for (size_t i = 4096 + 8; i < 4096 + 2048; ++i) bytes[i] = static_cast<char>(0xA5);
         WriteBytes(file, bytes);
       }},
      {"a folder", [](const std::string& file) { fs::create_directories(file + "/inside"); }},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    // A new folder for each case, so the count of moved files starts at zero and the store lets go
    // of the previous case's file.
    UseFolder(root_ + "/case" + std::to_string(i));
    fs::create_directories(data_);
    cases[i].make(File());
    // The folder case has no bytes to compare; its empty string skips the comparison further down.
    const std::string before = fs::is_regular_file(File()) ? ReadBytes(File()) : "";

    LogCapture log;
    // This one read opens the file, finds it unusable, moves it aside, starts a new store and
    // still answers with the default.
    EXPECT_EQ(Preferences::GetInt("Money", 100), 100);
    EXPECT_EQ(log.Count("", true), 1);
    EXPECT_EQ(log.Count(File() + " is unusable", true), 1);

    std::vector<std::string> copies = CorruptCopies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(log.Contains(copies[0]));
    if (!before.empty()) {
      // Compared inside EXPECT_TRUE, so a mismatch does not print thousands of binary bytes.
      EXPECT_TRUE(ReadBytes(copies[0]) == before) << "the copy differs from the file";
    }

    // The fresh store works and keeps what is written.
    Preferences::SetInt("Money", 700);
    SaveFile::Save("Zorva", std::vector<bool>{true});
    Stores::Close();
    EXPECT_EQ(Preferences::GetInt("Money", 100), 700);
    EXPECT_EQ(SaveFile::LoadBoolList("Zorva"), std::vector<bool>{true});
    // Still the one line from the first open: reopening the replacement must find nothing wrong
    // with it.
    EXPECT_EQ(log.Count("", true), 1);
  }
}

/// Makes the store file pass the check at open but fail reads with "database disk image is
/// malformed": the two tables swap their name indexes, so a lookup by name finds a row the table
/// does not have. (An integrity check of the structure alone does not see it.)
void SwapNameIndexes(const std::string& file) {
  // The store must have been created and then closed by the caller: the statements below need both
  // tables with their automatic name indexes.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  auto exec = [&](const std::string& sql) {
    char* error = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << sql << ": " << (error ? error : "");
    sqlite3_free(error);
  };
  // Runs a query that gives one integer. It uses EXPECT because the ASSERT macros return without a
  // value and don't compile in a function that returns one.
  auto number = [&](const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_step(st), SQLITE_ROW);
    int64_t v = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return v;
  };
  // Rows under the same names at other row ids in the two tables.
  exec("INSERT OR REPLACE INTO preferences (rowid, name, kind, value) VALUES (1000, 'Money', 'int', 5)");
  // The differing row ids make the swap harmful. Afterwards a lookup of 'Money' in preferences
  // goes through the other index, gets row 2000, and preferences has 'Money' only at row 1000; a
  // lookup in save_file is sent to row 1000 in the same way.
  exec("INSERT OR REPLACE INTO save_file (rowid, name, kind, value) VALUES (2000, 'Money', 'int', 7)");
  // SQLite names the index it makes for a primary key or unique column this way; rootpage is the
  // page where the index begins.
  int64_t a = number("SELECT rootpage FROM sqlite_schema WHERE name = 'sqlite_autoindex_preferences_1'");
  int64_t b = number("SELECT rootpage FROM sqlite_schema WHERE name = 'sqlite_autoindex_save_file_1'");
  int64_t version = number("PRAGMA schema_version");
  // Without this SQLite refuses updates to its schema table.
  exec("PRAGMA writable_schema = ON");
  exec("UPDATE sqlite_schema SET rootpage = " + std::to_string(b) + " WHERE name = 'sqlite_autoindex_preferences_1'");
  exec("UPDATE sqlite_schema SET rootpage = " + std::to_string(a) + " WHERE name = 'sqlite_autoindex_save_file_1'");
  // Editing the schema table by hand does not change the schema version. Raising it tells
  // connections that a schema they parsed earlier is out of date.
  exec("PRAGMA schema_version = " + std::to_string(version + 1));
  sqlite3_close(db);
}

// Reads the id stored in the database header: 0 if none was ever set, -1 if it can't be read.
int64_t ApplicationId(const std::string& file) {
  sqlite3* db = nullptr;
  // Read-only, so a check can neither create a missing file nor change the one it looks at.
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return -1;
  sqlite3_stmt* st = nullptr;
  int64_t id = -1;
  if (sqlite3_prepare_v2(db, "PRAGMA application_id", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
    id = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  sqlite3_close(db);
  return id;
}

TEST_F(StoresTest, AFileThatFailsReadsLaterIsMovedAsideOnceAndGetsTheValuesInMemory) {
  Preferences::SetInt("Money", 1);
  Stores::Close();
  SwapNameIndexes(File());

  LogCapture log;
  // This run reads and writes a few values before it trips over the damage.
  Preferences::SetFloat("Sensitivity", 2.5f);
  // These names are in neither index, so the writes meet no mismatched row and go through in spite
  // of the damage.
  SaveFile::Save("Day", 3);
  SaveFile::Save("Zorva", std::vector<bool>{true, false});
  EXPECT_EQ(Preferences::GetInt("Money", 100), 100);  // the damaged row reads as the default
  EXPECT_EQ(log.Count("database disk image is malformed", true), 2);  // the read, then the move
  EXPECT_EQ(log.Count(File() + " is damaged (database disk image is malformed); moved it to ", true), 1);
  std::vector<std::string> copies = CorruptCopies();
  ASSERT_EQ(copies.size(), 1u);
  // The three values are Sensitivity, Day and Zorva, the ones this run wrote. Money is not among
  // them, since its only copy was in the damaged table.
  EXPECT_TRUE(log.Contains(copies[0] + " and opened a new store with the 3 values in memory"));

  // Everything goes on: more reads and writes, no second move, and a restart finds the values
  // of the run in the new file.
  Preferences::SetInt("Money", 40);
  // The store was swapped under the running program, and the value written before the swap must
  // still be there.
  EXPECT_EQ(Preferences::GetFloat("Sensitivity"), 2.5f);
  Stores::Close();
  EXPECT_EQ(Preferences::GetInt("Money"), 40);
  EXPECT_EQ(Preferences::GetFloat("Sensitivity"), 2.5f);
  EXPECT_EQ(SaveFile::LoadInt("Day"), 3);
  EXPECT_EQ(SaveFile::LoadBoolList("Zorva"), (std::vector<bool>{true, false}));
  EXPECT_EQ(CorruptCopies().size(), 1u);
  // The replacement gets the same mark as a store created in the ordinary way.
  EXPECT_EQ(ApplicationId(File()), 0x44484444);
  EXPECT_EQ(Stores::TakeNotice(), "");  // nothing was lost: no need to trouble the player
}

TEST_F(StoresTest, AFileThatFailsWritesIsMovedAsideAndTheWriteKept) {
  Preferences::SetInt("Volume", 3);
  Stores::Close();
  SwapNameIndexes(File());
  LogCapture log;
  Preferences::SetFloat("Sensitivity", 0.5f);
  // The name index now in use for save_file sends 'Money' to row 1000, while save_file has it at
  // row 2000, so this time a write is the first to meet the damage.
  SaveFile::Save("Money", 9);  // finds a row the table does not have
  EXPECT_EQ(log.Count("Store: cannot write save entry \"Money\" (database disk image is malformed)", true), 1);
  EXPECT_EQ(log.Count("is damaged", true), 1);
  Stores::Close();
  EXPECT_EQ(CorruptCopies().size(), 1u);
  // The write that failed was not dropped: after the move it was stored in the new file, and the
  // Close above makes this read come from there.
  EXPECT_EQ(SaveFile::LoadInt("Money"), 9);
  EXPECT_EQ(Preferences::GetFloat("Sensitivity"), 0.5f);
}

TEST_F(StoresTest, ADatabaseOfAnotherProgramIsNeverChanged) {
  auto make = [](const char* sql) {
    return [sql](const std::string& file) {
      sqlite3* db = nullptr;
      ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
      ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
      sqlite3_close(db);
    };
  };
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    const char* says;
  };
  // Foreign tables are enough to refuse a file, even next to a table of ours, and so is a foreign
  // application id when the tables themselves would fit.
  const std::vector<Case> cases = {
      {"other tables", make("CREATE TABLE highscores (player, score); INSERT INTO highscores VALUES ('ann', 3);"),
       "it holds tables of another program (highscores)"},
      {"our tables and one more",
       make("CREATE TABLE preferences (name TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value);"
            "CREATE TABLE notes (text); PRAGMA user_version = 1;"),
       "it holds tables of another program (notes)"},
      {"another application id",
       make("PRAGMA application_id = 1234; CREATE TABLE preferences (name TEXT PRIMARY KEY NOT NULL, "
            "kind TEXT NOT NULL, value); PRAGMA user_version = 1;"),
       "it belongs to another program (application id 1234)"},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    UseFolder(root_ + "/foreign" + std::to_string(i));
    fs::create_directories(data_);
    cases[i].make(File());
    const std::string before = ReadBytes(File());

    LogCapture log;
    EXPECT_EQ(Preferences::GetInt("Money", 100), 100);
    Preferences::SetInt("Money", 700);  // kept for the run, in memory
    EXPECT_EQ(Preferences::GetInt("Money", 100), 700);
    // Three calls were made above, but the refusal is logged once, when the file is first opened.
    EXPECT_EQ(log.Count(File() + " is not a Dread House store: " + cases[i].says +
                            "; leaving it untouched and keeping values in memory only",
                        true),
              1);
    EXPECT_EQ(Stores::TakeNotice(), "Settings can't be saved: " + File() + " belongs to another program");
    EXPECT_EQ(Stores::TakeNotice(), "");  // once per start
    Stores::Close();
    // Compared after Close, so a change made while closing would be caught too.
    EXPECT_TRUE(ReadBytes(File()) == before) << "the file was changed";
    EXPECT_TRUE(CorruptCopies().empty());
    // A -wal file beside the database would mean the store had begun working on a file that is not
    // its own.
    EXPECT_FALSE(fs::exists(File() + "-wal"));
  }
}

TEST_F(StoresTest, OurFileCarriesTheApplicationIdAndAnOlderUnmarkedFileIsAdopted) {
  Preferences::SetInt("Money", 5);
  Stores::Close();
  EXPECT_EQ(ApplicationId(File()), 0x44484444);
  // 0 is also what SQLite reports for a file that was never marked, so it can't be taken as the
  // sign of another program, unlike the 1234 in the test above.
  RawSql("PRAGMA application_id = 0");  // as files written before the mark was set
  LogCapture log;
  // Reading 5 and not the default 0 shows that the unmarked file was taken over with its contents;
  // the same open puts the mark back.
  EXPECT_EQ(Preferences::GetInt("Money"), 5);
  Stores::Close();
  EXPECT_EQ(ApplicationId(File()), 0x44484444);
  EXPECT_EQ(log.Count("", true), 0);
}

TEST_F(StoresTest, AWriteTheDiskRefusesKeepsTheValueForTheRunAndTellsThePlayerOnce) {
  Preferences::SetInt("Money", 250);
  Stores::Close();
  // A failed EXPECT in the child would be lost when it exits, so the child gathers its failures as
  // text and sends them through this pipe. An empty text means success.
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  pid_t child = Fork([&] {
    close(report[0]);
    std::string failures;
    auto check = [&](bool ok, const std::string& what) {
      if (!ok) failures += what + "\n";
    };
    LogCapture log;
    check(Preferences::GetInt("Money") == 250, "Money does not read back");
    // The file may not grow any more, as on a full disk or past a quota.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    // Room for 8192 more bytes: enough for the small Money write, but not for 200000 booleans,
    // which take 25000 bytes even at one bit each. The limit holds for the child alone and ends
    // with it.
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(fs::file_size(File()) + 8192);
    check(setrlimit(RLIMIT_FSIZE, &limit) == 0, "cannot limit the file size");
    const std::vector<bool> big(200000, true);
    SaveFile::Save("Progress", big);
    Preferences::SetInt("Money", 300);
    check(SaveFile::LoadBoolList("Progress") == big, "the refused list does not last the run");
    check(Preferences::GetInt("Money") == 300, "a later value does not last the run");
    std::string notice = Stores::TakeNotice();
    check(notice.rfind("Settings can't be saved: ", 0) == 0, "the notice is wrong: " + notice);
    check(Stores::TakeNotice().empty(), "the notice comes twice");
    check(log.Count("Store: cannot write save entry \"Progress\"", true) == 1, "the failed write is not logged once");
    check(CorruptCopies().empty(), "a sound file was moved aside");
    // With no failures this writes zero bytes and returns 0, so exit code 3 stands for a real pipe
    // error.
    if (write(report[1], failures.data(), failures.size()) < 0) _exit(3);
    _exit(0);
  });
  ASSERT_GT(child, 0);
  // The parent must drop its own copy of the write end, or the read loop below would never see the
  // end of the stream and would hang.
  close(report[1]);
  std::string failures;
  char buffer[512];
  // Reads to the end before waiting for the child, so a long report can't fill the pipe and leave
  // the two processes waiting for each other.
  for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;) failures.append(buffer, static_cast<size_t>(n));
  close(report[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(failures, "");
  // The file itself is whole: the small write that still fitted is there, the refused one left
  // nothing behind.
  LogCapture log;
  EXPECT_EQ(Preferences::GetInt("Money"), 300);
  EXPECT_FALSE(SaveFile::Exists("Progress"));
  EXPECT_EQ(log.Count("", true), 0);
}

class ReadOnlyStore : public StoresTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ReadOnlyStore, IsStillReadAndThePlayerIsToldOnce) {
  const bool folderToo = GetParam();  // the folder is read-only as well: no room for SQLite's files
  Preferences::SetInt("Money", 250);
  Preferences::SetFloat("Sensitivity", 1.5f);
  SaveFile::Save("Zorva", std::vector<bool>{true, false});
  Stores::Close();
  // Taken after Close, when the store has finished with the file, as the reference for the check
  // at the end.
  const std::string before = ReadBytes(File());
  // The file is the player's but not writable; its folder is (so SQLite may keep its shared
  // memory beside it). Root ignores file modes, so then the check runs as "nobody".
  for (fs::path p = data_; p.string().size() >= root_.size(); p = p.parent_path())
    fs::permissions(p, fs::perms::all, fs::perm_options::replace);
  const auto readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  // Set after the loop above has opened everything up, since the loop's permissions would undo it.
  fs::permissions(File(), readOnly, fs::perm_options::replace);
  // The execute bits stay, because without them the folder could not be entered and the file could
  // not even be read.
  if (folderToo) fs::permissions(data_, readOnly | fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                                 fs::perm_options::replace);

  int report[2];
  ASSERT_EQ(pipe(report), 0);
  pid_t child = Fork([&] {
    close(report[0]);
    std::string failures;
    auto check = [&](bool ok, const char* what) {
      if (!ok) failures += std::string(what) + "\n";
    };
    // The group is changed first, since a process that has given up root may no longer change it.
    // This happens in the child only, so the parent keeps the rights it needs to clean up.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) failures += "cannot become nobody\n";
    LogCapture log;
    check(Preferences::GetInt("Money") == 250, "Money does not read back");
    check(Preferences::GetFloat("Sensitivity") == 1.5f, "Sensitivity does not read back");
    check(SaveFile::LoadBoolList("Zorva") == std::vector<bool>({true, false}), "Zorva does not read back");
    // The file refuses the write, so this value and the next live in memory, and the reads below
    // must prefer them to the 250 in the file.
    Preferences::SetInt("Money", 300);  // lasts for the run
    SaveFile::Save("Day", 2);
    check(Preferences::GetInt("Money") == 300, "a new value does not last the run");
    check(SaveFile::LoadInt("Day") == 2, "a new save entry does not last the run");
    check(Stores::TakeNotice() == "Settings can't be saved: " + File() + " is read-only", "the notice is wrong");
    check(Stores::TakeNotice().empty(), "the notice comes twice");
    check(log.Count(File() + " is read-only", true) == 1, "the log does not say it once");
    check(CorruptCopies().empty(), "the file was moved aside");
    // Closed explicitly, so the parent's byte comparison also covers whatever closing does.
    Stores::Close();
    if (write(report[1], failures.data(), failures.size()) < 0) _exit(3);
    _exit(0);
  });
  ASSERT_GT(child, 0);
  close(report[1]);
  std::string failures;
  char buffer[512];
  for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;) failures.append(buffer, static_cast<size_t>(n));
  close(report[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(failures, "");
  EXPECT_TRUE(ReadBytes(File()) == before) << "the read-only file was changed";
  // Write permission on the folder is needed again for TearDown to delete what is in it, and for
  // the store to open normally below.
  fs::permissions(data_, fs::perms::all, fs::perm_options::replace);
  fs::permissions(File(), fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
  // The 300 set in the child lasted for its run only; the file still holds the first value.
  EXPECT_EQ(Preferences::GetInt("Money"), 250);
}

INSTANTIATE_TEST_SUITE_P(FileOrFolder, ReadOnlyStore, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           // Gives the two runs readable names: false is FileOnly, true is
                           // FileAndFolder.
                           return info.param ? "FileAndFolder" : "FileOnly";
                         });

TEST_F(StoresTest, SecondUnusableFileDoesNotOverwriteTheFirstCopy) {
  fs::create_directories(data_);
  LogCapture log;
  for (const char* garbage : {"first garbage", "second garbage"}) {
    // In the second round the store opened by the first is still in use, so it is closed before
    // its file is overwritten.
    Stores::Close();
    WriteBytes(File(), garbage);
    EXPECT_EQ(Preferences::GetInt("Money", 100), 100);
  }
  EXPECT_EQ(log.Count("is unusable", true), 2);
  std::vector<std::string> copies = CorruptCopies();
  ASSERT_EQ(copies.size(), 2u);
  std::vector<std::string> contents = {ReadBytes(copies[0]), ReadBytes(copies[1])};
  // The order in which a folder lists its files is not fixed, so the contents are sorted before
  // comparing.
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{"first garbage", "second garbage"}));
}

TEST_F(StoresTest, FolderThatCannotBeCreatedFallsBackToMemory) {
  // A folder can't be made below a regular file, and this holds for root as well, so the test does
  // not depend on file modes.
  WriteBytes(root_ + "/blocker", "a file where a folder should be");
  UseFolder(root_ + "/blocker/data");

  LogCapture log;
  Preferences::SetInt("Money", 300);
  SaveFile::Save("Kettor", std::vector<bool>{false, true});
  EXPECT_EQ(Preferences::GetInt("Money", 100), 300);
  EXPECT_EQ(SaveFile::LoadBoolList("Kettor"), (std::vector<bool>{false, true}));
  EXPECT_EQ(log.Count(File() + " cannot be opened", true), 1);
  // One failed open gives one line about memory, however many reads and writes follow.
  EXPECT_EQ(log.Count("memory", true), 1);

  // Memory lasts until the store is closed; then the game is back on defaults.
  Stores::Close();
  EXPECT_EQ(Preferences::GetInt("Money", 100), 100);
}

TEST_F(StoresTest, DataFolderFollowsTheEnvironmentUntilSet) {
  struct Env {
    const char* name;
    std::string saved;
    bool had;
  };
  std::vector<Env> env = {{"HOME", "", false}, {"XDG_DATA_HOME", "", false}};
  // The value is copied, since the pointer from getenv may go stale once the variable is changed.
  // had tells a variable that was unset from one set to an empty string.
  for (Env& e : env)
    if (const char* v = getenv(e.name)) e.saved = v, e.had = true;

  const std::string home = root_ + "/home";
  const std::string xdg = root_ + "/xdg";
  struct Case {
    const char* xdgValue;  // null: unset
    std::string expected;
  };
  const std::vector<Case> cases = {
      {xdg.c_str(), xdg + "/dreadhouse"},
      {nullptr, home + "/.local/share/dreadhouse"},
      {"", home + "/.local/share/dreadhouse"},
      {"relative/path", home + "/.local/share/dreadhouse"},  // not absolute: ignored
  };
  setenv("HOME", home.c_str(), 1);
  // An empty folder name cancels the one SetUp chose, so the path comes from the environment
  // again.
  DataFolder::Set("");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xdgValue ? c.xdgValue : "(unset)");
    if (c.xdgValue)
      setenv("XDG_DATA_HOME", c.xdgValue, 1);
    else
      unsetenv("XDG_DATA_HOME");
    // Set is not called between the cases, so the path has to follow the variable as it changes.
    EXPECT_EQ(DataFolder::Path(), c.expected);
    // Asking for the path also created the folder, with its missing parents.
    EXPECT_TRUE(fs::is_directory(c.expected));
    EXPECT_EQ(Stores::FilePath(), c.expected + "/store.db");
  }

  // A folder given by Set wins over the environment, and Set moves the store with it.
  Preferences::SetInt("where", 1);
  UseFolder(root_ + "/chosen");
  EXPECT_EQ(DataFolder::Path(), root_ + "/chosen");
  // The key was written to the folder of the last case. Finding it here would mean the store had
  // kept its old file open.
  EXPECT_FALSE(Preferences::Has("where"));

  // The environment belongs to the whole process, so it is put back for the tests that run later.
  for (const Env& e : env)
    if (e.had)
      setenv(e.name, e.saved.c_str(), 1);
    else
      unsetenv(e.name);
}

TEST_F(StoresTest, WriterKilledAtRandomLeavesOnlyCompletedWrites) {
  std::random_device seed;
  std::mt19937 rng(seed());
  for (int round = 0; round < 6; ++round) {
    // The range doubles every two rounds: up to 4000 us in rounds 0 and 1, 8000 in 2 and 3, 16000
    // in 4 and 5.
    int delayUs = std::uniform_int_distribution<int>(0, 4000 << (round / 2))(rng);
    SCOPED_TRACE("round " + std::to_string(round) + ", kill after " + std::to_string(delayUs) +
                 " us");
    UseFolder(root_ + "/round" + std::to_string(round));

    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = Fork([&] {
      close(ready[0]);
      for (int i = 1;; ++i) {
        // Each write is its own transaction, in this order, so at any moment
        // k >= size(list) >= f >= n >= k - 1.
        Preferences::SetInt("k", i);
        // The length of the list is the round number, so one value carries both the counter and a
        // pattern to check it by.
        SaveFile::Save("list", Pattern(i));
        Preferences::SetFloat("f", static_cast<float>(i));
        SaveFile::Save("n", i);
        // Reported after the first full round, so each of the four keys exists whenever the kill
        // comes.
        if (i == 1) {
          char byte = 1;
          if (write(ready[1], &byte, 1) != 1) _exit(2);
        }
      }
    });
    ASSERT_GT(child, 0);
    // With the parent's copy closed, a child that dies early makes the read below return 0 and
    // fail, where it would otherwise wait forever.
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);  // the first round of writes is done
    close(ready[0]);
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A writer that left through _exit, for instance after a failed pipe write, would fail here,
    // as the test would then prove nothing about a kill.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    LogCapture log;
    int32_t k = Preferences::GetInt("k", -1);
    ASSERT_TRUE(SaveFile::Exists("list"));
    std::vector<bool> list = SaveFile::LoadBoolList("list");
    int32_t j = static_cast<int32_t>(list.size());
    float f = Preferences::GetFloat("f", -1.0f);
    int32_t n = SaveFile::LoadInt("n", -1);
    SCOPED_TRACE("k=" + std::to_string(k) + " list=" + std::to_string(j) +
                 " f=" + std::to_string(f) + " n=" + std::to_string(n));
    EXPECT_GE(n, 1);
    // The pattern is rebuilt from the length found, so a list stored in part or mixed with an
    // older one would not match.
    EXPECT_EQ(list, Pattern(j));
    EXPECT_EQ(f, std::floor(f));
    // A kill in round 7 right after the list was saved gives k = 7, list = 7, f = 6 and n = 6,
    // which fits. A later key ahead of an earlier one, or a gap of two rounds, would mean a write
    // was lost or reordered.
    EXPECT_TRUE(k >= j && j >= f && f >= n && n >= k - 1);
    EXPECT_EQ(log.Count("", true), 0);
    // A killed writer must not make the next start treat the file as damaged.
    EXPECT_TRUE(CorruptCopies().empty());
    Stores::Close();
  }
}

}  // namespace
}  // namespace dh
