// datenschleuse-report on a PostgreSQL transfer log through ODBC: the log of
// real transfers in a database of its own on the test server (fixture
// db_postgres, directory in DS_PG_DIR), the page opened in headless
// Chromium.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/cp1252.h"
#include "tests/db/postgres_client.h"
#include "tests/report/report_rig.h"
#include "tests/support/temp_dir.h"

namespace {

class ReportPostgres : public ::testing::Test {
 protected:
  void SetUp() override {
    // A database of this process's own, so the other tests' rows stay out of
    // the page and tests running side by side do not meet.
    database_ = "dsreport_" + std::to_string(::getpid());
    settings = PostgresClientSettings();
    ASSERT_FALSE(settings.empty()) << "DS_PG_DIR must name a started test server";
    Psql(settings["PGUSER"], settings["PGPASSWORD"], "postgres",
         std::string("DROP DATABASE IF EXISTS ") + database_);
    Psql(settings["PGUSER"], settings["PGPASSWORD"], "postgres",
         std::string("CREATE DATABASE ") + database_ + " OWNER " + settings["DS_PG_USER"]);
    Psql(settings["DS_PG_USER"], settings["DS_PG_PASSWORD"], database_,
         "CREATE SCHEMA KVSYSTEM; CREATE TABLE KVSYSTEM.O2008TRANSPROT (TrsDat timestamp(0) NOT "
         "NULL, TrsUsr varchar(50), TrsTyp varchar(50), TrsFile varchar(255), TrsTrm "
         "varchar(255), TrsSta varchar(2000))");
    WriteFileBytes(odbc.File("odbc.ini"),
                   std::string("[") + database_ +
                       "]\nDriver = PostgreSQL ANSI\nServername = " + settings["PGHOST"] +
                       "\nPort = " + settings["PGPORT"] + "\nDatabase = " + database_ + "\n");
    environment = {"ODBCSYSINI=" + settings["ODBCSYSINI"], "ODBCINI=" + odbc.File("odbc.ini")};
    // The server dates its rows in its own time zone, far from this
    // machine's; the report's days are those of TZ, so it runs in the
    // server's zone, as an operator would beside such a server.
    reportEnvironment = environment;
    reportEnvironment.push_back("TZ=" DS_PG_TEST_TIMEZONE);
  }

  void Psql(const std::string& user, const std::string& password, const std::string& database,
            const std::string& sql) {
    ProcessOptions options;
    options.environment = {"PGHOST=" + settings["PGHOST"], "PGPORT=" + settings["PGPORT"],
                           "PGUSER=" + user, "PGPASSWORD=" + password};
    const ProcessResult result = RunProcess(
        PsqlProgram(), {"-X", "-q", "-v", "ON_ERROR_STOP=1", "-d", database, "-c", sql}, options);
    ASSERT_EQ(result.exitCode, 0) << sql << ": " << result.errors;
  }

  // What psql prints for sql, unaligned, as the log's owner.
  std::string PsqlOutput(const std::string& sql) {
    ProcessOptions options;
    options.environment = {"PGHOST=" + settings["PGHOST"], "PGPORT=" + settings["PGPORT"],
                           "PGUSER=" + settings["DS_PG_USER"],
                           "PGPASSWORD=" + settings["DS_PG_PASSWORD"]};
    const ProcessResult result = RunProcess(
        PsqlProgram(), {"-X", "-q", "-At", "-v", "ON_ERROR_STOP=1", "-d", database_, "-c", sql},
        options);
    EXPECT_EQ(result.exitCode, 0) << sql << ": " << result.errors;
    return result.output;
  }

  // Gives the log the day counts as an operator would: the statements the
  // report prints, run by the table's owner.
  void SetUpDayCounts() {
    const ProcessResult sql = RunReport(tree, {"--sql", "postgresql"});
    ASSERT_EQ(sql.exitCode, 0) << sql.errors;
    Psql(settings["DS_PG_USER"], settings["DS_PG_PASSWORD"], database_, sql.output);
  }

  void TearDown() override {
    if (settings.empty()) return;
    Psql(settings["PGUSER"], settings["PGPASSWORD"], "postgres",
         "DROP DATABASE IF EXISTS " + database_);
  }

