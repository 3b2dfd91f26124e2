// The report's reading of a row: success or failure, its texts, the period.
#include <gtest/gtest.h>

#include "tools/report/report_html.h"
#include "tools/report/report_model.h"
#include "tools/report/transfer_outcome.h"

namespace {

// Per the cases, DNL and DNLA succeed only on a reply starting exactly with the code 250, even the
// bare code "250". An UPL succeeds only on the stored-file text `Datei "…" erfolgreich
// gespeichert`, and any other type never succeeds.
TEST(TransferOutcome, OnlyTheResultTextsOfACompletedTransferAreSuccesses) {
  const char* const file = ".\\Files\\T1\\Leser.dta";
  // A DNLA counts only when its file is this name, either alone or after a backslash. A broken
  // download-all logs the file it was on instead, so its 250 reply must not count.
  const char* const allFiles = ".\\Files\\T1\\ORBELIKAdmin\\Alle Dta-Dateien";
  const struct {
    const char* type;
    const char* file;
    const char* status;
    bool success;
  } cases[] = {
      {"DNL", file,
       "250 Datei \"Leser.dta\" \xC3\xBC"
       "bernommen (6 Bytes)",
       true},
      {"DNLA", allFiles,
       "250 Datei \"IDSTAMM.DTA\" \xFC"
       "bernommen",
       true},
      {"UPL", file, "Datei \"C:\\...\\Bewegungsdaten.dta\" erfolgreich gespeichert", true},
      {"DNL", file, "550 Datei gesperrt", false},
      {"DNL", file, "Fehler Socket-Open! Error: 10053", false},
      {"DNL", file, "", false},
      {"DNL", file, " 250 leading blank", false},
      {"UPL", file, "250 Datei geloescht", false},  // an upload ends with the stored file
      {"UPL", file, "Datei \"\" erfolgreich gespeichert", true},
      {"UPL", file, "Datei \" erfolgreich gespeichert", false},
      {"UPL", file,
       "ERROR: L\xE4ngenangabe oder CRC stimmt nicht \xFC"
       "berein!",
       false},
      {"DNL", file, "Datei \"x\" erfolgreich gespeichert", false},
      {"XYZ", file, "250 ok", false},
      // The code alone, when the reply's text came later than the line.
      {"DNL", file, "250", true},
      {"DNL", file, "25", false},
      {"DNL", file, "2", false},
      // A download-all that broke after a file: that file's 250 reply.
      {"DNLA", ".\\Files\\T1\\B.DTA",
       "250 Datei \"A.DTA\" \xC3\xBC"
       "bernommen",
       false},
      {"DNLA", "Alle Dta-Dateien", "250", true},
      {"DNLA", ".\\Files\\T1\\xAlle Dta-Dateien", "250 ok", false},
      {"DNLA", allFiles, "550 nein", false},
  };
  // The failure message includes type, file and status, so a failing case can be told apart from
  // the others.
  for (const auto& c : cases) {
    EXPECT_EQ(IsSuccessfulTransfer(c.type, c.file, c.status), c.success)
        << c.type << " " << c.file << " " << c.status;
  }
}

// UTF-8 is kept only when the whole text is valid. One stray byte, an overlong form or a surrogate
// makes every byte read as Windows-1252. For example, ED A0 80 becomes í, a no-break space and €.
// Control bytes become their Unicode control pictures, while tab passes. Invisible format
// characters show as [U+XXXX].
TEST(TransferOutcome, TextsAreUtf8WhenValidAndWindows1252Otherwise) {
  const struct {
    const char* stored;
    const char* shown;
  } cases[] = {
      {"M\xC3\xBCller \xE2\x82\xAC", "M\xC3\xBCller \xE2\x82\xAC"},  // UTF-8
      {"M\xFCller \x80", "M\xC3\xBCller \xE2\x82\xAC"},              // Windows-1252
      {"\xC3\xBC and \xFC", "\xC3\x83\xC2\xBC and \xC3\xBC"},        // mixed: all 1252
      {"\xC0\xAF", "\xC3\x80\xC2\xAF"},                              // overlong: 1252
      {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},              // surrogate: 1252
      // What a reader could not see shows, each kind distinct.
      {"a\x01"
       "b\x02"
       "c\x7F\tok",
       "a\xE2\x90\x81"
       "b\xE2\x90\x82"
       "c\xE2\x90\xA1\tok"},
      {"abc \xE2\x80\xAE"
       "fed",
       "abc [U+202E]fed"},  // a right-to-left override
      {"T\xE2\x80\x8B"
       "9",
       "T[U+200B]9"},  // zero width space
  };
  for (const auto& c : cases) EXPECT_EQ(TransferLogText(c.stored), c.shown) << c.stored;
}

// Names get more than texts: a blank at either end and a tab become visible pictures, while an
// inner blank stays. A no-break space shows the same whether it was stored as UTF-8 or as a
// Windows-1252 byte.
TEST(TransferOutcome, NamesThatDifferOnlyInInvisibleBytesLookDifferent) {
  const struct {
    const char* stored;
    const char* shown;
  } cases[] = {
      {"T9", "T9"},
      {"T9 ", "T9\xE2\x90\xA3"},
      {" T9", "\xE2\x90\xA3T9"},
      {"T 9", "T 9"},
      {"T9\t", "T9\xE2\x90\x89"},
      {"T9\xC2\xA0", "T9[U+00A0]"},
      {"T9\xA0", "T9[U+00A0]"},  // the same no-break space stored as Windows-1252
      {"   ", "\xE2\x90\xA3\xE2\x90\xA3\xE2\x90\xA3"},
  };
  for (const auto& c : cases) EXPECT_EQ(TransferLogName(c.stored), c.shown) << c.stored;
}

// AddDays must cross year ends and leap days, since the period's days are derived from it.
TEST(ReportModel, RowsAfterThePeriodAreCountedApartAndDaysCrossMonthsAndYears) {
  EXPECT_EQ(AddDays("2026-12-31", 1), "2027-01-01");
  EXPECT_EQ(AddDays("2024-03-01", -1), "2024-02-29");
  EXPECT_EQ(AddDays("2026-12-11", -6), "2026-12-05");
  // A server whose clock ran ahead dated rows tomorrow and years ahead.
  const std::vector<TransferLogRow> rows = {
      {"2026-12-10 08:00:00", "u", "DNL", "f", "T1", "250 ok"},
      {"2026-12-11 09:00:00", "u", "DNL", "f", "T1", "550 nein"},
      {"2026-12-12 01:00:00", "u", "DNL", "f", "T2", "550 nein"},
      {"2036-12-12 01:00:00", "u", "DNL", "f", "T9 ", "250 ok"}};
  // With the period 2026-12-09 to 2026-12-11, days[1] is 12-10 with T1's success and days[2] is
  // 12-11 with its failure. The rows of 12-12 and 2036 fall after the end, so they go to
  // laterCount and laterTerminals rather than the totals. That leaves T1 as the only terminal.
  const TransferReport report = BuildTransferReport(rows, "2026-12-09", "2026-12-11");
  ASSERT_EQ(report.days.size(), 3u);
  EXPECT_EQ(report.days.back().day, "2026-12-11");
  EXPECT_EQ(report.days[1].successes, 1);
  EXPECT_EQ(report.days[2].failures, 1);
  EXPECT_EQ(report.transferCount, 2);
  EXPECT_EQ(report.failureCount, 1);
  EXPECT_EQ(report.laterCount, 2);
  EXPECT_EQ(report.laterTerminals, (std::vector<std::string>{"T2", "T9\xE2\x90\xA3"}));
  ASSERT_EQ(report.terminals.size(), 1u);
  // The one failure came after the last success, so the run of failures is 1.
  EXPECT_EQ(report.terminals[0].failuresInRow, 1);
  EXPECT_EQ(report.terminals[0].lastSuccess, "2026-12-10 08:00:00");
  EXPECT_EQ(report.terminals[0].lastTransfer, "2026-12-11 09:00:00");
}

// Both quote kinds are escaped, so the text is also safe inside attributes.
TEST(ReportHtml, EveryMarkupCharacterIsEscaped) {
  EXPECT_EQ(HtmlEscape("<script>a&b</script>\"'"),
            "&lt;script&gt;a&amp;b&lt;/script&gt;&quot;&#39;");
}

}  // namespace
