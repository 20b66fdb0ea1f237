// The preference store and the save file, kept in one SQLite file (store.db in the data folder).
//
// Index
//  [SECTION] Schema
//  [SECTION] Connection: open, check, move a bad file aside, fall back to memory
//  [SECTION] Reading and writing rows
//  [SECTION] Preferences
//  [SECTION] SaveFile
//  [SECTION] Stores
//
// Every write is one INSERT/DELETE statement in autocommit mode, so it is its own transaction:
// with the write-ahead log and synchronous=NORMAL a killed process keeps every completed write
// and none of a half-done one (the database can only lose the last writes on a power cut, never
// its consistency). If the file system refuses the write-ahead log we use the rollback journal
// with synchronous=FULL.
//
// Values are typed: each row carries its kind next to the value. A row whose value does not fit
// its kind (a damaged or hand-edited file) reads as absent, with one error line naming the key.
#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

#include "platform/Log.h"
#include "platform/Stores.h"

namespace dh {
namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// [SECTION] Schema
// ---------------------------------------------------------------------------------------------

constexpr int kSchemaVersion = 1;  // PRAGMA user_version of a store this code writes

// preferences.kind is 'int' (value INTEGER, 32-bit) or 'float' (value REAL, finite as a float).
// save_file.kind is 'int' (as above) or 'bools' (value TEXT of '0'/'1', one character per entry;
// the empty list is the empty text). The value column has no declared type so SQLite keeps each
// value exactly as bound.
constexpr const char* kCreateSchema =
    "CREATE TABLE IF NOT EXISTS preferences (name TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value);"
    "CREATE TABLE IF NOT EXISTS save_file (name TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value);"
    "PRAGMA user_version = 1;";  // kSchemaVersion

enum Statement { kPrefGet, kPrefPut, kPrefDelete, kSaveGet, kSavePut, kStatementCount };

constexpr const char* kStatementSql[kStatementCount] = {
    "SELECT kind, value FROM preferences WHERE name = ?1",
    "INSERT INTO preferences (name, kind, value) VALUES (?1, ?2, ?3) "
    "ON CONFLICT (name) DO UPDATE SET kind = excluded.kind, value = excluded.value",
    "DELETE FROM preferences WHERE name = ?1",
    "SELECT kind, value FROM save_file WHERE name = ?1",
    "INSERT INTO save_file (name, kind, value) VALUES (?1, ?2, ?3) "
    "ON CONFLICT (name) DO UPDATE SET kind = excluded.kind, value = excluded.value",
};

// ---------------------------------------------------------------------------------------------
// [SECTION] Connection
// ---------------------------------------------------------------------------------------------

struct Connection {
  sqlite3* db = nullptr;
  sqlite3_stmt* statements[kStatementCount] = {};
  bool opened = false;    // an open was attempted since the last Close (db may still be null)
  bool inMemory = false;  // the file could not be used: values last until Close
};

Connection g_store;

/// Why a file could not be made into a store.
struct Failure {
  std::string reason;
  bool fileAtFault = false;  // the file's contents are the problem: move it aside
};

bool ContentsAreBad(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

void CloseConnection(Connection& c) {
  for (sqlite3_stmt*& s : c.statements) {
    sqlite3_finalize(s);
    s = nullptr;
  }
  if (c.db) sqlite3_close(c.db);
  c = Connection{};
}

/// Runs a statement that returns one text row (pragmas). SQLITE_OK with `out` set, else the error.
int QueryText(sqlite3* db, const char* sql, std::string& out) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(st, 0);
      out = text ? reinterpret_cast<const char*>(text) : "";
      rc = SQLITE_OK;
    } else if (rc == SQLITE_DONE) {
      out.clear();
      rc = SQLITE_OK;
    }
  }
  sqlite3_finalize(st);
  return rc;
}

/// `text` on one line of at most 200 characters, for a log line.
std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  if (text.size() > 200) text = text.substr(0, 200) + "...";
  return text;
}

