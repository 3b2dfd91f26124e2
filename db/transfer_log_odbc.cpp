// Reading a transfer log through ODBC: the table KVSYSTEM.O2008TRANSPROT of
// the data source, on a read-only session. Each chunk of the period is one
// execution of a prepared statement, rolled back after it, so no snapshot or
// lock outlives a chunk, and the driver holds one chunk's rows at most.
//
// On PostgreSQL the server counts: handing every row to the program through
// the driver costs some thirty times the server's own pass over them. The
// period's groups come from the day counts (db/transfer_log_day_counts.h)
// or, where the log keeps none, from the server's grouping of its rows; only
// the rows the page shows (the newest failures, each terminal's newest rows)
// come over.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "db/odbc_connect.h"
#include "db/sql_dialects.h"
#include "db/sql_status.h"
#include "db/transfer_log_reader.h"
#include "db/transfer_outcome.h"
#include "platform/odbc.h"

namespace {

// The chunk [?, ?) and the rest from ?, each with or without the terminal
// as its last parameter.
constexpr char kSelect[] =
    "SELECT TrsDat, TrsUsr, TrsTyp, TrsFile, TrsTrm, TrsSta FROM KVSYSTEM.O2008TRANSPROT "
    "WHERE TrsDat >= ?";
constexpr char kUntil[] = " AND TrsDat < ?";
constexpr char kTerminal[] = " AND TrsTrm = ?";
constexpr char kOrder[] = " ORDER BY TrsDat";
// Whether a PostgreSQL table has an index that starts with TrsDat and
// holds every row (the index over the failures holds some).
constexpr char kPostgresIndexed[] =
    "SELECT count(*) FROM pg_indexes WHERE lower(schemaname) = 'kvsystem' AND "
    "lower(tablename) = 'o2008transprot' AND lower(replace(indexdef, '\"', '')) LIKE "
    "'%(trsdat%' AND indexdef NOT LIKE '% WHERE %'";
// PostgreSQL converts every stored text to UTF-8 for the reader, whatever
// client encoding the writing runs used.
constexpr char kPostgresUtf8[] = "SET client_encoding TO 'UTF8'";
// The planner cannot tell how few days a month of rows has and would sort
// the rows to count them by day (spilling to disk) unless it may hash them;
// the tables it builds hold one entry per day and per terminal.
constexpr char kPostgresHashMemory[] = "SET work_mem TO '64MB'";

struct OdbcHandles {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLHSTMT statement = SQL_NULL_HSTMT;
  SQLHSTMT rest = SQL_NULL_HSTMT;
  SQLHSTMT dayRows = SQL_NULL_HSTMT;
  SQLHSTMT dayFailures = SQL_NULL_HSTMT;
  bool connected = false;
  bool oracleStatus = false;
  bool postgres = false;
  OdbcHandles() = default;
  OdbcHandles(const OdbcHandles&) = delete;
  OdbcHandles& operator=(const OdbcHandles&) = delete;
  // Nothing was changed, so nothing is committed.
  ~OdbcHandles() {
    if (statement != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, statement);
    if (rest != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, rest);
    if (dayRows != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, dayRows);
    if (dayFailures != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, dayFailures);
    if (connected) {
      SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
      SQLDisconnect(dbc);
    }
    if (dbc != SQL_NULL_HDBC) SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    if (env != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, env);
  }
};

// The status and message of the first diagnostic record of a handle;
// reading.outOfMemory tells whether it was a memory allocation error.
int Diagnostic(SQLSMALLINT type, SQLHANDLE handle, bool oracleStatus, TransferLogReading& reading,
               std::string& message) {
  SQLCHAR state[6] = {};
  SQLINTEGER nativeError = 0;
  SQLCHAR text[1024] = {};
  SQLSMALLINT length = 0;
  if (!SQL_SUCCEEDED(SQLGetDiagRec(type, handle, 1, state, &nativeError, text,
                                   static_cast<SQLSMALLINT>(sizeof text), &length))) {
    message = "ODBC error without a diagnostic record";
    return kStatusUnmapped;
  }
  message = reinterpret_cast<const char*>(text);
  reading.outOfMemory = std::string_view(reinterpret_cast<const char*>(state)) == "HY001";
  return StatusFromOdbcDiagnostic(reinterpret_cast<const char*>(state), nativeError, message,
                                  oracleStatus);
}

SQLCHAR* Text(std::string& text) {
  return reinterpret_cast<SQLCHAR*>(text.data());
}

// Connects and prepares a read-only session; 0 or the status.
int Connect(OdbcHandles& h, const TransferLogSource& source, TransferLogReading& reading,
            std::string& message) {
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h.env))) {
    message = "no ODBC environment";
    return kStatusUnmapped;
  }
  SQLSetEnvAttr(h.env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, h.env, &h.dbc))) {
    return Diagnostic(SQL_HANDLE_ENV, h.env, false, reading, message);
  }
  if (!SQL_SUCCEEDED(OdbcConnect(h.dbc, source.databaseName, source.userName, source.password))) {
    return Diagnostic(SQL_HANDLE_DBC, h.dbc, false, reading, message);
  }
  h.connected = true;
  SQLCHAR dbmsName[128] = {};
  SQLSMALLINT length = 0;
  SQLGetInfo(h.dbc, SQL_DBMS_NAME, dbmsName, static_cast<SQLSMALLINT>(sizeof dbmsName), &length);
  const std::string_view dbms = reinterpret_cast<const char*>(dbmsName);
  h.oracleStatus = FindDialect(dbms).oracleStatus;
  h.postgres = dbms.substr(0, 10) == "PostgreSQL";
  // A driver that cannot mark the session read-only still only reads.
  SQLSetConnectAttr(h.dbc, SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY),
                    0);
  SQLSetConnectAttr(h.dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF),
                    0);
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, h.dbc, &h.statement)) ||
      !SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, h.dbc, &h.rest))) {
    return Diagnostic(SQL_HANDLE_DBC, h.dbc, h.oracleStatus, reading, message);
  }
  if (h.postgres) {
    std::string setup = kPostgresUtf8;
    if (!SQL_SUCCEEDED(SQLExecDirect(h.statement, Text(setup), SQL_NTS))) {
      return Diagnostic(SQL_HANDLE_STMT, h.statement, h.oracleStatus, reading, message);
    }
    SQLFreeStmt(h.statement, SQL_CLOSE);
  }
  return 0;
}

