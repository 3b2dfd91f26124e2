// Reading an SQLite transfer log: the file is opened read-only and never
// created; a missing file or table is an error, not an empty log.
//
// Each chunk of the period is one statement in autocommit mode, so the
// shared lock that keeps a writing run from committing lasts one chunk (a
// day of rows through the index on TrsDat), never the whole period. Sorting
// and any other temporary storage stay in memory: the index gives the order,
// and without it a chunk's sort is small; TMPDIR is never touched.
//
// A log with day counts is counted from them, a month of groups per
// statement; then come the newest failures (through the index over the
// failures) and the rows of the few days the page still needs, each day's
// newest first and only as far as they are needed.
#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <string>

#include "db/sql_status.h"
#include "db/transfer_log_day_counts.h"
#include "db/transfer_log_reader.h"
#include "platform/cp1252.h"

namespace {

// rowid keeps the rows of one second in the order they were written.
constexpr char kSelectChunk[] =
    "SELECT TrsDat, TrsUsr, TrsTyp, TrsFile, TrsTrm, TrsSta FROM O2008TRANSPROT "
    "WHERE TrsDat >= ?1 AND TrsDat < ?2 AND (?3 IS NULL OR TrsTrm = ?3) ORDER BY TrsDat, rowid";
constexpr char kSelectRest[] =
    "SELECT TrsDat, TrsUsr, TrsTyp, TrsFile, TrsTrm, TrsSta FROM O2008TRANSPROT "
    "WHERE TrsDat >= ?1 AND (?3 IS NULL OR TrsTrm = ?3) ORDER BY TrsDat, rowid";
// Another run may be writing the file; it holds the lock for one insert.
constexpr int kBusyTimeoutMs = 10000;

struct CloseDb {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct Finalize {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Db = std::unique_ptr<sqlite3, CloseDb>;
using Statement = std::unique_ptr<sqlite3_stmt, Finalize>;

std::string_view Column(sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  return text == nullptr
             ? std::string_view()
             : std::string_view(text,
                                static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
}

// The status and message of a failed step on db (or of the open itself).
int Fail(sqlite3* db, int code, TransferLogReading& reading, std::string& message) {
  message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
  const int extended = db != nullptr ? sqlite3_extended_errcode(db) : code;
  reading.outOfMemory = (extended & 0xFF) == SQLITE_NOMEM || (extended & 0xFF) == SQLITE_FULL;
  return StatusFromSqliteCode(extended, message);
}

Statement Prepare(sqlite3* db, const char* text, int& code) {
  sqlite3_stmt* statement = nullptr;
  code = sqlite3_prepare_v2(db, text, -1, &statement, nullptr);
  return Statement(statement);
}

// Whether SQLite reads a chunk through an index (its plan searches instead
// of scanning the table).
bool ReadsThroughIndex(sqlite3* db) {
  const std::string explain = std::string("EXPLAIN QUERY PLAN ") + kSelectChunk;
  int code = SQLITE_OK;
  Statement plan = Prepare(db, explain.c_str(), code);
  bool indexed = false;
  while (code == SQLITE_OK && sqlite3_step(plan.get()) == SQLITE_ROW) {
    const std::string_view detail = Column(plan.get(), 3);
    if (detail.find("INDEX") != std::string_view::npos) indexed = true;
  }
  return indexed;
}

// Binds one chunk's bounds (an empty until: none) and the terminal, and
// hands the chunk's rows to visit; SQLITE_DONE or the failing code.
int ReadChunk(sqlite3_stmt* statement, const std::string& from, const std::string& until,
              const TransferLogQuery& query, const TransferLogVisitor& visit) {
  sqlite3_reset(statement);
  sqlite3_bind_text(statement, 1, from.data(), static_cast<int>(from.size()), SQLITE_STATIC);
  if (!until.empty()) {
    sqlite3_bind_text(statement, 2, until.data(), static_cast<int>(until.size()), SQLITE_STATIC);
  }
  if (query.terminal.empty()) {
    sqlite3_bind_null(statement, 3);
  } else {
    sqlite3_bind_text(statement, 3, query.terminal.data(), static_cast<int>(query.terminal.size()),
                      SQLITE_STATIC);
  }
  int code;
  while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
    visit({Column(statement, 0), Column(statement, 1), Column(statement, 2), Column(statement, 3),
           Column(statement, 4), Column(statement, 5)});
  }
  // Ends the statement's read transaction before the next chunk begins.
  const int ended = sqlite3_reset(statement);
  return code == SQLITE_DONE ? (ended == SQLITE_OK ? SQLITE_DONE : ended) : code;
}

}  // namespace

namespace {

// Opens the log read-only (the run's path rules: backslashes separate, the
// name is Windows-1252); SQLITE_OK or the failing code.
int OpenLog(std::string_view path, Db& db) {
  std::string slashed(path);
  for (char& c : slashed) {
    if (c == '\\') c = '/';
  }
  std::string fileName;
  Cp1252ToUtf8(slashed, fileName);
  // One thread uses the connection: no mutex around each column read.
  sqlite3* opened = nullptr;
  const int code = sqlite3_open_v2(fileName.c_str(), &opened,
                                   SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  db.reset(opened);
  if (code != SQLITE_OK) return code;
  sqlite3_extended_result_codes(opened, 1);
  sqlite3_busy_timeout(opened, kBusyTimeoutMs);
  // Temporary storage in memory: a full TMPDIR cannot fail the report, and
  // what a chunk needs is small.
  sqlite3_exec(opened, "PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr);
  sqlite3_exec(opened, "PRAGMA mmap_size = 1073741824", nullptr, nullptr, nullptr);
  return SQLITE_OK;
}

}  // namespace

int ReadTransferLogSqlite(std::string_view path, const TransferLogQuery& query,
                          const TransferLogVisitor& visit, TransferLogReading& reading,
                          std::string& message) {
  Db db;
  int code = OpenLog(path, db);
  if (code != SQLITE_OK) return Fail(db.get(), code, reading, message);

  const Statement chunk = Prepare(db.get(), kSelectChunk, code);
  if (code != SQLITE_OK) return Fail(db.get(), code, reading, message);
  const Statement rest = Prepare(db.get(), kSelectRest, code);
  if (code != SQLITE_OK) return Fail(db.get(), code, reading, message);
  reading.indexed = ReadsThroughIndex(db.get());

  const std::vector<std::string>& bounds = query.bounds;
  for (std::size_t i = 0; i < bounds.size(); ++i) {
    const bool last = i + 1 == bounds.size();
    code = ReadChunk(last ? rest.get() : chunk.get(), bounds[i], last ? "" : bounds[i + 1], query,
                     visit);
    if (code != SQLITE_DONE) return Fail(db.get(), code, reading, message);
  }
  return 0;
}

namespace {

// The day counts are there when their table is and all three triggers are,
// each with the text this version gives it: a log whose counts an operator
// began to set up and broke off, or that counts by an older rule, is read
// by its rows.
constexpr char kDayCountsTable[] =
    "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'O2008TRANSTAG'";
constexpr char kDayCountsTrigger[] =
    "SELECT sql FROM sqlite_master WHERE type = 'trigger' AND tbl_name = 'O2008TRANSPROT' AND "
    "name = ?1";
constexpr char kCountColumns[] =
    "SELECT TagDat, TagTrm, TagAnz, TagErf, TagDnl, TagDnla, TagUpl FROM O2008TRANSTAG ";
constexpr char kCountsChunk[] =
    "WHERE TagDat >= ?1 AND TagDat < ?2 AND (?3 IS NULL OR TagTrm = ?3) ORDER BY TagDat";
constexpr char kCountsRest[] = "WHERE TagDat >= ?1 AND (?3 IS NULL OR TagTrm = ?3) ORDER BY TagDat";
// Days counted in one statement: the read lock lasts a month of groups.
constexpr std::size_t kDaysPerCount = 31;
constexpr char kSelectNewest[] =
    "SELECT TrsDat, TrsUsr, TrsTyp, TrsFile, TrsTrm, TrsSta FROM O2008TRANSPROT WHERE ";
constexpr char kNewestRange[] =
    "TrsDat >= ?1 AND TrsDat < ?2 AND (?3 IS NULL OR TrsTrm = ?3) ORDER BY TrsDat DESC, "
    "rowid DESC";

bool DayCountsKept(sqlite3* db, int& code) {
  const Statement table = Prepare(db, kDayCountsTable, code);
  if (code != SQLITE_OK) return false;
  code = sqlite3_step(table.get());
  if (code != SQLITE_ROW) return false;
  code = SQLITE_OK;
  if (sqlite3_column_int(table.get(), 0) != 1) return false;
  const Statement trigger = Prepare(db, kDayCountsTrigger, code);
  if (code != SQLITE_OK) return false;
  for (const DayCountsCode& expected : DayCountsCodes(DayCountsDatabase::kSqlite)) {
    sqlite3_reset(trigger.get());
    sqlite3_bind_text(trigger.get(), 1, expected.name.data(),
                      static_cast<int>(expected.name.size()), SQLITE_STATIC);
    code = sqlite3_step(trigger.get());
    if (code != SQLITE_ROW && code != SQLITE_DONE) return false;
    const bool same = code == SQLITE_ROW && Column(trigger.get(), 0) == expected.text;
    code = SQLITE_OK;
    if (!same) return false;
  }
  return true;
}

void BindText(sqlite3_stmt* statement, int index, std::string_view text) {
  sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

// Binds from, until (when the statement has it) and the terminal.
void BindRange(sqlite3_stmt* statement, std::string_view from, std::string_view until,
               const std::string& terminal) {
  sqlite3_reset(statement);
  BindText(statement, 1, from);
  if (!until.empty()) BindText(statement, 2, until);
  if (terminal.empty()) {
    sqlite3_bind_null(statement, 3);
  } else {
    BindText(statement, 3, terminal);
  }
}

// Hands the groups of the executed count statement to count; SQLITE_DONE
// or the failing code, the read transaction ended.
int CountChunk(sqlite3_stmt* statement, const TransferLogCountVisitor& count) {
  TransferLogCount group;
  int code;
  while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
    // A terminal's group of one day.
    group.day = Column(statement, 0);
    group.terminal = Column(statement, 1);
    group.transfers = static_cast<long>(sqlite3_column_int64(statement, 2));
    group.successes = static_cast<long>(sqlite3_column_int64(statement, 3));
    group.newestDay = group.day;
    group.successDay = group.successes > 0 ? group.day : std::string_view();
    for (std::size_t i = 0; i < group.typeDay.size(); ++i) {
      const bool typed = sqlite3_column_int64(statement, 4 + static_cast<int>(i)) > 0;
      group.typeDay[i] = typed ? group.day : std::string_view();
    }
    group.afterSuccess = group.successes > 0 ? 0 : group.transfers;
    count(group);
  }
  const int ended = sqlite3_reset(statement);
  return code == SQLITE_DONE ? (ended == SQLITE_OK ? SQLITE_DONE : ended) : code;
}

// Hands the rows of the executed newest-first statement to visit while it
// wants more (failures: all of them); SQLITE_DONE or the failing code.
int NewestRows(sqlite3_stmt* statement, bool failures, const TransferLogNewerVisitor& visit) {
  int code;
  while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
    const bool more = visit({Column(statement, 0), Column(statement, 1), Column(statement, 2),
                             Column(statement, 3), Column(statement, 4), Column(statement, 5)},
                            failures);
    if (!more && !failures) {
      code = SQLITE_DONE;
      break;
    }
  }
  const int ended = sqlite3_reset(statement);
  return code == SQLITE_DONE ? (ended == SQLITE_OK ? SQLITE_DONE : ended) : code;
}

// The counts of the period's days, a month at a time, then of the days
// after it (the day counts are keyed by the day alone); SQLITE_DONE or the
// failing code.
int CountPeriod(sqlite3_stmt* chunk, sqlite3_stmt* rest, const TransferLogQuery& query,
                const TransferLogCountVisitor& count) {
  const std::vector<std::string>& bounds = query.bounds;
  const std::size_t days = bounds.size() - 1;
  for (std::size_t i = 0;; i = std::min(i + kDaysPerCount, days)) {
    const bool last = i == days;
    const std::string_view until =
        last ? std::string_view() : std::string_view(bounds[std::min(i + kDaysPerCount, days)]);
    sqlite3_stmt* statement = last ? rest : chunk;
    BindRange(statement, std::string_view(bounds[i]).substr(0, 10), until.substr(0, 10),
              query.terminal);
    const int code = CountChunk(statement, count);
    if (code != SQLITE_DONE || last) return code;
  }
}

// The newest failures, then the days the caller names; SQLITE_DONE or the
// failing code.
int ReadNewer(sqlite3_stmt* failures, sqlite3_stmt* dayRows, const TransferLogQuery& query,
              const TransferLogNeedQuestion& need, const TransferLogNewerVisitor& visit) {
  TransferLogNeed wanted = need();
  if (wanted.failures > 0) {
    const std::string from = wanted.failuresFrom + " 00:00:00";
    BindRange(failures, from, query.bounds.back(), query.terminal);
    sqlite3_bind_int64(failures, 4, static_cast<sqlite3_int64>(wanted.failures));
    const int code = NewestRows(failures, true, visit);
    if (code != SQLITE_DONE) return code;
    wanted = need();
  }
  for (; !wanted.day.empty(); wanted = need()) {
    const std::string from = wanted.day + " 00:00:00";
    const std::string until = NextDayStart(wanted.day, query.bounds);
    BindRange(dayRows, from, until, query.terminal);
    const int code = NewestRows(dayRows, false, visit);
    if (code != SQLITE_DONE) return code;
  }
  return SQLITE_DONE;
}

}  // namespace

int ReadTransferLogCountsSqlite(std::string_view path, const TransferLogQuery& query,
                                const TransferLogCountVisitor& count,
                                const TransferLogNeedQuestion& need,
                                const TransferLogNewerVisitor& visit, TransferLogReading& reading,
                                std::string& message) {
  Db db;
  int code = OpenLog(path, db);
  if (code != SQLITE_OK) return Fail(db.get(), code, reading, message);
  const bool kept = DayCountsKept(db.get(), code);
  if (code != SQLITE_OK) return Fail(db.get(), code, reading, message);
  if (!kept) {
    reading.dayCountsMissing = true;
    return kTransferLogCountsUnsupported;
  }
  const Statement chunk =
      Prepare(db.get(), (std::string(kCountColumns) + kCountsChunk).c_str(), code);
  if (code != SQLITE_OK) return Fail(db.get(), code, reading, message);
  const Statement rest =
      Prepare(db.get(), (std::string(kCountColumns) + kCountsRest).c_str(), code);
  if (code != SQLITE_OK) return Fail(db.get(), code, reading, message);
  const Statement failures =
      Prepare(db.get(),
              (kSelectNewest + FailureConditionSql(DayCountsDatabase::kSqlite) + " AND " +
               kNewestRange + " LIMIT ?4")
                  .c_str(),
              code);
  if (code != SQLITE_OK) return Fail(db.get(), code, reading, message);
  const Statement dayRows =
      Prepare(db.get(), (std::string(kSelectNewest) + kNewestRange).c_str(), code);
  if (code != SQLITE_OK) return Fail(db.get(), code, reading, message);
  reading.indexed = ReadsThroughIndex(db.get());

  code = CountPeriod(chunk.get(), rest.get(), query, count);
  if (code == SQLITE_DONE) code = ReadNewer(failures.get(), dayRows.get(), query, need, visit);
  if (code != SQLITE_DONE) return Fail(db.get(), code, reading, message);
  return 0;
}
