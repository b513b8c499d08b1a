/*
 * Routes each page request to the worker thread of the database it names, so the statements of one
 * connection never overlap. start fills databases_ and nothing changes the map afterwards, so
 * later calls look names up without a lock and hand plain Database pointers to their jobs. A
 * closed database keeps its entry and worker and loses only the connection, so load can open it
 * again. Jobs test for the null connection when they run, because earlier jobs in the queue may
 * still change it.
 */
#include "sql/sql_service.h"

#include <cerrno>
#include <string_view>
#include <sys/stat.h>
#include <utility>

#include <fmt/format.h>

#include "sql/serial_worker.h"

namespace tvk {

struct SqlService::Database {
  std::string path;
  std::unique_ptr<Connection> connection;  // null after close
  SerialWorker worker;  // last: joined before the connection goes
};

namespace {

constexpr std::string_view kScheme = "sqlite:";

// mkdir -p, giving every folder it makes mode 0700.
Result<void> make_folder(const std::filesystem::path& folder) {
  std::filesystem::path partial;
  for (const auto& part : folder) {
    partial /= part;
    // A folder that exists is no failure: /a/b tries /, /a and /a/b in turn, and the first ones
    // usually exist.
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
      return Error::from_errno(errno, fmt::format("Cannot create {}", partial.string()));
    }
  }
  return {};
}

Error not_loaded(const std::string& db) {
  return Error::format("database {} is not loaded", db);
}

}  // namespace

Result<std::unique_ptr<SqlService>> SqlService::start(const std::filesystem::path& config_folder,
                                                      const std::vector<std::string>& preload) {
  std::unique_ptr<SqlService> service(new SqlService());
  if (!preload.empty()) TRY_VOID(make_folder(config_folder));
  for (const auto& name : preload) {
    if (service->databases_.count(name)) continue;
    // Something must follow the 7 characters of the scheme: sqlite:tvk.db leaves tvk.db, while
    // sqlite: alone is refused.
    if (name.size() <= kScheme.size() || name.compare(0, kScheme.size(), kScheme) != 0) {
      return Error::format("unsupported database name {}", name);
    }
    auto database = std::make_unique<Database>();
    database->path = (config_folder / name.substr(kScheme.size())).string();
    TRY(database->connection, Connection::open(database->path));
    service->databases_.emplace(name, std::move(database));
  }
  return service;
}

// Defined here because destroying the map needs the full Database type, which the header only
// declares.
SqlService::~SqlService() = default;

// For an unknown name it has already answered through done, so callers just return. It takes done
// by reference so that they can still move it into a job.
SqlService::Database* SqlService::find(const std::string& db, const Done& done) {
  const auto found = databases_.find(db);
  if (found != databases_.end()) return found->second.get();
  done(Error::format("database {} is not in the preload list", db));
  return nullptr;
}

void SqlService::load(const std::string& db, Done done) {
  Database* database = find(db, done);
  if (!database) return;
  database->worker.post([database, db, done = std::move(done)] {
    // Loading a database that is still open opens nothing and just answers its name.
    if (!database->connection) {
      auto opened = Connection::open(database->path);
      if (!opened) return done(opened.take_error());
      database->connection = std::move(opened).value();
    }
    done(Json(db));
  });
}

void SqlService::execute(const std::string& db, std::string sql, Json values, Done done) {
  run_statement(db, std::move(sql), std::move(values), std::move(done), &Connection::execute);
}

void SqlService::select(const std::string& db, std::string sql, Json values, Done done) {
  run_statement(db, std::move(sql), std::move(values), std::move(done), &Connection::select);
}

void SqlService::run_statement(const std::string& db, std::string sql, Json values, Done done, Statement run) {
  Database* database = find(db, done);
  if (!database) return;
  database->worker.post(
      [database, db, run, sql = std::move(sql), values = std::move(values), done = std::move(done)] {
        if (!database->connection) return done(not_loaded(db));
        if (!values.is_array() && !values.is_null()) return done(Error("values must be an array"));
        done(((*database->connection).*run)(sql, values));
      });
}

void SqlService::close(const std::string& db, Done done) {
  Database* database = find(db, done);
  if (!database) return;
  database->worker.post([database, db, done = std::move(done)] {
    if (!database->connection) return done(not_loaded(db));
    database->connection.reset();
    done(Json(true));
  });
}

}  // namespace tvk
