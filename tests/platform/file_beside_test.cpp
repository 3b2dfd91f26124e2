// A secret written beside its place, as the settings writer writes it: the
// new file is its owner's alone (POSIX: mode 0600 whatever the umask;
// Windows: an access list of the owner, SYSTEM and Administrators), while a
// plain new file gets what the system gives any new file. Runs on Linux and
// under wine.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/platform.h"
#include "tests/support/temp_dir.h"

namespace {

// Writes text to a file at path through the file-beside mechanism.
bool WriteBeside(const std::string& path, bool ownerOnly, const char* text = "1;Datenbank;\n") {
  FileBeside beside;
  BesideRules rules;
  rules.ownerOnly = ownerOnly;
  if (!CreateFileBeside(path, beside, rules)) return false;
  if (std::fputs(text, beside.file) < 0) {
    DiscardFileBeside(beside);
    return false;
  }
  return CommitFileBeside(beside);
}

TEST(FileBeside, ASecretIsTheOwnersAloneAndAPlainFileIsNot) {
#ifndef _WIN32
  const mode_t umaskBefore = ::umask(022);
#endif
  TempDir dir;
  const std::string secret = dir.File("Korvaline.Ini");
  ASSERT_TRUE(WriteBeside(secret, true));
  EXPECT_EQ(ReadFileBytes(secret), "1;Datenbank;\n");
  EXPECT_FALSE(FileOpenToOthers(NativePath(secret)));
#ifndef _WIN32
  const std::string plain = dir.File("report.html");
  ASSERT_TRUE(WriteBeside(plain, false));
  struct stat info {};
  ASSERT_EQ(::stat(secret.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  ASSERT_EQ(::stat(plain.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
  EXPECT_TRUE(FileOpenToOthers(NativePath(plain)));
  ::umask(umaskBefore);
#endif
}

// An operator names the settings file as it stands in the working
// directory; its second writing replaces the first.
TEST(FileBeside, ReplacesAFileNamedRelativeToTheWorkingDirectory) {
  TempDir dir;
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path);
  const bool first = WriteBeside("a.ini", true, "erste\n");
  const bool second = WriteBeside("a.ini", true, "zweite\n");
  std::filesystem::current_path(before);
  EXPECT_TRUE(first);
  EXPECT_TRUE(second);
  EXPECT_EQ(ReadFileBytes(dir.File("a.ini")), "zweite\n");
}

}  // namespace
