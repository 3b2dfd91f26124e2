// The report's command line:
//   datenschleuse-report [--days N] [--terminal NAME] --out FILE.html
//   datenschleuse-report --check [--days N] [--terminal NAME] [--warning N] [--critical N]
//   datenschleuse-report --sql sqlite|postgresql
//   datenschleuse-report --help
//   datenschleuse-report --version
#ifndef DATENSCHLEUSE_TOOLS_REPORT_REPORT_OPTIONS_H
#define DATENSCHLEUSE_TOOLS_REPORT_REPORT_OPTIONS_H

#include <string>

#include "db/transfer_log_day_counts.h"
#include "tools/report/report_check.h"

inline constexpr int kDefaultReportDays = 7;

struct ReportOptions {
  int days = kDefaultReportDays;
  std::string terminal;  // Windows-1252, as the tool takes its arguments; empty: all
  std::string outPath;   // Windows-1252 program path
  // --check: the state for a monitoring system instead of a page. Set even
  // when the command line is refused, so the refusal takes the check's form.
  bool check = false;
  CheckThresholds thresholds;
  // --sql: the database whose statements for the day counts are printed.
  DayCountsDatabase sqlDatabase = DayCountsDatabase::kSqlite;
};

enum class ReportVerdict { kRun, kVersion, kHelp, kSql, kRefused };

// Reads argv; a refusal leaves its reason (Windows-1252) in error.
ReportVerdict ParseReportOptions(int argc, char** argv, ReportOptions& options, std::string& error);

// The usage text (Windows-1252).
const char* ReportUsageText();

#endif  // DATENSCHLEUSE_TOOLS_REPORT_REPORT_OPTIONS_H
