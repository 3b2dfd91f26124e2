// datenschleuse-report on SQLite transfer logs, through the real programs:
// the page of a log made by real transfers, opened in headless Chromium; old
// and new text encodings; and every way the report can fail.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "tests/report/report_rig.h"

namespace {

const char kSqliteLog[] = "sqlite:..\\..\\log.db";

std::vector<std::string> DirectoryEntries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

TEST(ReportSqlite, ALogOfRealTransfersShowsInChromium) {
  RunTree tree;
  tree.WriteSettings("kvsystem", "geheim", kSqliteLog);
  const ScenarioTerminals terminals = TerminalsOn(LoopbackNet::kReport);
  ASSERT_TRUE(RunScenario(tree, terminals, {}));

  const std::string page = tree.root.File("report.html");
  const ProcessResult report = RunReport(tree, {"--out", page});
  ASSERT_EQ(report.exitCode, 0) << report.errors;
  EXPECT_NE(report.output.find("288 Übertragungen, 125 fehlgeschlagen"), std::string::npos)
      << report.output;
  CheckScenarioPage(DumpDom(page), terminals);

  // Nothing on the page points anywhere: no source, no link, no address but
  // the SVG namespace.
  const std::string html = ReadFileBytes(page);
  for (const char* reference : {" src=", " href=", "url(", "@import", "https:"}) {
    EXPECT_EQ(html.find(reference), std::string::npos) << reference;
  }
  std::string rest = html;
  for (std::size_t at; (at = rest.find("http://www.w3.org/2000/svg")) != std::string::npos;) {
    rest.erase(at, 26);
  }
  EXPECT_EQ(rest.find("http:"), std::string::npos);

  std::filesystem::create_directories(DS_REPORT_SCREENSHOT_DIR);
  EXPECT_TRUE(TakeScreenshot(page, std::string(DS_REPORT_SCREENSHOT_DIR) + "/report-sqlite.png"));

  // One terminal alone.
  const std::string single = tree.root.File("single.html");
  ASSERT_EQ(
      RunReport(tree, {"--terminal", terminals.refusing, "--days", "1", "--out", single}).exitCode,
      0);
  const std::string dom = DumpDom(single);
  EXPECT_EQ(AttributeValues(dom, "data-terminal"), std::vector<std::string>{terminals.refusing});
  EXPECT_EQ(TextById(dom, "total"), "84");
  EXPECT_EQ(AttributeValues(dom, "data-day").size(), 1u);
}

TEST(ReportSqlite, OldWindows1252RowsAndUtf8RowsBothShowRight) {
  RunTree tree;
  tree.WriteSettings("kvsystem", "geheim", kSqliteLog);
  const std::string log = tree.root.File("log.db");
  // An older row holds Windows-1252 bytes (not valid UTF-8), a newer one
  // UTF-8; both read "Prüfsumme für Müller €".
  ASSERT_TRUE(ExecuteSqlite(
      log,
      "CREATE TABLE O2008TRANSPROT (TrsDat TEXT NOT NULL, TrsUsr VARCHAR(50), "
      "TrsTyp VARCHAR(50), TrsFile VARCHAR(255), TrsTrm VARCHAR(255), TrsSta VARCHAR(2000));"
      "INSERT INTO O2008TRANSPROT VALUES (datetime('now','localtime','-2 seconds'), "
      "'M' || CAST(X'FC' AS TEXT) || 'ller', 'DNL', 'a.dta', 'alt', "
      "CAST(X'353533205072FC6673756D6D652066FC72204DFC6C6C65722080' AS TEXT));"
      "INSERT INTO O2008TRANSPROT VALUES (datetime('now','localtime'), 'Müller', 'DNL', "
      "'a.dta', 'neu', '553 Prüfsumme für Müller €');"));
  const std::string page = tree.root.File("report.html");
  ASSERT_EQ(RunReport(tree, {"--out", page}).exitCode, 0);
  const std::string dom = DumpDom(page);
  std::size_t count = 0;
  for (std::size_t at = 0; (at = dom.find("553 Prüfsumme für Müller €", at)) != std::string::npos;
       ++at) {
    ++count;
  }
  EXPECT_EQ(count, 4u) << "each terminal's last download and its failure row";
  EXPECT_EQ(dom.find("\xEF\xBF\xBD"), std::string::npos) << "no replacement character";
}

// The log's table as an older version of the tool created it, with the
// index on TrsDat.
constexpr char kCreateLog[] =
    "CREATE TABLE O2008TRANSPROT (TrsDat TEXT NOT NULL, TrsUsr VARCHAR(50), TrsTyp VARCHAR(50), "
    "TrsFile VARCHAR(255), TrsTrm VARCHAR(255), TrsSta VARCHAR(2000));"
    "CREATE INDEX O2008TRANSPROT_TrsDat ON O2008TRANSPROT (TrsDat);";

// The statements the report prints for the day counts of an SQLite log.
std::string DayCountsSql(const RunTree& tree) {
  const ProcessResult sql = RunReport(tree, {"--sql", "sqlite"});
  EXPECT_EQ(sql.exitCode, 0) << sql.errors;
  return sql.output;
}

// What sqlite3 prints for query on the log.
std::string SqliteOutput(const std::string& log, const std::string& query) {
  const ProcessResult result = RunProcess("/usr/bin/sqlite3", {log, query});
  EXPECT_EQ(result.exitCode, 0) << result.errors;
  return result.output;
}

// The page without its line of when it was made.
std::string PageBody(const std::string& path) {
  std::string page = ReadFileBytes(path);
  const std::size_t made = page.find(", erstellt: ");
  if (made != std::string::npos) page.erase(made, page.find("</p>", made) - made);
  return page;
}

TEST(ReportSqlite, ThePageTellsTheTruthAboutEveryOutcome) {
  RunTree tree;
  tree.WriteSettings("kvsystem", "geheim", kSqliteLog);
  const std::string longPath = ".\\Files\\" + std::string(240, 'x');
  // Rows as the tool leaves them, a second apart, oldest first.
  ASSERT_TRUE(ExecuteSqlite(
      tree.root.File("log.db"),
      std::string(kCreateLog) + DayCountsSql(tree) +
          "INSERT INTO O2008TRANSPROT VALUES "
          // A download-all that broke after its first file: the file in
          // hand, the first file's 250 reply.
          "(datetime('now','localtime','-9 seconds'), 'ORBELIKAdmin', 'DNLA', "
          "'.\\Files\\T1\\ORBELIKAdmin\\B.DTA', 'T1', '250 Datei \"A.DTA\" übernommen'),"
          // A completed one.
          "(datetime('now','localtime','-8 seconds'), 'ORBELIKAdmin', 'DNLA', "
          "'.\\Files\\T3\\ORBELIKAdmin\\Alle Dta-Dateien', 'T3', '250 Datei \"IDSTAMM.DTA\" "
          "übernommen'),"
          // A download end reply that came as its code alone.
          "(datetime('now','localtime','-7 seconds'), 'ORBELIKAdmin', 'DNL', "
          "'.\\Files\\T2\\ORBELIKAdmin\\Leser.dta', 'T2', '250'),"
          // Names that differ only in what a reader cannot see.
          "(datetime('now','localtime','-6 seconds'), 'u', 'DNL', 'f', 'T9', '550 a'),"
          "(datetime('now','localtime','-5 seconds'), 'u', 'DNL', 'f', 'T9 ', '550 b'),"
          "(datetime('now','localtime','-4 seconds'), 'u', 'DNL', 'f', 'T9' || char(1), '550 c'),"
          // A right-to-left override in a reply, and a path without breaks.
          "(datetime('now','localtime','-3 seconds'), 'u', 'UPL', '" +
          longPath +
          "', 'T5', '550 ' || char(8238) || 'gnulhefeB ehcsaw'),"
          // A server clock years ahead.
          "(datetime('now','localtime','+3660 days'), 'u', 'DNL', 'f', 'T4', '250 ok')"));
  const std::string page = tree.root.File("report.html");
  const ProcessResult report = RunReport(tree, {"--out", page});
  ASSERT_EQ(report.exitCode, 0) << report.errors;
  EXPECT_NE(report.output.find("7 Übertragungen, 5 fehlgeschlagen"), std::string::npos)
      << report.output;
  EXPECT_EQ(report.output.find("Hinweis"), std::string::npos)
      << "the log has its index and day counts";
  const std::string dom = DumpDom(page);

  // Failed last first, then by name; the two successes last.
  EXPECT_EQ(AttributeValues(dom, "data-terminal"),
            (std::vector<std::string>{"T1", "T5", "T9", "T9␁", "T9␣", "T2", "T3"}));
  EXPECT_EQ(TextById(dom, "total"), "7");
  EXPECT_EQ(TextById(dom, "successes"), "2");
  EXPECT_EQ(TextById(dom, "failed"), "5");
  // The period is the default week: seven bars, and they agree with the totals.
  EXPECT_EQ(AttributeValues(dom, "data-day").size(), 7u);
  int successes = 0, failures = 0;
  for (const std::string& n : AttributeValues(dom, "data-successes")) successes += std::stoi(n);
  for (const std::string& n : AttributeValues(dom, "data-failures")) failures += std::stoi(n);
  EXPECT_EQ(successes, 2);
  EXPECT_EQ(failures, 5);
  EXPECT_NE(dom.find("(7 Tage)"), std::string::npos);
  // The row ahead is named, not counted.
  EXPECT_EQ(TextById(dom, "later-count"), "1");
  EXPECT_EQ(AttributeValues(dom, "data-later"), std::vector<std::string>{"T4"});

  // Each cell of a failure holds its own column: the file is the file.
  const std::vector<std::vector<std::string>> rows = FailureRows(dom);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows.back(), (std::vector<std::string>{
                             rows.back()[0], "T1", "DNLA", ".\\Files\\T1\\ORBELIKAdmin\\B.DTA",
                             "ORBELIKAdmin", "250 Datei \"A.DTA\" übernommen"}));
  // The override is shown, not obeyed.
  EXPECT_EQ(dom.find("\xE2\x80\xAE"), std::string::npos);
  EXPECT_NE(dom.find("550 [U+202E]gnulhefeB ehcsaw"), std::string::npos);
  // The long path wraps within a window of 1000 pixels.
  const int width = LaidOutWidth(page, 1000);
  EXPECT_GT(width, 0);
  EXPECT_LE(width, 1000);
}