// Whether the server has an index on TrsDat; true where it cannot tell.
bool ServerIndexed(OdbcHandles& h) {
  if (!h.postgres) return true;
  std::string query = kPostgresIndexed;
  SQLINTEGER count = 1;
  SQLLEN length = 0;
  if (SQL_SUCCEEDED(SQLExecDirect(h.statement, Text(query), SQL_NTS)) &&
      SQL_SUCCEEDED(SQLFetch(h.statement))) {
    SQLGetData(h.statement, 1, SQL_C_SLONG, &count, sizeof count, &length);
  }
  SQLFreeStmt(h.statement, SQL_CLOSE);
  SQLEndTran(SQL_HANDLE_DBC, h.dbc, SQL_ROLLBACK);
  return count > 0;
}

// "YYYY-MM-DD HH:MM:SS" as a timestamp; false when it is not one.
bool ParseStamp(const std::string& text, SQL_TIMESTAMP_STRUCT& stamp) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute,
                  &second) != 6) {
    return false;
  }
  stamp = {};
  stamp.year = static_cast<SQLSMALLINT>(year);
  stamp.month = static_cast<SQLUSMALLINT>(month);
  stamp.day = static_cast<SQLUSMALLINT>(day);
  stamp.hour = static_cast<SQLUSMALLINT>(hour);
  stamp.minute = static_cast<SQLUSMALLINT>(minute);
  stamp.second = static_cast<SQLUSMALLINT>(second);
  return true;
}

