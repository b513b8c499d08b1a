#include "sql/connection.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <limits>
#include <string_view>

#include <fmt/format.h>
#include <glib.h>
#include <sqlite3.h>

namespace tvk {
namespace {

struct StatementDeleter {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

Error sqlite_error(sqlite3* db) { return Error(sqlite3_errmsg(db)); }

// Which entry of the values list a parameter takes: `$N` takes entry N
// wherever it stands in the text; `?` and `?NNN` go by position.
Result<std::size_t> value_number(const char* name, int index) {
  if (name == nullptr || name[0] == '?') return static_cast<std::size_t>(index);
  const std::string_view digits(name + 1);
  std::size_t number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (name[0] != '$' || digits.empty() || error != std::errc() ||
      end != digits.data() + digits.size() || number == 0) {
    return Error::format("parameter {} is not numbered: use $1, $2, …", name);
  }
  return number;
}

int bind_value(sqlite3_stmt* statement, int index, const Json& value) {
  switch (value.type()) {
    case Json::value_t::boolean:
      return sqlite3_bind_int(statement, index, value.get<bool>() ? 1 : 0);
    case Json::value_t::number_integer:
      return sqlite3_bind_int64(statement, index, value.get<std::int64_t>());
    case Json::value_t::number_unsigned: {
      const auto number = value.get<std::uint64_t>();
      if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return sqlite3_bind_int64(statement, index, static_cast<std::int64_t>(number));
      }
      return sqlite3_bind_double(statement, index, static_cast<double>(number));
    }
    case Json::value_t::number_float:
      return sqlite3_bind_double(statement, index, value.get<double>());
    case Json::value_t::string: {
      // The values outlive the statement, so SQLite need not copy the text.
      const auto& text = value.get_ref<const std::string&>();
      return sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_STATIC,
                                 SQLITE_UTF8);
    }
    case Json::value_t::array:
    case Json::value_t::object: {
      const std::string text = value.dump();
      return sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT,
                                 SQLITE_UTF8);
    }
    case Json::value_t::binary: {
      const auto& bytes = value.get_binary();
      return sqlite3_bind_blob64(statement, index, bytes.data(), bytes.size(), SQLITE_STATIC);
    }
    default:
      return sqlite3_bind_null(statement, index);
  }
}

Result<void> bind_values(sqlite3* db, sqlite3_stmt* statement, const Json& values) {
  const int count = sqlite3_bind_parameter_count(statement);
  for (int index = 1; index <= count; ++index) {
    const char* name = sqlite3_bind_parameter_name(statement, index);
    TRY(const std::size_t number, value_number(name, index));
    if (number > values.size()) {
      return Error::format("no value for parameter {}", name ? name : fmt::format("?{}", index));
    }
    if (bind_value(statement, index, values[number - 1]) != SQLITE_OK) return sqlite_error(db);
  }
  return {};
}

// Text that is not UTF-8 (SQLite does not check what it stores) would make
// the JSON answer unencodable; such bytes become U+FFFD.
std::string utf8_text(const char* text, int size) {
  if (text == nullptr) return {};
  std::string out(text, static_cast<std::size_t>(size));
  if (g_utf8_validate_len(out.data(), out.size(), nullptr)) return out;
  // g_utf8_validate_len also refuses NUL, which is valid: let the JSON
  // writer's replacing mode decide byte by byte.
  return Json::parse(Json(std::move(out)).dump(-1, ' ', false, Json::error_handler_t::replace))
      .get<std::string>();
}

Json column_value(sqlite3_stmt* statement, int column) {
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
      return Json(static_cast<std::int64_t>(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
      return Json(sqlite3_column_double(statement, column));
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
      return Json(utf8_text(text, sqlite3_column_bytes(statement, column)));
    }
    case SQLITE_BLOB: {
      const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, column));
      const int size = sqlite3_column_bytes(statement, column);
      Json array = Json::array();
      for (int i = 0; i < size; ++i) array.push_back(bytes[i]);
      return array;
    }
    default:
      return Json(nullptr);
  }
}