  std::string database_;
  std::map<std::string, std::string> settings;
  TempDir odbc;
  std::vector<std::string> environment;
  std::vector<std::string> reportEnvironment;
  RunTree tree;
};

TEST_F(ReportPostgres, ALogOfRealTransfersShowsInChromium) {
  tree.WriteSettings(settings["DS_PG_USER"], settings["DS_PG_PASSWORD"], database_);
  const ScenarioTerminals terminals = TerminalsOn(LoopbackNet::kReportPostgres);
  ASSERT_TRUE(RunScenario(tree, terminals, environment));

  const std::string page = tree.root.File("report.html");
  const ProcessResult report = RunReport(tree, {"--out", page}, reportEnvironment);
  ASSERT_EQ(report.exitCode, 0) << report.errors;
  CheckScenarioPage(DumpDom(page), terminals);
  std::filesystem::create_directories(DS_REPORT_SCREENSHOT_DIR);
  EXPECT_TRUE(TakeScreenshot(page, std::string(DS_REPORT_SCREENSHOT_DIR) + "/report-postgres.png"));
}

TEST_F(ReportPostgres, OneTerminalAloneAndTextsLongerThanAPieceOfTheReader) {
  // Texts longer than the 1023 bytes the reader takes at a time, with a
  // two-byte character across each piece's end.
  std::string longReply = "550 ";
  while (longReply.size() < 1900) longReply += "Prüfsumme für Müller falsch; ";
  Psql(settings["DS_PG_USER"], settings["DS_PG_PASSWORD"], database_,
       "INSERT INTO KVSYSTEM.O2008TRANSPROT VALUES "
       "(localtimestamp(0) - interval '3 seconds', 'u', 'DNL', 'f', 'T1', '250 ok'),"
       "(localtimestamp(0) - interval '2 seconds', 'u', 'DNL', 'f', 'T2', '" +
           longReply +
           "'),"
           "(localtimestamp(0) - interval '1 seconds', 'u', 'UPL', 'f', 'T1', '551 nein')");
  tree.WriteSettings(settings["DS_PG_USER"], settings["DS_PG_PASSWORD"], database_);

  const std::string page = tree.root.File("report.html");
  // This table has no index on TrsDat yet, as an older server's log.
  const ProcessResult all = RunReport(tree, {"--out", page}, reportEnvironment);
  ASSERT_EQ(all.exitCode, 0) << all.errors;
  EXPECT_NE(all.output.find("Hinweis: O2008TRANSPROT hat keinen Index auf TrsDat"),
            std::string::npos)
      << all.output;
  std::string dom = DumpDom(page);
  EXPECT_EQ(TextById(dom, "total"), "3");
  const std::vector<std::vector<std::string>> rows = FailureRows(dom);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1][1], "T2");
  EXPECT_EQ(rows[1][5], longReply) << "the whole text, not its first piece";

  EXPECT_NE(all.output.find("keine Tageszählung"), std::string::npos) << all.output;

  // The statements of docs/database.md.
  Psql(settings["DS_PG_USER"], settings["DS_PG_PASSWORD"], database_,
       "CREATE INDEX CONCURRENTLY O2008TRANSPROT_TrsDat ON KVSYSTEM.O2008TRANSPROT (TrsDat)");
  SetUpDayCounts();
  const ProcessResult one = RunReport(tree, {"--terminal", "T1", "--out", page}, reportEnvironment);
  ASSERT_EQ(one.exitCode, 0) << one.errors;
  EXPECT_EQ(one.output.find("Hinweis"), std::string::npos) << one.output;
  dom = DumpDom(page);
  EXPECT_EQ(AttributeValues(dom, "data-terminal"), std::vector<std::string>{"T1"});
  EXPECT_EQ(TextById(dom, "total"), "2");
  EXPECT_EQ(TextById(dom, "failed"), "1");
}

