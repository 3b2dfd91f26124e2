// Reading an SQLite transfer log: the file is opened read-only and never
// created; a missing file or table is an error, not an empty log.
//
// Each chunk of the period is one statement in autocommit mode, so the
// shared lock that keeps a writing run from committing lasts one chunk (a
// day of rows through the index on TrsDat), never the whole period. Sorting
// and any other temporary storage stay in memory: the index gives the order,
// and without it a chunk's sort is small; TMPDIR is never touched.
#include <sqlite3.h>

#include <memory>
#include <string>

#include "db/sql_status.h"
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

int ReadTransferLogSqlite(std::string_view path, const TransferLogQuery& query,
                          const TransferLogVisitor& visit, TransferLogReading& reading,
                          std::string& message) {
  // The run's path rules: backslashes separate, the name is Windows-1252.
  std::string slashed(path);
  for (char& c : slashed) {
    if (c == '\\') c = '/';
  }
  std::string fileName;
  Cp1252ToUtf8(slashed, fileName);
  // One thread uses the connection: no mutex around each column read.
  sqlite3* opened = nullptr;
  int code = sqlite3_open_v2(fileName.c_str(), &opened, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                             nullptr);
  const Db db(opened);
  if (code != SQLITE_OK) return Fail(opened, code, reading, message);
  sqlite3_extended_result_codes(db.get(), 1);
  sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
  // Temporary storage in memory: a full TMPDIR cannot fail the report, and
  // what a chunk needs is small.
  sqlite3_exec(db.get(), "PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr);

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
