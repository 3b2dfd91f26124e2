// Reading a transfer log through ODBC: the table KVSYSTEM.O2008TRANSPROT of
// the data source, on a read-only session. Each chunk of the period is one
// execution of a prepared statement, rolled back after it, so no snapshot or
// lock outlives a chunk, and the driver holds one chunk's rows at most.
#include <cstdio>
#include <string>

#include "db/odbc_connect.h"
#include "db/sql_dialects.h"
#include "db/sql_status.h"
#include "db/transfer_log_reader.h"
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
// Whether a PostgreSQL table has an index that starts with TrsDat.
constexpr char kPostgresIndexed[] =
    "SELECT count(*) FROM pg_indexes WHERE lower(schemaname) = 'kvsystem' AND "
    "lower(tablename) = 'o2008transprot' AND lower(replace(indexdef, '\"', '')) LIKE "
    "'%(trsdat%'";
// PostgreSQL converts every stored text to UTF-8 for the reader, whatever
// client encoding the writing runs used.
constexpr char kPostgresUtf8[] = "SET client_encoding TO 'UTF8'";

struct OdbcHandles {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLHSTMT statement = SQL_NULL_HSTMT;
  SQLHSTMT rest = SQL_NULL_HSTMT;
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

// Hands every row of the executed statement to visit; false on an error.
// The texts live in buffers that each row reuses.
bool FetchRows(SQLHSTMT statement, const TransferLogVisitor& visit) {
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
    visit({StampText(stamp, stampText), texts[0], texts[1], texts[2], texts[3], texts[4]});
  }
  return code == SQL_NO_DATA;
}

}  // namespace

int ReadTransferLogOdbc(const TransferLogSource& source, const TransferLogQuery& query,
                        const TransferLogVisitor& visit, TransferLogReading& reading,
                        std::string& message) {
  OdbcHandles h;
  int status = Connect(h, source, reading, message);
  if (status != 0) return status;
  reading.indexed = ServerIndexed(h);

  SQL_TIMESTAMP_STRUCT from{}, until{};
  for (const std::string& bound : query.bounds) {
    if (!ParseStamp(bound, from)) {
      message = "not a point in time: " + bound;
      return kStatusUnmapped;
    }
  }
  SQLLEN stampLength = sizeof from;
  std::string terminal = query.terminal;
  SQLLEN terminalLength = static_cast<SQLLEN>(terminal.size());
  const std::string filter = terminal.empty() ? "" : kTerminal;
  std::string chunkSelect = std::string(kSelect) + kUntil + filter + kOrder;
  std::string restSelect = std::string(kSelect) + filter + kOrder;
  // Parameters: from, until (the chunk only), then the terminal.
  for (SQLHSTMT statement : {h.statement, h.rest}) {
    const bool chunk = statement == h.statement;
    std::string& text = chunk ? chunkSelect : restSelect;
    SQLUSMALLINT next = 1;
    SQLRETURN code = SQLPrepare(statement, Text(text), SQL_NTS);
    if (SQL_SUCCEEDED(code)) {
      code = SQLBindParameter(statement, next++, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP,
                              SQL_TYPE_TIMESTAMP, 19, 0, &from, 0, &stampLength);
    }
    if (SQL_SUCCEEDED(code) && chunk) {
      code = SQLBindParameter(statement, next++, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP,
                              SQL_TYPE_TIMESTAMP, 19, 0, &until, 0, &stampLength);
    }
    if (SQL_SUCCEEDED(code) && !terminal.empty()) {
      code = SQLBindParameter(statement, next, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                              terminal.size(), 0, terminal.data(), terminalLength, &terminalLength);
    }
    if (!SQL_SUCCEEDED(code)) {
      return Diagnostic(SQL_HANDLE_STMT, statement, h.oracleStatus, reading, message);
    }
  }

  for (std::size_t i = 0; i < query.bounds.size(); ++i) {
    const bool last = i + 1 == query.bounds.size();
    ParseStamp(query.bounds[i], from);
    if (!last) ParseStamp(query.bounds[i + 1], until);
    const SQLHSTMT statement = last ? h.rest : h.statement;
    if (!SQL_SUCCEEDED(SQLExecute(statement)) || !FetchRows(statement, visit)) {
      return Diagnostic(SQL_HANDLE_STMT, statement, h.oracleStatus, reading, message);
    }
    SQLFreeStmt(statement, SQL_CLOSE);
    // Nothing was changed; ending the transaction lets go of its snapshot.
    SQLEndTran(SQL_HANDLE_DBC, h.dbc, SQL_ROLLBACK);
  }
  return 0;
}