TEST_F(ReportPostgres, APasswordWithUmlautsLogsInThroughTheUnicodeDriver) {
  // The role's password holds umlauts and a euro sign; the settings keep
  // its Windows-1252 bytes, the server its UTF-8 ones.
  std::string password;
  ASSERT_TRUE(Utf8ToCp1252(settings["DS_PG_UMLAUT_PASSWORD"], password));
  tree.WriteSettings(settings["DS_PG_UMLAUT_USER"], password, settings["DS_PG_UNICODE_DSN"]);
  const std::string page = tree.root.File("report.html");
  const ProcessResult report =
      RunReport(tree, {"--out", page},
                {"ODBCSYSINI=" + settings["ODBCSYSINI"], "ODBCINI=" + settings["ODBCINI"]});
  EXPECT_EQ(report.exitCode, 0) << report.errors;
  EXPECT_TRUE(FileExists(page));
}

// The database counts here, with the rule in SQL; the failures of
// yesterday come through it too, every terminal being settled by today's.
// Counted by the server from the rows, then from the day counts made of
// them (the rule in the trigger function and the index over the failures).
TEST_F(ReportPostgres, TheEdgesOfTheSuccessRuleCountAsOnSqlite) {
  Psql(settings["DS_PG_USER"], settings["DS_PG_PASSWORD"], database_,
       "SET search_path TO KVSYSTEM; " + OutcomeRowsSql([](int daysBack, int second) {
         return "(current_date - " + std::to_string(daysBack) + ") + interval '" +
                std::to_string(second) + " seconds'";
       }));
  tree.WriteSettings(settings["DS_PG_USER"], settings["DS_PG_PASSWORD"], database_);
  const std::string page = tree.root.File("report.html");
  CheckOutcomeReport(RunReport(tree, {"--out", page}, reportEnvironment), page);
  SetUpDayCounts();
  const ProcessResult counted = RunReport(tree, {"--out", page}, reportEnvironment);
  EXPECT_EQ(counted.output.find("Tageszählung"), std::string::npos) << counted.output;
  CheckOutcomeReport(counted, page);

  // Counts kept by another function (an older rule, a change by hand) are
  // not trusted.
  Psql(settings["DS_PG_USER"], settings["DS_PG_PASSWORD"], database_,
       "UPDATE KVSYSTEM.O2008TRANSTAG SET TagErf = TagAnz; CREATE OR REPLACE FUNCTION "
       "KVSYSTEM.O2008TRANSTAG_Zaehlen() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN RETURN "
       "NULL; END$$");
  const ProcessResult other = RunReport(tree, {"--out", page}, reportEnvironment);
  EXPECT_NE(other.output.find("keine Tageszählung"), std::string::npos) << other.output;
  CheckOutcomeReport(other, page);
}

// Rows written, removed and changed: the day counts the trigger keeps are
// what counting the rows afresh gives.
TEST_F(ReportPostgres, DayCountsStayExactWhateverChangesTheLog) {
  SetUpDayCounts();
  Psql(settings["DS_PG_USER"], settings["DS_PG_PASSWORD"], database_,
       "INSERT INTO KVSYSTEM.O2008TRANSPROT VALUES "
       "((current_date - 2) + interval '1 hour', 'u', 'DNL', 'f', 'T1', '250 ok'),"
       "((current_date - 2) + interval '2 hours', 'u', 'UPL', 'f', 'T1', "
       "'Datei \"x\" erfolgreich gespeichert'),"
       "((current_date - 1) + interval '1 hour', 'u', 'DNLA', '.\\Alle Dta-Dateien', 'T2', "
       "'250 ok'),"
       "((current_date - 1) + interval '2 hours', 'u', 'DNL', 'f', NULL, '550'),"
       "(current_date + interval '1 hour', 'u', 'DNL', 'f', 'T1', '550 nein'),"
       "(current_date + interval '2 hours', 'u', 'UPL', 'f', 'T3', '551 nein');"
       "DELETE FROM KVSYSTEM.O2008TRANSPROT WHERE TrsTyp = 'UPL' AND TrsTrm = 'T1';"
       "UPDATE KVSYSTEM.O2008TRANSPROT SET TrsSta = 'Datei \"y\" erfolgreich gespeichert' "
       "WHERE TrsTrm = 'T3';"
       "UPDATE KVSYSTEM.O2008TRANSPROT SET TrsDat = current_date + interval '3 hours', "
       "TrsTrm = 'T4' WHERE TrsTrm = 'T2'");
  const std::string counts = "SELECT * FROM KVSYSTEM.O2008TRANSTAG ORDER BY TagDat, TagTrm";
  const std::string kept = PsqlOutput(counts);
  EXPECT_EQ(std::count(kept.begin(), kept.end(), '\n'), 5) << kept;
  SetUpDayCounts();  // counts afresh
  EXPECT_EQ(PsqlOutput(counts), kept);
}