// Counted from the day counts (the rule in the triggers and the index over
// the failures) and from the rows (the rule in the program), alike; day
// counts kept by other code than this version's (an older rule, a change by
// hand) are not trusted.
TEST(ReportSqlite, TheEdgesOfTheSuccessRuleCountAsOnPostgres) {
  enum class Counts { kKept, kNone, kOtherCode };
  for (const Counts counts : {Counts::kKept, Counts::kNone, Counts::kOtherCode}) {
    SCOPED_TRACE(counts == Counts::kKept   ? "with day counts"
                 : counts == Counts::kNone ? "an older log without them"
                                           : "day counts kept by other code");
    RunTree tree;
    tree.WriteSettings("kvsystem", "geheim", kSqliteLog);
    const std::string log = tree.root.File("log.db");
    ASSERT_TRUE(ExecuteSqlite(
        log, std::string(kCreateLog) + (counts == Counts::kNone ? "" : DayCountsSql(tree)) +
                 OutcomeRowsSql([](int daysBack, int second) {
                   return "datetime(date('now', 'localtime', '-" + std::to_string(daysBack) +
                          " days'), '+" + std::to_string(second) + " seconds')";
                 })));
    if (counts == Counts::kOtherCode) {
      ASSERT_TRUE(ExecuteSqlite(log,
                                "UPDATE O2008TRANSTAG SET TagErf = TagAnz;"
                                "DROP TRIGGER O2008TRANSTAG_Weg;"
                                "CREATE TRIGGER O2008TRANSTAG_Weg AFTER DELETE ON O2008TRANSPROT "
                                "BEGIN SELECT 1; END;"));
    }
    const std::string page = tree.root.File("report.html");
    const ProcessResult report = RunReport(tree, {"--out", page});
    CheckOutcomeReport(report, page);
    EXPECT_EQ(report.output.find("Tageszählung") == std::string::npos, counts == Counts::kKept)
        << report.output;
  }
}

