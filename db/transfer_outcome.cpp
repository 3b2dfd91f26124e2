/*
 * Decides whether a transfer-log row records a success in two forms built from the same constants:
 * a byte comparison in C++ and an SQL CASE expression. Literal escapes those constants so that,
 * under LIKE or GLOB, they match only themselves.
 */
#include "db/transfer_outcome.h"

#include "db/sql_dialects.h"

namespace {

// substr clamps to the text's size, so a text shorter than start yields a shorter slice that
// cannot compare equal.
bool StartsWith(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

bool IsSuccessfulTransfer(std::string_view type, std::string_view file, std::string_view status) {
  if (type == "DNL") return StartsWith(status, kDownloadDoneCode);
  if (type == "DNLA") {
    // The folder comes before the text, after a backslash.
    const bool allFiles =
        file == kAllFilesText ||
        (EndsWith(file, kAllFilesText) && file[file.size() - kAllFilesText.size() - 1] == '\\');
    // The index stays in range: an exact match is caught first, so EndsWith here means file is
    // longer than the text. "C:\Out\Alle Dta-Dateien" passes, while "XAlle Dta-Dateien" fails.
    return allFiles && StartsWith(status, kDownloadDoneCode);
  }
  if (type == "UPL") {
    // Start ends with a quote and end begins with one, so without the length check the
    // single-quote text `Datei " erfolgreich gespeichert` would pass with start and end
    // overlapping.
    return status.size() >= kUploadDoneStart.size() + kUploadDoneEnd.size() &&
           StartsWith(status, kUploadDoneStart) && EndsWith(status, kUploadDoneEnd);
  }
  return false;
}

namespace {

// text as a pattern that matches it alone: LIKE escapes its wildcards with
// a backslash; no text of the rule holds one of GLOB's (*, ?, [).
std::string Literal(SqlPatternMatch match, std::string_view text) {
  std::string pattern;
  for (const char c : text) {
    // Under GLOB nothing is escaped.
    if (match == SqlPatternMatch::kLike && (c == '\\' || c == '%' || c == '_')) pattern += '\\';
    pattern += c;
  }
  return pattern;
}

}  // namespace

std::string SuccessfulTransferSql(SqlPatternMatch match, std::string_view prefix) {
  const bool like = match == SqlPatternMatch::kLike;
  const std::string any = like ? "%" : "*";
  const std::string op = like ? " LIKE " : " GLOB ";
  const std::string p(prefix);
  const std::string type = p + "TrsTyp", file = p + "TrsFile", status = p + "TrsSta";
  const std::string done = status + op + SqlLiteral(Literal(match, kDownloadDoneCode) + any);
  // For DNLA under GLOB the file pattern is *\Alle Dta-Dateien; under LIKE it becomes %\\Alle
  // Dta-Dateien, with the backslash escaped.
  return "CASE WHEN (" + type + " = 'DNL' AND " + done + ") OR (" + type + " = 'DNLA' AND " + done +
         " AND (" + file + " = " + SqlLiteral(kAllFilesText) + " OR " + file + op +
         SqlLiteral(any + Literal(match, "\\" + std::string(kAllFilesText))) + ")) OR (" + type +
         " = 'UPL' AND " + status + op +
         SqlLiteral(Literal(match, kUploadDoneStart) + any + Literal(match, kUploadDoneEnd)) +
         ") THEN 1 ELSE 0 END";
}
