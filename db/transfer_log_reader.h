// Reading the transfer log back: the rows of O2008TRANSPROT since a moment,
// through the same settings file and the same back ends as the run that
// writes them (an SQLite file for "sqlite:" names, an ODBC data source
// otherwise). Reading is read-only and never holds a writer out for long:
// the period is read in chunks, one short SELECT with bound parameters each,
// and a row goes to the caller as it comes instead of being gathered, so
// neither the time a writer waits nor the memory grows with the log.
#ifndef DATENSCHLEUSE_DB_TRANSFER_LOG_READER_H
#define DATENSCHLEUSE_DB_TRANSFER_LOG_READER_H

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// One row, texts as the database hands them out: UTF-8 from PostgreSQL and
// from newer SQLite files, possibly Windows-1252 from older rows (the reader
// does not guess; see TransferLogText in the report). The texts are borrowed:
// they stay valid only during the call that hands the row over.
struct TransferLogRow {
  std::string_view trsDat;  // "YYYY-MM-DD HH:MM:SS", the database's local time
  std::string_view trsUsr, trsTyp, trsFile, trsTrm, trsSta;
};

struct TransferLogQuery {
  // The chunk bounds, ascending, "YYYY-MM-DD HH:MM:SS": the rows at or after
  // bounds[0] are read in the chunks [bounds[i], bounds[i+1]) and a last one
  // from the last bound on, each in a statement (a read transaction) of its
  // own. At least one bound.
  std::vector<std::string> bounds;
  std::string terminal;  // UTF-8; empty: every terminal
};

// What the reading found out about the log besides its rows.
struct TransferLogReading {
  bool indexed = true;       // false: no index on TrsDat, every chunk read the table
  bool outOfMemory = false;  // the failure was a lack of memory or temporary space
};

// Takes one row; the rows come oldest first.
using TransferLogVisitor = std::function<void(const TransferLogRow&)>;

// The counting the database can do itself, where the back end lets it (see
// ReadTransferLogCounts).
struct TransferLogCountQuery {
  TransferLogQuery rows;  // the chunks: one day each, the last from tomorrow on
  // An SQL expression over the row's columns, 1 for a success, 0 otherwise.
  std::string successSql;
  // The transfer types whose last row each terminal's counts give the time of.
  std::vector<std::string> types;
};

// The counts of a group of rows: of a day (terminal empty, terminalGroup
// false) or of a terminal within one chunk (day empty). Times are
// "YYYY-MM-DD HH:MM:SS", empty where no row had one; lastOfType follows
// TransferLogCountQuery::types. Texts are borrowed like a row's.
struct TransferLogCount {
  bool terminalGroup = false;
  std::string_view day;  // "YYYY-MM-DD"
  std::string_view terminal;
  long transfers = 0, successes = 0;
  std::string_view lastTransfer, lastSuccess;
  std::vector<std::string_view> lastOfType;
};

// What the caller still needs after the counts, asked before each older day:
// every row of the day, newest first; only its failures (at most `failures`);
// or nothing more.
struct TransferLogNeed {
  bool rows = false;
  std::size_t failures = 0;
};

using TransferLogCountVisitor = std::function<void(const TransferLogCount&)>;
using TransferLogNeedQuestion = std::function<TransferLogNeed()>;

// The credentials a run would use, read from the settings file with the
// session's rules: user name and password cut to 199 characters, a database
// name used only when it has 1 to 41 characters. Texts are Windows-1252.
struct TransferLogSource {
  std::string userName, password, databaseName;
};
TransferLogSource ReadTransferLogSource(std::string_view settingsPath);

// Hands every row that matches query to visit, oldest first (rows of the
// same second in the order the database gives them). Returns 0, or the
// status of the failing step (the negative Oracle number, as the run's
// failure line gives it) with the database's own words in message (UTF-8);
// rows handed over before a failure stay handed over.
int ReadTransferLog(const TransferLogSource& source, const TransferLogQuery& query,
                    const TransferLogVisitor& visit, TransferLogReading& reading,
                    std::string& message);

// Lets the database count the rows of query's chunks by day and by terminal
// (the counts to count), then walks the period's days newest first, asking
// need before each, and hands visit the rows or the failures of the day that
// need asks for, newest first, until it asks for nothing more. Returns 0;
// kTransferLogCountsUnsupported, having read nothing, when the back end
// counts no faster than the caller would (SQLite: its grouping sorts; read
// the rows with ReadTransferLog instead); or a failure as ReadTransferLog.
inline constexpr int kTransferLogCountsUnsupported = 1;
int ReadTransferLogCounts(const TransferLogSource& source, const TransferLogCountQuery& query,
                          const TransferLogCountVisitor& count, const TransferLogNeedQuestion& need,
                          const TransferLogVisitor& visit, TransferLogReading& reading,
                          std::string& message);

// The back ends behind ReadTransferLog and ReadTransferLogCounts.
int ReadTransferLogSqlite(std::string_view path, const TransferLogQuery& query,
                          const TransferLogVisitor& visit, TransferLogReading& reading,
                          std::string& message);
int ReadTransferLogOdbc(const TransferLogSource& source, const TransferLogQuery& query,
                        const TransferLogVisitor& visit, TransferLogReading& reading,
                        std::string& message);
int ReadTransferLogCountsOdbc(const TransferLogSource& source, const TransferLogCountQuery& query,
                              const TransferLogCountVisitor& count,
                              const TransferLogNeedQuestion& need, const TransferLogVisitor& visit,
                              TransferLogReading& reading, std::string& message);

#endif  // DATENSCHLEUSE_DB_TRANSFER_LOG_READER_H