// The timestamp as "YYYY-MM-DD HH:MM:SS" into text.
std::string_view StampText(const SQL_TIMESTAMP_STRUCT& stamp, char (&text)[32]) {
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", stamp.year % 10000,
                stamp.month % 100, stamp.day % 100, stamp.hour % 100, stamp.minute % 100,
                stamp.second % 100);
  return std::string_view(text, 19);
}

// One text column of the current row, in as many pieces as it takes: the
// driver answers SQL_SUCCESS_WITH_INFO while more of the text remains.
// False on an error.
bool TextColumn(SQLHSTMT statement, SQLUSMALLINT column, std::string& value) {
  value.clear();
  char piece[1024];
  for (;;) {
    SQLLEN length = 0;
    const SQLRETURN code = SQLGetData(statement, column, SQL_C_CHAR, piece, sizeof piece, &length);
    if (code == SQL_NO_DATA) return true;
    if (!SQL_SUCCEEDED(code)) return false;
    if (length == SQL_NULL_DATA) return true;
    const bool more = length == SQL_NO_TOTAL || length >= static_cast<SQLLEN>(sizeof piece);
    value.append(piece, more ? sizeof piece - 1 : static_cast<std::size_t>(length));
    if (code == SQL_SUCCESS) return true;
  }
}

// Hands the rows of the executed statement to take while it returns true;
// false on an error. The texts live in buffers that each row reuses.
bool FetchRows(SQLHSTMT statement, const std::function<bool(const TransferLogRow&)>& take) {
  std::string texts[5];
  char stampText[32];
  SQLRETURN code;
  while (SQL_SUCCEEDED(code = SQLFetch(statement))) {
    SQL_TIMESTAMP_STRUCT stamp{};
    SQLLEN length = 0;
    if (!SQL_SUCCEEDED(
            SQLGetData(statement, 1, SQL_C_TYPE_TIMESTAMP, &stamp, sizeof stamp, &length))) {
      return false;
    }
    for (SQLUSMALLINT i = 0; i < 5; ++i) {
      if (!TextColumn(statement, static_cast<SQLUSMALLINT>(i + 2), texts[i])) return false;
    }
    if (!take({StampText(stamp, stampText), texts[0], texts[1], texts[2], texts[3], texts[4]})) {
      return true;
    }
  }
  return code == SQL_NO_DATA;
}

// The values a range statement's parameters are bound to; they stay put
// while the statements live, and each execution reads them anew.
struct RangeParameters {
  SQL_TIMESTAMP_STRUCT from{}, until{};
  SQLLEN stampLength = sizeof(SQL_TIMESTAMP_STRUCT);
  std::string terminal;
  SQLLEN terminalLength = 0;
  SQLINTEGER limit = 0;
  SQLLEN limitLength = sizeof(SQLINTEGER);
};

// Prepares text on statement with the parameters from, until (withUntil),
// the terminal (when there is one), then the limit (withLimit); 0 or the
// status.
int PrepareRange(OdbcHandles& h, SQLHSTMT statement, std::string text, bool withUntil,
                 bool withLimit, RangeParameters& p, TransferLogReading& reading,
                 std::string& message) {
  SQLUSMALLINT next = 1;
  SQLRETURN code = SQLPrepare(statement, Text(text), SQL_NTS);
  if (SQL_SUCCEEDED(code)) {
    code = SQLBindParameter(statement, next++, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP,
                            SQL_TYPE_TIMESTAMP, 19, 0, &p.from, 0, &p.stampLength);
  }
  if (SQL_SUCCEEDED(code) && withUntil) {
    code = SQLBindParameter(statement, next++, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP,
                            SQL_TYPE_TIMESTAMP, 19, 0, &p.until, 0, &p.stampLength);
  }
  if (SQL_SUCCEEDED(code) && !p.terminal.empty()) {
    code = SQLBindParameter(statement, next++, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                            p.terminal.size(), 0, p.terminal.data(), p.terminalLength,
                            &p.terminalLength);
  }
  if (SQL_SUCCEEDED(code) && withLimit) {
    code = SQLBindParameter(statement, next, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0,
                            &p.limit, 0, &p.limitLength);
  }
  if (!SQL_SUCCEEDED(code)) {
    return Diagnostic(SQL_HANDLE_STMT, statement, h.oracleStatus, reading, message);
  }
  return 0;
}