/// Configures a freshly opened connection, checks the file and prepares the statements.
bool Setup(Connection& c, bool memory, Failure& failure) {
  sqlite3* db = c.db;
  auto fail = [&](int rc, const std::string& what) {
    failure = {what + ": " + sqlite3_errmsg(db), ContentsAreBad(rc)};
    return false;
  };
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, 2000);  // a second copy of the game may hold the lock for a moment
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_exec(db, "PRAGMA trusted_schema = OFF", nullptr, nullptr, nullptr);
  if (sqlite3_db_readonly(db, "main") == 1) {
    failure = {"the file is read-only", true};
    return false;
  }

  // Check before changing anything, so a bad file is moved aside exactly as it was found.
  // The first read is of the header: a file that is not a database fails here.
  std::string text;
  int rc = QueryText(db, "PRAGMA quick_check(1)", text);
  if (rc != SQLITE_OK) return fail(rc, "cannot read it");
  if (text != "ok") {
    failure = {"integrity check failed: " + OneLine(text), true};
    return false;
  }

  rc = QueryText(db, "PRAGMA user_version", text);
  if (rc != SQLITE_OK) return fail(rc, "cannot read the schema version");
  if (text != "0" && text != std::to_string(kSchemaVersion)) {
    failure = {"unknown schema version " + text, true};
    return false;
  }
  const bool fresh = text == "0";  // no tables of ours yet

  // Create our tables (on a new file) and prepare the statements in one transaction: if they
  // do not fit, the rollback leaves the file untouched.
  rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(rc, "cannot start a transaction");
  auto rollback = [&] { sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr); };
  if (fresh) {
    rc = sqlite3_exec(db, kCreateSchema, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
      bool failed = fail(rc, "cannot create the tables");
      rollback();
      return failed;
    }
  }
  for (int i = 0; i < kStatementCount; ++i) {
    rc = sqlite3_prepare_v3(db, kStatementSql[i], -1, SQLITE_PREPARE_PERSISTENT, &c.statements[i],
                            nullptr);
    if (rc != SQLITE_OK) {
      // A table of ours that exists with other columns or without its unique name.
      failure = {std::string("the tables do not fit: ") + sqlite3_errmsg(db),
                 (rc & 0xff) == SQLITE_ERROR || ContentsAreBad(rc)};
      rollback();
      return false;
    }
  }
  rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    bool failed = fail(rc, "cannot create the tables");
    rollback();
    return failed;
  }

  if (!memory) {
    rc = QueryText(db, "PRAGMA journal_mode = WAL", text);
    if (rc != SQLITE_OK) return fail(rc, "cannot set the journal mode");
    const char* sync = "PRAGMA synchronous = NORMAL";
    if (text != "wal") {
      rc = QueryText(db, "PRAGMA journal_mode = DELETE", text);
      if (rc != SQLITE_OK) return fail(rc, "cannot set the journal mode");
      sync = "PRAGMA synchronous = FULL";
    }
    rc = sqlite3_exec(db, sync, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc, "cannot set the sync mode");
  }
  return true;
}

/// Opens `path` (or an in-memory database) as the store. On failure `c` stays closed.
bool TryOpen(Connection& c, const std::string& path, bool memory, Failure& failure) {
  CloseConnection(c);
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  int rc = sqlite3_open_v2(memory ? ":memory:" : path.c_str(), &c.db, flags, nullptr);
  if (rc != SQLITE_OK) {
    std::error_code ec;
    bool exists = !memory && fs::symlink_status(path, ec).type() != fs::file_type::not_found;
    failure = {std::string("cannot open: ") + (c.db ? sqlite3_errmsg(c.db) : sqlite3_errstr(rc)),
               exists};
    CloseConnection(c);
    return false;
  }
  if (!Setup(c, memory, failure)) {
    CloseConnection(c);
    return false;
  }
  return true;
}

std::string TimeStamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y%m%d-%H%M%S", &local);
  return buffer;
}

