// How the report shows a row of the transfer log: the success rule in
// words, and its texts in UTF-8.
#ifndef DATENSCHLEUSE_TOOLS_REPORT_TRANSFER_OUTCOME_H
#define DATENSCHLEUSE_TOOLS_REPORT_TRANSFER_OUTCOME_H

#include <string>
#include <string_view>

#include "db/transfer_outcome.h"

// The success rule (IsSuccessfulTransfer), in words, as the page prints it
// (UTF-8).
inline constexpr char kSuccessRuleText[] =
    "Eine Übertragung zählt als Erfolg, wenn ihr Ergebnistext der ist, den das Programm nach "
    "einer vollständigen Übertragung schreibt: bei DNL die Antwort des Terminals, die "
    "mit \"250\" beginnt (\"250 ...\" oder \"250\" allein), bei DNLA dieselbe Antwort, wenn als "
    "Datei \"Alle Dta-Dateien\" eingetragen ist (nur ein vollständiger Download aller Dateien "
    "trägt das ein), bei UPL \"Datei \"...\" erfolgreich gespeichert\". "
    "Jeder andere Ergebnistext (eine Ablehnung des Terminals, ein Socketfehler, ein Prüffehler, "
    "ein leerer Text) zählt als Fehler.";

// A stored text as UTF-8: a text that is valid UTF-8 is taken as it is (rows
// written as UTF-8), any other is read as Windows-1252 (older rows). What a
// reader could not see is made visible, each kind distinct: a control byte
// other than tab, line feed and carriage return becomes its control picture
// (U+2401 for 0x01 ... U+2421 for 0x7F), and a format character (a
// direction mark, override or isolate, a zero-width character, a soft
// hyphen, a byte order mark) becomes "[U+XXXX]", so no text can turn the
// rest of its line around.
std::string TransferLogText(std::string_view stored);
// The same for a text the caller gives up: most texts need no change and
// keep their buffer.
std::string TakenTransferLogText(std::string&& stored);

// A name as TransferLogText shows it, and further every character that is
// invisible in a name: tab, line ends and no-break spaces as above, and
// blanks at its start or end as U+2423, so "T9" and "T9 " differ on the page.
std::string TransferLogName(std::string_view stored);

#endif  // DATENSCHLEUSE_TOOLS_REPORT_TRANSFER_OUTCOME_H
