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
// its kind (a damaged or hand-edited file) reads as absent, with one error line naming the key;
// a value of another kind than the one asked for is reported and the default takes its place.
//
// Every value read or written is also kept in memory for the run. So when the file fails a read
// or write with a corruption error, it is moved aside (once per start), a new file is made and
// the values in memory are written to it; when the file cannot be written (read-only, disk full)
// its values are still read, the new ones live in memory, and the player is told once
// ("Settings can't be saved: ..."). A database that is not ours (other tables, another
// application id) is never changed: the store then lives in memory.
#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <limits>
#include <map>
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
constexpr int kApplicationId = 0x44484444;  // PRAGMA application_id of our files ("DHDD")
static_assert(kApplicationId == 1145586756, "the statement that marks a file spells it out");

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
  bool readOnly = false;  // the file is read, but what is written stays in memory
};

Connection g_store;

/// One decoded row; kind Absent also for a corrupt row.
struct Entry {
  enum class Kind { Absent, Int, Float, Bools } kind = Kind::Absent;
  int32_t i = 0;
  float f = 0.0f;
  std::vector<bool> bools;
};

/// What this run has read and written, per store, until Close: the values a replaced file gets
/// back, and the values of a store that cannot be written.
struct Memory {
  std::map<std::string, Entry> preferences, saves;
  bool movedAside = false;   // a file failed during this run and was moved aside already
  bool writeFailed = false;  // a write failed: from now on memory has the last word
  std::string notice;        // for the player: why settings cannot be saved
  bool noticeTaken = false;
};
Memory g_memory;

/// Memory has the last word when the file does not get what is written.
bool MemoryRules() { return g_store.inMemory || g_store.readOnly || g_memory.writeFailed; }

void TellPlayer(const std::string& reason) {
  if (g_memory.notice.empty()) g_memory.notice = "Settings can't be saved: " + reason;
}

/// Why a file could not be made into a store.
struct Failure {
  std::string reason;
  bool fileAtFault = false;  // the file's contents are the problem: move it aside
  bool foreign = false;      // not a file of ours: leave it exactly as it is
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

/// Records why SQLite refused (`rc`) as the failure; false, for `return`.
bool Refused(sqlite3* db, int rc, const std::string& what, Failure& failure) {
  failure = {what + ": " + sqlite3_errmsg(db), ContentsAreBad(rc)};
  return false;
}

/// The connection's settings: busy timeout, defensive mode, and whether it can write.
void Configure(Connection& c, bool memory) {
  sqlite3* db = c.db;
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, 2000);  // a second copy of the game may hold the lock for a moment
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_exec(db, "PRAGMA trusted_schema = OFF", nullptr, nullptr, nullptr);
  c.readOnly = c.readOnly || (!memory && sqlite3_db_readonly(db, "main") == 1);
}

/// What the check of a file found.
struct FileState {
  bool marked = false;  // it carries our application id
  bool fresh = false;   // no tables of ours yet
};

/// Checks the file without changing anything, so a bad file is moved aside exactly as it was
/// found: it is a database, ours or unmarked, holds no tables of another program, passes the
/// quick integrity check and has a schema version we know.
bool CheckFile(sqlite3* db, FileState& state, Failure& failure) {
  // The first read is of the header: a file that is not a database fails here.
  std::string text;
  int rc = QueryText(db, "PRAGMA application_id", text);
  if (rc != SQLITE_OK) return Refused(db, rc, "cannot read it", failure);
  state.marked = text == std::to_string(kApplicationId);
  if (text != "0" && !state.marked) {
    failure = {"it belongs to another program (application id " + text + ")", false, true};
    return false;
  }
  std::string others;
  rc = QueryText(db,
                 "SELECT group_concat(name, ', ') FROM sqlite_schema WHERE type IN ('table', 'view') "
                 "AND name NOT LIKE 'sqlite!_%' ESCAPE '!' AND name NOT IN ('preferences', 'save_file')",
                 others);
  if (rc != SQLITE_OK) return Refused(db, rc, "cannot read it", failure);
  if (!others.empty()) {
    failure = {"it holds tables of another program (" + OneLine(others) + ")", false, true};
    return false;
  }
  rc = QueryText(db, "PRAGMA quick_check(1)", text);
  if (rc != SQLITE_OK) return Refused(db, rc, "cannot read it", failure);
  if (text != "ok") {
    failure = {"integrity check failed: " + OneLine(text), true};
    return false;
  }
  rc = QueryText(db, "PRAGMA user_version", text);
  if (rc != SQLITE_OK) return Refused(db, rc, "cannot read the schema version", failure);
  if (text != "0" && text != std::to_string(kSchemaVersion)) {
    failure = {"unknown schema version " + text, true};
    return false;
  }
  state.fresh = text == "0";
  return true;
}