// The day counts, kept by the trigger: a terminal's failures in a row reach
// back to its last success days ago, though its newest row of each type
// lies today.
TEST_F(ReportPostgres, FailuresInARowReachBackToALastSuccessDaysAgo) {
  SetUpDayCounts();
  Psql(settings["DS_PG_USER"], settings["DS_PG_PASSWORD"], database_,
       "INSERT INTO KVSYSTEM.O2008TRANSPROT VALUES "
       "((current_date - 4) + interval '10 hours', 'u', 'DNL', 'f', 'T1', '550 vorher'),"
       "((current_date - 3) + interval '10 hours', 'u', 'DNL', 'f', 'T1', '250 ok'),"
       "((current_date - 2) + interval '10 hours', 'u', 'UPL', 'f', 'T1', '551 nein'),"
       "((current_date - 1) + interval '10 hours', 'u', 'DNL', 'f', 'T1', '550 nein'),"
       "((current_date - 2) + interval '11 hours', 'u', 'UPL', 'f', 'T2', '551 nein'),"
       "(current_date + interval '1 second', 'u', 'DNL', 'f', 'T1', '550 nein'),"
       "(current_date + interval '2 seconds', 'u', 'UPL', 'f', 'T1', '551 nein')");
  tree.WriteSettings(settings["DS_PG_USER"], settings["DS_PG_PASSWORD"], database_);
  const std::string page = tree.root.File("report.html");
  const ProcessResult report = RunReport(tree, {"--out", page}, reportEnvironment);
  ASSERT_EQ(report.exitCode, 0) << report.errors;
  const std::string dom = DumpDom(page);
  EXPECT_EQ(AttributeValues(dom, "data-terminal"), (std::vector<std::string>{"T1", "T2"}));
  EXPECT_EQ(AttributeValues(dom, "data-failures-in-row"), (std::vector<std::string>{"4", "1"}));
  EXPECT_EQ(FailureRows(dom).size(), 6u);

  // Over two months the server folds each month apart: T3's failures in a
  // row run from its success in the older month through the newer one.
  Psql(settings["DS_PG_USER"], settings["DS_PG_PASSWORD"], database_,
       "INSERT INTO KVSYSTEM.O2008TRANSPROT VALUES "
       "((current_date - 50) + interval '10 hours', 'u', 'DNL', 'f', 'T3', '250 ok'),"
       "((current_date - 45) + interval '10 hours', 'u', 'DNL', 'f', 'T3', '550 nein'),"
       "((current_date - 2) + interval '12 hours', 'u', 'DNL', 'f', 'T3', '550 nein')");
  const ProcessResult months = RunReport(tree, {"--days", "60", "--out", page}, reportEnvironment);
  ASSERT_EQ(months.exitCode, 0) << months.errors;
  const std::string monthsDom = DumpDom(page);
  EXPECT_EQ(AttributeValues(monthsDom, "data-terminal"),
            (std::vector<std::string>{"T1", "T3", "T2"}));
  EXPECT_EQ(AttributeValues(monthsDom, "data-failures-in-row"),
            (std::vector<std::string>{"4", "2", "1"}));
}

TEST_F(ReportPostgres, ARefusedLoginEndsWithOneAndWritesNoPage) {
  tree.WriteSettings(settings["DS_PG_USER"], "wrong password", database_);
  const std::string page = tree.root.File("report.html");
  const ProcessResult report = RunReport(tree, {"--out", page}, reportEnvironment);
  EXPECT_EQ(report.exitCode, 1);
  EXPECT_NE(report.errors.find("Fehler: -1017"), std::string::npos) << report.errors;
  EXPECT_FALSE(FileExists(page));
}

}  // namespace
