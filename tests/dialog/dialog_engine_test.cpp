// The dialog engine against scripted terminals: every ending of the dialog,
// the reply reading rules and the verbose transcript.
#include "dialog/dialog_engine.h"

#include <gtest/gtest.h>

#include "tests/dialog/dialog_fixture.h"
#include "tests/dialog/played_terminal.h"
#include "tests/support/temp_dir.h"

namespace {

std::vector<ScriptedStep> Join(std::vector<ScriptedStep> first,
                               const std::vector<ScriptedStep>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// The same code and both texts come out with verbose 0 and 1, so the "Terminalname nicht
// gefunden!" console line does not depend on verbose; the played peer must never see a connection.
TEST(DialogEngine, UnknownTerminalNameEndsBeforeConnecting) {
  for (int verbose : {0, 1}) {
    TransferRun run = LoginRun("DNL", verbose);
    run.terminalName = "no-such-host..invalid";
    PlayedTerminal peer({});
    TheScriptedTerminal().resolveError = 11001;  // host unknown
    const DialogTrial outcome = RunDialog(run);
    EXPECT_EQ(outcome.code, 11001);
    EXPECT_EQ(outcome.console, "Terminalname nicht gefunden!");
    EXPECT_EQ(outcome.resultText, "Terminalname unbekannt! Error: 11001");
    EXPECT_FALSE(peer.Connected());
  }
}

// The scripted connect fails with 10061, but the run reports 10053 (kWsaEconnaborted) in its code,
// console and result text, and the peer's transcript stays empty.
TEST(DialogEngine, RefusedConnectionEndsWithOpenError) {
  PlayedTerminal peer({});
  TheScriptedTerminal().connectError = 10061;  // connection refused
  TransferRun run = LoginRun("UPL", 1);
  const DialogTrial outcome = RunDialog(run);
  EXPECT_EQ(outcome.code, kWsaEconnaborted);
  EXPECT_EQ(outcome.console, "Open-Error: 10053");
  EXPECT_EQ(outcome.resultText, "Fehler Socket-Open! Error: 10053");
  EXPECT_EQ(peer.Transcript(), "");
}

// user keeps the login's first line up to and including its CR LF, which is what the terminal has
// received when the second reply already ends the dialog.
TEST(DialogEngine, RefusalEndsWithTheReplyAndItsNumber) {
  const std::string login = LoginLines();
  const std::string user = login.substr(0, login.find("\r\n") + 2);
  const std::string longText(2500, 'x');
  struct Case {
    const char* name;
    std::vector<ScriptedStep> steps;
    std::string resultText;
    int result;
    std::string transcript;
  } cases[] = {
      {"greeting 421", {Send("421 belegt\r\n")}, "421 belegt", 421, ""},
      {"password refused",
       {Send("200 da\r\n"), ReadLine(), Send("331 ok\r\n"), ReadLine(), Send("530 falsch\r\n")},
       "530 falsch",
       530,
       login},
      {"not digits", {Send("ABC kaputt\r\n")}, "ABC kaputt", 99, ""},
      {"empty reply", {Send(std::string(3, '\0'))}, "999 keine Antwort", 999, ""},
      // A reply without its line end loses nothing.
      {"one character", {Send(std::string("4\0\0", 3))}, "4", 4, ""},
      {"NUL ends a reply",
       {Send(std::string("200\0x\r\n", 7)), ReadLine(), Send(std::string("53\0 0 nein\r\n", 12))},
       "53",
       53,
       user},
      {"oversized reply",
       {Send("550 " + longText + "\r\n")},
       ("550 " + longText).substr(0, 2000),
       550,
       ""},
      {"first two bytes alone",
       {Send("20"), Send("0 da\r\n"), ReadLine(), Send("530 nein\r\n")},
       "530 nein",
       530,
       user},
      {"first three bytes alone", {Send("200"), Send(" da\r\n")}, " da", 99, user},
      // Line ends belong to the reply they stand in.
      {"line end before the code", {Send("\r\n200 da\r\n")}, "\r\n200 da", 2, ""},
      {"line end after a reply",
       {Send("200 da"), Send("\r\n"), ReadLine(), Send("331 ok\r\n")},
       "\r\n331 ok",
       3,
       user},
  };
  // Each case gets a fresh played peer and a non-verbose upload run, so the console stays empty in
  // every case. For example, in "first three bytes alone" the "200" greeting is taken whole, the
  // user line goes out, and the next reply, " da", has no digits, so it ends with 99.
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayedTerminal peer(c.steps);
    TransferRun run = LoginRun("UPL");
    const DialogTrial outcome = RunDialog(run);
    EXPECT_EQ(outcome.code, c.result);
    EXPECT_EQ(outcome.resultText, c.resultText);
    EXPECT_EQ(outcome.console, "");
    EXPECT_EQ(peer.Transcript(), c.transcript);
  }
}

TEST(DialogEngine, SilentTerminalEndsWithReadError) {
  PlayedTerminal peer({Silence()});
  TransferRun run = LoginRun("DNL", 1);
  const DialogTrial outcome = RunDialog(run);
  // A connect that had to wait leaves the would-block code behind.
  EXPECT_EQ(outcome.code, kWsaEwouldblock);
  // With verbose set, the read failure also reaches the console with the same 10035.
  EXPECT_EQ(outcome.console, "Read-Error: 10035");
  EXPECT_EQ(outcome.resultText, "Fehler Socket-Read! Error: 10035");
}

TEST(DialogEngine, TerminalClosingEndsWithReadError) {
  PlayedTerminal peer({Send("200 da\r\n"), Close()});
  TransferRun run = LoginRun("DNL");
  const DialogTrial outcome = RunDialog(run);
  // The code is whatever the failed read left behind, so the test checks only that it is not 0 and
  // that the result text carries that same number.
  EXPECT_NE(outcome.code, 0);
  EXPECT_EQ(outcome.resultText, "Fehler Socket-Read! Error: " + std::to_string(outcome.code));
  EXPECT_EQ(outcome.console, "");
}

TEST(DialogEngine, CommandThatCannotGoOutEndsWithWriteError) {
  // A terminal that stops reading: the command cannot go out within the
  // time-out.
  PlayedTerminal peer({Send("200 da\r\n"), StopReading()});
  TransferRun run = LoginRun("UPL", 1);
  const DialogTrial outcome = RunDialog(run);
  // The greeting was read, so the verbose console shows it before the failed write, which is
  // reported as 10053.
  EXPECT_EQ(outcome.code, kWsaEconnaborted);
  EXPECT_EQ(outcome.console, "Terminalantwort: 200 da\r\n\nWrite Error: 10053");
  EXPECT_EQ(outcome.resultText, "Fehler Socket-Write! Error: 10053");
}

TEST(DialogEngine, VerboseTranscriptMasksCredentialsAndStillDownloads) {
  TempDir dir;
  const std::string data(1000, 'd');
  WriteFileBytes(dir.File("Leser.dta"), data);
  // A terminal file name holding "USER" is masked on the console only.
  TransferRun run = DownloadRun(dir.File("Leser.dta"), "USERS.DTA", 1);
  // Script entries start with a three-character reply code, as entries[4] "250DOWNLOADFILE END "
  // shows; substr(3) leaves the command text that goes to the terminal.
  const std::string begin = run.script->entries[3].substr(3);
  // After login the terminal reads the begin line, answers 200, takes exactly the 1000 data bytes,
  // reads the end line and answers 250.
  PlayedTerminal peer(Join(LoginSteps(), {ReadLine(), Send("200 los\r\n"), ReadBytes(1000),
                                          ReadLine(), Send("250 gespeichert\r\n")}));
  const DialogTrial outcome = RunDialog(run);
  // The end line carries the CRC of the data sent, so the transcript and the console both hold it.
  const std::string end = "DOWNLOADFILE END " + DataCrcText(data);

  EXPECT_EQ(outcome.code, 0);
  EXPECT_EQ(outcome.resultText, "250 gespeichert");
  EXPECT_EQ(peer.Transcript(), LoginLines() + begin + "\r\n" + data + end + "\r\n");
  // The progress lines show counts of 512 and then 1000 bytes for this 1000-byte file; the begin
  // command is masked to "DOWNL**********" because the file name holds USER.
  EXPECT_EQ(outcome.console,
            "Terminalantwort: 200 Terminal bereit\r\n\n"
            "An Terminal gesendet: USER **********\n"
            "Terminalantwort: 331 Passwort\r\n\n"
            "An Terminal gesendet: PASS **********\n"
            "Terminalantwort: 230 angemeldet\r\n\n"
            "An Terminal gesendet: DOWNL**********\n"
            "Terminalantwort: 200 los\r\n\n"
            "Bytes uebertragen: 512 \n"
            "Bytes uebertragen: 1000 \n"
            "An Terminal gesendet: " +
                end +
                "\r\n\n"
                "Terminalantwort: 250 gespeichert\r\n\n");
}

TEST(DialogEngine, MissingServerFileEndsTheDownload) {
  TempDir dir;
  WriteFileBytes(dir.File("weg.dta"), "abc");
  TransferRun run = DownloadRun(dir.File("weg.dta"), "weg.dta", 1);
  const std::string begin = run.script->entries[3].substr(3);
  // The file is removed after the run is built but before the dialog, so the terminal gets the
  // begin line and its 200 reply, and then no data follows.
  std::remove(dir.File("weg.dta").c_str());
  PlayedTerminal peer(Join(LoginSteps(), {ReadLine(), Send("200 los\r\n")}));
  const DialogTrial outcome = RunDialog(run);
  // The run ends with 99 and an empty result text; the reason shows only at the end of the
  // console.
  EXPECT_EQ(outcome.code, 99);
  EXPECT_EQ(outcome.resultText, "");
  const std::string tail = "Quelldatei auf Server nicht gefunden\nFehler beim Download: 99";
  EXPECT_EQ(outcome.console.substr(outcome.console.size() - tail.size()), tail);
  EXPECT_EQ(peer.Transcript(), LoginLines() + begin + "\r\n");
}

TEST(DialogEngine, DownloadThatCannotGoOutEndsWithWriteError) {
  TempDir dir;
  WriteFileBytes(dir.File("gross.dta"), std::string(2000, 'g'));
  TransferRun run = DownloadRun(dir.File("gross.dta"), "gross.dta");
  PlayedTerminal peer(Join(LoginSteps(), {ReadLine(), Send("200 los\r\n"), StopReading()}));
  // Without verbose the console holds only the write failure, and the result text stays empty.
  const DialogTrial outcome = RunDialog(run);
  EXPECT_EQ(outcome.code, kWsaEconnaborted);
  EXPECT_EQ(outcome.console, "Write Error: 10053");
  EXPECT_EQ(outcome.resultText, "");
  // The end entry is still as scripted: the CRC was never appended because the data did not all go
  // out.
  EXPECT_EQ(run.script->entries[4], "250DOWNLOADFILE END ");  // no CRC appended
}

}  // namespace
