// The day counts kept beside the transfer log: for each day and terminal the
// rows, the successes and the rows of each transfer type, in the table
// O2008TRANSTAG, kept by the database itself (triggers) as rows are written,
// changed or removed, by whatever program does it. With them a report counts
// a year of a fleet from some 180,000 small rows instead of millions, and an
// index over the failures alone (O2008TRANSPROT_Fehler) gives the newest
// failures without reading the successes around them.
//
// SQLite: a log the tool creates has them from its first row; the
// statements below add them to an older log (and count its rows), and run
// again they count afresh. Older versions of the tool write into such a log
// as before, the triggers counting their rows too.
#ifndef DATENSCHLEUSE_DB_TRANSFER_LOG_DAY_COUNTS_H
#define DATENSCHLEUSE_DB_TRANSFER_LOG_DAY_COUNTS_H

#include <array>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view kDayCountsTable = "O2008TRANSTAG";
// The transfer types counted apart, in the order of their columns.
inline constexpr std::array<std::string_view, 3> kCountedTypes = {"DNL", "DNLA", "UPL"};
// Their columns in O2008TRANSTAG.
inline constexpr std::array<std::string_view, 3> kCountedTypeColumns = {"TagDnl", "TagDnla",
                                                                        "TagUpl"};
inline constexpr std::string_view kFailureIndex = "O2008TRANSPROT_Fehler";

enum class DayCountsDatabase { kSqlite, kPostgres };

// The statements that set the day counts up on a log that has the table
// O2008TRANSPROT: the table, the triggers, the counts of the rows already
// there, the index over the failures and, where it is missing, the index on
// TrsDat. Without transaction control: the
// caller runs them in one transaction with the log locked against writers
// (SQLite: BEGIN IMMEDIATE; PostgreSQL: the script takes the lock itself).
// PostgreSQL names the schema KVSYSTEM, as the tool's session does.
std::string DayCountsSetupSql(DayCountsDatabase database);

// The same as a script an operator runs with the database's shell (sqlite3,
// psql): the statements in one transaction.
std::string DayCountsSetupScript(DayCountsDatabase database);

// The code that keeps the counts, by name, as the database keeps its text:
// SQLite's three triggers (their CREATE statements), PostgreSQL's trigger
// function (its body). A log whose code differs (counted by another rule, or
// changed by hand) has no day counts this version may count from; running
// the setup again renews them.
struct DayCountsCode {
  std::string name;
  std::string text;
};
std::vector<DayCountsCode> DayCountsCodes(DayCountsDatabase database);

// The condition of the index over the failures, over the columns of
// O2008TRANSPROT: a query that states it word for word reads that index.
std::string FailureConditionSql(DayCountsDatabase database);

#endif  // DATENSCHLEUSE_DB_TRANSFER_LOG_DAY_COUNTS_H
