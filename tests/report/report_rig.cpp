/*
 * Fills a transfer log by running DS_PROGRAM against simulated terminals, runs DS_REPORT_PROGRAM
 * on that log, and reads the page back through headless Chromium's --dump-dom. The checks pull
 * values out of the dumped DOM with regular expressions: attribute values, text by id, and the
 * cells of failure rows. They compare these with what the scenario's calls or the outcome cases
 * must give. TerminalsOn supplies the four addresses RunScenario uses. The rows that
 * OutcomeRowsSql writes are the ones CheckOutcomeReport later expects, one terminal per case.
 */
#include "tests/report/report_rig.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <regex>
#include <utility>

#include "tests/support/simulator.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr char kChromium[] = "/usr/bin/chromium";
// The absent terminal fails in every round and once more at the end, so CheckScenarioPage expects
// its failures in a row to be kBulkRounds + 1, that is 41.
constexpr int kBulkRounds = 40;

const char kServerFile[] = ".\\Files\\T\\Leser.dta";
const char kTerminalFile[] = "Bewegungsdaten.dta";

// One transfer; expectSuccess tells whether it must end with 0.
void Transfer(const RunTree& tree, const std::vector<std::string>& environment,
              const std::vector<std::string>& arguments, bool expectSuccess) {
  ProcessOptions options;
  options.workingDirectory = tree.WorkingDirectory();
  options.environment = environment;
  const ProcessResult result = RunProcess(DS_PROGRAM, arguments, options);
  // Only success or failure is compared, so any nonzero exit counts as a failure. The second check
  // requires that a transfer meant to fail fails at the terminal, not at the database connection.
  EXPECT_EQ(result.exitCode == 0, expectSuccess)
      << arguments[0] << " " << arguments[1] << ": " << result.output;
  EXPECT_EQ(result.output.find("Datenbankverbindung fehlgeschlagen"), std::string::npos)
      << result.output;
}

void Download(const RunTree& tree, const std::vector<std::string>& environment,
              const std::string& terminal, bool expectSuccess) {
  Transfer(tree, environment, {"DNL", terminal, kServerFile, "Leser.dta"}, expectSuccess);
}

void Upload(const RunTree& tree, const std::vector<std::string>& environment,
            const std::string& terminal) {
  Transfer(tree, environment,
           {"UPL", terminal, kTerminalFile, std::string(".\\Files\\T\\up-") + terminal + ".dta"},
           true);
}

// Rows within one second may come back in any order from a server, so
// where the order counts the runs are a second and more apart.
void NextSecond() {
  ::usleep(1100 * 1000);
}

std::string ChromiumDataDir(const TempDir& profile) {
  return "--user-data-dir=" + profile.path;
}

// Each call gets its own TempDir profile, so every Chromium run starts from an empty profile and
// runs share no state.
std::vector<std::string> ChromiumFlags(const TempDir& profile) {
  return {"--headless",
          "--no-sandbox",
          "--disable-gpu",
          "--disable-quic",
          "--no-first-run",
          "--disable-background-networking",
          "--disable-component-update",
          "--disable-sync",
          ChromiumDataDir(profile)};
}

}  // namespace

// Only three of these addresses get a simulator in RunScenario; transfers to absent find nothing
// listening.
ScenarioTerminals TerminalsOn(LoopbackNet net) {
  ScenarioTerminals terminals;
  for (std::string* address :
       {&terminals.healthy, &terminals.refusing, &terminals.resetting, &terminals.absent}) {
    *address = NextLoopbackAddress(net);
  }
  return terminals;
}