// Rows written, removed and changed, by any program: the day counts stay
// what counting the rows afresh gives, and the page from them is the page
// from the rows.
TEST(ReportSqlite, DayCountsStayExactWhateverChangesTheLog) {
  RunTree tree;
  tree.WriteSettings("kvsystem", "geheim", kSqliteLog);
  const std::string log = tree.root.File("log.db");
  ASSERT_TRUE(ExecuteSqlite(
      log, std::string(kCreateLog) + DayCountsSql(tree) +
               "INSERT INTO O2008TRANSPROT VALUES "
               "(datetime('now','localtime','-2 days'), 'u', 'DNL', 'f', 'T1', '250 ok'),"
               "(datetime('now','localtime','-2 days','+1 seconds'), 'u', 'UPL', 'f', 'T1', "
               "'Datei \"x\" erfolgreich gespeichert'),"
               "(datetime('now','localtime','-1 days'), 'u', 'DNLA', '.\\Alle Dta-Dateien', "
               "'T2', '250 ok'),"
               "(datetime('now','localtime','-1 days','+1 seconds'), 'u', 'DNL', 'f', NULL, '550'),"
               "(datetime('now','localtime'), 'u', 'DNL', 'f', 'T1', '550 nein'),"
               "(datetime('now','localtime','+1 seconds'), 'u', 'UPL', 'f', 'T3', '551 nein'),"
               "(datetime('now','localtime','+2 seconds'), 'u', 'DNL', 'f', 'T3', '250 ja');"
               // The second's row of T1 goes; T3's failure becomes a success;
               // T2's row moves to today and to another terminal.
               "DELETE FROM O2008TRANSPROT WHERE TrsTyp = 'UPL' AND TrsTrm = 'T1';"
               "UPDATE O2008TRANSPROT SET TrsSta = 'Datei \"y\" erfolgreich gespeichert' "
               "WHERE TrsTrm = 'T3' AND TrsTyp = 'UPL';"
               "UPDATE O2008TRANSPROT SET TrsDat = datetime('now','localtime','+3 seconds'), "
               "TrsTrm = 'T4' WHERE TrsTrm = 'T2';"));
  const std::string counts = "SELECT * FROM O2008TRANSTAG ORDER BY TagDat, TagTrm";
  const std::string kept = SqliteOutput(log, counts);
  EXPECT_EQ(std::count(kept.begin(), kept.end(), '\n'), 5) << kept;
  ASSERT_TRUE(ExecuteSqlite(log, DayCountsSql(tree)));  // counts afresh
  EXPECT_EQ(SqliteOutput(log, counts), kept);

  const std::string page = tree.root.File("report.html");
  const ProcessResult counted = RunReport(tree, {"--out", page});
  ASSERT_EQ(counted.exitCode, 0) << counted.errors;
  const std::string countedPage = PageBody(page);
  ASSERT_TRUE(ExecuteSqlite(log, "DROP TABLE O2008TRANSTAG; DROP TRIGGER O2008TRANSTAG_Neu;"));
  const ProcessResult read = RunReport(tree, {"--out", page});
  ASSERT_EQ(read.exitCode, 0) << read.errors;
  EXPECT_NE(read.output.find("keine Tageszählung"), std::string::npos) << read.output;
  EXPECT_EQ(PageBody(page), countedPage);
}

