// What the report shows, computed from the rows of the transfer log as they
// come: the state of each terminal, the transfers per day, and the newest
// failures. Only that is kept, so the memory a report needs grows with the
// fleet and the period's days, never with the number of rows.
#ifndef DATENSCHLEUSE_TOOLS_REPORT_REPORT_MODEL_H
#define DATENSCHLEUSE_TOOLS_REPORT_REPORT_MODEL_H

#include <array>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "db/transfer_log_reader.h"

// One transfer as shown: texts in UTF-8, invisible characters made visible.
struct ReportTransfer {
  std::string time;  // "YYYY-MM-DD HH:MM:SS"; empty: no transfer
  std::string user, type, file, terminal, status;
  bool success = false;
};

// The transfer types a terminal's summary shows, in this order.
inline constexpr std::array<std::string_view, 3> kReportTypes = kCountedTypes;
// The longest period a report covers, in days.
inline constexpr int kReportDaysLimit = 3660;
// Failures kept for the page, the newest; the page says how many more.
inline constexpr int kFailuresShownLimit = 1000;
// Terminals with rows after the period that the page names; it counts all.
inline constexpr int kLaterTerminalsShownLimit = 20;

// One terminal within the period. What a monitoring check reads of it:
// name, failuresInRow, lastSuccess and lastTransfer, and its totals.
struct TerminalSummary {
  std::string name;  // as shown (TransferLogName)
  std::array<ReportTransfer, kReportTypes.size()> lastOfType;
  std::string lastTransfer;  // "YYYY-MM-DD HH:MM:SS" of its last transfer
  std::string lastSuccess;   // the same of its last success; empty: none in the period
  int failuresInRow = 0;     // failures since the last success (all, when none)
  long transfers = 0;        // in the period
  long failures = 0;
  bool LastFailed() const { return failuresInRow > 0; }
};

struct DayCount {
  std::string day;  // "YYYY-MM-DD"
  int successes = 0;
  int failures = 0;
};

struct TransferReport {
  // The terminals whose last transfer failed (most failures in a row first),
  // then the others, each group by name.
  std::vector<TerminalSummary> terminals;
  std::vector<DayCount> days;            // every day of the period, oldest first
  std::vector<ReportTransfer> failures;  // the newest, newest first
  long transferCount = 0;                // the period's totals
  long failureCount = 0;
  // Rows dated after the period (a server clock ahead): not in the counts.
  long laterCount = 0;
  std::vector<std::string> laterTerminals;  // their names as shown, sorted
};

// A calendar day "YYYY-MM-DD" moved by delta days.
std::string AddDays(std::string_view day, int delta);

// A row kept as stored, until the page needs it.
struct KeptRow {
  std::string trsDat, trsUsr, trsTyp, trsFile, trsTrm, trsSta;
  bool success = false;
};

// The report in the making, in one of two ways: raw rows go in one at a
// time, oldest first (AddTransferLogRow); or the day counts go in first
// (AddTransferLogCount), then the rows they leave open, newest first
// (AddNewerTransferLogRow), as NextTransferLogNeed asks for them: the
// newest failures, then the rows of the few days that hold each terminal's
// newest row, newest success and newest row of each type.
struct ReportBuilder {
  struct Terminal {
    std::array<KeptRow, kReportTypes.size()> lastOfType;
    std::string lastTransfer, lastSuccess;
    int failuresInRow = 0;
    long transfers = 0, failures = 0;
    // From the day counts (oldest day first): the newest day with a row,
    // with a success and with a row of each type, and the rows on the days
    // after that success's; then from those days' rows, newest first: the
    // failures before the success on its day, and what was found.
    std::string newestDay, successDay;
    std::array<std::string, kReportTypes.size()> typeDay;
    long afterSuccessDay = 0;
    int successDayFailures = 0;
    bool newestFound = false, successFound = false;
  };
  bool counted = false;  // the counts' way
  std::string firstDay, lastDay;
  std::unordered_map<std::string, Terminal> terminals;  // by the stored name's bytes
  std::vector<DayCount> days;
  std::size_t dayAt = 0;  // index into days of the last row's day
  // The newest failures, a ring: the oldest kept at failures[nextFailure]
  // once it is full.
  std::vector<KeptRow> failures;
  std::size_t nextFailure = 0;
  long transferCount = 0, failureCount = 0, laterCount = 0;
  std::set<std::string> laterTerminals;  // stored names
  // The walk over the days the counts leave open: per day the terminals'
  // rows still to be found there, and the day walked last.
  bool walkStarted = false;
  std::map<std::string, int> openDays;
  std::string walkedDay;
};

// Starts a report of the period from firstDay to lastDay ("YYYY-MM-DD").
void StartTransferReport(ReportBuilder& builder, const std::string& firstDay,
                         const std::string& lastDay);
// Counts one row; rows must come oldest first.
void AddTransferLogRow(ReportBuilder& builder, const TransferLogRow& row);
// Counts one group of the day counts; a terminal's groups come oldest
// first. A terminal's groups after the period count as the rows dated
// ahead.
void AddTransferLogCount(ReportBuilder& builder, const TransferLogCount& count);
// What the report still needs after the counts and the rows so far: first
// the newest failures the page shows; then, one day at a time, newest
// first, each day that holds a terminal's row it has not yet found.
TransferLogNeed NextTransferLogNeed(ReportBuilder& builder);
// Takes one of the newest failures, or a row of the day last asked for
// (newest first); for the latter, returns whether that day holds rows still
// to be found.
bool AddNewerTransferLogRow(ReportBuilder& builder, const TransferLogRow& row, bool failure);
// The report of the rows counted; the builder's kept texts move into it.
TransferReport FinishTransferReport(ReportBuilder&& builder);

// All three at once, for rows at hand.
TransferReport BuildTransferReport(const std::vector<TransferLogRow>& rows,
                                   const std::string& firstDay, const std::string& lastDay);

#endif  // DATENSCHLEUSE_TOOLS_REPORT_REPORT_MODEL_H
