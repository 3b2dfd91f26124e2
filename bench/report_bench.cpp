// The report on a fleet's year: a log of 3.65 million rows (500 terminals,
// 20 transfers a day each, 365 days, 90 % successes) made on SQLite and on
// PostgreSQL (the test suite's server script), the 7- and 365-day reports
// run on it, each compared with one pass of the same database over the
// period's rows and with the peak memory of the report process
// (ru_maxrss) against 64 MiB, medians of five runs. Both logs keep the day counts (their
// statements added after the rows). Run once, on a quiet machine:
//   build-bench/bench/report_bench [--sqlite-only]
// It makes its logs in TMPDIR (about 1 GB for SQLite) and removes them.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kTerminals = 500;
constexpr int kPerDay = 20;
constexpr int kDays = 365;
constexpr long kRows = static_cast<long>(kTerminals) * kPerDay * kDays;
constexpr double kTimeFactor = 3.0;
constexpr long kMemoryLimitKiB = 64 * 1024;
constexpr int kRepeats = 5;
constexpr char kSqliteShell[] = "/usr/bin/sqlite3";
constexpr char kPsql[] = "/usr/bin/psql";

// Row i: day i / 10000 back from today, its terminal, type and outcome.
// The SQL of both databases builds the same rows from these expressions.
const std::string kRowsPerDay = std::to_string(kTerminals * kPerDay);

std::string SqliteFill() {
  return "PRAGMA synchronous = OFF;"
         "CREATE TABLE O2008TRANSPROT (TrsDat TEXT NOT NULL, TrsUsr VARCHAR(50), "
         "TrsTyp VARCHAR(50), TrsFile VARCHAR(255), TrsTrm VARCHAR(255), TrsSta VARCHAR(2000));"
         "CREATE INDEX O2008TRANSPROT_TrsDat ON O2008TRANSPROT (TrsDat);"
         "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
         std::to_string(kRows - 1) +
         ") INSERT INTO O2008TRANSPROT SELECT "
         "datetime(julianday(date('now', 'localtime', '-" +
         std::to_string(kDays - 1) + " days')) + i / " + kRowsPerDay + " + (i % " + kRowsPerDay +
         ") * 8.6 / 86400.0), "
         "'ORBELIKAdmin', CASE i % 3 WHEN 0 THEN 'DNL' WHEN 1 THEN 'UPL' ELSE 'DNLA' END, "
         "'.\\Files\\T' || (i % 500) || '\\ORBELIKAdmin\\' || "
         "CASE i % 3 WHEN 2 THEN 'Alle Dta-Dateien' ELSE 'Leser.dta' END, 'T' || (i % 500), "
         "CASE WHEN i % 10 = 0 THEN 'Fehler Socket-Open! Error: 10061' WHEN i % 3 = 1 "
         "THEN 'Datei \".\\Files\\T\\up.dta\" erfolgreich gespeichert' "
         "ELSE '250 Datei \"Leser.dta\" übernommen (6 Bytes)' END FROM n;";
}

std::string PostgresFill() {
  return "INSERT INTO KVSYSTEM.O2008TRANSPROT SELECT "
         "(current_date - " +
         std::to_string(kDays - 1) + ") + i / " + kRowsPerDay + " + make_interval(secs => ((i % " +
         kRowsPerDay +
         ") * 8.6)::int), "
         "'ORBELIKAdmin', CASE i % 3 WHEN 0 THEN 'DNL' WHEN 1 THEN 'UPL' ELSE 'DNLA' END, "
         "'.\\Files\\T' || (i % 500) || '\\ORBELIKAdmin\\' || "
         "CASE i % 3 WHEN 2 THEN 'Alle Dta-Dateien' ELSE 'Leser.dta' END, 'T' || (i % 500), "
         "CASE WHEN i % 10 = 0 THEN 'Fehler Socket-Open! Error: 10061' WHEN i % 3 = 1 "
         "THEN 'Datei \".\\Files\\T\\up.dta\" erfolgreich gespeichert' "
         "ELSE '250 Datei \"Leser.dta\" übernommen (6 Bytes)' END "
         "FROM generate_series(0, " +
         std::to_string(kRows - 1) + ") AS i";
}

// The first day of a report of days days, by this machine's clock.
std::string FirstDay(int days) {
  const ProcessResult result =
      RunProcess("/bin/date", {"-d", "-" + std::to_string(days - 1) + " days", "+%Y-%m-%d"});
  return result.output.substr(0, 10);
}

struct Figures {
  double pass = 0, report = 0;
  double rowPass = 0;  // the same pass reading a text of every row
  long maxRssKiB = 0;
  std::string line;
};

double MedianOf(const std::vector<double>& samples) {
  return Median(samples);
}

// The pass: count(*) over the period, or with rows, count(TrsSta), which
// reads every row's text instead of the index alone.
std::string CountQuery(const std::string& table, int days, bool rows) {
  return std::string("SELECT count(") + (rows ? "TrsSta" : "*") + ") FROM " + table +
         " WHERE TrsDat >= '" + FirstDay(days) + " 00:00:00'";
}