TEST(ReportSqlite, WithoutMemoryItEndsWithOneAndTheOldPageStays) {
#if defined(DS_SANITIZED)
  GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
#endif
  RunTree tree;
  tree.WriteSettings("kvsystem", "geheim", kSqliteLog);
  // A reply of 50 MB: SQLite cannot hold the row within 64 MiB; within
  // 400 MiB it can, and the page that repeats it cannot be made.
  ASSERT_TRUE(ExecuteSqlite(tree.root.File("log.db"),
                            std::string(kCreateLog) +
                                "INSERT INTO O2008TRANSPROT VALUES (datetime('now','localtime'), "
                                "'u', 'DNL', 'f', 'T1', '550 ' || "
                                "replace(hex(zeroblob(25000000)), '0', 'x'))"));
  const std::string dir = tree.root.File("share");
  WriteFileBytes(dir + "/report.html", "the page of yesterday");
  for (const long limit : {64L << 20, 400L << 20}) {
    ProcessOptions options;
    options.workingDirectory = tree.WorkingDirectory();
    options.addressSpaceLimit = limit;
    const ProcessResult report =
        RunProcess(DS_REPORT_PROGRAM, {"--out", dir + "/report.html"}, options);
    EXPECT_EQ(report.exitCode, 1) << limit << report.errors;
    EXPECT_EQ(report.signal, 0) << limit;
    EXPECT_NE(report.errors.find("Nicht genug Arbeitsspeicher"), std::string::npos)
        << limit << report.errors;
    EXPECT_EQ(ReadFileBytes(dir + "/report.html"), "the page of yesterday") << limit;
    EXPECT_EQ(DirectoryEntries(dir), std::vector<std::string>{"report.html"}) << limit;
  }
}

