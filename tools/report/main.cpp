// datenschleuse-report: a page on the transfer log for operators. Reads the
// rows of O2008TRANSPROT of the last days through the settings file and the
// back ends the tool itself uses, and writes one self-contained HTML file;
// with --check, one line for a monitoring system instead (report_check.h).
//
// Exit codes: 0 the page is written, 1 the transfer log cannot be read (or
// not within the memory the process may use), 2 usage, 3 the page cannot be
// written (an older page stays as it was in every case). With --check the
// monitoring system's: 0 OK, 1 WARNING, 2 CRITICAL, 3 UNKNOWN.
#include <cstdio>
#include <ctime>
#include <new>
#include <string>
#include <vector>

#include "db/sql_hlp.h"
#include "db/transfer_log_day_counts.h"
#include "db/transfer_log_reader.h"
#include "platform/cp1252.h"
#include "platform/platform.h"
#include "tools/report/report_check.h"
#include "tools/report/report_html.h"
#include "tools/report/report_model.h"
#include "tools/report/report_options.h"
#include "tools/report/report_reading.h"
#include "tools/report/transfer_outcome.h"

namespace {

constexpr int kExitWritten = 0;
constexpr int kExitLogUnreadable = 1;
constexpr int kExitUsage = 2;
constexpr int kExitNotWritten = 3;

// Writes a Windows-1252 message to standard error, converted for the console.
void ErrorWrite(std::string_view text) {
  std::fputs(InternalToConsole(text).c_str(), stderr);
}

std::string Utf8Of(std::string_view text) {
  std::string utf8;
  Cp1252ToUtf8(text, utf8);
  return utf8;
}

// The local time now, in a strftime format.
std::string LocalNow(const char* format) {
  std::tm local{};
  char text[32] = {};
  if (LocalTimeOf(std::time(nullptr), local)) std::strftime(text, sizeof text, format, &local);
  return text;
}

// The line for a lack of memory (or of temporary space).
void OutOfMemory() {
  ErrorWrite(
      "datenschleuse-report: Nicht genug Arbeitsspeicher oder tempor\xE4rer Speicherplatz, "
      "um den Bericht zu erstellen; es wurde keine Seite geschrieben.\n");
}

// Writes the page beside path and then puts it in its place, so a reader
// never sees half a page and a failure leaves the old one.
bool WritePage(const std::string& path, const std::string& page) {
  FileBeside beside;
  if (!CreateFileBeside(path, beside)) return false;
  if (std::fwrite(page.data(), 1, page.size(), beside.file) == page.size()) {
    return CommitFileBeside(beside);
  }
  DiscardFileBeside(beside);
  return false;
}

// Writes the check's output as it is (UTF-8: what monitoring systems take)
// and gives its exit code.
int FinishCheck(const CheckResult& result) {
  std::fwrite(result.output.data(), 1, result.output.size(), stdout);
  return CheckExitCode(result.state);
}

}  // namespace

int main(int argc, char** argv) {
  PlatformInit();
  ReportOptions options;
  std::string error;
  const ReportVerdict verdict = ParseReportOptions(argc, argv, options, error);
  if (verdict == ReportVerdict::kVersion) {
    std::fputs("datenschleuse-report " DS_VERSION_TEXT "\n", stdout);
    return kExitWritten;
  }
  if (verdict == ReportVerdict::kSql) {
    std::fputs(DayCountsSetupScript(options.sqlDatabase).c_str(), stdout);
    return kExitWritten;
  }
  if (verdict == ReportVerdict::kHelp) {
    ConsoleWrite(ReportUsageText());
    return kExitWritten;
  }
  if (verdict == ReportVerdict::kRefused && options.check) {
    return FinishCheck(UnknownCheck(Utf8Of(error), Utf8Of(ReportUsageText())));
  }
  if (verdict == ReportVerdict::kRefused) {
    ErrorWrite("datenschleuse-report: " + error + "\n" + ReportUsageText());
    return kExitUsage;
  }

  const std::string today = LocalNow("%Y-%m-%d");
  const std::string firstDay = AddDays(today, 1 - options.days);
  const TransferLogSource source = ReadTransferLogSource(kSettingsPath);
  const std::string terminal = Utf8Of(options.terminal);
  TransferReport report;
  TransferLogReading reading;
  std::string message;
  const int status =
      ReadTransferReport(source, firstDay, today, terminal, report, reading, message);
  if (status != 0) {
    if (reading.outOfMemory) OutOfMemory();
    const std::string problem =
        "Das \xDC"
        "bertragungsprotokoll kann nicht gelesen werden (Datenbank \"" +
        source.databaseName + "\", Fehler: " + std::to_string(status) + ").";
    if (options.check) {
      CheckInput unread;
      unread.logProblem = Utf8Of(problem) + "\n" + message;
      return FinishCheck(EvaluateCheck(unread, options.thresholds));
    }
    ErrorWrite("datenschleuse-report: " + problem + "\n");
    std::fprintf(stderr, "%s\n", message.c_str());
    return kExitLogUnreadable;
  }

  if (options.check) {
    return FinishCheck(
        EvaluateCheck(CheckInputOfReport(report, firstDay, terminal), options.thresholds));
  }
  if (!reading.indexed) {
    ConsolePrintf(
        "Hinweis: O2008TRANSPROT hat keinen Index auf TrsDat, der Zeitraum wurde ohne Index "
        "gelesen (langsam). Wie er angelegt wird, steht in docs/database.md.\n");
  }
  if (reading.dayCountsMissing) {
    ConsolePrintf(
        "Hinweis: Das Protokoll hat keine Tagesz\xE4hlung (O2008TRANSTAG) dieser Version, "
        "jede Zeile des Zeitraums wurde gelesen (langsam). Sie wird mit "
        "datenschleuse-report --sql angelegt oder erneuert, siehe docs/database.md.\n");
  }

  // The page is made in memory; without enough of it the old page stays.
  try {
    const ReportHeading heading{firstDay,
                                today,
                                static_cast<int>(report.days.size()),
                                TransferLogName(terminal),
                                Utf8Of(source.databaseName),
                                LocalNow("%Y-%m-%d %H:%M")};
    if (!WritePage(options.outPath, RenderReportHtml(report, heading))) {
      ErrorWrite("datenschleuse-report: Die Datei " + options.outPath +
                 " kann nicht geschrieben werden.\n");
      return kExitNotWritten;
    }
    ConsolePrintf(
        "Bericht geschrieben: %s (%ld \xDC"
        "bertragungen, %ld fehlgeschlagen)\n",
        options.outPath.c_str(), report.transferCount, report.failureCount);
  } catch (const std::bad_alloc&) {
    OutOfMemory();
    return kExitLogUnreadable;
  }
  return kExitWritten;
}
