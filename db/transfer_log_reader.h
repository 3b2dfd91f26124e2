// Reading the transfer log back: the rows of O2008TRANSPROT since a moment,
// through the same settings file and the same back ends as the run that
// writes them (an SQLite file for "sqlite:" names, an ODBC data source
// otherwise). Reading is read-only and never holds a writer out for long:
// the period is read in chunks, one short SELECT with bound parameters each,
// and a row goes to the caller as it comes instead of being gathered, so
// neither the time a writer waits nor the memory grows with the log.
#ifndef DATENSCHLEUSE_DB_TRANSFER_LOG_READER_H
#define DATENSCHLEUSE_DB_TRANSFER_LOG_READER_H

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "db/transfer_log_day_counts.h"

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
  // The log could keep day counts (SQLite, PostgreSQL) but has none (or the
  // reader may not read them), so its rows were counted.
  bool dayCountsMissing = false;
};

// Takes one row; the rows come oldest first.
using TransferLogVisitor = std::function<void(const TransferLogRow&)>;

// A group of the day counts (db/transfer_log_day_counts.h): a day's rows
// of every terminal (terminalGroup false), or a terminal's rows over one or
// more days: its counts, the newest of those days with a row, with a
// success and with a row of each counted type (kCountedTypes; empty where
// there is none), and its rows on the days after that success's day (all
// of them without a success). A terminal's group of a single day names the
// day and counts into it as well. Texts are borrowed like a row's.
struct TransferLogCount {
  bool terminalGroup = true;
  std::string_view day;       // "YYYY-MM-DD"; empty for a terminal's group of several days
  std::string_view terminal;  // as stored
  long transfers = 0, successes = 0;
  std::string_view newestDay, successDay;
  std::array<std::string_view, kCountedTypes.size()> typeDay{};
  long afterSuccess = 0;
};

// What the caller still needs after the counts: the newest `failures`
// failures of the period, all of them dated on or after failuresFrom
// ("YYYY-MM-DD"); then, asked again after each, the rows of one more day,
// newest first (empty: none).
struct TransferLogNeed {
  std::size_t failures = 0;
  std::string failuresFrom;
  std::string day;
};

using TransferLogCountVisitor = std::function<void(const TransferLogCount&)>;
using TransferLogNeedQuestion = std::function<TransferLogNeed()>;
// Takes a failure (failure true) or a row of the day asked for, newest
// first; for a day's row, returns whether more of that day are wanted.
using TransferLogNewerVisitor = std::function<bool(const TransferLogRow&, bool failure)>;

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

// Reads the period of query (its bounds: one day each, the last from
// tomorrow on) from the day counts: hands count the groups of the period's
// days and of the days after it, a terminal's groups oldest first (each
// group within one chunk of the bounds, none across today's end); then asks
// need and hands
// visit the newest failures it names, then the rows of each day it names,
// until it names none. Returns 0; kTransferLogCountsUnsupported, having
// read nothing, when the log keeps no day counts (and the database would
// count its rows no faster than the caller: read them with ReadTransferLog
// instead); or a failure as ReadTransferLog.
inline constexpr int kTransferLogCountsUnsupported = 1;
int ReadTransferLogCounts(const TransferLogSource& source, const TransferLogQuery& query,
                          const TransferLogCountVisitor& count, const TransferLogNeedQuestion& need,
                          const TransferLogNewerVisitor& visit, TransferLogReading& reading,
                          std::string& message);

// The start of the day after day ("YYYY-MM-DD") among query's bounds: the
// end of that day's chunk (the last bound for a day past them).
std::string NextDayStart(std::string_view day, const std::vector<std::string>& bounds);

// The back ends behind ReadTransferLog and ReadTransferLogCounts.
int ReadTransferLogSqlite(std::string_view path, const TransferLogQuery& query,
                          const TransferLogVisitor& visit, TransferLogReading& reading,
                          std::string& message);
int ReadTransferLogOdbc(const TransferLogSource& source, const TransferLogQuery& query,
                        const TransferLogVisitor& visit, TransferLogReading& reading,
                        std::string& message);
int ReadTransferLogCountsSqlite(std::string_view path, const TransferLogQuery& query,
                                const TransferLogCountVisitor& count,
                                const TransferLogNeedQuestion& need,
                                const TransferLogNewerVisitor& visit, TransferLogReading& reading,
                                std::string& message);
int ReadTransferLogCountsOdbc(const TransferLogSource& source, const TransferLogQuery& query,
                              const TransferLogCountVisitor& count,
                              const TransferLogNeedQuestion& need,
                              const TransferLogNewerVisitor& visit, TransferLogReading& reading,
                              std::string& message);

#endif  // DATENSCHLEUSE_DB_TRANSFER_LOG_READER_H
