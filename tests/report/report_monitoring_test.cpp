// datenschleuse-report --check run by a real monitoring core: Icinga 2,
// started by the test in a directory of its own with one host and one
// service whose command is the check, on a log made by real transfers. The
// test reads what the core recorded for the service (state, output, further
// lines, performance data) from the status file the core writes every second,
// and stops the core.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <regex>
#include <thread>

#include "tests/report/report_rig.h"
#include "tests/support/simulator.h"

namespace {

constexpr char kIcinga[] = "/usr/sbin/icinga2";
constexpr char kSetsid[] = "/usr/bin/setsid";
constexpr char kSqliteLog[] = "sqlite:..\\..\\log.db";
// Bounds of every wait on the core: its first check, and its shutdown.
constexpr int kCheckWaitMs = 60000;
constexpr int kStopWaitMs = 15000;

// The core's record of one service, from a "servicestatus" block.
using ServiceStatus = std::map<std::string, std::string>;

ServiceStatus ParseServiceStatus(const std::string& statusFile) {
  ServiceStatus fields;
  const std::size_t block = statusFile.find("servicestatus {\n");
  const std::size_t end = statusFile.find("\n\t}", block);
  if (block == std::string::npos || end == std::string::npos) return fields;
  for (std::size_t at = statusFile.find('\n', block) + 1; at < end;) {
    const std::size_t lineEnd = statusFile.find('\n', at);
    const std::string line = statusFile.substr(at, lineEnd - at);
    const std::size_t equals = line.find('=');
    if (line.size() > 1 && line[0] == '\t' && equals != std::string::npos) {
      fields[line.substr(1, equals - 1)] = line.substr(equals + 1);
    }
    at = lineEnd + 1;  // the block's end bounds the walk, so lineEnd is a line end
  }
  return fields;
}

std::string UserName() {
  const passwd* user = ::getpwuid(::geteuid());
  return user != nullptr ? user->pw_name : "";
}

std::string GroupName() {
  const group* g = ::getgrgid(::getegid());
  return g != nullptr ? g->gr_name : "";
}

// The core's configuration: the checker, the status file written every
// second, and one host with one service whose command is the check with
// arguments, run every second.
std::string IcingaConfig(const std::string& dir, const std::vector<std::string>& arguments) {
  std::string command = std::string("[ \"") + DS_REPORT_PROGRAM + "\", \"--check\"";
  for (const std::string& argument : arguments) command += ", \"" + argument + "\"";
  std::string config = R"(object CheckerComponent "checker" {}
object StatusDataWriter "status" {
  status_path = "@DIR@/status.dat"
  objects_path = "@DIR@/objects.cache"
  update_interval = 1s
}
object CheckCommand "datenschleuse" { command = @COMMAND@ ] }
object Host "server" {
  check_command = "datenschleuse"
  enable_active_checks = false
}
object Service "transfers" {
  host_name = "server"
  check_command = "datenschleuse"
  check_interval = 1s
  retry_interval = 1s
  max_check_attempts = 1
}
)";
  config.replace(config.find("@COMMAND@"), 9, command);
  for (std::size_t at = 0; (at = config.find("@DIR@", at)) != std::string::npos; at += dir.size()) {
    config.replace(at, 5, dir);
  }
  return config;
}

