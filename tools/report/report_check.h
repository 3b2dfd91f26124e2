// The report as a check for a monitoring system: from the state of each
// terminal in the period, one state (OK, WARNING, CRITICAL, UNKNOWN), its
// exit code and its output in the convention the Monitoring Plugins project
// set for checks, which every common monitoring core runs:
//
//   DATENSCHLEUSE CRITICAL - 2 von 4 Terminals kritisch, 1 mit Warnung | terminals=4;;;0 ...
//   "127.0.13.1": 41 Fehler in Folge, kein Erfolg im Zeitraum
//   ...
//
// The input is a record of its own, so the check does not depend on how the
// log was read; CheckInputOfReport fills it from the page's model.
#ifndef DATENSCHLEUSE_TOOLS_REPORT_REPORT_CHECK_H
#define DATENSCHLEUSE_TOOLS_REPORT_REPORT_CHECK_H

#include <string>
#include <string_view>
#include <vector>

#include "tools/report/report_model.h"

// One terminal with transfers in the period. Texts in UTF-8.
struct CheckTerminal {
  std::string name;
  int failuresInRow = 0;    // failures since its last success
  std::string lastSuccess;  // "YYYY-MM-DD HH:MM:SS" of its last success; "" none known
};

struct CheckInput {
  bool logRead = false;
  std::string logProblem;   // UTF-8, one line: why the log could not be read
  std::string periodStart;  // "YYYY-MM-DD 00:00:00", the first moment of the period
  std::string terminal;     // UTF-8, the one terminal asked for; "" all
  std::vector<CheckTerminal> terminals;
  long transfers = 0;  // in the period
  long failed = 0;
};

// A terminal is WARNING from warning failures in a row on, CRITICAL from
// critical on or when it has no success in the period.
inline constexpr int kDefaultCheckWarning = 1;
inline constexpr int kDefaultCheckCritical = 3;
// The largest threshold the command line takes.
inline constexpr int kCheckThresholdLimit = 99999;
struct CheckThresholds {
  int warning = kDefaultCheckWarning;
  int critical = kDefaultCheckCritical;
};

// Ordered by severity, as the monitoring system reads them; the value is
// the check's exit code.
enum class CheckState { kOk = 0, kWarning = 1, kCritical = 2, kUnknown = 3 };

// The further lines name at most this many terminals, worst first; one more
// line says how many are left out (the cores keep only a few KiB of output).
inline constexpr int kCheckListedTerminals = 50;

struct CheckResult {
  CheckState state = CheckState::kUnknown;
  std::string output;  // UTF-8: the line, the further lines, each ending in "\n"
};

// The state of one terminal.
CheckState TerminalCheckState(const CheckTerminal& terminal, const CheckInput& input,
                              const CheckThresholds& thresholds);

// The check's result for the whole input: the worst state of its terminals
// (UNKNOWN when the log could not be read; CRITICAL when the one terminal
// asked for has no transfer in the period).
CheckResult EvaluateCheck(const CheckInput& input, const CheckThresholds& thresholds);

// The result of a check that cannot run as asked (a bad command line):
// UNKNOWN, with problem (UTF-8) and then usage (UTF-8) on further lines.
CheckResult UnknownCheck(std::string_view problem, std::string_view usage);

// The check's exit code: 0 OK, 1 WARNING, 2 CRITICAL, 3 UNKNOWN.
int CheckExitCode(CheckState state);

// The one place the check meets the page's model: the record filled from
// the report of the period that starts on firstDay, for terminal (UTF-8,
// "" all).
CheckInput CheckInputOfReport(const TransferReport& report, const std::string& firstDay,
                              const std::string& terminal);

#endif  // DATENSCHLEUSE_TOOLS_REPORT_REPORT_CHECK_H
