// Deadlines against steps of the wall clock: the real datenschleuse runs
// under libfaketime, whose wall clock the test steps by an hour while the
// terminal is answering; the monotonic clock is left alone
// (FAKETIME_DONT_FAKE_MONOTONIC), as a step by NTP or an operator leaves it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "tests/e2e/terminal_rig.h"
#include "tests/support/process.h"

namespace {

// Debian's libfaketime (package libfaketime, pulled in by faketime).
std::string FakeTimeLibrary() {
  std::error_code error;
  for (const auto& folder : std::filesystem::directory_iterator("/usr/lib", error)) {
    const auto library = folder.path() / "faketime" / "libfaketime.so.1";
    if (std::filesystem::exists(library)) return library.string();
  }
  return {};
}

struct SteppedRun {
  int exitCode = -1;
  std::string output;
  std::string transcript;
};

// Uploads Bewegung.dta from a terminal started with the given options, with
// the delete flag; when step is not empty (a libfaketime offset such as
// "+1h"), the run's wall clock is stepped by it one second after the start,
// while the terminal is still answering.
SteppedRun UploadWithClockStep(const std::vector<std::string>& terminal, const std::string& step) {
  const std::string library = FakeTimeLibrary();
  EXPECT_FALSE(library.empty()) << "libfaketime is missing (scripts/install-deps.sh installs it)";
  TerminalRig rig;
  WriteFileBytes(rig.TerminalFile("Bewegung.dta"), "4711;0800;K\n4711;1630;G\n");
  const std::string clock = rig.root.File("clock");
  WriteFileBytes(clock, "+0\n");
  EXPECT_TRUE(rig.StartTerminal(terminal));
  BackgroundProcess run =
      rig.StartClient({"UPL", "@", "Bewegung.dta", ServerArgument("Bewegung.dta"), "1"},
                      {"LD_PRELOAD=" + library, "FAKETIME_TIMESTAMP_FILE=" + clock,
                       "FAKETIME_NO_CACHE=1", "FAKETIME_DONT_FAKE_MONOTONIC=1",
                       // The sanitizer build: libfaketime loads before its runtime.
                       "ASAN_OPTIONS=verify_asan_link_order=0"});
  std::this_thread::sleep_for(std::chrono::seconds(1));
  if (!step.empty()) {
    // Replaced in one step, so that the library never reads half a line.
    WriteFileBytes(clock + ".new", step + "\n");
    std::filesystem::rename(clock + ".new", clock);
  }
  SteppedRun result;
  result.exitCode = WaitProcess(run, 60000);
  result.output = Masked(ReadFileBytes(run.outputPath));
  result.transcript = MaskedTranscript(rig.Transcript());
  return result;
}

// The reply to the delete trickles in, a byte every 600 ms; the clock is
// stepped between the first and the second byte of its code, which the tool
// gathers within one deadline. A step forward must not end that wait early
// (with a code of two digits), a step back must not change the run either:
// the outcome is that of the run without a step, byte for byte.
TEST(ClockStep, TrickledReplyHasTheOutcomeOfARunWithoutAStep) {
  const std::vector<std::string> trickle = {"--fault", "delete=trickle:600"};
  const SteppedRun unstepped = UploadWithClockStep(trickle, "");
  ASSERT_EQ(unstepped.exitCode, 0) << unstepped.output;
  for (const std::string step : {"+1h", "-1h"}) {
    const SteppedRun stepped = UploadWithClockStep(trickle, step);
    EXPECT_EQ(stepped.exitCode, unstepped.exitCode) << step;
    EXPECT_EQ(stepped.output, unstepped.output) << step;
    EXPECT_EQ(stepped.transcript, unstepped.transcript) << step;
  }
}

// A real time-out (slow): the delete's reply comes a byte every 12 s, so its
// code is complete only at 36 s, past the one deadline of 30 s; the clock is
// stepped back by an hour during the wait. The wait still ends at 30 s, as
// it does without a step, and does not stretch to the late code.
TEST(DialogEndingTimeOut, ClockStepBackDoesNotLengthenTheWait) {
  const SteppedRun stepped = UploadWithClockStep({"--fault", "delete=trickle:12000"}, "-1h");
  EXPECT_EQ(stepped.output, std::string(kNoDatabase) + "Fehler Socket-Read! Error: 10035\n");
  EXPECT_EQ(stepped.exitCode, PosixExitCode(10035));
}

}  // namespace