// Runs the core in dir with its configuration, started in tree's working
// directory (where the settings path leads), until the service has been
// checked once; returns what the core recorded for it (nothing, with a test
// failure, when it did not check it in time).
ServiceStatus CheckThroughIcinga(const RunTree& tree, const std::string& dir,
                                 const std::vector<std::string>& arguments) {
  WriteFileBytes(dir + "/icinga2.conf", IcingaConfig(dir, arguments));
  std::vector<std::string> daemon = {kIcinga,
                                     "daemon",
                                     "-c",
                                     dir + "/icinga2.conf",
                                     "-x",
                                     "notice",
                                     "-DRunAsUser=" + UserName(),
                                     "-DRunAsGroup=" + GroupName()};
  for (const char* constant : {"DataDir", "LogDir", "CacheDir", "SpoolDir", "InitRunDir"}) {
    const std::string path = dir + "/" + constant;
    std::filesystem::create_directories(path);
    daemon.push_back(std::string("-D") + constant + "=" + path);
  }
  ProcessOptions options;
  options.workingDirectory = tree.WorkingDirectory();
  // A session of its own: the core runs as a parent and a worker, and should
  // the parent not stop the worker, the group is ended as a whole.
  BackgroundProcess core = StartProcess(kSetsid, daemon, dir + "/core.log", options);

  ServiceStatus status;
  const std::string statusPath = dir + "/status.dat";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCheckWaitMs);
  while (std::chrono::steady_clock::now() < deadline && WaitProcess(core, 0) == -2) {
    if (FileExists(statusPath)) {
      status = ParseServiceStatus(ReadFileBytes(statusPath));
      if (status["has_been_checked"] == "1") break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  // The parent stops its worker on SIGTERM; a worker left behind still holds
  // the group, so the group's id is still the core's own.
  ::kill(core.pid, SIGTERM);
  const int stopped = WaitProcess(core, kStopWaitMs);
  ::kill(-core.pid, SIGKILL);
  if (stopped == -2) StopProcess(core);
  EXPECT_EQ(stopped, 0) << "the core did not stop on SIGTERM";
  if (status["has_been_checked"] != "1") {
    ADD_FAILURE() << "the core did not check the service within " << kCheckWaitMs / 1000 << " s:\n"
                  << ReadFileBytes(dir + "/core.log");
    return {};
  }
  return status;
}

void Transfer(const RunTree& tree, const std::vector<std::string>& arguments, bool success) {
  ProcessOptions options;
  options.workingDirectory = tree.WorkingDirectory();
  const ProcessResult result = RunProcess(DS_PROGRAM, arguments, options);
  EXPECT_EQ(result.exitCode == 0, success)
      << arguments[0] << " " << arguments[1] << ": " << result.output;
}

// The log: a healthy terminal with two downloads; one that refuses
// downloads, with an upload and then one refused download; one that resets
// the connection at every download end, with an upload and then three
// failed downloads.
struct Fleet {
  std::string healthy, refusing, resetting;
};

bool MakeLog(const RunTree& tree, const Fleet& fleet) {
  WriteFileBytes(tree.root.File("a/b/Files/T/Leser.dta"), "Lesedaten\r\n");
  const std::pair<std::string, std::vector<std::string>> terminals[] = {
      {fleet.healthy, {}},
      {fleet.refusing, {"--refuse", "download=550 Datei gesperrt"}},
      {fleet.resetting, {"--fault", "end=reset"}}};
  std::vector<BackgroundProcess> simulators;
  bool started = true;
  for (const auto& [address, faults] : terminals) {
    const std::string terminalDir = tree.root.File("terminal-" + address);
    WriteFileBytes(terminalDir + "/Bewegungsdaten.dta", "4711;kommt;08:00\n");
    std::vector<std::string> options = {"--connections", "0"};
    options.insert(options.end(), faults.begin(), faults.end());
    BackgroundProcess simulator;
    started =
        StartSimulator(address, terminalDir, terminalDir + ".log", options, simulator) && started;
    simulators.push_back(simulator);
  }
  const auto download = [&](const std::string& terminal, bool success) {
    Transfer(tree, {"DNL", terminal, ".\\Files\\T\\Leser.dta", "Leser.dta"}, success);
  };
  const auto upload = [&](const std::string& terminal) {
    Transfer(tree, {"UPL", terminal, "Bewegungsdaten.dta", ".\\Files\\T\\up-" + terminal + ".dta"},
             true);
  };
  if (started) {
    download(fleet.healthy, true);
    download(fleet.healthy, true);
    upload(fleet.refusing);
    upload(fleet.resetting);
    // The failures come a second later, so the log orders them after.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    download(fleet.refusing, false);
    for (int i = 0; i < 3; ++i) download(fleet.resetting, false);
  }
  for (BackgroundProcess& simulator : simulators) StopProcess(simulator);
  return started && !::testing::Test::HasFailure();
}

TEST(ReportMonitoring, IcingaRecordsEachStateOfTheCheck) {
  RunTree tree;
  tree.WriteSettings("kvsystem", "geheim", kSqliteLog);
  const Fleet fleet{NextLoopbackAddress(LoopbackNet::kReportMonitoring),
                    NextLoopbackAddress(LoopbackNet::kReportMonitoring),
                    NextLoopbackAddress(LoopbackNet::kReportMonitoring)};
  ASSERT_TRUE(MakeLog(tree, fleet));

  const std::string day = "seit [0-9]{4}-[0-9]{2}-[0-9]{2}, ";
  const std::string lastSuccess = " Fehler in Folge, letzter Erfolg [0-9 :-]{19}";
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    bool damageLog;
    const char* state;
    std::string output;       // a pattern of the first line before " | "
    std::string longOutput;   // a pattern of the further lines
    std::string performance;  // exactly
  } cases[] = {
      {"OK: the healthy terminal",
       {"--terminal", fleet.healthy},
       false,
       "0",
       "DATENSCHLEUSE OK - 1 Terminal ohne Befund, 2 Übertragungen " + day + "0 fehlgeschlagen ",
       "",
       "terminals=1;;;0 failing=0;0;2;0 transfers=2;;;0 failed=0;;;0"},
      {"WARNING: one refusal since the last success",
       {"--terminal", fleet.refusing},
       false,
       "1",
       "DATENSCHLEUSE WARNING - 1 von 1 Terminal: 1 mit Warnung, 2 Übertragungen " + day +
           "1 fehlgeschlagen ",
       "WARNING \"" + fleet.refusing + "\": 1" + lastSuccess,
       "terminals=1;;;0 failing=1;0;2;0 transfers=2;;;0 failed=1;;;0"},
      {"CRITICAL: three failures in a row, with thresholds of the command line",
       {"--warning", "2", "--critical", "3", "--days", "2"},
       false,
       "2",
       "DATENSCHLEUSE CRITICAL - 1 von 3 Terminals: 1 kritisch, 8 Übertragungen " + day +
           "4 fehlgeschlagen ",
       "CRITICAL \"" + fleet.resetting + "\": 3" + lastSuccess,
       "terminals=3;;;0 failing=3;1;2;0 transfers=8;;;0 failed=4;;;0"},
      {"UNKNOWN: the log cannot be read",
       {},
       true,
       "3",
       "DATENSCHLEUSE UNKNOWN - Das Übertragungsprotokoll kann nicht gelesen werden "
       "\\(Datenbank \".*\", Fehler: -?[0-9]+\\)\\.",
       ".*not a database.*",
       ""},
  };
  int caseNumber = 0;
  for (const auto& c : cases) {
    if (c.damageLog) WriteFileBytes(tree.root.File("log.db"), std::string(4096, 'x'));
    const std::string dir = tree.root.File("icinga-" + std::to_string(++caseNumber));
    ServiceStatus status = CheckThroughIcinga(tree, dir, c.arguments);
    EXPECT_EQ(status["current_state"], c.state) << c.name;
    EXPECT_TRUE(std::regex_match(status["plugin_output"], std::regex(c.output)))
        << c.name << ": " << status["plugin_output"];
    EXPECT_TRUE(std::regex_match(status["long_plugin_output"], std::regex(c.longOutput)))
        << c.name << ": " << status["long_plugin_output"];
    EXPECT_EQ(status["performance_data"], c.performance) << c.name;
  }
}

}  // namespace
