// One open SQLite database: runs the page's statements with their bound
// values and turns the rows into JSON. Not thread-safe: one thread uses it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/json.h"
#include "core/result.h"

struct sqlite3;

namespace tvk {

class Connection {
public:
  // Opens the file, creating it when missing.
  static Result<std::unique_ptr<Connection>> open(const std::string& path);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Runs every statement in `sql`; answers {"rowsAffected", "lastInsertId"}.
  Result<Json> execute(const std::string& sql, const Json& values);
  // Runs every statement in `sql`; answers their rows, each an object from
  // column name to value.
  Result<Json> select(const std::string& sql, const Json& values);

private:
  explicit Connection(sqlite3* db) : db_(db) {}
  Result<void> run(const std::string& sql, const Json& values, Json* rows, std::int64_t& changes);
  static int authorize(void* self, int action, const char* arg1, const char* arg2,
                       const char* database, const char* trigger);

  sqlite3* db_;
  bool compiling_page_sql_ = false;
};

}  // namespace tvk
