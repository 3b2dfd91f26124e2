// Whether a row of the transfer log records a success: the one rule, in C++
// for rows the program reads and in SQL for the counts a database keeps or
// makes itself.
#ifndef DATENSCHLEUSE_DB_TRANSFER_OUTCOME_H
#define DATENSCHLEUSE_DB_TRANSFER_OUTCOME_H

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

// True when the row of transfer type type (the TrsTyp column) with file text
// file (TrsFile) and result text status (TrsSta, UTF-8 or Windows-1252)
// records a success.
bool IsSuccessfulTransfer(std::string_view type, std::string_view file, std::string_view status);

// How a database compares a text with a pattern case-sensitively: LIKE on
// PostgreSQL (with its default escape, the backslash), GLOB on SQLite, whose
// LIKE ignores case.
enum class SqlPatternMatch { kLike, kGlob };

// The same rule as an SQL expression over the columns TrsTyp, TrsFile and
// TrsSta, each named after prefix ("NEW." in a trigger): 1 for a success, 0
// otherwise (a NULL column included). Every text the rule compares being
// ASCII, both forms agree with the byte comparisons above. LIKE costs half
// of what substr and length cost, which count characters.
std::string SuccessfulTransferSql(SqlPatternMatch match, std::string_view prefix = "");

#endif  // DATENSCHLEUSE_DB_TRANSFER_OUTCOME_H