// Checks every bound and sets up the terminal; 0 or the status.
int StartRange(const TransferLogQuery& query, RangeParameters& p, std::string& message) {
  for (const std::string& bound : query.bounds) {
    if (!ParseStamp(bound, p.from)) {
      message = "not a point in time: " + bound;
      return kStatusUnmapped;
    }
  }
  p.terminal = query.terminal;
  p.terminalLength = static_cast<SQLLEN>(p.terminal.size());
  return 0;
}

// Executes statement and hands its rows to visit, then ends the read
// transaction; 0 or the status.
int RunRange(OdbcHandles& h, SQLHSTMT statement, const TransferLogVisitor& visit,
             TransferLogReading& reading, std::string& message) {
  const auto all = [&visit](const TransferLogRow& row) {
    visit(row);
    return true;
  };
  if (!SQL_SUCCEEDED(SQLExecute(statement)) || !FetchRows(statement, all)) {
    return Diagnostic(SQL_HANDLE_STMT, statement, h.oracleStatus, reading, message);
  }
  SQLFreeStmt(statement, SQL_CLOSE);
  // Nothing was changed; ending the transaction lets go of its snapshot.
  SQLEndTran(SQL_HANDLE_DBC, h.dbc, SQL_ROLLBACK);
  return 0;
}

}  // namespace

int ReadTransferLogOdbc(const TransferLogSource& source, const TransferLogQuery& query,
                        const TransferLogVisitor& visit, TransferLogReading& reading,
                        std::string& message) {
  OdbcHandles h;
  int status = Connect(h, source, reading, message);
  if (status != 0) return status;
  reading.indexed = ServerIndexed(h);

  RangeParameters p;
  status = StartRange(query, p, message);
  if (status != 0) return status;
  const std::string filter = p.terminal.empty() ? "" : kTerminal;
  status = PrepareRange(h, h.statement, std::string(kSelect) + kUntil + filter + kOrder, true,
                        false, p, reading, message);
  if (status == 0) {
    status = PrepareRange(h, h.rest, std::string(kSelect) + filter + kOrder, false, false, p,
                          reading, message);
  }
  for (std::size_t i = 0; status == 0 && i < query.bounds.size(); ++i) {
    const bool last = i + 1 == query.bounds.size();
    ParseStamp(query.bounds[i], p.from);
    if (!last) ParseStamp(query.bounds[i + 1], p.until);
    status = RunRange(h, last ? h.rest : h.statement, visit, reading, message);
  }
  return status;
}

