// A whole run in process over the scripted socket layer, for what the real
// one cannot be made to do on demand: a socket layer that cannot start (on
// Windows, a failed WSAStartup). The layer starts once per process, so this
// program holds this one test.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "channel/scripted_terminal.h"
#include "driver/run.h"
#include "tests/db/db_test_support.h"

namespace {

TEST(RunTransfer, SocketLayerThatCannotStartEndsWithItsNumber) {
  RunTree tree;
  tree.WriteSettings("kvuser", "geheim", "sqlite:..\\..\\log.db");
  WorkingDirectoryScope scope{tree.WorkingDirectory()};
  TheScriptedTerminal() = ScriptedTerminal{};
  TheScriptedTerminal().startError = 10091;  // WSASYSNOTREADY

  ::testing::internal::CaptureStdout();
  const int code = RunTransfer({"UPL", "127.0.0.1", "Bew.dta", "..\\..\\Bew.dta"});
  std::fflush(stdout);
  const std::string output = ::testing::internal::GetCapturedStdout();

  const std::string resultLine = "Socket konnte nicht erzeugt werden! Socketerror: 10091";
  EXPECT_EQ(code, 10091);
  EXPECT_EQ(output, resultLine + "\n");
  EXPECT_EQ(TheScriptedTerminal().opened, 0);
  const auto rows = ReadSqliteRows(tree.root.File("log.db"));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].trsTyp, "UPL");
  EXPECT_EQ(rows[0].trsSta, resultLine);
}

}  // namespace
