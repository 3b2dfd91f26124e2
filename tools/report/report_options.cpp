/*
 * Turns the report tool's argv into ReportOptions and a verdict. --version counts only as the sole
 * argument, and --sql only as the first argument followed by exactly one database name. Otherwise
 * each argument must be --help, --check, or an option followed by its value. Each value is
 * converted by ArgumentToInternal and each count is checked against its limit; CheckCombination
 * then judges the options together. A first pass finds --check, so even an early refusal knows it
 * answers a check.
 */
#include "tools/report/report_options.h"

#include <cerrno>
#include <cstdlib>

#include "platform/platform.h"
#include "tools/report/report_model.h"

namespace {

// A whole decimal number from 1 to limit.
bool ParseCount(const std::string& text, int limit, int& count) {
  // The five-digit cap keeps strtol's result far inside long, so no overflow test is needed. For
  // example, "99999" passes the digit test but fails against the limit 3660; leading zeros pass,
  // so "007" gives 7.
  if (text.empty() || text.size() > 5) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  const long value = std::strtol(text.c_str(), nullptr, 10);
  if (value < 1 || value > limit) return false;
  count = static_cast<int>(value);
  return true;
}

// Whether option is one that the next argument is the value of.
bool TakesValue(const std::string& option) {
  return option == "--days" || option == "--terminal" || option == "--out" ||
         option == "--warning" || option == "--critical";
}

// Whether --check stands anywhere as an option (not as another's value), so
// that a command line refused before it is reached still answers as a check.
bool HasCheck(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--check") return true;
    // Skipping the value means "--terminal --check" names a terminal rather than turning the check
    // on.
    if (TakesValue(option)) ++i;
  }
  return false;
}

// The refusal of a number outside 1 to limit.
std::string CountError(const std::string& option, int limit) {
  return option + " erwartet eine Zahl von 1 bis " + std::to_string(limit) + ".";
}

// What the options say together.
ReportVerdict CheckCombination(const ReportOptions& options, bool thresholdGiven,
                               std::string& error) {
  // Only the first matching case is reported. For example, --check with --out reports that
  // conflict even if the thresholds are also out of order.
  if (options.check && !options.outPath.empty()) {
    error = "--check schreibt keine Seite; --out passt nicht dazu.";
  } else if (!options.check && thresholdGiven) {
    error = "--warning und --critical gelten nur mit --check.";
  } else if (!options.check && options.outPath.empty()) {
    error = "--out DATEI.html fehlt.";
  } else if (options.thresholds.warning > options.thresholds.critical) {
    error =
        "--warning darf nicht gr\xF6\xDF"
        "er sein als --critical (" +
        std::to_string(options.thresholds.critical) + ").";
  } else {
    return ReportVerdict::kRun;
  }
  return ReportVerdict::kRefused;
}

}  // namespace

ReportVerdict ParseReportOptions(int argc, char** argv, ReportOptions& options,
                                 std::string& error) {
  if (argc == 2 && std::string(argv[1]) == "--version") return ReportVerdict::kVersion;
  if (argc >= 2 && std::string(argv[1]) == "--sql") {
    // With no argument or more than one after --sql, database stays empty and the call is refused.
    const std::string database = argc == 3 ? argv[2] : "";
    if (database == "sqlite" || database == "postgresql") {
      options.sqlDatabase =
          database == "sqlite" ? DayCountsDatabase::kSqlite : DayCountsDatabase::kPostgres;
      return ReportVerdict::kSql;
    }
    error = "--sql erwartet sqlite oder postgresql (und nichts weiter).";
    return ReportVerdict::kRefused;
  }
  options.check = HasCheck(argc, argv);
  bool thresholdGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    // --help wins only if it is reached before a refusal: in "--bogus --help", the unknown option
    // is refused first.
    if (option == "--help") return ReportVerdict::kHelp;
    if (option == "--check") continue;
    if (!TakesValue(option)) {
      error = "Unbekannte Angabe: " + option;
      return ReportVerdict::kRefused;
    }
    std::string value;
    // The pre-increment consumes the value, so the loop's own ++i moves on to the next option.
    if (i + 1 >= argc || !ArgumentToInternal(argv[++i], value)) {
      error = option + " braucht einen Wert (in Windows-1252 darstellbar).";
      return ReportVerdict::kRefused;
    }
    // It starts true so that --terminal and --out, which carry no number, pass this test.
    bool counted = true;
    if (option == "--days") counted = ParseCount(value, kReportDaysLimit, options.days);
    if (option == "--warning") {
      counted = ParseCount(value, kCheckThresholdLimit, options.thresholds.warning);
    }
    if (option == "--critical") {
      counted = ParseCount(value, kCheckThresholdLimit, options.thresholds.critical);
    }
    if (!counted) {
      error = CountError(option, option == "--days" ? kReportDaysLimit : kCheckThresholdLimit);
      return ReportVerdict::kRefused;
    }
    // Giving a threshold counts whatever its value, so "--warning 1" without --check is refused by
    // CheckCombination.
    thresholdGiven = thresholdGiven || option == "--warning" || option == "--critical";
    if (option == "--terminal") options.terminal = value;
    if (option == "--out") options.outPath = value;
  }
  return CheckCombination(options, thresholdGiven, error);
}

const char* ReportUsageText() {
  // The text is Windows-1252 with its umlauts as hex escapes. The literal is split after each
  // escape, so that a following letter such as the "e" of "er" is not read as part of the escape.
  return "Aufruf: datenschleuse-report [--days N] [--terminal NAME] --out DATEI.html\n"
         "        datenschleuse-report --check [--days N] [--terminal NAME] [--warning N]\n"
         "                             [--critical N]\n"
         "        datenschleuse-report --sql sqlite|postgresql\n"
         "        datenschleuse-report --help\n"
         "        datenschleuse-report --version\n"
         "Liest das \xDC"
         "bertragungsprotokoll O2008TRANSPROT mit den Einstellungen aus\n"
         "..\\..\\Files\\Korvaline.Ini und schreibt einen HTML-Bericht der letzten N Tage\n"
         "(Vorgabe 7, h\xF6"
         "chstens 3660), f\xFC"
         "r ein Terminal oder alle.\n"
         "Mit --check schreibt es statt der Seite eine Zeile f\xFC"
         "r ein \xDC"
         "berwachungssystem\n"
         "und endet mit 0 (OK), 1 (WARNING: ein Terminal hat mindestens --warning Fehler\n"
         "in Folge, Vorgabe 1), 2 (CRITICAL: mindestens --critical Fehler in Folge,\n"
         "Vorgabe 3, oder kein Erfolg im Zeitraum) oder 3 (UNKNOWN: Protokoll nicht\n"
         "lesbar, falscher Aufruf).\n"
         "Mit --sql gibt es die Anweisungen aus, die einem bestehenden Protokoll die\n"
         "Tagesz\xE4hlung hinzuf\xFCgen (f\xFCr sqlite3 oder psql); mit ihr ist ein Bericht\n"
         "\xFC"
         "ber ein Jahr in Sekundenbruchteilen fertig.\n";
}