Json row_object(sqlite3_stmt* statement) {
  Json row = Json::object();
  const int columns = sqlite3_column_count(statement);
  for (int column = 0; column < columns; ++column) {
    const char* name = sqlite3_column_name(statement, column);
    row[name ? name : ""] = column_value(statement, column);
  }
  return row;
}

}  // namespace

Result<std::unique_ptr<Connection>> Connection::open(const std::string& path) {
  sqlite3* db = nullptr;
  const int rc =
      sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  // The handle is ours to close even when opening failed.
  std::unique_ptr<Connection> connection(new Connection(db));
  if (db == nullptr) return Error(sqlite3_errstr(rc));
  if (rc != SQLITE_OK) return sqlite_error(db);
  // Statements from the page must not write files beside or outside the
  // database (ATTACH, VACUUM INTO) nor corrupt it on purpose (defensive mode).
  if (sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr) != SQLITE_OK ||
      sqlite3_set_authorizer(db, &Connection::authorize, connection.get()) != SQLITE_OK) {
    return sqlite_error(db);
  }
  return connection;
}

Connection::~Connection() { sqlite3_close_v2(db_); }

int Connection::authorize(void* self, int action, const char* arg1, const char*, const char*,
                          const char*) {
  if (action != SQLITE_ATTACH) return SQLITE_OK;
  // VACUUM attaches its target itself while it runs. A plain VACUUM's target
  // is a temporary database (""); VACUUM INTO names a file, which is refused.
  // An ATTACH written by the page is refused while it is being compiled.
  const auto* connection = static_cast<const Connection*>(self);
  const bool plain_vacuum = !connection->compiling_page_sql_ && arg1 != nullptr && *arg1 == '\0';
  return plain_vacuum ? SQLITE_OK : SQLITE_DENY;
}

Result<void> Connection::run(const std::string& sql, const Json& values, Json* rows,
                             std::int64_t& changes) {
  const char* next = sql.data();
  const char* const end = sql.data() + sql.size();
  while (next < end) {
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    // Texts past INT_MAX bytes are far beyond SQLite's own limit, which then
    // answers its "string or blob too big".
    const int length = static_cast<int>(std::min<std::ptrdiff_t>(end - next, INT_MAX));
    compiling_page_sql_ = true;
    const int prepared = sqlite3_prepare_v3(db_, next, length, 0, &raw, &tail);
    compiling_page_sql_ = false;
    Statement statement(raw);
    if (prepared != SQLITE_OK) return sqlite_error(db_);
    next = tail;
    if (!statement) continue;  // only white space or a comment was left
    TRY_VOID(bind_values(db_, statement.get(), values));

    const std::int64_t total_before = sqlite3_total_changes64(db_);
    for (;;) {
      const int rc = sqlite3_step(statement.get());
      if (rc == SQLITE_ROW) {
        if (rows) rows->push_back(row_object(statement.get()));
      } else if (rc == SQLITE_DONE) {
        break;
      } else {
        return sqlite_error(db_);
      }
    }
    // sqlite3_changes keeps the count of the last INSERT, UPDATE or DELETE,
    // so a later CREATE or SELECT in the same text would count it again.
    if (sqlite3_total_changes64(db_) != total_before) changes += sqlite3_changes64(db_);
  }
  return {};
}

Result<Json> Connection::execute(const std::string& sql, const Json& values) {
  std::int64_t changes = 0;
  TRY_VOID(run(sql, values, nullptr, changes));
  Json answer = Json::object();
  answer["rowsAffected"] = changes;
  answer["lastInsertId"] = static_cast<std::int64_t>(sqlite3_last_insert_rowid(db_));
  return answer;
}

Result<Json> Connection::select(const std::string& sql, const Json& values) {
  std::int64_t changes = 0;
  Json rows = Json::array();
  TRY_VOID(run(sql, values, &rows, changes));
  return rows;
}

}  // namespace tvk