TEST(ReportSqlite, ALogWithoutTheIndexIsReadAndSaidSoWithoutTemporaryFiles) {
  RunTree tree;
  tree.WriteSettings("kvsystem", "geheim", kSqliteLog);
  // An older log: no index, so each day's rows are sorted; 200000 rows of
  // today are far more than SQLite sorts in its cache before it spills.
  ASSERT_TRUE(ExecuteSqlite(
      tree.root.File("log.db"),
      "CREATE TABLE O2008TRANSPROT (TrsDat TEXT NOT NULL, TrsUsr VARCHAR(50), "
      "TrsTyp VARCHAR(50), TrsFile VARCHAR(255), TrsTrm VARCHAR(255), TrsSta VARCHAR(2000));"
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 199999) "
      "INSERT INTO O2008TRANSPROT SELECT datetime('now', 'localtime', 'start of day', "
      "(i % 3600) || ' seconds'), 'ORBELIKAdmin', 'DNL', '.\\Files\\T\\Leser.dta', "
      "'T' || (i % 5), '250 Datei \"Leser.dta\" übernommen' FROM n"));
  // Any temporary file beyond 1 MiB would end the report (SIGXFSZ).
  ProcessOptions options;
  options.workingDirectory = tree.WorkingDirectory();
  options.fileSizeLimit = 1L << 20;
  const ProcessResult report =
      RunProcess(DS_REPORT_PROGRAM, {"--out", tree.root.File("report.html")}, options);
  EXPECT_EQ(report.exitCode, 0) << report.errors;
  EXPECT_NE(report.output.find("Hinweis: O2008TRANSPROT hat keinen Index auf TrsDat"),
            std::string::npos)
      << report.output;
  EXPECT_NE(report.output.find("200000 Übertragungen, 0 fehlgeschlagen"), std::string::npos)
      << report.output;

  // The statements the report prints give such a log its index too.
  ASSERT_TRUE(ExecuteSqlite(tree.root.File("log.db"), DayCountsSql(tree)));
  const ProcessResult counted =
      RunProcess(DS_REPORT_PROGRAM, {"--out", tree.root.File("report.html")}, options);
  EXPECT_EQ(counted.exitCode, 0) << counted.errors;
  EXPECT_EQ(counted.output.find("Hinweis"), std::string::npos) << counted.output;
  EXPECT_NE(counted.output.find("200000 Übertragungen, 0 fehlgeschlagen"), std::string::npos)
      << counted.output;
}

