// A year's report of a large SQLite log while transfers log into the same
// file: every transfer writes its row, and no writer waits long for the
// report.
//
// The measure of the wait is a writer's own: a probe in this process that,
// like a transfer, inserts a row and commits, again and again while the
// report runs, timing each on the monotonic clock. A writer waits for as
// long as the report holds its read transaction, so this is that time as a
// writer feels it. The probe runs beside a second report alone: 8 transfers
// at once also wait for each other (on a loaded machine for seconds, see
// the scheduler benchmark in docs/performance.md), which is no wait the
// report causes. It does not race the report for a wall-clock deadline
// either: the report reading the whole period in one statement (as it used
// to) holds writers out for seconds, reading it a day at a time for
// milliseconds, so a second is a wide margin even on a loaded machine.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/report/report_rig.h"
#include "tests/support/simulator.h"

namespace {

constexpr char kSqliteLog[] = "sqlite:..\\..\\log.db";
constexpr int kLogRows = 4000000;
constexpr int kTransfersAtOnce = 8;
constexpr double kLongestWaitSeconds = 1.0;
constexpr char kSqliteShell[] = "/usr/bin/sqlite3";

// Fills the log with rows over the past 365 days, oldest first, through the
// sqlite3 shell.
void FillLog(const std::string& path) {
  ProcessOptions options;
  options.standardInput =
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
      std::to_string(kLogRows - 1) +
      ") INSERT INTO O2008TRANSPROT SELECT datetime(julianday(date('now', 'localtime', "
      "'-364 days')) + i * 364.0 / " +
      std::to_string(kLogRows) +
      "), 'ORBELIKAdmin', 'DNL', '.\\Files\\T\\Leser.dta', 'T' || (i % 500), "
      "CASE WHEN i % 10 = 0 THEN '550 nein' ELSE '250 Datei \"Leser.dta\" übernommen' END "
      "FROM n;\n";
  const ProcessResult result = RunProcess(kSqliteShell, {path}, options);
  ASSERT_EQ(result.exitCode, 0) << result.errors;
}

// A writer beside the report: inserts and commits a row, as a transfer
// does, until stop; the longest of these in seconds, and how many.
struct Probe {
  std::atomic<bool> stop{false};
  double longest = 0;
  int rows = 0;
  int failures = 0;
};

void RunProbe(const std::string& path, Probe& probe) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
    ++probe.failures;
    sqlite3_close(db);
    return;
  }
  sqlite3_busy_timeout(db, 10000);  // the tool's own
  while (!probe.stop) {
    const auto start = std::chrono::steady_clock::now();
    const int code = sqlite3_exec(
        db,
        "BEGIN; INSERT INTO O2008TRANSPROT VALUES (datetime('now', 'localtime'), 'probe', "
        "'DNL', 'f', 'probe', '250 ok'); COMMIT",
        nullptr, nullptr, nullptr);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (code != SQLITE_OK) {
      ++probe.failures;
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    } else {
      ++probe.rows;
    }
    probe.longest = std::max(probe.longest, took.count());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  sqlite3_close(db);
}

long CountRows(const std::string& path, const std::string& terminal) {
  ProcessOptions options;
  const ProcessResult result = RunProcess(
      kSqliteShell, {path, "SELECT count(*) FROM O2008TRANSPROT WHERE TrsTrm = '" + terminal + "'"},
      options);
  return result.exitCode == 0 ? std::stol(result.output) : -1;
}

TEST(ReportLive, AYearsReportOfALargeLogHoldsNoTransferOut) {
  RunTree tree;
  tree.WriteSettings("kvsystem", "geheim", kSqliteLog);
  const std::string log = tree.root.File("log.db");
  WriteFileBytes(tree.root.File("a/b/Files/T/Leser.dta"), "Lesedaten\r\n");
  const std::string address = NextLoopbackAddress(LoopbackNet::kReportLive);
  const std::string terminalDir = tree.root.File("terminal");
  WriteFileBytes(terminalDir + "/.keep", "");
  BackgroundProcess simulator;
  ASSERT_TRUE(StartSimulator(address, terminalDir, terminalDir + ".log", {"--connections", "0"},
                             simulator));
  ProcessOptions inTree;
  inTree.workingDirectory = tree.WorkingDirectory();
  const std::vector<std::string> transfer = {"DNL", address, ".\\Files\\T\\Leser.dta", "Leser.dta"};
  // The first transfer creates the log, with its index and day counts (which
  // the triggers keep through the fill).
  ASSERT_EQ(RunProcess(DS_PROGRAM, transfer, inTree).exitCode, 0);
  ASSERT_NO_FATAL_FAILURE(FillLog(log));

  BackgroundProcess report =
      StartProcess(DS_REPORT_PROGRAM, {"--days", "365", "--out", tree.root.File("report.html")},
                   tree.root.File("report.out"), inTree);
  int transfers = 1, rounds = 0, reportExit;
  while ((reportExit = WaitProcess(report, 0)) == -2) {
    std::vector<BackgroundProcess> running;
    for (int i = 0; i < kTransfersAtOnce; ++i) {
      running.push_back(StartProcess(DS_PROGRAM, transfer,
                                     tree.root.File("transfer-" + std::to_string(transfers + i)),
                                     inTree));
    }
    for (BackgroundProcess& run : running) {
      EXPECT_EQ(WaitProcess(run, 60000), 0);
      const std::string output = ReadFileBytes(run.outputPath);
      EXPECT_EQ(output.find("Transferprotokoll nicht geschrieben"), std::string::npos) << output;
    }
    transfers += kTransfersAtOnce;
    ++rounds;
  }
  StopProcess(simulator);
  const std::string reportOutput = ReadFileBytes(report.outputPath);
  EXPECT_EQ(reportExit, 0) << reportOutput;
  EXPECT_NE(reportOutput.find("Bericht geschrieben"), std::string::npos) << reportOutput;
  EXPECT_EQ(reportOutput.find("Hinweis"), std::string::npos) << "the tool made the index";
  EXPECT_GE(rounds, 1);
  EXPECT_EQ(CountRows(log, address), transfers) << "every transfer wrote its row";

  // The same report with the probe beside it.
  Probe probe;
  std::thread prober(RunProbe, log, std::ref(probe));
  const ProcessResult again = RunProcess(
      DS_REPORT_PROGRAM, {"--days", "365", "--out", tree.root.File("report.html")}, inTree);
  probe.stop = true;
  prober.join();
  EXPECT_EQ(again.exitCode, 0) << again.errors;
  EXPECT_EQ(probe.failures, 0);
  EXPECT_GT(probe.rows, 0);
  EXPECT_LT(probe.longest, kLongestWaitSeconds) << "a writer waited this long for the report";
  std::printf("%d rounds of %d transfers, %d probe rows, longest wait %.3f s\n", rounds,
              kTransfersAtOnce, probe.rows, probe.longest);
}

}  // namespace