bool PathExists(const std::string& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

/// Renames `file` to `file.corrupt-<stamp>[-n]` and takes its journals along, so that a fresh
/// store never replays an old log. Returns the new name, or "" with `error` set.
std::string MoveAside(const std::string& file, std::string& error) {
  std::string base = file + ".corrupt-" + TimeStamp();
  std::string target = base;
  for (int n = 1; PathExists(target); ++n) target = base + "-" + std::to_string(n);
  std::error_code ec;
  fs::rename(file, target, ec);
  if (ec) {
    error = ec.message();
    return {};
  }
  for (const char* suffix : {"-wal", "-journal"}) {
    std::string journal = file + suffix;
    if (!PathExists(journal)) continue;
    fs::rename(journal, target + suffix, ec);
    if (ec) fs::remove(journal, ec);
  }
  fs::remove(file + "-shm", ec);  // only an index of the log, rebuilt on open
  return target;
}

/// Opens the store on first use: the file in the data folder, else a fresh file in its place,
/// else memory. Always leaves `g_store.opened` set so a failure is reported once, not per call.
void Open() {
  if (g_store.opened) return;
  const std::string file = Stores::FilePath();  // creates the folder (and logs if it cannot)
  Failure failure;
  bool ok = TryOpen(g_store, file, false, failure);
  if (!ok && failure.fileAtFault) {
    std::string error;
    std::string moved = MoveAside(file, error);
    if (moved.empty()) {
      Log::Error("Store file " + file + " is unusable (" + failure.reason +
                 ") and cannot be moved aside (" + error + "); keeping values in memory only");
    } else {
      Log::Error("Store file " + file + " is unusable (" + failure.reason + "); moved it to " +
                 moved + " and started an empty store");
      ok = TryOpen(g_store, file, false, failure);
      if (!ok)
        Log::Error("Store file " + file + " cannot be created (" + failure.reason +
                   "); keeping values in memory only");
    }
  } else if (!ok) {
    Log::Error("Store file " + file + " cannot be opened (" + failure.reason +
               "); keeping values in memory only");
  }
  if (!ok) {
    ok = TryOpen(g_store, "", true, failure);
    if (!ok) Log::Error("In-memory store cannot be created (" + failure.reason + ")");
    g_store.inMemory = ok;
  }
  g_store.opened = true;
}

/// The prepared statement `id`, opening the store if needed; null if no store could be made.
sqlite3_stmt* Use(Statement id) {
  Open();
  return g_store.db ? g_store.statements[id] : nullptr;
}

/// After an error that says the file is damaged, close it: the next use re-checks the file and
/// moves it aside if the check fails.
void AfterError(int rc) {
  if (ContentsAreBad(rc) && !g_store.inMemory) CloseConnection(g_store);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Reading and writing rows
// ---------------------------------------------------------------------------------------------

void BindKey(sqlite3_stmt* st, const std::string& key) {
  // The statement is reset before `key` goes out of scope, so no copy is needed.
  sqlite3_bind_text64(st, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
}

/// Looks `key` up with the SELECT `id`; calls onRow(statement) while the row is current.
template <class OnRow>
void Lookup(Statement id, const char* store, const std::string& key, OnRow&& onRow) {
  sqlite3_stmt* st = Use(id);
  if (!st) return;
  BindKey(st, key);
  int rc = sqlite3_step(st);
  if (rc == SQLITE_ROW) {
    onRow(st);
  } else if (rc != SQLITE_DONE) {
    Log::Error(std::string("Store: cannot read ") + store + " \"" + key + "\" (" +
               sqlite3_errmsg(g_store.db) + "); using the default");
  }
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) AfterError(rc);
}

/// Runs the INSERT/DELETE `id` for `key`; bindRest(statement) binds the kind and value.
template <class BindRest>
bool Write(Statement id, const char* store, const std::string& key, BindRest&& bindRest) {
  sqlite3_stmt* st = Use(id);
  if (!st) {
    Log::Error(std::string("Store: no store available; ") + store + " \"" + key + "\" not written");
    return false;
  }
  BindKey(st, key);
  bindRest(st);
  int rc = sqlite3_step(st);
  if (rc != SQLITE_DONE)
    Log::Error(std::string("Store: cannot write ") + store + " \"" + key + "\" (" +
               sqlite3_errmsg(g_store.db) + ")");
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  if (rc != SQLITE_DONE) AfterError(rc);
  return rc == SQLITE_DONE;
}

void BindKind(sqlite3_stmt* st, const char* kind) { sqlite3_bind_text(st, 2, kind, -1, SQLITE_STATIC); }

std::string KindOf(sqlite3_stmt* st) {
  const unsigned char* text = sqlite3_column_text(st, 0);
  return text ? std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(st, 0)) : "";
}

// Decoders of column 1: each returns null on success, else what is wrong with the value.

const char* DecodeInt(sqlite3_stmt* st, int32_t& out) {
  if (sqlite3_column_type(st, 1) != SQLITE_INTEGER) return "integer expected";
  sqlite3_int64 v = sqlite3_column_int64(st, 1);
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
    return "integer beyond 32 bits";
  out = static_cast<int32_t>(v);
  return nullptr;
}

const char* DecodeFloat(sqlite3_stmt* st, float& out) {
  // SQLite stores NaN as NULL, which lands here too.
  if (sqlite3_column_type(st, 1) != SQLITE_FLOAT) return "number expected";
  double v = sqlite3_column_double(st, 1);
  if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max())
    return "not a finite float";
  out = static_cast<float>(v);
  return nullptr;
}

const char* DecodeBools(sqlite3_stmt* st, std::vector<bool>& out) {
  if (sqlite3_column_type(st, 1) != SQLITE_TEXT) return "list of booleans expected";
  const unsigned char* text = sqlite3_column_text(st, 1);
  int size = sqlite3_column_bytes(st, 1);
  std::vector<bool> list(static_cast<size_t>(size));
  for (int i = 0; i < size; ++i) {
    if (text[i] != '0' && text[i] != '1') return "list of booleans does not decode";
    list[static_cast<size_t>(i)] = text[i] == '1';
  }
  out = std::move(list);
  return nullptr;
}

