#pragma once
// Reaching into the store's file behind the game's back, as a damaged or foreign file would.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "platform/Stores.h"

namespace dh::test {

/// Writes `sql` straight into the store file (the store closed meanwhile).
inline void RawSql(const std::string& sql) {
  Stores::Close();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(Stores::FilePath().c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  std::string message = error ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << message;
}

}  // namespace dh::test