// Times the passes and the report, kRepeats each, medians. passArguments
// end with the query, which each pass puts in.
Figures Measure(const std::string& passProgram, std::vector<std::string> passArguments,
                const std::string& table, const ProcessOptions& passOptions,
                const ProcessOptions& reportOptions, int days, const std::string& page) {
  Figures figures;
  std::vector<double> passes, rowPasses, reports;
  for (int i = 0; i < kRepeats; ++i) {
    for (const bool rows : {false, true}) {
      passArguments.back() = CountQuery(table, days, rows);
      const TimedRun pass = RunTimed(passProgram, passArguments, passOptions);
      if (pass.result.exitCode != 0) {
        std::fprintf(stderr, "pass: %s\n", pass.result.errors.c_str());
      }
      (rows ? rowPasses : passes).push_back(pass.seconds);
    }
    const TimedRun report =
        RunTimed(DS_REPORT_PROGRAM, {"--days", std::to_string(days), "--out", page}, reportOptions);
    if (report.result.exitCode != 0) {
      std::fprintf(stderr, "report: %s\n", report.result.errors.c_str());
    }
    reports.push_back(report.seconds);
    figures.maxRssKiB = std::max(figures.maxRssKiB, report.result.usage.maxRssKiB);
    figures.line = report.result.output;
  }
  figures.pass = MedianOf(passes);
  figures.rowPass = MedianOf(rowPasses);
  figures.report = MedianOf(reports);
  return figures;
}

bool Print(const char* database, int days, const Figures& f) {
  const bool timeMet = f.report <= kTimeFactor * f.pass;
  const bool memoryMet = f.maxRssKiB <= kMemoryLimitKiB;
  std::printf(
      "%-10s %3d days: report %7.3f s, one pass %6.3f s (%4.1fx, target <= %.0fx: %s), "
      "peak %6.1f MiB (target <= 64: %s)\n",
      database, days, f.report, f.pass, f.report / f.pass, kTimeFactor, timeMet ? "met" : "MISSED",
      static_cast<double>(f.maxRssKiB) / 1024.0, memoryMet ? "met" : "MISSED");
  std::printf("           a pass reading every row's text %.3f s (report %.1fx); %s", f.rowPass,
              f.report / f.rowPass, f.line.c_str());
  return timeMet && memoryMet;
}

// The size of a file in KiB, as du gives it; 0 when it cannot.
long FileKiB(const std::string& path) {
  const std::string size = RunProcess("/usr/bin/du", {"-k", "--apparent-size", path}).output;
  return std::strtol(size.c_str(), nullptr, 10);
}

// What the day counts cost a run's insert: transactions of one row each on
// a fresh SQLite log without and with them, through the sqlite3 shell;
// durable (the shell's default synchronous setting) for the wall time of
// a commit, and without syncs for the processor time of the insert alone.
void BenchInsertCost() {
  constexpr int kDurable = 300, kUnsynced = 20000;
  const std::string dayCounts = RunProcess(DS_REPORT_PROGRAM, {"--sql", "sqlite"}).output;
  for (const bool counted : {false, true}) {
    TempDir root;
    const std::string log = root.File("log.db");
    ProcessOptions make;
    make.standardInput =
        "CREATE TABLE O2008TRANSPROT (TrsDat TEXT NOT NULL, TrsUsr VARCHAR(50), TrsTyp "
        "VARCHAR(50), TrsFile VARCHAR(255), TrsTrm VARCHAR(255), TrsSta VARCHAR(2000));"
        "CREATE INDEX O2008TRANSPROT_TrsDat ON O2008TRANSPROT (TrsDat);\n" +
        (counted ? dayCounts : "");
    RunProcess(kSqliteShell, {log}, make);
    const auto inserts = [](int count) {
      std::string text;
      for (int i = 0; i < count; ++i) {
        text +=
            "BEGIN; INSERT INTO O2008TRANSPROT VALUES (datetime('now', 'localtime'), 'u', "
            "'DNL', 'f', 'T" +
            std::to_string(i % 500) + "', '" + (i % 10 == 0 ? "550 nein" : "250 ok") +
            "'); COMMIT;\n";
      }
      return text;
    };
    ProcessOptions durable;
    durable.standardInput = inserts(kDurable);
    const TimedRun synced = RunTimed(kSqliteShell, {log}, durable);
    ProcessOptions unsynced;
    unsynced.standardInput = "PRAGMA synchronous = OFF;\n" + inserts(kUnsynced);
    const TimedRun cpu = RunTimed(kSqliteShell, {log}, unsynced);
    std::printf("insert %-17s durable %.2f ms a row (%d), processor %.1f us a row (%d)\n",
                counted ? "with day counts:" : "without them:", synced.seconds * 1e3 / kDurable,
                kDurable, cpu.result.usage.cpuSeconds * 1e6 / kUnsynced, kUnsynced);
  }
}