void ReportCorrupt(const char* store, const std::string& key, const std::string& problem) {
  Log::Error(std::string("Store: ") + store + " \"" + key + "\" is corrupt (" + problem +
             "); reading it as absent");
}

/// One decoded row; kind Absent also for a corrupt row.
struct Entry {
  enum class Kind { Absent, Int, Float, Bools } kind = Kind::Absent;
  int32_t i = 0;
  float f = 0.0f;
  std::vector<bool> bools;
};

Entry ReadPreference(const std::string& key) {
  Entry e;
  Lookup(kPrefGet, "preference", key, [&](sqlite3_stmt* st) {
    std::string kind = KindOf(st);
    const char* problem = nullptr;
    if (kind == "int") {
      problem = DecodeInt(st, e.i);
      if (!problem) e.kind = Entry::Kind::Int;
    } else if (kind == "float") {
      problem = DecodeFloat(st, e.f);
      if (!problem) e.kind = Entry::Kind::Float;
    } else {
      ReportCorrupt("preference", key, "unknown type \"" + kind + "\"");
      return;
    }
    if (problem) ReportCorrupt("preference", key, problem);
  });
  return e;
}

Entry ReadSave(const std::string& key) {
  Entry e;
  Lookup(kSaveGet, "save entry", key, [&](sqlite3_stmt* st) {
    std::string kind = KindOf(st);
    const char* problem = nullptr;
    if (kind == "int") {
      problem = DecodeInt(st, e.i);
      if (!problem) e.kind = Entry::Kind::Int;
    } else if (kind == "bools") {
      problem = DecodeBools(st, e.bools);
      if (!problem) e.kind = Entry::Kind::Bools;
    } else {
      ReportCorrupt("save entry", key, "unknown type \"" + kind + "\"");
      return;
    }
    if (problem) ReportCorrupt("save entry", key, problem);
  });
  return e;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] Preferences
// ---------------------------------------------------------------------------------------------

int32_t Preferences::GetInt(const std::string& key, int32_t defaultValue) {
  Entry e = ReadPreference(key);
  return e.kind == Entry::Kind::Int ? e.i : defaultValue;
}

bool Preferences::SetInt(const std::string& key, int32_t value) {
  return Write(kPrefPut, "preference", key, [&](sqlite3_stmt* st) {
    BindKind(st, "int");
    sqlite3_bind_int(st, 3, value);
  });
}

float Preferences::GetFloat(const std::string& key, float defaultValue) {
  Entry e = ReadPreference(key);
  return e.kind == Entry::Kind::Float ? e.f : defaultValue;
}

bool Preferences::SetFloat(const std::string& key, float value) {
  if (!std::isfinite(value)) {
    Log::Error("Store: preference \"" + key + "\" not written: " + std::to_string(value) +
               " is not a finite number");
    return false;
  }
  return Write(kPrefPut, "preference", key, [&](sqlite3_stmt* st) {
    BindKind(st, "float");
    sqlite3_bind_double(st, 3, static_cast<double>(value));
  });
}

bool Preferences::Has(const std::string& key) {
  return ReadPreference(key).kind != Entry::Kind::Absent;
}

void Preferences::Remove(const std::string& key) {
  Write(kPrefDelete, "preference", key, [](sqlite3_stmt*) {});
}

// ---------------------------------------------------------------------------------------------
// [SECTION] SaveFile
// ---------------------------------------------------------------------------------------------

bool SaveFile::Exists(const std::string& key) { return ReadSave(key).kind != Entry::Kind::Absent; }

int32_t SaveFile::LoadInt(const std::string& key, int32_t defaultValue) {
  Entry e = ReadSave(key);
  return e.kind == Entry::Kind::Int ? e.i : defaultValue;
}

std::vector<bool> SaveFile::LoadBoolList(const std::string& key) {
  Entry e = ReadSave(key);
  return e.kind == Entry::Kind::Bools ? std::move(e.bools) : std::vector<bool>{};
}

bool SaveFile::Save(const std::string& key, int32_t value) {
  return Write(kSavePut, "save entry", key, [&](sqlite3_stmt* st) {
    BindKind(st, "int");
    sqlite3_bind_int(st, 3, value);
  });
}

bool SaveFile::Save(const std::string& key, const std::vector<bool>& value) {
  std::string text(value.size(), '0');
  for (size_t i = 0; i < value.size(); ++i)
    if (value[i]) text[i] = '1';
  return Write(kSavePut, "save entry", key, [&](sqlite3_stmt* st) {
    BindKind(st, "bools");
    sqlite3_bind_text64(st, 3, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
  });
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Stores
// ---------------------------------------------------------------------------------------------

void Stores::Close() { CloseConnection(g_store); }

std::string Stores::FilePath() { return (fs::path(DataFolder::Path()) / "store.db").string(); }

}  // namespace dh