/// A file that cannot be written: the statements over the tables that are there (nothing can be
/// created or marked).
bool PrepareReadOnly(Connection& c, bool fresh, Failure& failure) {
  if (fresh) {
    failure = {"the file is read-only and holds no store", true};
    return false;
  }
  for (int i = 0; i < kStatementCount; ++i) {
    int rc = sqlite3_prepare_v3(c.db, kStatementSql[i], -1, SQLITE_PREPARE_PERSISTENT, &c.statements[i], nullptr);
    if (rc != SQLITE_OK) {
      failure = {std::string("the tables do not fit: ") + sqlite3_errmsg(c.db), false};
      return false;
    }
  }
  return true;
}

/// Inside the open transaction: marks the file as ours, creates our tables on a new file and
/// prepares the statements, then commits. If they do not fit, the rollback leaves the file
/// untouched.
bool CreateAndPrepare(Connection& c, const FileState& state, Failure& failure) {
  sqlite3* db = c.db;
  auto rollback = [&] { sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr); };
  auto refused = [&](int rc, const char* what) {
    Refused(db, rc, what, failure);
    rollback();
    return false;
  };
  int rc = SQLITE_OK;
  if (!state.marked) {
    rc = sqlite3_exec(db, "PRAGMA application_id = 1145586756", nullptr, nullptr, nullptr);  // kApplicationId
    if (rc != SQLITE_OK) return refused(rc, "cannot mark the file as ours");
  }
  if (state.fresh) {
    rc = sqlite3_exec(db, kCreateSchema, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return refused(rc, "cannot create the tables");
  }
  for (int i = 0; i < kStatementCount; ++i) {
    rc = sqlite3_prepare_v3(db, kStatementSql[i], -1, SQLITE_PREPARE_PERSISTENT, &c.statements[i], nullptr);
    if (rc != SQLITE_OK) {
      // A table of ours that exists with other columns or without its unique name.
      failure = {std::string("the tables do not fit: ") + sqlite3_errmsg(db),
                 (rc & 0xff) == SQLITE_ERROR || ContentsAreBad(rc)};
      rollback();
      return false;
    }
  }
  rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return refused(rc, "cannot create the tables");
  return true;
}