namespace {

// Days counted in one statement: a handful of statements for a year. A
// reader never holds a writer out on PostgreSQL, so the chunk bounds only
// what one statement reads and the driver holds.
constexpr std::size_t kDaysPerCount = 31;

// The body of the function that keeps the day counts, where its trigger is
// on and this session may read the counts (the privilege asked only of a
// table that is there: asked of a missing one it is an error).
constexpr char kPostgresDayCounts[] =
    "SELECT p.prosrc FROM pg_catalog.pg_trigger t JOIN pg_catalog.pg_class c ON c.oid = "
    "t.tgrelid JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace JOIN pg_catalog.pg_proc "
    "p ON p.oid = t.tgfoid WHERE n.nspname = 'kvsystem' AND c.relname = 'o2008transprot' AND "
    "t.tgname = 'o2008transtag_zaehlen' AND t.tgenabled <> 'D' AND CASE WHEN "
    "to_regclass('kvsystem.o2008transtag') IS NULL THEN false ELSE "
    "has_table_privilege('kvsystem.o2008transtag', 'SELECT') END";

// A chunk's groups: the rows of each day and terminal (columns TagDat,
// TagTrm, TagAnz, TagErf, TagDnl, TagDnla, TagUpl), from the day counts or,
// where there are none, counted from the rows by the server (grouping by
// hash, about the cost of its own pass over them).
std::string ChunkGroups(const TransferLogQuery& query, bool kept, bool withUntil) {
  std::string text;
  if (kept) {
    text =
        "SELECT TagDat, TagTrm, TagAnz, TagErf, TagDnl, TagDnla, TagUpl "
        "FROM KVSYSTEM.O2008TRANSTAG WHERE TagDat >= ?";
    if (withUntil) text += " AND TagDat < ?";
    if (!query.terminal.empty()) text += " AND TagTrm = ?";
    return text;
  }
  text =
      "SELECT CAST(TrsDat AS date) AS TagDat, coalesce(TrsTrm, '') AS TagTrm, count(*) AS TagAnz, "
      "sum(" +
      SuccessfulTransferSql(SqlPatternMatch::kLike) + ") AS TagErf";
  for (std::size_t i = 0; i < kCountedTypes.size(); ++i) {
    text += ", count(*) FILTER (WHERE TrsTyp = " + SqlLiteral(kCountedTypes[i]) + ") AS " +
            std::string(kCountedTypeColumns[i]);
  }
  text += " FROM KVSYSTEM.O2008TRANSPROT WHERE TrsDat >= ?";
  if (withUntil) text += kUntil;
  if (!query.terminal.empty()) text += kTerminal;
  return text + " GROUP BY 1, 2";
}

// The server folds a chunk's groups into what the page needs of it, some
// thirty times fewer rows over the driver: each day's counts (kind 0), and
// each terminal's (kind 1) with the newest day that has a row, a success
// and a row of each type, and its rows after that success's day.
std::string CountSelect(const TransferLogQuery& query, bool kept, bool withUntil) {
  const char* day = "to_char(%s, 'YYYY-MM-DD')";
  const auto dayText = [day](const std::string& of) {
    std::string text = day;
    return text.replace(text.find("%s"), 2, of);
  };
  std::string text = "WITH c AS (" + ChunkGroups(query, kept, withUntil) +
                     "), s AS (SELECT c.*, max(TagDat) FILTER (WHERE TagErf > 0) OVER "
                     "(PARTITION BY TagTrm) AS succ FROM c) "
                     "SELECT 0, " +
                     dayText("TagDat") +
                     ", '', sum(TagAnz), sum(TagErf), NULL, NULL, NULL, NULL, NULL, 0 "
                     "FROM c GROUP BY TagDat UNION ALL SELECT 1, NULL, TagTrm, sum(TagAnz), "
                     "sum(TagErf), " +
                     dayText("max(TagDat)") + ", " + dayText("succ");
  for (const std::string_view column : kCountedTypeColumns) {
    text += ", " + dayText("max(TagDat) FILTER (WHERE " + std::string(column) + " > 0)");
  }
  return text +
         ", coalesce(sum(TagAnz) FILTER (WHERE succ IS NULL OR TagDat > succ), 0) "
         "FROM s GROUP BY TagTrm, succ";
}

// Hands every group of the executed count statement to count; false on an
// error.
bool FetchCounts(SQLHSTMT statement, const TransferLogCountVisitor& count) {
  // Day, terminal, newest day, success day, a day per type.
  std::string texts[4 + kCountedTypes.size()];
  TransferLogCount group;
  SQLRETURN code;
  while (SQL_SUCCEEDED(code = SQLFetch(statement))) {
    SQLINTEGER kind = 0;
    SQLBIGINT numbers[3] = {};
    SQLLEN length = 0;
    bool ok = SQL_SUCCEEDED(SQLGetData(statement, 1, SQL_C_SLONG, &kind, sizeof kind, &length)) &&
              TextColumn(statement, 2, texts[0]) && TextColumn(statement, 3, texts[1]);
    for (SQLUSMALLINT i = 0; ok && i < 2; ++i) {
      ok = SQL_SUCCEEDED(SQLGetData(statement, static_cast<SQLUSMALLINT>(4 + i), SQL_C_SBIGINT,
                                    &numbers[i], sizeof numbers[i], &length));
    }
    for (std::size_t i = 2; ok && i < std::size(texts); ++i) {
      ok = TextColumn(statement, static_cast<SQLUSMALLINT>(4 + i), texts[i]);
    }
    ok = ok && SQL_SUCCEEDED(SQLGetData(statement, static_cast<SQLUSMALLINT>(4 + std::size(texts)),
                                        SQL_C_SBIGINT, &numbers[2], sizeof numbers[2], &length));
    if (!ok) return false;
    group.terminalGroup = kind == 1;
    group.day = texts[0];
    group.terminal = texts[1];
    group.transfers = static_cast<long>(numbers[0]);
    group.successes = static_cast<long>(numbers[1]);
    group.newestDay = texts[2];
    group.successDay = texts[3];
    for (std::size_t i = 0; i < kCountedTypes.size(); ++i) group.typeDay[i] = texts[4 + i];
    group.afterSuccess = static_cast<long>(numbers[2]);
    count(group);
  }
  return code == SQL_NO_DATA;
}

// Whether the day counts are kept, readable, and counted by this
// version's rule (its trigger function's text).
bool DayCountsKept(OdbcHandles& h) {
  std::string query = kPostgresDayCounts;
  std::string body;
  const bool found = SQL_SUCCEEDED(SQLExecDirect(h.statement, Text(query), SQL_NTS)) &&
                     SQL_SUCCEEDED(SQLFetch(h.statement)) && TextColumn(h.statement, 1, body);
  SQLFreeStmt(h.statement, SQL_CLOSE);
  SQLEndTran(SQL_HANDLE_DBC, h.dbc, SQL_ROLLBACK);
  return found && body == DayCountsCodes(DayCountsDatabase::kPostgres).front().text;
}

// Executes statement with visit taking its rows newest first, then ends
// the read transaction; 0 or the status.
int RunNewest(OdbcHandles& h, SQLHSTMT statement, bool failures,
              const TransferLogNewerVisitor& visit, TransferLogReading& reading,
              std::string& message) {
  // A day's rows stop where the caller wants no more of them.
  const auto take = [&visit, failures](const TransferLogRow& row) {
    return visit(row, failures) || failures;
  };
  if (!SQL_SUCCEEDED(SQLExecute(statement)) || !FetchRows(statement, take)) {
    return Diagnostic(SQL_HANDLE_STMT, statement, h.oracleStatus, reading, message);
  }
  SQLFreeStmt(statement, SQL_CLOSE);
  SQLEndTran(SQL_HANDLE_DBC, h.dbc, SQL_ROLLBACK);
  return 0;
}

// Prepares the count statements (a chunk, and the rest from tomorrow on),
// a day's rows newest first and the newest failures; 0 or the status.
int PrepareCounting(OdbcHandles& h, const TransferLogQuery& query, bool kept, RangeParameters& p,
                    TransferLogReading& reading, std::string& message) {
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, h.dbc, &h.dayRows)) ||
      !SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, h.dbc, &h.dayFailures))) {
    return Diagnostic(SQL_HANDLE_DBC, h.dbc, h.oracleStatus, reading, message);
  }
  const std::string range = std::string(kSelect) + kUntil + (p.terminal.empty() ? "" : kTerminal);
  int status = PrepareRange(h, h.statement, CountSelect(query, kept, true), true, false, p, reading,
                            message);
  if (status == 0) {
    status =
        PrepareRange(h, h.rest, CountSelect(query, kept, false), false, false, p, reading, message);
  }
  if (status == 0) {
    status = PrepareRange(h, h.dayRows, range + " ORDER BY TrsDat DESC", true, false, p, reading,
                          message);
  }
  if (status == 0) {
    // Word for word the condition of the index over the failures.
    status = PrepareRange(h, h.dayFailures,
                          range + " AND " + FailureConditionSql(DayCountsDatabase::kPostgres) +
                              " ORDER BY TrsDat DESC LIMIT ?",
                          true, true, p, reading, message);
  }
  return status;
}