bool BenchSqlite() {
  TempDir root;
  const std::string log = root.File("log.db");
  ProcessOptions fill;
  fill.standardInput = SqliteFill();
  const TimedRun made = RunTimed(kSqliteShell, {log}, fill);
  if (made.result.exitCode != 0) {
    std::fprintf(stderr, "cannot make the SQLite log: %s\n", made.result.errors.c_str());
    return false;
  }
  std::printf("SQLite log of %ld rows made in %.1f s, %ld KiB\n", kRows, made.seconds,
              FileKiB(log));
  // The day counts, as an operator adds them to an existing log.
  ProcessOptions dayCounts;
  dayCounts.standardInput = RunProcess(DS_REPORT_PROGRAM, {"--sql", "sqlite"}).output;
  const TimedRun counted = RunTimed(kSqliteShell, {log}, dayCounts);
  if (counted.result.exitCode != 0) {
    std::fprintf(stderr, "cannot add the day counts: %s\n", counted.result.errors.c_str());
    return false;
  }
  std::printf("its day counts added in %.1f s, now %ld KiB\n", counted.seconds, FileKiB(log));
  if (!WriteSettings(root.File("Files"), "kvsystem", "geheim", "sqlite:..\\..\\log.db")) {
    return false;
  }
  ProcessOptions reportOptions;
  reportOptions.workingDirectory = root.File("a/b");
  RunProcess("/bin/mkdir", {"-p", reportOptions.workingDirectory});
  bool met = true;
  for (int days : {7, 365}) {
    const Figures f = Measure(kSqliteShell, {log, ""}, "O2008TRANSPROT", ProcessOptions(),
                              reportOptions, days, root.File("report.html"));
    met = Print("SQLite", days, f) && met;
  }
  return met;
}

bool BenchPostgres() {
  TempDir root;
  const std::string script = std::string(DS_SOURCE_DIR) + "/scripts/postgres-test-server.sh";
  const std::string pgDir = root.File("pg");
  const ProcessResult started =
      RunProcess("/bin/bash", {script, "start", pgDir, DS_REPORT_PROGRAM});
  if (started.exitCode != 0) {
    std::fprintf(stderr, "the PostgreSQL server did not start: %s\n", started.errors.c_str());
    return false;
  }
  std::map<std::string, std::string> env = ReadClientEnv(pgDir + "/client.env");
  ProcessOptions psql;
  for (const char* name : {"PGHOST", "PGPORT", "PGDATABASE"}) {
    psql.environment.push_back(std::string(name) + "=" + env[name]);
  }
  psql.environment.push_back("PGUSER=" + env["DS_PG_USER"]);
  psql.environment.push_back("PGPASSWORD=" + env["DS_PG_PASSWORD"]);
  bool met = false;
  // The server's log keeps day counts: filled without its trigger, then
  // counted afresh by the statements the report prints, as an operator
  // would add them to an existing log.
  const std::string trigger = " TRIGGER O2008TRANSTAG_Zaehlen";
  const TimedRun made = RunTimed(
      kPsql,
      {"-X", "-q", "-v", "ON_ERROR_STOP=1", "-c",
       "ALTER TABLE KVSYSTEM.O2008TRANSPROT DISABLE" + trigger, "-c", PostgresFill(), "-c",
       "ALTER TABLE KVSYSTEM.O2008TRANSPROT ENABLE" + trigger, "-c",
       RunProcess(DS_REPORT_PROGRAM, {"--sql", "postgresql"}).output, "-c",
       "VACUUM ANALYZE KVSYSTEM.O2008TRANSPROT", "-c", "VACUUM ANALYZE KVSYSTEM.O2008TRANSTAG"},
      psql);
  ProcessOptions reportOptions;
  reportOptions.workingDirectory = root.File("a/b");
  RunProcess("/bin/mkdir", {"-p", reportOptions.workingDirectory});
  for (const char* name : {"ODBCSYSINI", "ODBCINI"}) {
    reportOptions.environment.push_back(std::string(name) + "=" + env[name]);
  }
  if (made.result.exitCode != 0) {
    std::fprintf(stderr, "cannot make the PostgreSQL log: %s\n", made.result.errors.c_str());
  } else if (WriteSettings(root.File("Files"), env["DS_PG_USER"], env["DS_PG_PASSWORD"],
                           env["DS_PG_DSN"])) {
    std::printf("PostgreSQL log of %ld rows made in %.1f s\n", kRows, made.seconds);
    met = true;
    for (int days : {7, 365}) {
      const Figures f = Measure(kPsql, {"-X", "-At", "-c", ""}, "KVSYSTEM.O2008TRANSPROT", psql,
                                reportOptions, days, root.File("report.html"));
      met = Print("PostgreSQL", days, f) && met;
    }
  }
  RunProcess("/bin/bash", {script, "stop", pgDir});
  return met;
}

}  // namespace

int main(int argc, char** argv) {
  const bool sqliteOnly = argc > 1 && std::string(argv[1]) == "--sqlite-only";
  std::printf(
      "datenschleuse-report on %ld rows (%d terminals, %d a day, %d days, 90 %% "
      "successes), medians of %d runs\n",
      kRows, kTerminals, kPerDay, kDays, kRepeats);
  bool met = BenchSqlite();
  BenchInsertCost();
  if (!sqliteOnly) met = BenchPostgres() && met;
  std::printf("%s\n", LoadText().c_str());
  return met ? 0 : 1;
}