bool RunScenario(const RunTree& tree, const ScenarioTerminals& terminals,
                 const std::vector<std::string>& environment) {
  // The \xFC is the Windows-1252 byte for ü, so the downloaded file holds Windows-1252 text.
  WriteFileBytes(tree.root.File("a/b/Files/T/Leser.dta"), "Lesedaten f\xFCr das Terminal\r\n");
  struct Terminal {
    std::string address;
    std::vector<std::string> options;
  };
  // Healthy answers normally, refusing refuses downloads with kHostileRefusal, and resetting
  // resets at the end; uploads are expected to succeed on all three.
  const Terminal listening[] = {
      {terminals.healthy, {}},
      {terminals.refusing, {"--refuse", std::string("download=") + kHostileRefusal}},
      {terminals.resetting, {"--fault", "end=reset"}}};
  std::vector<BackgroundProcess> simulators;
  bool started = true;
  for (const Terminal& t : listening) {
    const std::string dir = tree.root.File("terminal-" + t.address);
    WriteFileBytes(dir + "/" + kTerminalFile, "4711;kommt;08:00\n");
    std::vector<std::string> options = {"--connections", "0"};
    options.insert(options.end(), t.options.begin(), t.options.end());
    BackgroundProcess simulator;
    // StartSimulator comes before && started, so it is called for every terminal even after an
    // earlier one failed, and each ends up in simulators to be stopped.
    started = StartSimulator(t.address, dir, dir + ".log", options, simulator) && started;
    simulators.push_back(simulator);
  }
  if (started) {
    // Each round gives 4 successes and 3 failures; with the six calls after the loop the run
    // totals 40×4+3 = 163 successes and 40×3+5 = 125 failures.
    for (int round = 0; round < kBulkRounds; ++round) {
      Download(tree, environment, terminals.healthy, true);
      Upload(tree, environment, terminals.healthy);
      Upload(tree, environment, terminals.refusing);
      Download(tree, environment, terminals.refusing, false);
      Upload(tree, environment, terminals.resetting);
      Download(tree, environment, terminals.resetting, false);
      Download(tree, environment, terminals.absent, false);
    }
    // Each terminal's last success, then its failures in a row.
    NextSecond();
    Download(tree, environment, terminals.healthy, true);
    Upload(tree, environment, terminals.refusing);
    Upload(tree, environment, terminals.resetting);
    NextSecond();
    // These leave failures in a row of 3 for refusing and 1 for resetting, after their uploads
    // above succeeded.
    for (int i = 0; i < 3; ++i) Download(tree, environment, terminals.refusing, false);
    Download(tree, environment, terminals.resetting, false);
    Download(tree, environment, terminals.absent, false);
  }
  for (BackgroundProcess& simulator : simulators) StopProcess(simulator);
  // HasFailure also catches the EXPECT failures raised inside Transfer.
  return started && !::testing::Test::HasFailure();
}

ProcessResult RunReport(const RunTree& tree, const std::vector<std::string>& arguments,
                        const std::vector<std::string>& environment) {
  ProcessOptions options;
  options.workingDirectory = tree.WorkingDirectory();
  options.environment = environment;
  return RunProcess(DS_REPORT_PROGRAM, arguments, options);
}

// The output is the DOM as Chromium holds it after loading the file; it is returned even when the
// exit code check fails.
std::string DumpDom(const std::string& htmlPath) {
  TempDir profile;
  std::vector<std::string> arguments = ChromiumFlags(profile);
  arguments.push_back("--dump-dom");
  arguments.push_back("file://" + htmlPath);
  const ProcessResult result = RunProcess(kChromium, arguments);
  EXPECT_EQ(result.exitCode, 0) << result.errors;
  return result.output;
}

bool TakeScreenshot(const std::string& htmlPath, const std::string& pngPath) {
  TempDir profile;
  std::vector<std::string> arguments = ChromiumFlags(profile);
  arguments.push_back("--hide-scrollbars");
  arguments.push_back("--window-size=1100,1400");
  arguments.push_back("--screenshot=" + pngPath);
  arguments.push_back("file://" + htmlPath);
  const ProcessResult result = RunProcess(kChromium, arguments);
  EXPECT_EQ(result.exitCode, 0) << result.errors;
  // The first 8 bytes must be the PNG signature; an existing file of other content does not pass.
  return FileExists(pngPath) && ReadFileBytes(pngPath).substr(0, 8) == "\x89PNG\r\n\x1A\n";
}