/// The write-ahead log with synchronous=NORMAL, or the rollback journal with synchronous=FULL
/// where the file system refuses the log.
bool SetJournal(sqlite3* db, Failure& failure) {
  std::string text;
  int rc = QueryText(db, "PRAGMA journal_mode = WAL", text);
  if (rc != SQLITE_OK) return Refused(db, rc, "cannot set the journal mode", failure);
  const char* sync = "PRAGMA synchronous = NORMAL";
  if (text != "wal") {
    rc = QueryText(db, "PRAGMA journal_mode = DELETE", text);
    if (rc != SQLITE_OK) return Refused(db, rc, "cannot set the journal mode", failure);
    sync = "PRAGMA synchronous = FULL";
  }
  rc = sqlite3_exec(db, sync, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return Refused(db, rc, "cannot set the sync mode", failure);
  return true;
}

/// Configures a freshly opened connection, checks the file and prepares the statements.
bool Setup(Connection& c, bool memory, Failure& failure) {
  Configure(c, memory);
  FileState state;
  if (!CheckFile(c.db, state, failure)) return false;
  if (c.readOnly) return PrepareReadOnly(c, state.fresh, failure);
  int rc = sqlite3_exec(c.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK && !state.fresh && !ContentsAreBad(rc) && (rc & 0xff) != SQLITE_BUSY) {
    // The file cannot be written (a read-only folder, say): it can still be read.
    c.readOnly = true;
    return Setup(c, memory, failure);
  }
  if (rc != SQLITE_OK) return Refused(c.db, rc, "cannot start a transaction", failure);
  if (!CreateAndPrepare(c, state, failure)) return false;
  return memory || SetJournal(c.db, failure);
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
    std::error_code ec;
    if (memory || failure.fileAtFault || failure.foreign || !fs::is_regular_file(path, ec)) return false;
    // A file that cannot even be read in place (a read-only folder gives SQLite nowhere for its
    // shared memory) may still be read as a file nobody changes.
    std::string uri = "file:";
    for (char ch : path) {
      if (ch == '%' || ch == '?' || ch == '#') {
        static const char* hex = "0123456789abcdef";
        uri += '%';
        uri += hex[(ch >> 4) & 0xf];
        uri += hex[ch & 0xf];
      } else {
        uri += ch;
      }
    }
    uri += "?immutable=1";
    Failure second;
    rc = sqlite3_open_v2(uri.c_str(), &c.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    c.readOnly = true;
    if (rc != SQLITE_OK || !Setup(c, false, second)) {
      CloseConnection(c);
      return false;
    }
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

void OpenMemory() {
  Failure failure;
  bool ok = TryOpen(g_store, "", true, failure);
  if (!ok) Log::Error("In-memory store cannot be created (" + failure.reason + ")");
  g_store.inMemory = ok;
}

/// Opens the store on first use: the file in the data folder, else a fresh file in its place,
/// else memory. Always leaves `g_store.opened` set so a failure is reported once, not per call.
void Open() {
  if (g_store.opened) return;
  const std::string file = Stores::FilePath();  // creates the folder (and logs if it cannot)
  Failure failure;
  bool ok = TryOpen(g_store, file, false, failure);
  if (!ok && failure.foreign) {
    Log::Error("Store file " + file + " is not a Dread House store: " + failure.reason +
               "; leaving it untouched and keeping values in memory only");
    TellPlayer(file + " belongs to another program");
  } else if (!ok && failure.fileAtFault) {
    std::string error;
    std::string moved = MoveAside(file, error);
    if (moved.empty()) {
      Log::Error("Store file " + file + " is unusable (" + failure.reason +
                 ") and cannot be moved aside (" + error + "); keeping values in memory only");
      TellPlayer(file + " is damaged and cannot be replaced (" + error + ")");
    } else {
      Log::Error("Store file " + file + " is unusable (" + failure.reason + "); moved it to " +
                 moved + " and opened an empty store");
      ok = TryOpen(g_store, file, false, failure);
      if (!ok) {
        Log::Error("Store file " + file + " cannot be created (" + failure.reason +
                   "); keeping values in memory only");
        TellPlayer(file + " cannot be created (" + failure.reason + ")");
      }
    }
  } else if (!ok) {
    Log::Error("Store file " + file + " cannot be opened (" + failure.reason +
               "); keeping values in memory only");
    TellPlayer(file + " cannot be opened (" + failure.reason + ")");
  }
  if (ok && g_store.readOnly) {
    Log::Error("Store file " + file + " is read-only: its values are read, new ones last until the game ends");
    TellPlayer(file + " is read-only");
  }
  if (!ok) OpenMemory();
  g_store.opened = true;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Reading and writing rows
// ---------------------------------------------------------------------------------------------

void BindKey(sqlite3_stmt* st, const std::string& key) {
  // The statement is reset before `key` goes out of scope, so no copy is needed.
  sqlite3_bind_text64(st, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
}

void BindKind(sqlite3_stmt* st, const char* kind) { sqlite3_bind_text(st, 2, kind, -1, SQLITE_STATIC); }

/// Writes `e` under `key` with the statements of `c` (a DELETE for an absent entry); the
/// SQLite result code.
int PutRow(Connection& c, bool save, const std::string& key, const Entry& e) {
  Statement id = e.kind == Entry::Kind::Absent ? (save ? kStatementCount : kPrefDelete) : (save ? kSavePut : kPrefPut);
  if (id == kStatementCount) {  // the save file has no single delete: overwrite is all it needs
    return SQLITE_DONE;
  }
  sqlite3_stmt* st = c.statements[id];
  if (!st) return SQLITE_MISUSE;
  BindKey(st, key);
  std::string text;
  switch (e.kind) {
    case Entry::Kind::Int:
      BindKind(st, "int");
      sqlite3_bind_int(st, 3, e.i);
      break;
    case Entry::Kind::Float:
      BindKind(st, "float");
      sqlite3_bind_double(st, 3, static_cast<double>(e.f));
      break;
    case Entry::Kind::Bools:
      text.assign(e.bools.size(), '0');
      for (size_t i = 0; i < e.bools.size(); ++i)
        if (e.bools[i]) text[i] = '1';
      BindKind(st, "bools");
      sqlite3_bind_text64(st, 3, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
      break;
    case Entry::Kind::Absent:
      break;
  }
  int rc = sqlite3_step(st);
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  return rc;
}

/// The file failed with a corruption error (`why`): move it aside, start a new file and give it
/// every value this run knows. Only once per run; a second failure keeps the store in memory.
void Recover(const std::string& why) {
  const std::string file = Stores::FilePath();
  CloseConnection(g_store);
  g_store.opened = true;
  size_t known = 0;
  for (auto* m : {&g_memory.preferences, &g_memory.saves})
    for (auto& [k, e] : *m) known += e.kind != Entry::Kind::Absent;
  if (g_memory.movedAside) {
    Log::Error("Store file " + file + " failed again (" + why + "); keeping values in memory only");
    TellPlayer(file + " keeps failing (" + why + ")");
    OpenMemory();
  } else {
    g_memory.movedAside = true;
    std::string error;
    std::string moved = MoveAside(file, error);
    Failure failure;
    if (moved.empty()) {
      Log::Error("Store file " + file + " is damaged (" + why + ") and cannot be moved aside (" + error +
                 "); keeping values in memory only");
      TellPlayer(file + " is damaged and cannot be replaced (" + error + ")");
      OpenMemory();
    } else if (!TryOpen(g_store, file, false, failure)) {
      Log::Error("Store file " + file + " is damaged (" + why + "); moved it to " + moved +
                 " but cannot create a new one (" + failure.reason + "); keeping values in memory only");
      TellPlayer(file + " cannot be created (" + failure.reason + ")");
      OpenMemory();
    } else {
      Log::Error("Store file " + file + " is damaged (" + why + "); moved it to " + moved +
                 " and opened a new store with the " + std::to_string(known) + " values in memory");
    }
  }
  if (!g_store.db) return;
  g_store.opened = true;
  for (auto& [k, e] : g_memory.preferences) {
    int rc = PutRow(g_store, false, k, e);
    if (rc != SQLITE_DONE) {
      g_memory.writeFailed = true;
      break;
    }
  }
  for (auto& [k, e] : g_memory.saves) {
    int rc = PutRow(g_store, true, k, e);
    if (rc != SQLITE_DONE) {
      g_memory.writeFailed = true;
      break;
    }
  }
}

/// After a failed step: true when the file is damaged and was replaced (try again).
bool AfterError(int rc) {
  if (!ContentsAreBad(rc) || g_store.inMemory) return false;
  Recover(sqlite3_errstr(rc));
  return true;
}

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

/// Decodes the current row of a SELECT for `store`.
Entry DecodeRow(sqlite3_stmt* st, bool save, const std::string& key) {
  const char* store = save ? "save entry" : "preference";
  Entry e;
  std::string kind = KindOf(st);
  const char* problem = nullptr;
  if (kind == "int") {
    problem = DecodeInt(st, e.i);
    if (!problem) e.kind = Entry::Kind::Int;
  } else if (!save && kind == "float") {
    problem = DecodeFloat(st, e.f);
    if (!problem) e.kind = Entry::Kind::Float;
  } else if (save && kind == "bools") {
    problem = DecodeBools(st, e.bools);
    if (!problem) e.kind = Entry::Kind::Bools;
  } else {
    ReportCorrupt(store, key, "unknown type \"" + kind + "\"");
    return {};
  }
  if (problem) ReportCorrupt(store, key, problem);
  return e;
}

/// The entry under `key`: from memory when memory has the last word, else from the file (and
/// remembered).
Entry Read(bool save, const std::string& key) {
  Open();
  auto& memory = save ? g_memory.saves : g_memory.preferences;
  if (MemoryRules())
    if (auto it = memory.find(key); it != memory.end()) return it->second;
  for (int attempt = 0; attempt < 2; ++attempt) {
    sqlite3_stmt* st = g_store.db ? g_store.statements[save ? kSaveGet : kPrefGet] : nullptr;
    if (!st) break;
    BindKey(st, key);
    int rc = sqlite3_step(st);
    Entry e;
    if (rc == SQLITE_ROW) e = DecodeRow(st, save, key);
    std::string message = rc == SQLITE_ROW || rc == SQLITE_DONE ? "" : sqlite3_errmsg(g_store.db);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) {
      memory[key] = e;
      return e;
    }
    Log::Error(std::string("Store: cannot read ") + (save ? "save entry" : "preference") + " \"" + key +
               "\" (" + message + ")");
    if (!AfterError(rc)) break;
    if (auto it = memory.find(key); it != memory.end()) return it->second;  // kept across the swap
  }
  auto it = memory.find(key);
  return it != memory.end() ? it->second : Entry{};
}

/// Sets `key` to `e` (absent: removes it) in memory and, when it can, in the file. True when the
/// file holds it (false: it lasts only for this run).
bool Write(bool save, const std::string& key, Entry e) {
  Open();
  const char* store = save ? "save entry" : "preference";
  auto& memory = save ? g_memory.saves : g_memory.preferences;
  memory[key] = e;
  if (g_store.readOnly || !g_store.db) return false;  // told once already, at open
  for (int attempt = 0; attempt < 2; ++attempt) {
    int rc = PutRow(g_store, save, key, e);
    if (rc == SQLITE_DONE) return true;
    std::string message = g_store.db ? sqlite3_errmsg(g_store.db) : sqlite3_errstr(rc);
    Log::Error(std::string("Store: cannot write ") + store + " \"" + key + "\" (" + message + ")");
    if (AfterError(rc)) continue;  // the new file has every value now, this one too
    g_memory.writeFailed = true;
    TellPlayer(message);
    return false;
  }
  return false;
}

/// Reports a stored value of another kind than asked for; the default takes its place.
void OtherKind(bool save, const std::string& key, const Entry& e, const char* wanted) {
  static const char* names[] = {"nothing", "an integer", "a number", "a list of booleans"};
  Log::Error(std::string("Store: ") + (save ? "save entry" : "preference") + " \"" + key + "\" holds " +
             names[static_cast<int>(e.kind)] + ", not " + wanted + "; using the default in its place");
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] Preferences
// ---------------------------------------------------------------------------------------------

int32_t Preferences::GetInt(const std::string& key, int32_t defaultValue) {
  Entry e = Read(false, key);
  if (e.kind == Entry::Kind::Int) return e.i;
  if (e.kind != Entry::Kind::Absent) OtherKind(false, key, e, "an integer");
  return defaultValue;
}

bool Preferences::SetInt(const std::string& key, int32_t value) {
  Entry e;
  e.kind = Entry::Kind::Int;
  e.i = value;
  return Write(false, key, std::move(e));
}

float Preferences::GetFloat(const std::string& key, float defaultValue) {
  Entry e = Read(false, key);
  if (e.kind == Entry::Kind::Float) return e.f;
  if (e.kind != Entry::Kind::Absent) OtherKind(false, key, e, "a number");
  return defaultValue;
}

bool Preferences::SetFloat(const std::string& key, float value) {
  if (!std::isfinite(value)) {
    Log::Error("Store: preference \"" + key + "\" not written: " + std::to_string(value) +
               " is not a finite number");
    return false;
  }
  Entry e;
  e.kind = Entry::Kind::Float;
  e.f = value;
  return Write(false, key, std::move(e));
}

bool Preferences::Has(const std::string& key) { return Read(false, key).kind != Entry::Kind::Absent; }

void Preferences::Remove(const std::string& key) { Write(false, key, Entry{}); }

// ---------------------------------------------------------------------------------------------
// [SECTION] SaveFile
// ---------------------------------------------------------------------------------------------

bool SaveFile::Exists(const std::string& key) { return Read(true, key).kind != Entry::Kind::Absent; }

int32_t SaveFile::LoadInt(const std::string& key, int32_t defaultValue) {
  Entry e = Read(true, key);
  if (e.kind == Entry::Kind::Int) return e.i;
  if (e.kind != Entry::Kind::Absent) OtherKind(true, key, e, "an integer");
  return defaultValue;
}

std::vector<bool> SaveFile::LoadBoolList(const std::string& key) {
  Entry e = Read(true, key);
  if (e.kind == Entry::Kind::Bools) return std::move(e.bools);
  if (e.kind != Entry::Kind::Absent) OtherKind(true, key, e, "a list of booleans");
  return {};
}

bool SaveFile::Save(const std::string& key, int32_t value) {
  Entry e;
  e.kind = Entry::Kind::Int;
  e.i = value;
  return Write(true, key, std::move(e));
}

bool SaveFile::Save(const std::string& key, const std::vector<bool>& value) {
  Entry e;
  e.kind = Entry::Kind::Bools;
  e.bools = value;
  return Write(true, key, std::move(e));
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Stores
// ---------------------------------------------------------------------------------------------

void Stores::Close() {
  CloseConnection(g_store);
  g_memory = Memory{};
}

std::string Stores::FilePath() { return (fs::path(DataFolder::Path()) / "store.db").string(); }

std::string Stores::TakeNotice() {
  if (g_memory.notice.empty() || g_memory.noticeTaken) return {};
  g_memory.noticeTaken = true;
  return g_memory.notice;
}

}  // namespace dh