TEST(ReportSqlite, AnEmptyLogGivesAPageThatSaysSo) {
  RunTree tree;
  tree.WriteSettings("kvsystem", "geheim", kSqliteLog);
  ASSERT_TRUE(ExecuteSqlite(tree.root.File("log.db"),
                            "CREATE TABLE O2008TRANSPROT (TrsDat TEXT NOT NULL, TrsUsr TEXT, "
                            "TrsTyp TEXT, TrsFile TEXT, TrsTrm TEXT, TrsSta TEXT);"
                            "INSERT INTO O2008TRANSPROT VALUES ('2001-01-01 10:00:00', 'u', "
                            "'DNL', 'f', 'uralt', '250 ok')"));
  const std::string page = tree.root.File("report.html");
  ASSERT_EQ(RunReport(tree, {"--out", page}).exitCode, 0);
  const std::string dom = DumpDom(page);
  EXPECT_EQ(TextById(dom, "empty"), "Keine Übertragungen im Zeitraum.");
  EXPECT_EQ(TextById(dom, "total"), "0");
  EXPECT_TRUE(AttributeValues(dom, "data-terminal").empty());
}

TEST(ReportSqlite, AnUnreadableLogEndsWithOneAndLeavesTheOldPage) {
  const struct {
    const char* name;
    const char* net8;       // "" : no settings file at all
    const char* logSql;     // run on ../../log.db first, when not null
    bool garbageLog;        // ../../log.db holds no database
    const char* errorText;  // in standard error
  } cases[] = {
      {"no settings file", "", nullptr, false, "Fehler: -12154"},
      {"no such log file", kSqliteLog, nullptr, false, "unable to open database file"},
      {"a log without the table", kSqliteLog, "CREATE TABLE other (x)", false,
       "no such table: O2008TRANSPROT"},
      {"a file that is no database", kSqliteLog, nullptr, true, "file is not a database"},
  };
  for (const auto& c : cases) {
    RunTree tree;
    if (*c.net8 != '\0') tree.WriteSettings("kvsystem", "geheim", c.net8);
    if (c.logSql != nullptr) {
      ASSERT_TRUE(ExecuteSqlite(tree.root.File("log.db"), c.logSql));
    }
    if (c.garbageLog) {
      WriteFileBytes(tree.root.File("log.db"), std::string(4096, 'x'));
    }
    const std::string dir = tree.root.File("share");
    WriteFileBytes(dir + "/report.html", "the page of yesterday");
    const ProcessResult report = RunReport(tree, {"--out", dir + "/report.html"});
    EXPECT_EQ(report.exitCode, 1) << c.name;
    EXPECT_NE(report.errors.find("kann nicht gelesen werden"), std::string::npos) << c.name;
    EXPECT_NE(report.errors.find(c.errorText), std::string::npos) << c.name << report.errors;
    EXPECT_EQ(ReadFileBytes(dir + "/report.html"), "the page of yesterday") << c.name;
    EXPECT_EQ(DirectoryEntries(dir), std::vector<std::string>{"report.html"}) << c.name;
  }
}

TEST(ReportSqlite, ABadCommandLineEndsWithTwoAndAnUnwritablePageWithThree) {
  RunTree tree;
  tree.WriteSettings("kvsystem", "geheim", kSqliteLog);
  ASSERT_TRUE(ExecuteSqlite(tree.root.File("log.db"),
                            "CREATE TABLE O2008TRANSPROT (TrsDat TEXT NOT NULL, TrsUsr TEXT, "
                            "TrsTyp TEXT, TrsFile TEXT, TrsTrm TEXT, TrsSta TEXT)"));
  const std::string page = tree.root.File("report.html");
  const struct {
    std::vector<std::string> arguments;
    int exitCode;
  } cases[] = {
      {{}, 2},
      {{"--days", "7"}, 2},
      {{"--out"}, 2},
      {{"--days", "0", "--out", page}, 2},
      {{"--days", "3661", "--out", page}, 2},
      {{"--days", "7x", "--out", page}, 2},
      {{"--bogus", "1", "--out", page}, 2},
      {{"--sql"}, 2},
      {{"--sql", "oracle"}, 2},
      {{"--sql", "sqlite", "--out", page}, 2},
      {{"--out", tree.root.File("no-such-dir/report.html")}, 3},
      {{"--days", "3660", "--out", page}, 0},
  };
  for (const auto& c : cases) {
    const ProcessResult report = RunReport(tree, c.arguments);
    EXPECT_EQ(report.exitCode, c.exitCode) << ::testing::PrintToString(c.arguments);
    if (c.exitCode == 2) {
      EXPECT_NE(report.errors.find("Aufruf: datenschleuse-report"), std::string::npos);
    }
  }
}

