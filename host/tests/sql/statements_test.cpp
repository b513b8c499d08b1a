// Statements, bound values and the JSON that comes back.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "sql_fixture.h"

namespace tvk::test {
namespace {

using StatementsTest = SqlFixture;

// The first value "x" belongs to $1 and so lands in b, although $2 comes first in the text.
TEST_F(StatementsTest, NumberedParametersBindByNumberNotByPlace) {
  ok(execute("CREATE TABLE t(a,b)"));
  const Json inserted = ok(execute("INSERT INTO t(a,b) VALUES ($2,$1)", {"x", "y"}));
  EXPECT_EQ(inserted.dump(), R"({"rowsAffected":1,"lastInsertId":1})");
  EXPECT_EQ(ok(select("SELECT a,b FROM t")).dump(), R"([{"a":"y","b":"x"}])");
}

// Each value is bound, stored and read back, checking both the JSON type that returns and the type
// SQLite stored.
TEST_F(StatementsTest, ValuesKeepTheirTypes) {
  // 2^53 + 1 is 9007199254740993, the first positive integer a double cannot hold. A detour
  // through double would return 9007199254740992.
  const std::int64_t above_double = (std::int64_t{1} << 53) + 1;
  struct Case {
    Json bound;
    Json read;
    const char* sqlite_type;
  };
  // The two JSON columns differ where SQLite has no matching type: booleans return as 1 and 0, and
  // arrays and objects return as their JSON text, not as parsed structures.
  const std::vector<Case> cases = {
      {0, 0, "integer"},
      {-42, -42, "integer"},
      {above_double, above_double, "integer"},
      {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::min(), "integer"},
      {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max(), "integer"},
      {1.5, 1.5, "real"},
      {-0.25, -0.25, "real"},
      {"héllo ✓ 😀 日本", "héllo ✓ 😀 日本", "text"},
      {"", "", "text"},
      {nullptr, nullptr, "null"},
      {true, 1, "integer"},
      {false, 0, "integer"},
      {Json::parse(R"([1,"a"])"), R"([1,"a"])", "text"},
      {Json::parse(R"({"k":null})"), R"({"k":null})", "text"},
  };
  // x has no declared type, so SQLite applies no conversion and typeof() shows the type that was
  // really bound.
  ok(execute("CREATE TABLE v(x)"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bound.dump());
    ok(execute("DELETE FROM v"));
    // The extra array makes the case one value for $1. Without it, [1,"a"] would be read as two
    // values.
    ok(execute("INSERT INTO v(x) VALUES ($1)", Json::array({c.bound})));
    const Json rows = ok(select("SELECT x, typeof(x) AS type FROM v"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["x"], c.read);
    // Json compares numbers across types, so 1 equals 1.0; only this check tells an integer from a
    // real.
    EXPECT_EQ(rows[0]["x"].type(), c.read.type());
    EXPECT_EQ(rows[0]["type"], c.sqlite_type);
  }
}

TEST_F(StatementsTest, ResultsAsJson) {
  // Blobs become arrays of byte values, so x'00ff10' gives 0, 255, 16. The byte ff is not valid
  // UTF-8 and comes back as U+FFFD, the bytes EF BF BD; that literal is split because a following
  // b would be read as part of the hex escape. Text without any statement gives an empty list, not
  // an error.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"SELECT 1 AS z, 2 AS a", R"([{"z":1,"a":2}])"},  // member order = column order
      {"SELECT 2.0 AS r, NULL AS n", R"([{"r":2.0,"n":null}])"},
      {"SELECT x'00ff10' AS b, x'' AS e", R"([{"b":[0,255,16],"e":[]}])"},
      {"SELECT CAST(x'61ff62' AS TEXT) AS t", "[{\"t\":\"a\xEF\xBF\xBD" "b\"}]"},
      {"SELECT 1 AS a WHERE 0", "[]"},
      {"SELECT 1 AS a UNION ALL SELECT 2", R"([{"a":1},{"a":2}])"},
      {"", "[]"},
      {"  -- only a comment", "[]"},
  };
  for (const auto& [sql, want] : cases) {
    SCOPED_TRACE(sql);
    EXPECT_EQ(ok(select(sql)).dump(), want);
  }
}

TEST_F(StatementsTest, PlaceholderForms) {
  struct Case {
    const char* sql;
    Json values;
    const char* want;
  };
  // SQLite numbers $ names by first appearance, so in the first case $2 has index 1; the value
  // must be picked by the digits in the name instead. $10 is read as ten, not as $1 and a zero,
  // and a null in place of the list counts as no values.
  const std::vector<Case> cases = {
      {"SELECT $2 AS a, $1 AS b", {1, 2}, R"([{"a":2,"b":1}])"},
      {"SELECT $1 AS a, $1 AS b", {7}, R"([{"a":7,"b":7}])"},
      {"SELECT $10 AS a", {0, 0, 0, 0, 0, 0, 0, 0, 0, "ten"}, R"([{"a":"ten"}])"},
      {"SELECT ? AS a, ? AS b", {1, 2}, R"([{"a":1,"b":2}])"},
      {"SELECT ?2 AS a, ?1 AS b", {1, 2}, R"([{"a":2,"b":1}])"},
      {"SELECT 5 AS a", {1, 2}, R"([{"a":5}])"},  // unused values are fine
      {"SELECT 5 AS a", nullptr, R"([{"a":5}])"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(ok(select(c.sql, c.values)).dump(), c.want);
  }
}

TEST_F(StatementsTest, ValuesThatCannotBeBoundAreRefused) {
  struct Case {
    const char* sql;
    Json values;
    const char* error;
  };
  // Too few values is an error, while spare ones are accepted. A bare ? is reported with the
  // number SQLite gives it, here ?1. $0 is refused like a name because numbering starts at 1.
  const std::vector<Case> cases = {
      {"SELECT $2", {1}, "no value for parameter $2"},
      {"SELECT ?", Json::array(), "no value for parameter ?1"},
      {"SELECT :name", {1}, "parameter :name is not numbered: use $1, $2, …"},
      {"SELECT $name", {1}, "parameter $name is not numbered: use $1, $2, …"},
      {"SELECT $0", {1}, "parameter $0 is not numbered: use $1, $2, …"},
      {"SELECT $1", Json::object({{"a", 1}}), "values must be an array"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(error_of(select(c.sql, c.values)), c.error);
  }
}

// CREATE INDEX compiles only once the table exists, so each statement has to run before the next
// is prepared. Both inserts see the same list: $1 is 5 in each, giving 5 and 6, and rowsAffected
// is the sum 1 + 1.
TEST_F(StatementsTest, ExecuteRunsEveryStatementOfItsText) {
  const Json answer = ok(execute(
      "CREATE TABLE m(a); CREATE INDEX m_a ON m(a);\n"
      "INSERT INTO m VALUES ($1); INSERT INTO m VALUES ($1 + 1);",
      {5}));
  EXPECT_EQ(answer["rowsAffected"], 2);
  EXPECT_EQ(answer["lastInsertId"], 2);
  EXPECT_EQ(ok(select("SELECT a FROM m ORDER BY a")).dump(), R"([{"a":5},{"a":6}])");
  EXPECT_EQ(ok(select("SELECT name FROM sqlite_schema WHERE type = 'index'")).dump(),
            R"([{"name":"m_a"}])");
}

TEST_F(StatementsTest, RowsAffectedCountsOnlyThisCallsChanges) {
  ok(execute("CREATE TABLE c(a); INSERT INTO c VALUES (1), (2), (3)"));
  EXPECT_EQ(ok(execute("UPDATE c SET a = a + 1"))["rowsAffected"], 3);
  // No row matches, so the values stay 2, 3 and 4 for the DELETE below.
  EXPECT_EQ(ok(execute("UPDATE c SET a = 0 WHERE a > 100"))["rowsAffected"], 0);
  EXPECT_EQ(ok(execute("CREATE TABLE d(a)"))["rowsAffected"], 0);
  // Only the row holding 2 goes. SQLite's change counter keeps its 1 through CREATE TABLE, so
  // adding it up after each statement would wrongly give 2.
  EXPECT_EQ(ok(execute("DELETE FROM c WHERE a = 2; CREATE TABLE e(a)"))["rowsAffected"], 1);
  // The counter still holds 1 from the DELETE here, yet a statement that changes no rows must
  // report 0.
  EXPECT_EQ(ok(execute("PRAGMA journal_mode = WAL"))["rowsAffected"], 0);
}

TEST_F(StatementsTest, ErrorsAreSqlitesOwnText) {
  // The stored 1 is what the third case collides with. That error arises while the statement runs;
  // the others arise when it is compiled.
  ok(execute("CREATE TABLE u(a UNIQUE); INSERT INTO u VALUES (1)"));
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"SELEC 1", R"(near "SELEC": syntax error)"},
      {"SELECT * FROM missing", "no such table: missing"},
      {"INSERT INTO u VALUES (1)", "UNIQUE constraint failed: u.a"},
      // Double quotes name columns only, never a string.
      {"SELECT \"a\" FROM u WHERE a = \"x\"",
       R"(no such column: "x" - should this be a string literal in single-quotes?)"},
      {"SELECT load_extension('x')", "no such function: load_extension"},
  };
  for (const auto& [sql, want] : cases) {
    SCOPED_TRACE(sql);
    EXPECT_EQ(error_of(execute(sql)), want);
  }
}

// A 1 means the library was built with that very setting, so dqs is 1 when DQS is 0, the option
// behind the double-quote error in the test above.
TEST_F(StatementsTest, TheBuiltSqliteHasTheChosenOptions) {
  EXPECT_EQ(ok(select("SELECT sqlite_compileoption_used('THREADSAFE=1') AS threadsafe,"
                      " sqlite_compileoption_used('ENABLE_FTS5') AS fts5,"
                      " sqlite_compileoption_used('ENABLE_RTREE') AS rtree,"
                      " sqlite_compileoption_used('DQS=0') AS dqs"))
                .dump(),
            R"([{"threadsafe":1,"fts5":1,"rtree":1,"dqs":1}])");
  // Creating the tables shows that both modules can be used, beyond being listed as options.
  ok(execute("CREATE VIRTUAL TABLE f USING fts5(body); CREATE VIRTUAL TABLE r USING rtree(id, x0, x1)"));
}

// No transaction spans the text: the first insert is kept when the second statement fails to
// compile, and the third is never reached, so only 1 is in the table.
TEST_F(StatementsTest, AFailedStatementStopsTheRestOfTheText) {
  ok(execute("CREATE TABLE s(a)"));
  EXPECT_EQ(error_of(execute("INSERT INTO s VALUES (1); SELEC 2; INSERT INTO s VALUES (3)")),
            R"(near "SELEC": syntax error)");
  EXPECT_EQ(ok(select("SELECT a FROM s")).dump(), R"([{"a":1}])");
}

}  // namespace
}  // namespace tvk::test