// The counts: the period's days in chunks, then the days after it, each
// chunk its own read transaction; 0 or the status.
int RunCounts(OdbcHandles& h, const std::vector<std::string>& bounds,
              const TransferLogCountVisitor& count, RangeParameters& p, TransferLogReading& reading,
              std::string& message) {
  const std::size_t days = bounds.size() - 1;
  for (std::size_t i = 0;; i = std::min(i + kDaysPerCount, days)) {
    const bool last = i == days;
    ParseStamp(bounds[i], p.from);
    if (!last) ParseStamp(bounds[std::min(i + kDaysPerCount, days)], p.until);
    const SQLHSTMT statement = last ? h.rest : h.statement;
    if (!SQL_SUCCEEDED(SQLExecute(statement)) || !FetchCounts(statement, count)) {
      return Diagnostic(SQL_HANDLE_STMT, statement, h.oracleStatus, reading, message);
    }
    SQLFreeStmt(statement, SQL_CLOSE);
    SQLEndTran(SQL_HANDLE_DBC, h.dbc, SQL_ROLLBACK);
    if (last) return 0;
  }
}

// The newest failures, then the days the caller names; 0 or the status.
int RunNewer(OdbcHandles& h, const std::vector<std::string>& bounds,
             const TransferLogNeedQuestion& need, const TransferLogNewerVisitor& visit,
             RangeParameters& p, TransferLogReading& reading, std::string& message) {
  int status = 0;
  TransferLogNeed wanted = need();
  if (wanted.failures > 0) {
    if (!ParseStamp(wanted.failuresFrom + " 00:00:00", p.from)) ParseStamp(bounds[0], p.from);
    ParseStamp(bounds.back(), p.until);
    p.limit = static_cast<SQLINTEGER>(std::min<std::size_t>(wanted.failures, 0x7FFFFFFF));
    status = RunNewest(h, h.dayFailures, true, visit, reading, message);
    wanted = need();
  }
  for (; status == 0 && !wanted.day.empty(); wanted = need()) {
    ParseStamp(wanted.day + " 00:00:00", p.from);
    ParseStamp(NextDayStart(wanted.day, bounds), p.until);
    status = RunNewest(h, h.dayRows, false, visit, reading, message);
  }
  return status;
}

}  // namespace