TEST(ReportSqlite, HelpEndsWithZeroAndTheCheckAnswersABadCommandLineWithUnknown) {
  RunTree tree;
  tree.WriteSettings("kvsystem", "geheim", kSqliteLog);
  ASSERT_TRUE(ExecuteSqlite(tree.root.File("log.db"),
                            "CREATE TABLE O2008TRANSPROT (TrsDat TEXT NOT NULL, TrsUsr TEXT, "
                            "TrsTyp TEXT, TrsFile TEXT, TrsTrm TEXT, TrsSta TEXT)"));
  const ProcessResult help = RunReport(tree, {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.output.rfind("Aufruf: datenschleuse-report [--days N]", 0), 0u) << help.output;
  EXPECT_NE(help.output.find("datenschleuse-report --check"), std::string::npos);
  EXPECT_EQ(help.errors, "");

  const std::string share = tree.root.File("share");
  const std::string page = share + "/report.html";
  WriteFileBytes(share + "/keep", "");
  const struct {
    std::vector<std::string> arguments;
    int exitCode;
    const char* firstLine;  // standard output's, of the check
  } cases[] = {
      {{"--check", "--out", page},
       3,
       "DATENSCHLEUSE UNKNOWN - --check schreibt keine Seite; --out passt nicht dazu."},
      {{"--check", "--warning", "0"},
       3,
       "DATENSCHLEUSE UNKNOWN - --warning erwartet eine Zahl von 1 bis 99999."},
      {{"--critical", "x", "--check"},
       3,
       "DATENSCHLEUSE UNKNOWN - --critical erwartet eine Zahl von 1 bis 99999."},
      {{"--check", "--warning", "4"},
       3,
       "DATENSCHLEUSE UNKNOWN - --warning darf nicht größer sein als --critical (3)."},
      {{"--check", "--days", "0"},
       3,
       "DATENSCHLEUSE UNKNOWN - --days erwartet eine Zahl von 1 bis 3660."},
      {{"--check", "--bogus"}, 3, "DATENSCHLEUSE UNKNOWN - Unbekannte Angabe: --bogus"},
      {{"--check", "--terminal"},
       3,
       "DATENSCHLEUSE UNKNOWN - --terminal braucht einen Wert (in Windows-1252 darstellbar)."},
      {{"--warning", "2", "--out", page}, 2, nullptr},  // thresholds belong to the check
      {{"--check", "--warning", "3"},
       0,
       "DATENSCHLEUSE OK - keine Übertragungen im Zeitraum, 0 Übertragungen seit "},
  };
  for (const auto& c : cases) {
    const ProcessResult report = RunReport(tree, c.arguments);
    const std::string what = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(report.exitCode, c.exitCode) << what;
    if (c.firstLine != nullptr) {
      EXPECT_EQ(report.output.rfind(c.firstLine, 0), 0u) << what << report.output;
      EXPECT_EQ(report.errors, "") << what;
    }
    if (c.exitCode == 3) {
      EXPECT_NE(report.output.find("\nAufruf: datenschleuse-report"), std::string::npos) << what;
    }
    EXPECT_EQ(DirectoryEntries(share), std::vector<std::string>{"keep"}) << what;
  }
}

}  // namespace