// Matches only a double-quoted value preceded by a space, in document order; entities in the value
// are left as written.
std::vector<std::string> AttributeValues(const std::string& dom, const std::string& attribute) {
  std::vector<std::string> values;
  const std::regex pattern(" " + attribute + "=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(dom.begin(), dom.end(), pattern);
       it != std::sregex_iterator(); ++it) {
    values.push_back((*it)[1]);
  }
  return values;
}

std::string TextById(const std::string& dom, const std::string& id) {
  std::smatch match;
  // Takes the first element with this id and its text up to the next '<'. A missing id and an
  // empty element both give "".
  if (std::regex_search(dom, match, std::regex("id=\"" + id + "\"[^>]*>([^<]*)<"))) {
    return match[1];
  }
  return "";
}

// Returns the page's scroll width when laid out in a window of the given width, or -1 when the
// page has no </body> or the attribute is not found exactly once.
int LaidOutWidth(const std::string& htmlPath, int width) {
  std::string html = ReadFileBytes(htmlPath);
  const std::size_t policy = html.find("<meta http-equiv=\"Content-Security-Policy\"");
  // The Content-Security-Policy meta tag is cut out, up to and including its '>', so it cannot
  // block the inline script inserted below.
  if (policy != std::string::npos) html.erase(policy, html.find('>', policy) + 1 - policy);
  const std::size_t end = html.rfind("</body>");
  if (end == std::string::npos) return -1;
  html.insert(end,
              "<script>document.body.setAttribute('data-scroll-width', "
              "document.documentElement.scrollWidth)</script>");
  // The measured copy is written beside the page, so the original page stays as the report wrote
  // it.
  const std::string copy = htmlPath + ".measure.html";
  WriteFileBytes(copy, html);
  TempDir profile;
  std::vector<std::string> arguments = ChromiumFlags(profile);
  arguments.push_back("--window-size=" + std::to_string(width) + ",800");
  arguments.push_back("--dump-dom");
  arguments.push_back("file://" + copy);
  const ProcessResult result = RunProcess(kChromium, arguments);
  const std::vector<std::string> values = AttributeValues(result.output, "data-scroll-width");
  return values.size() == 1 ? std::stoi(values[0]) : -1;
}

std::vector<std::vector<std::string>> FailureRows(const std::string& dom) {
  std::vector<std::vector<std::string>> rows;
  // With ECMAScript regex, '.' does not cross line ends, so only a row written on one line is
  // matched. Cells holding child elements are skipped by the cell pattern.
  const std::regex row("<tr class=\"failure\">(.*?)</tr>");
  const std::regex cell("<td[^>]*>([^<]*)</td>");
  for (auto it = std::sregex_iterator(dom.begin(), dom.end(), row); it != std::sregex_iterator();
       ++it) {
    const std::string cells = (*it)[1];
    std::vector<std::string> texts;
    for (auto c = std::sregex_iterator(cells.begin(), cells.end(), cell);
         c != std::sregex_iterator(); ++c) {
      texts.push_back((*c)[1]);
    }
    rows.push_back(texts);
  }
  return rows;
}

