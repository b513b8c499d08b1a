// A service on a fresh configuration folder, and blocking forms of its
// asynchronous operations for tests.
#pragma once

#include <filesystem>
#include <future>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "sql/sql_service.h"

namespace tvk::test {

// The single name given to the service at start, and the database that execute(), select() and
// close() work on.
inline constexpr const char* kDb = "sqlite:tvk.db";

// Each test gets its own temporary folder and a running service, so no rows carry over from one
// test to the next. The helpers turn callback answers into return values, which ok() and
// error_of() then check and unpack.
class SqlFixture : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/tvk-sql-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    config_ = root_ / "config" / "app";  // neither level exists yet
    // A failed ASSERT inside start() only returns from start(); this wrapper makes SetUp() stop as
    // well.
    ASSERT_NO_FATAL_FAILURE(start());
  }
  void TearDown() override {
    // The service goes first, so that it is gone before its folder is deleted.
    service_.reset();
    std::filesystem::remove_all(root_);
  }

  // Calling it again starts a service on the same folder. The previous one is destroyed only at
  // the assignment, after the new one has started, unless service_ is reset beforehand.
  void start() {
    auto started = SqlService::start(config_, {kDb});
    ASSERT_TRUE(started.ok()) << started.error().message();
    service_ = std::move(started).value();
  }

  // Blocks until the operation calls its callback, which must happen exactly once: without a call
  // get() waits forever, and a second set_value() throws. The callback refers to the local
  // promise, so it must not outlive this wait.
  template <typename Operation>
  static Result<Json> wait(Operation operation) {
    std::promise<Result<Json>> answer;
    auto future = answer.get_future();
    operation([&answer](Result<Json> result) { answer.set_value(std::move(result)); });
    return future.get();
  }

  Result<Json> load(const std::string& db) {
    return wait([&](SqlService::Done done) { service_->load(db, std::move(done)); });
  }
  Result<Json> execute(const std::string& sql, Json values = Json::array()) {
    return wait([&](SqlService::Done done) {
      service_->execute(kDb, sql, std::move(values), std::move(done));
    });
  }
  Result<Json> select(const std::string& sql, Json values = Json::array()) {
    return wait([&](SqlService::Done done) {
      service_->select(kDb, sql, std::move(values), std::move(done));
    });
  }
  Result<Json> close() {
    return wait([&](SqlService::Done done) { service_->close(kDb, std::move(done)); });
  }

  // The answer of a call that must succeed.
  static Json ok(const Result<Json>& result) {
    // The message is evaluated only when the check fails, so error() is not read on a success. The
    // test then goes on with a null Json.
    EXPECT_TRUE(result.ok()) << result.error().message();
    return result.ok() ? result.value() : Json();
  }
  static std::string error_of(const Result<Json>& result) {
    EXPECT_FALSE(result.ok()) << result.value().dump();
    return result.ok() ? std::string() : result.error().message();
  }

  std::filesystem::path root_;
  std::filesystem::path config_;
  std::unique_ptr<SqlService> service_;
};

}  // namespace tvk::test