int ReadTransferLogCountsOdbc(const TransferLogSource& source, const TransferLogQuery& query,
                              const TransferLogCountVisitor& count,
                              const TransferLogNeedQuestion& need,
                              const TransferLogNewerVisitor& visit, TransferLogReading& reading,
                              std::string& message) {
  OdbcHandles h;
  int status = Connect(h, source, reading, message);
  if (status != 0) return status;
  // Other servers count as the program would: it reads their rows.
  if (!h.postgres) return kTransferLogCountsUnsupported;
  reading.indexed = ServerIndexed(h);
  const bool kept = DayCountsKept(h);
  reading.dayCountsMissing = !kept;
  std::string hashMemory = kPostgresHashMemory;
  if (!SQL_SUCCEEDED(SQLExecDirect(h.statement, Text(hashMemory), SQL_NTS))) {
    return Diagnostic(SQL_HANDLE_STMT, h.statement, h.oracleStatus, reading, message);
  }
  SQLFreeStmt(h.statement, SQL_CLOSE);
  // The setting belongs to the session once committed.
  SQLEndTran(SQL_HANDLE_DBC, h.dbc, SQL_COMMIT);

  RangeParameters p;
  status = StartRange(query, p, message);
  if (status == 0) status = PrepareCounting(h, query, kept, p, reading, message);
  if (status == 0) status = RunCounts(h, query.bounds, count, p, reading, message);
  if (status == 0) status = RunNewer(h, query.bounds, need, visit, p, reading, message);
  return status;
}
