// Loading, the one shared connection per database, its worker thread, and
// what statements from the page may not do.
#include <atomic>
#include <set>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "sql_fixture.h"

namespace tvk::test {
namespace {

using ServiceTest = SqlFixture;
namespace fs = std::filesystem;

TEST_F(ServiceTest, StartCreatesTheDatabaseFileInAPrivateFolder) {
  EXPECT_TRUE(fs::is_regular_file(config_ / "tvk.db"));
  // Both levels are checked, since a private inner folder alone would say nothing about the one
  // above it.
  for (const auto& folder : {root_ / "config", config_}) {
    SCOPED_TRACE(folder.string());
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
  }
}

TEST_F(ServiceTest, StartKeepsAnExistingDatabase) {
  ok(execute("CREATE TABLE kept(a); INSERT INTO kept VALUES ('still here')"));
  // Stops the first service before another opens the same file, so the row can only come from
  // disk.
  service_.reset();
  // A fatal failure inside start() leaves just that function; this macro makes the test stop as
  // well.
  ASSERT_NO_FATAL_FAILURE(start());
  EXPECT_EQ(ok(select("SELECT a FROM kept")).dump(), R"([{"a":"still here"}])");
}

TEST_F(ServiceTest, StartFailsWhenTheFileCannotBeOpened) {
  const auto blocked = root_ / "blocked";
  fs::create_directories(blocked / "tvk.db");  // a folder where the file should be
  const auto started = SqlService::start(blocked, {kDb});
  ASSERT_FALSE(started.ok());
  EXPECT_EQ(started.error().message(), "unable to open database file");
}

TEST_F(ServiceTest, LoadAnswersThePreloadNameAndNothingElse) {
  EXPECT_EQ(ok(load(kDb)), kDb);
  // Names are compared as whole text: another letter case, a missing prefix or a full path to the
  // very same file is refused.
  const std::vector<std::string> refused = {
      "sqlite:other.db", "tvk.db", "sqlite:../tvk.db", "sqlite:" + (config_ / "tvk.db").string(),
      (config_ / "tvk.db").string(), "", "SQLITE:tvk.db"};
  for (const auto& name : refused) {
    SCOPED_TRACE(name);
    EXPECT_EQ(error_of(load(name)), "database " + name + " is not in the preload list");
  }
  // A refused load must not leave behind an empty database, which SQLite creates when it opens a
  // missing file.
  EXPECT_FALSE(fs::exists(config_ / "other.db"));
}

TEST_F(ServiceTest, OtherOperationsRefuseNamesOutsideThePreloadList) {
  const std::string name = "sqlite:other.db";
  const auto refused = "database " + name + " is not in the preload list";
  // The refusal arrives through the same callback as a result would, so callers have one place to
  // handle both.
  EXPECT_EQ(error_of(wait([&](auto done) { service_->execute(name, "SELECT 1", {}, done); })), refused);
  EXPECT_EQ(error_of(wait([&](auto done) { service_->select(name, "SELECT 1", {}, done); })), refused);
  EXPECT_EQ(error_of(wait([&](auto done) { service_->close(name, done); })), refused);
}

TEST_F(ServiceTest, StatementsCannotWriteOtherFiles) {
  ok(execute("CREATE TABLE t(a); INSERT INTO t VALUES (1)"));
  const auto other = (root_ / "other.db").string();
  // ATTACH is refused when compiled; VACUUM INTO when it attaches its target.
  const std::vector<std::pair<std::string, const char*>> refused = {
      {"ATTACH '" + other + "' AS other", "not authorized"},
      {"ATTACH ':memory:' AS other", "not authorized"},
      {"VACUUM INTO '" + other + "'", "authorization denied"},
  };
  for (const auto& [sql, error] : refused) {
    SCOPED_TRACE(sql);
    EXPECT_EQ(error_of(execute(sql)), error);
    EXPECT_FALSE(fs::exists(other));
  }
  // Defensive mode: the schema table cannot be written even when asked for.
  EXPECT_EQ(error_of(execute("PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = 'x'")),
            "table sqlite_master may not be modified");
  ok(execute("VACUUM"));  // compacting the database itself stays allowed
  EXPECT_EQ(ok(select("SELECT a FROM t")).dump(), R"([{"a":1}])");
}

TEST_F(ServiceTest, SettingsHoldForLaterStatementsOnTheSameConnection) {
  // Asked for one after the other without waiting: they run in this order.
  std::vector<std::future<Result<Json>>> answers;
  const auto ask = [&](auto operation) {
    // The promise can't be copied, so the callback holds it through a shared pointer, which also
    // keeps it alive after ask has returned.
    auto answer = std::make_shared<std::promise<Result<Json>>>();
    answers.push_back(answer->get_future());
    operation([answer](Result<Json> result) { answer->set_value(std::move(result)); });
  };
  ask([&](auto done) { service_->execute(kDb, "PRAGMA foreign_keys = ON", {}, done); });
  ask([&](auto done) { service_->execute(kDb, "PRAGMA user_version = 7", {}, done); });
  ask([&](auto done) { service_->execute(kDb, "CREATE TEMP TABLE scratch(a)", {}, done); });
  ask([&](auto done) {
    // Foreign key enforcement and temporary tables belong to one connection. Seeing both here
    // proves that the earlier statements ran on the connection that answers this one.
    service_->select(kDb, "SELECT * FROM pragma_foreign_keys, pragma_user_version, "
                          "(SELECT count(*) AS scratch_rows FROM temp.scratch)", {}, done);
  });
  for (auto& answer : answers) answer.wait();
  EXPECT_EQ(ok(answers.back().get()).dump(),
            R"([{"foreign_keys":1,"user_version":7,"scratch_rows":0}])");
}

TEST_F(ServiceTest, ConcurrentCallersShareOneWorker) {
  ok(execute("CREATE TABLE hits(thread INTEGER, n INTEGER)"));
  constexpr int kThreads = 8;
  constexpr int kPerThread = 50;
  std::mutex lock;
  std::set<std::thread::id> answered_on;
  // One promise for each caller, fulfilled by the answer to its last insert. As a caller's answers
  // come in order, that one means its earlier ones are done too.
  std::vector<std::promise<Result<Json>>> last(kThreads);
  std::atomic<int> failures{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < kThreads; ++t) {
    callers.emplace_back([&, t] {
      for (int n = 0; n < kPerThread; ++n) {
        service_->execute(kDb, "INSERT INTO hits VALUES ($1, $2)", {t, n},
                          [&, t, n](Result<Json> result) {
                            if (!result.ok()) ++failures;
                            {
                              std::lock_guard guard(lock);
                              answered_on.insert(std::this_thread::get_id());
                            }
                            // Set last, after the counter and the set of threads are updated: once
                            // the promises are fulfilled the test reads both and may leave the
                            // scope these callbacks refer to.
                            if (n == kPerThread - 1) last[t].set_value(std::move(result));
                          });
      }
    });
  }
  // Joining shows only that the statements were asked for; the promises below wait until they are
  // answered.
  for (auto& caller : callers) caller.join();
  for (auto& answer : last) ok(answer.get_future().get());
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(answered_on.size(), 1u);
  // The callbacks run on the worker, not on the thread that runs the test.
  EXPECT_EQ(answered_on.count(std::this_thread::get_id()), 0u);
  // Each caller's own statements ran in the order it asked for them.
  const Json rows = ok(select(
      "SELECT count(*) AS rows, sum(ordered) AS ordered FROM ("
      " SELECT n = row_number() OVER (PARTITION BY thread ORDER BY rowid) - 1 AS ordered"
      " FROM hits)"));
  // row_number() counts from 1, so less 1 it equals n when a caller's rows lie in the order asked.
  // Each such row adds 1, and 8 * 50 gives 400 for both the count and the sum.
  EXPECT_EQ(rows.dump(), fmt::format(R"([{{"rows":{0},"ordered":{0}}}])", kThreads * kPerThread));
}

TEST_F(ServiceTest, CloseEndsTheConnectionUntilTheNextLoad) {
  ok(execute("CREATE TABLE t(a); INSERT INTO t VALUES (1)"));
  EXPECT_EQ(ok(close()), true);
  // A closed database gets another message than a name outside the preload list, and it can be
  // loaded again.
  const std::string closed = std::string("database ") + kDb + " is not loaded";
  EXPECT_EQ(error_of(select("SELECT a FROM t")), closed);
  // Closing twice is an error and not a second success.
  EXPECT_EQ(error_of(close()), closed);
  EXPECT_EQ(ok(load(kDb)), kDb);
  EXPECT_EQ(ok(select("SELECT a FROM t")).dump(), R"([{"a":1}])");
}

TEST_F(ServiceTest, StoppingFinishesWhatWasAskedFor) {
  ok(execute("CREATE TABLE t(a)"));
  std::atomic<int> answered{0};
  for (int i = 0; i < 20; ++i) {
    // Nothing waits for these answers, so some inserts may still be queued when the service is
    // stopped.
    service_->execute(kDb, "INSERT INTO t VALUES ($1)", {i},
                      [&](Result<Json> result) { answered += result.ok(); });
  }
  // Stopping must run the queued statements and their callbacks before it returns; the callbacks
  // refer to the local counter, which is read right after.
  service_.reset();
  EXPECT_EQ(answered, 20);
  ASSERT_NO_FATAL_FAILURE(start());
  // Counting through a new service shows that the rows reached the file and were not merely
  // answered.
  EXPECT_EQ(ok(select("SELECT count(*) AS n FROM t")).dump(), R"([{"n":20}])");
}

}  // namespace
}  // namespace tvk::test
