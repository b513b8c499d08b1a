// The page's SQL service: load, execute, select and close on the databases
// of the preload list. Each database has one connection, shared by every
// window, and a worker thread of its own on which all its statements run in
// the order they were asked for.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/result.h"
#include "sql/connection.h"

namespace tvk {

class SqlService {
public:
  // Called once per operation. For a database of the preload list it runs on
  // that database's worker thread; for any other name, at once on the
  // calling thread.
  using Done = std::function<void(Result<Json>)>;

  // Opens every preload database ("sqlite:tvk.db" is <config_folder>/tvk.db),
  // creating a missing file, and the folder (mode 0700) when it is missing.
  static Result<std::unique_ptr<SqlService>> start(const std::filesystem::path& config_folder,
                                                   const std::vector<std::string>& preload);
  // Finishes the operations already asked for, then closes the databases.
  ~SqlService();
  SqlService(const SqlService&) = delete;
  SqlService& operator=(const SqlService&) = delete;

  // Answers the identifier of the database, which is its name. Only names of
  // the preload list are accepted, never a path. Opens it again after close.
  void load(const std::string& db, Done done);
  // `values` is an array (or null for none); $N takes its N-th entry.
  // Answers {"rowsAffected": n, "lastInsertId": id}.
  void execute(const std::string& db, std::string sql, Json values, Done done);
  // Answers an array of rows, each an object from column name to value.
  void select(const std::string& db, std::string sql, Json values, Done done);
  // Closes the connection after the operations already asked for; answers true.
  void close(const std::string& db, Done done);

private:
  struct Database;

  SqlService() = default;
  Database* find(const std::string& db, const Done& done);
  // Runs one statement on the database's worker.
  using Statement = Result<Json> (Connection::*)(const std::string&, const Json&);
  void run_statement(const std::string& db, std::string sql, Json values, Done done, Statement run);

  std::map<std::string, std::unique_ptr<Database>> databases_;
};

}  // namespace tvk
