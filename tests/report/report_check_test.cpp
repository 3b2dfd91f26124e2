// The check's verdict and its output, byte for byte, from small records:
// what a monitoring system reads and acts on.
#include "tools/report/report_check.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Only the date part of kPeriodStart appears in the output ("seit 2026-12-06"); kRecent lies
// inside the period.
constexpr char kPeriodStart[] = "2026-12-06 00:00:00";
constexpr char kRecent[] = "2026-12-12 08:00:00";

// Builds an input whose log was read. It carries the given terminals and the period's totals of
// transfers and failed transfers.
CheckInput Fleet(std::vector<CheckTerminal> terminals, long transfers, long failed) {
  CheckInput input;
  input.logRead = true;
  input.periodStart = kPeriodStart;
  input.terminals = std::move(terminals);
  input.transfers = transfers;
  input.failed = failed;
  return input;
}

// A terminal warns once its failures in a row reach the warning threshold and is critical once
// they reach the critical one; with 2/2, critical wins. A terminal is also critical with no known
// success or a last success before the period. The period start itself counts as inside.
TEST(ReportCheck, EachTerminalsStateFollowsTheThresholdsAndItsLastSuccess) {
  const struct {
    int failuresInRow;
    const char* lastSuccess;
    int warning, critical;
    CheckState state;
  } cases[] = {
      {0, kRecent, 1, 3, CheckState::kOk},
      {1, kRecent, 1, 3, CheckState::kWarning},
      {2, kRecent, 1, 3, CheckState::kWarning},
      {3, kRecent, 1, 3, CheckState::kCritical},
      {1, kRecent, 2, 3, CheckState::kOk},
      {2, kRecent, 2, 2, CheckState::kCritical},
      {0, "", 1, 3, CheckState::kCritical},                     // no success known
      {1, "2026-12-05 23:59:59", 1, 3, CheckState::kCritical},  // last success before the period
      {0, kPeriodStart, 1, 3, CheckState::kOk},                 // at its first moment
  };
  for (const auto& c : cases) {
    const CheckInput input = Fleet({{"T1", c.failuresInRow, c.lastSuccess}}, 5, 1);
    const CheckThresholds thresholds{c.warning, c.critical};
    EXPECT_EQ(TerminalCheckState(input.terminals[0], input, thresholds), c.state)
        << c.failuresInRow << " " << c.lastSuccess << " " << c.warning << "/" << c.critical;
    const CheckResult result = EvaluateCheck(input, thresholds);
    EXPECT_EQ(result.state, c.state);
    // The exit code is the state's own number, so the states run OK 0, WARNING 1, CRITICAL 2 and
    // UNKNOWN 3.
    EXPECT_EQ(CheckExitCode(result.state), static_cast<int>(c.state));
  }
}

