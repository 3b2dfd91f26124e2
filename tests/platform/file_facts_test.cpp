/*
 * Checks the file-facts helpers: the text of a moment in local time as day, month, year, hour,
 * minute and second in fourteen digits, and the size of a file by path. The UtcZone fixture sets
 * the zone to UTC before each of its tests, so fixed epoch seconds map to one known text. The size
 * tests expect -1 for a missing file, a directory, a trailing slash, an empty path, a name with a
 * character Windows refuses, and a size of 2^31 bytes.
 */
#include "platform/file_facts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

class UtcZone : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef _WIN32
    _putenv_s("TZ", "UTC0");
    _tzset();
#else
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
#endif
  }
};

TEST_F(UtcZone, TimestampIsDayMonthYearHourMinuteSecond) {
  // 1483228799 is one second before 2017 begins in UTC, so it must read 31122016235959.
  EXPECT_EQ(TimestampTextOf(1483228799), "31122016235959");  // 31 Dec 2016, 23:59:59
  EXPECT_EQ(TimestampTextOf(1457013909), "03032016140509");  // 3 Mar 2016, 14:05:09
}

TEST_F(UtcZone, TimestampIsTheLocalTimeNow) {
  const std::time_t before = std::time(nullptr);
  const std::string now = GetTimestampText();
  const std::time_t after = std::time(nullptr);
  // The clock may tick between the two reads, so the text of either second is accepted.
  EXPECT_TRUE(now == TimestampTextOf(before) || now == TimestampTextOf(after)) << now;
  EXPECT_EQ(now.size(), 14u);
  EXPECT_EQ(now.find_first_not_of("0123456789"), std::string::npos);
}

TEST(GetFileSize, SizesOnlyRegularFiles) {
  TempDir dir;
  WriteFileBytes(dir.File("empty.dta"), "");
  WriteFileBytes(dir.File("five.dta"), "12345");
  std::filesystem::create_directory(dir.File("folder"));

  EXPECT_EQ(GetFileSize(dir.File("missing.dta")), -1);
  EXPECT_EQ(GetFileSize(dir.File("empty.dta")), 0);
  EXPECT_EQ(GetFileSize(dir.File("five.dta")), 5);
  EXPECT_EQ(GetFileSize(dir.File("folder")), -1);
  EXPECT_EQ(GetFileSize(dir.path + "/"), -1);
  EXPECT_EQ(GetFileSize(""), -1);
}

// A name Windows cannot open is unsizable on every platform, even where
// such a file exists; a blank (the first byte above the controls) and other
// punctuation do not count.
TEST(GetFileSize, NamesWindowsRefusesAreUnsizable) {
  TempDir dir;
  // These names hold a quote, angle brackets, a pipe, a star, a question mark, or the control
  // bytes 1, 9 and 31. Off Windows each file is really written, so the -1 comes from the name and
  // not from the file being absent.
  for (const char* name : {"A\"b.dta", "A<b.dta", "A>b.dta", "A|b.dta", "A*b.dta", "A?b.dta",
                           "A\001b.dta", "A\tb.dta", "A\037b.dta"}) {
#ifndef _WIN32
    WriteFileBytes(dir.File(name), "abc");
#endif
    EXPECT_EQ(GetFileSize(dir.File(name)), -1) << name;
  }
  for (const char* name : {"A b.dta", "A;b=c.dta", "A^b.dta"}) {
    WriteFileBytes(dir.File(name), "abc");
    EXPECT_EQ(GetFileSize(dir.File(name)), 3) << name;
  }
}

TEST(GetFileSize, BackslashPathsOpen) {
  TempDir dir;
  WriteFileBytes(dir.File("Files/T1/Leser.dta"), "abc");
  EXPECT_EQ(GetFileSize(dir.path + "\\Files\\T1\\Leser.dta"), 3);
}

TEST(GetFileSize, SizesOf2GiBAndMoreAreNotWrapped) {
  TempDir dir;
  const std::string path = dir.File("big.dta");
  WriteFileBytes(path, "");
  // A sparse file: no disk space is used.
  std::filesystem::resize_file(path, 2147483648ULL);
  // 2147483648 is one past the largest signed 32-bit value. That size gives -1, while 2147483647
  // is still reported exactly.
  EXPECT_EQ(GetFileSize(path), -1);
  std::filesystem::resize_file(path, 2147483647ULL);
  EXPECT_EQ(GetFileSize(path), 2147483647);
}

}  // namespace
