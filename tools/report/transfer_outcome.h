// How the report reads a row of the transfer log: whether it was a success,
// and its texts in UTF-8.
#ifndef DATENSCHLEUSE_TOOLS_REPORT_TRANSFER_OUTCOME_H
#define DATENSCHLEUSE_TOOLS_REPORT_TRANSFER_OUTCOME_H

#include <string>
#include <string_view>

// The result texts the tool writes after a completed transfer: a download
// (DNL, DNLA) ends with the terminal's "250 ..." reply to the download end
// (or "250" alone when the reply came without its text), an upload (UPL)
// with "Datei "<server file>" erfolgreich gespeichert". A download-all
// records the file text "Alle Dta-Dateien" (after its folder) only when it
// completed; a broken one records the file in hand, with the 250 reply of
// the file before it.
inline constexpr std::string_view kDownloadDoneCode = "250";
inline constexpr std::string_view kAllFilesText = "Alle Dta-Dateien";
inline constexpr std::string_view kUploadDoneStart = "Datei \"";
inline constexpr std::string_view kUploadDoneEnd = "\" erfolgreich gespeichert";

// The rule above, in words, as the page prints it (UTF-8).
inline constexpr char kSuccessRuleText[] =
    "Eine Übertragung zählt als Erfolg, wenn ihr Ergebnistext der ist, den das Programm nach "
    "einer vollständigen Übertragung schreibt: bei DNL die Antwort des Terminals, die "
    "mit \"250\" beginnt (\"250 ...\" oder \"250\" allein), bei DNLA dieselbe Antwort, wenn als "
    "Datei \"Alle Dta-Dateien\" eingetragen ist (nur ein vollständiger Download aller Dateien "
    "trägt das ein), bei UPL \"Datei \"...\" erfolgreich gespeichert\". "
    "Jeder andere Ergebnistext (eine Ablehnung des Terminals, ein Socketfehler, ein Prüffehler, "
    "ein leerer Text) zählt als Fehler.";

// True when the row of transfer type type (the TrsTyp column) with file text
// file (TrsFile) and result text status (TrsSta, UTF-8 or Windows-1252)
// records a success.
bool IsSuccessfulTransfer(std::string_view type, std::string_view file, std::string_view status);

// The same rule as an SQL expression over the columns TrsTyp, TrsFile and
// TrsSta: 1 for a success, 0 otherwise (a NULL column included), so
// PostgreSQL can count the outcomes itself. LIKE with its default escape
// (backslash) is case-sensitive there and, every text the rule compares
// being ASCII, agrees with the byte comparisons above; it costs half of
// what substr and length cost, which count characters. (SQLite's LIKE
// ignores case: the rows of an SQLite log are counted by the program.)
std::string SuccessfulTransferSql();

// A stored text as UTF-8: a text that is valid UTF-8 is taken as it is (rows
// written as UTF-8), any other is read as Windows-1252 (older rows). What a
// reader could not see is made visible, each kind distinct: a control byte
// other than tab, line feed and carriage return becomes its control picture
// (U+2401 for 0x01 ... U+2421 for 0x7F), and a format character (a
// direction mark, override or isolate, a zero-width character, a soft
// hyphen, a byte order mark) becomes "[U+XXXX]", so no text can turn the
// rest of its line around.
std::string TransferLogText(std::string_view stored);

// A name as TransferLogText shows it, and further every character that is
// invisible in a name: tab, line ends and no-break spaces as above, and
// blanks at its start or end as U+2423, so "T9" and "T9 " differ on the page.
std::string TransferLogName(std::string_view stored);

#endif  // DATENSCHLEUSE_TOOLS_REPORT_TRANSFER_OUTCOME_H