void CheckScenarioPage(const std::string& dom, const ScenarioTerminals& terminals) {
  // Failed last first, most failures in a row first; then the others.
  EXPECT_EQ(AttributeValues(dom, "data-terminal"),
            (std::vector<std::string>{terminals.absent, terminals.refusing, terminals.resetting,
                                      terminals.healthy}));
  // These values follow from RunScenario: 41 for absent, 3 for refusing, 1 for resetting, and 0
  // for healthy, whose last download succeeded.
  EXPECT_EQ(AttributeValues(dom, "data-failures-in-row"),
            (std::vector<std::string>{std::to_string(kBulkRounds + 1), "3", "1", "0"}));
  EXPECT_EQ(TextById(dom, "total"), std::to_string(kScenarioTransfers));
  EXPECT_EQ(TextById(dom, "successes"), std::to_string(kScenarioSuccesses));
  EXPECT_EQ(TextById(dom, "failed"), std::to_string(kScenarioTransfers - kScenarioSuccesses));

  int successes = 0, failures = 0;
  for (const std::string& n : AttributeValues(dom, "data-successes")) successes += std::stoi(n);
  for (const std::string& n : AttributeValues(dom, "data-failures")) failures += std::stoi(n);
  EXPECT_EQ(successes, kScenarioSuccesses);
  EXPECT_EQ(failures, kScenarioTransfers - kScenarioSuccesses);

  // The failures table, newest first.
  std::vector<std::string> times;
  // The first cell of each failure row is its time. Sorting is checked on the text, so the check
  // holds only while the time text sorts like the time it shows.
  const std::regex row("<tr class=\"failure\"><td>([^<]*)</td>");
  for (auto it = std::sregex_iterator(dom.begin(), dom.end(), row); it != std::sregex_iterator();
       ++it) {
    times.push_back((*it)[1]);
  }
  EXPECT_EQ(static_cast<int>(times.size()), kScenarioTransfers - kScenarioSuccesses);
  EXPECT_TRUE(std::is_sorted(times.rbegin(), times.rend()));

  // The terminal's hostile reply is text on the page, never markup.
  EXPECT_EQ(dom.find("<script"), std::string::npos);
  EXPECT_NE(dom.find("550 &lt;script&gt;alert(\"x\")&lt;/script&gt; Datei für Müller gesperrt"),
            std::string::npos);
  EXPECT_NE(dom.find("Fehler Socket-Open! Error: 10053"), std::string::npos);
}

namespace {

// Each case is type, file, status and whether it must count as a success. For DNL, the status must
// start exactly with "250" ("25", " 250" and "550 250" fail). For DNLA, the file must be "Alle
// Dta-Dateien" alone or after a backslash. For UPL, the status must be exactly 'Datei "…"
// erfolgreich gespeichert'. Types match only as written, so "dnl" and "DNL " fail.
const OutcomeCase kOutcomeCases[] = {
    {"DNL", "f", "250 Datei \"A.DTA\" übernommen", true},
    {"DNL", "f", "250", true},
    {"DNL", "f", "25", false},
    {"DNL", "f", " 250", false},
    {"DNL", "f", "550 250", false},
    {"DNL", "f", "", false},
    {"DNL", "f", nullptr, false},
    {"DNLA", ".\\Files\\T\\u\\Alle Dta-Dateien", "250 x", true},
    {"DNLA", "Alle Dta-Dateien", "250 x", true},
    {"DNLA", "\\Alle Dta-Dateien", "250", true},
    {"DNLA", ".\\Files\\T\\u\\B.DTA", "250 x", false},
    {"DNLA", ".\\Files\\T\\u\\xAlle Dta-Dateien", "250 x", false},
    {"DNLA", "Alle Dta-Dateien ", "250 x", false},
    {"DNLA", ".\\Files\\T\\u\\Alle Dta-Dateien", "550 x", false},
    {"DNLA", nullptr, "250 x", false},
    {"UPL", "f", "Datei \"x\" erfolgreich gespeichert", true},
    {"UPL", "f", "Datei \"\" erfolgreich gespeichert", true},
    {"UPL", "f", "Datei \"Müller\" erfolgreich gespeichert", true},
    {"UPL", "f", "Datei \" erfolgreich gespeichert", false},
    {"UPL", "f", "Datei \"x\" erfolgreich gespeichert.", false},
    {"UPL", "f", "250 ok", false},
    {"dnl", "f", "250 ok", false},
    {"DNL ", "f", "250 ok", false},
    {"ABC", "f", "250 ok", false},
};
// 24 cases, of which 8 succeed and 16 fail.
constexpr int kOutcomeCaseCount = sizeof kOutcomeCases / sizeof kOutcomeCases[0];

std::string Quoted(const char* text) {
  // A null pointer becomes SQL NULL without quotes; other text is put between single quotes
  // unchanged.
  return text == nullptr ? "NULL" : std::string("'") + text + "'";
}

std::string CaseTerminal(int i) {
  char name[16];  // room for any int, as the compiler checks
  // Case 0 gives "R01" and case 23 gives "R24", so the names sort in case order.
  std::snprintf(name, sizeof name, "R%02d", i + 1);
  return name;
}

// The success that ends each terminal's case today, of the case's type
// where it is one of the page's (type, file; status).
std::pair<std::string, std::string> TodaysSuccess(const OutcomeCase& c) {
  // Every case in the table has a non-null type, which this conversion needs.
  const std::string type = c.type;
  if (type == "UPL") return {"'UPL', 'f'", "'Datei \"f\" erfolgreich gespeichert'"};
  if (type == "DNLA") return {"'DNLA', 'Alle Dta-Dateien'", "'250 ok'"};
  // Any other type, such as "dnl" or "ABC", ends with a DNL success.
  return {"'DNL', 'f'", "'250 ok'"};
}

}  // namespace