// The first line is a summary, then " | " and the performance data. Further lines list the failing
// terminals by failures in a row, most first. "failing" is the largest failures in a row of any
// terminal: 4 from T3, and 4 from T1's four failures in a row with one terminal. Its ranges are
// each threshold minus one. The default {} shows 0;2, matching 1 and 3, and {5,10} shows 4;9. Four
// failures under a warning threshold of 5 stay OK, and a count of 1 takes the singular word.
TEST(ReportCheck, TheOutputFollowsTheMonitoringConvention) {
  const struct {
    const char* name;
    CheckInput input;
    CheckThresholds thresholds;
    const char* output;
  } cases[] = {
      {"all well",
       Fleet({{"T1", 0, kRecent}, {"T2", 0, kRecent}}, 40, 0),
       {},
       "DATENSCHLEUSE OK - 2 Terminals ohne Befund, 40 Übertragungen seit 2026-12-06, 0 "
       "fehlgeschlagen | terminals=2;;;0 failing=0;0;2;0 transfers=40;;;0 failed=0;;;0\n"},
      {"the worst terminal decides, the failing are listed worst first",
       Fleet({{"T1", 0, kRecent},
              {"T2", 1, kRecent},
              {"T3", 4, ""},
              {"T4", 3, kRecent},
              {"T5", 2, kRecent}},
             288, 125),
       {},
       "DATENSCHLEUSE CRITICAL - 4 von 5 Terminals: 2 kritisch, 2 mit Warnung, 288 "
       "Übertragungen seit 2026-12-06, 125 fehlgeschlagen | terminals=5;;;0 failing=4;0;2;0 "
       "transfers=288;;;0 failed=125;;;0\n"
       "CRITICAL \"T3\": 4 Fehler in Folge, kein Erfolg im Zeitraum\n"
       "CRITICAL \"T4\": 3 Fehler in Folge, letzter Erfolg 2026-12-12 08:00:00\n"
       "WARNING \"T5\": 2 Fehler in Folge, letzter Erfolg 2026-12-12 08:00:00\n"
       "WARNING \"T2\": 1 Fehler in Folge, letzter Erfolg 2026-12-12 08:00:00\n"},
      {"thresholds of the command line, in the performance data as ranges",
       Fleet({{"T1", 4, kRecent}}, 1, 1),
       {5, 10},
       "DATENSCHLEUSE OK - 1 Terminal ohne Befund, 1 Übertragung seit 2026-12-06, 1 "
       "fehlgeschlagen | terminals=1;;;0 failing=4;4;9;0 transfers=1;;;0 failed=1;;;0\n"},
      {"an empty period",
       Fleet({}, 0, 0),
       {},
       "DATENSCHLEUSE OK - keine Übertragungen im Zeitraum, 0 Übertragungen seit 2026-12-06, 0 "
       "fehlgeschlagen | terminals=0;;;0 failing=0;0;2;0 transfers=0;;;0 failed=0;;;0\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EvaluateCheck(c.input, c.thresholds).output, c.output) << c.name;
  }
}

// Naming a terminal to watch turns an empty log for it into CRITICAL, where an unwatched empty
// period is OK.
TEST(ReportCheck, AWatchedTerminalWithoutTransfersIsCritical) {
  CheckInput input = Fleet({}, 0, 0);
  input.terminal = "Halle 3";
  const CheckResult result = EvaluateCheck(input, {});
  EXPECT_EQ(result.state, CheckState::kCritical);
  EXPECT_EQ(result.output,
            "DATENSCHLEUSE CRITICAL - Terminal \"Halle 3\" ohne Übertragung im Zeitraum, 0 "
            "Übertragungen seit 2026-12-06, 0 fehlgeschlagen | terminals=0;;;0 failing=0;0;2;0 "
            "transfers=0;;;0 failed=0;;;0\n");
}

TEST(ReportCheck, NamesAreShownSoNothingInThemBreaksTheOutput) {
  const struct {
    const char* name;
    const char* shown;
  } cases[] = {
      {"T9 ", "\"T9 \""},
      {"T9\t", "\"T9\\x09\""},
      {"a|b=1;;;0", "\"a\\x7Cb=1;;;0\""},  // never performance data
      {"a\nDATENSCHLEUSE OK", "\"a\\x0ADATENSCHLEUSE OK\""},
      {"a\r", "\"a\\x0D\""},
      {"say \"hi\" \\", "\"say \\x22hi\\x22 \\x5C\""},
      {"\xE2\x80\xAE"
       "evil",
       "\"\\u202Eevil\""},  // right-to-left override
      {"\xE2\x81\xA6x", "\"\\u2066x\""},
      {"T9\xC2\xA0", "\"T9\\u00A0\""},  // no-break space
      {"T\xE2\x80\x8B"
       "9",
       "\"T\\u200B9\""},                // zero-width space
      {"T9\xC2\x85", "\"T9\\u0085\""},  // a C1 control (next line)
      {"\xEF\xBB\xBFT9", "\"\\uFEFFT9\""},
      {"Pförtner €", "\"Pförtner €\""},
  };
  for (const auto& c : cases) {
    const CheckResult result = EvaluateCheck(Fleet({{c.name, 3, kRecent}}, 3, 3), {});
    const std::string line = std::string("CRITICAL ") + c.shown +
                             ": 3 Fehler in Folge, letzter Erfolg " + kRecent + "\n";
    EXPECT_NE(result.output.find("\n" + line), std::string::npos) << c.name << result.output;
    EXPECT_EQ(result.output.find('|'), result.output.rfind('|')) << c.name;
    EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 2) << c.name;
  }
}

// Terminals T100 to T149 fill the kCheckListedTerminals lines. T150 and the six after it are only
// counted, in one closing line.
TEST(ReportCheck, TheFurtherLinesNameAtMostFiftyTerminals) {
  std::vector<CheckTerminal> terminals;
  for (int i = 0; i < kCheckListedTerminals + 7; ++i) {
    terminals.push_back({"T" + std::to_string(100 + i), 1, kRecent});
  }
  const CheckResult result = EvaluateCheck(Fleet(terminals, 57, 57), {});
  EXPECT_EQ(result.state, CheckState::kWarning);
  EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'),
            1 + kCheckListedTerminals + 1);
  EXPECT_NE(result.output.find("\nWARNING \"T149\": "), std::string::npos);
  EXPECT_EQ(result.output.find("\"T150\""), std::string::npos);
  EXPECT_NE(result.output.find("\n... und 7 weitere\n"), std::string::npos);
}

// When the log cannot be read, the state is UNKNOWN and the problem text becomes the summary. The
// line break inside it is kept, but its '|' is escaped to \x7C, so no performance data follows.
TEST(ReportCheck, WhatCannotBeCheckedIsUnknownWithoutPerformanceData) {
  CheckInput unread;
  unread.logProblem =
      "Das Übertragungsprotokoll kann nicht gelesen werden (Fehler: -14).\n"
      "unable to open database file | x=1";
  const CheckResult log = EvaluateCheck(unread, {});
  EXPECT_EQ(log.state, CheckState::kUnknown);
  EXPECT_EQ(CheckExitCode(log.state), 3);
  EXPECT_EQ(log.output,
            "DATENSCHLEUSE UNKNOWN - Das Übertragungsprotokoll kann nicht gelesen werden (Fehler: "
            "-14).\nunable to open database file \\x7C x=1\n");

  // UnknownCheck puts the message on the first line and the usage text unchanged after it.
  const CheckResult usage = UnknownCheck("Unbekannte Angabe: --bogus", "Aufruf: a\n       b\n");
  EXPECT_EQ(usage.state, CheckState::kUnknown);
  EXPECT_EQ(usage.output,
            "DATENSCHLEUSE UNKNOWN - Unbekannte Angabe: --bogus\nAufruf: a\n       b\n");
}

}  // namespace