// For case i, one row is written at stamp(1, i) with the case's values and one at stamp(0, i) with
// today's success. For example, i = 2 writes R03's DNL "25" yesterday at second 2 and its "250 ok"
// today at second 2. The table name is unqualified, so the caller must set the schema, as the
// PostgreSQL test does with search_path.
std::string OutcomeRowsSql(std::string (*stamp)(int daysBack, int second)) {
  std::string sql = "INSERT INTO O2008TRANSPROT VALUES ";
  for (int i = 0; i < kOutcomeCaseCount; ++i) {
    const OutcomeCase& c = kOutcomeCases[i];
    sql += (i == 0 ? "(" : ",(") + stamp(1, i) + ", 'u', " + Quoted(c.type) + ", " +
           Quoted(c.file) + ", '" + CaseTerminal(i) + "', " + Quoted(c.status) + ")";
    const auto success = TodaysSuccess(c);
    sql += ",(" + stamp(0, i) + ", 'u', " + success.first + ", '" + CaseTerminal(i) + "', " +
           success.second + ")";
  }
  return sql;
}

void CheckOutcomeReport(const ProcessResult& report, const std::string& htmlPath) {
  ASSERT_EQ(report.exitCode, 0) << report.errors;
  std::vector<std::string> failing;  // newest first
  // Stamps grow with i, so walking backwards lists the failing terminals newest first, as the
  // page's failure table does.
  for (int i = kOutcomeCaseCount - 1; i >= 0; --i) {
    if (!kOutcomeCases[i].success) failing.push_back(CaseTerminal(i));
  }
  const int failures = static_cast<int>(failing.size());
  // 48 transfers and 16 failures with the present cases.
  EXPECT_NE(report.output.find("(" + std::to_string(2 * kOutcomeCaseCount) + " Übertragungen, " +
                               std::to_string(failures) + " fehlgeschlagen)"),
            std::string::npos)
      << report.output;
  const std::string dom = DumpDom(htmlPath);
  const std::vector<std::string> days = AttributeValues(dom, "data-day");
  const std::vector<std::string> successes = AttributeValues(dom, "data-successes");
  const std::vector<std::string> dayFailures = AttributeValues(dom, "data-failures");
  // Of the seven days, index 5 must hold yesterday's 8 successes and 16 failures, and index 6
  // today's 24 successes.
  ASSERT_EQ(days.size(), 7u);
  ASSERT_EQ(successes.size(), 7u);
  ASSERT_EQ(dayFailures.size(), 7u);
  EXPECT_EQ(successes[5], std::to_string(kOutcomeCaseCount - failures)) << days[5];
  EXPECT_EQ(dayFailures[5], std::to_string(failures)) << days[5];
  EXPECT_EQ(successes[6], std::to_string(kOutcomeCaseCount)) << days[6];
  std::vector<std::string> shown;
  for (const std::vector<std::string>& row : FailureRows(dom)) {
    // Cell 1 of a failure row holds the terminal.
    if (row.size() > 1) shown.push_back(row[1]);
  }
  EXPECT_EQ(shown, failing);
  // Every terminal ends with its success today.
  const std::vector<std::string> inRow = AttributeValues(dom, "data-failures-in-row");
  EXPECT_EQ(inRow, std::vector<std::string>(kOutcomeCaseCount, "0"));
}
