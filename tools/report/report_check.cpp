#include "tools/report/report_check.h"

#include <algorithm>
#include <cstdio>

namespace {

// The state's name as monitoring systems write it.
const char* StateName(CheckState state) {
  switch (state) {
    case CheckState::kOk:
      return "OK";
    case CheckState::kWarning:
      return "WARNING";
    case CheckState::kCritical:
      return "CRITICAL";
    case CheckState::kUnknown:
      break;
  }
  return "UNKNOWN";
}

// The code point of a two- or three-byte UTF-8 sequence at text[at], with
// its length; 0 for anything else.
unsigned CodePointAt(std::string_view text, std::size_t at, std::size_t& length) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const auto follows = [&](std::size_t i) {
    return at + i < text.size() && (byte(i) & 0xC0) == 0x80;
  };
  if ((byte(0) & 0xE0) == 0xC0 && follows(1)) {
    length = 2;
    return (byte(0) & 0x1Fu) << 6 | (byte(1) & 0x3Fu);
  }
  if ((byte(0) & 0xF0) == 0xE0 && follows(1) && follows(2)) {
    length = 3;
    return (byte(0) & 0x0Fu) << 12 | (byte(1) & 0x3Fu) << 6 | (byte(2) & 0x3Fu);
  }
  return 0;
}

// The characters a reader cannot see or that turn the direction of the text
// after them: C1 controls, no-break and soft hyphen, zero-width characters
// and joiners, direction marks, embeddings, overrides and isolates, the byte
// order mark.
bool IsInvisible(unsigned codePoint) {
  return (codePoint >= 0x80 && codePoint <= 0x9F) || codePoint == 0xA0 || codePoint == 0xAD ||
         (codePoint >= 0x200B && codePoint <= 0x200F) ||
         (codePoint >= 0x202A && codePoint <= 0x202E) ||
         (codePoint >= 0x2060 && codePoint <= 0x2069) || codePoint == 0xFEFF;
}

// Appends text (UTF-8) so that the monitoring system shows it as it is and
// nothing in it can break the output apart: a line end would start a
// further line and "|" the performance data, an invisible character would
// hide a difference, and a direction mark would turn the rest of the line
// around. Control bytes and "|" become "\xNN", invisible characters
// "\u202E". In a quoted name, quote and backslash are written as "\xNN" too,
// so "T9 " and "T9\x09" can be told apart.
void AppendShown(std::string& out, std::string_view text, bool quoted) {
  char escape[16];
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    std::size_t length = 1;
    const unsigned codePoint = CodePointAt(text, i, length);
    if (IsInvisible(codePoint)) {
      std::snprintf(escape, sizeof escape, "\\u%04X", codePoint);
      out += escape;
      i += length - 1;
    } else if (byte < 0x20 || byte == 0x7F || byte == '|' ||
               (quoted && (byte == '"' || byte == '\\'))) {
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      out += escape;
    } else {
      out += text[i];
    }
  }
}

// A terminal's name in double quotes, shown as AppendShown shows it.
std::string Quoted(std::string_view name) {
  std::string out = "\"";
  AppendShown(out, name, true);
  return out + "\"";
}

// "1 Terminal", "4 Terminals": n with the word in its number.
std::string Count(long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Worst first: the state, then failures in a row, then the name.
struct ListedTerminal {
  CheckState state;
  const CheckTerminal* terminal;
};
bool WorstFirst(const ListedTerminal& a, const ListedTerminal& b) {
  if (a.state != b.state) return a.state > b.state;
  if (a.terminal->failuresInRow != b.terminal->failuresInRow) {
    return a.terminal->failuresInRow > b.terminal->failuresInRow;
  }
  return a.terminal->name < b.terminal->name;
}

// The further line of a terminal that is not OK.
std::string TerminalLine(const ListedTerminal& listed) {
  const CheckTerminal& t = *listed.terminal;
  std::string line = std::string(StateName(listed.state)) + " " + Quoted(t.name) + ": " +
                     Count(t.failuresInRow, "Fehler", "Fehler") + " in Folge, ";
  if (t.lastSuccess.empty()) return line + "kein Erfolg im Zeitraum\n";
  line += "letzter Erfolg ";
  AppendShown(line, t.lastSuccess, false);
  return line + "\n";
}

// The performance data: counts of the period, and the most failures in a row
// with the thresholds as the convention's ranges ("alert above"), so that a
// core or grapher that applies them draws the same line as the check.
std::string PerformanceData(const CheckInput& input, const CheckThresholds& thresholds,
                            int mostInRow) {
  return "terminals=" + std::to_string(input.terminals.size()) +
         ";;;0 failing=" + std::to_string(mostInRow) + ";" +
         std::to_string(thresholds.warning - 1) + ";" + std::to_string(thresholds.critical - 1) +
         ";0 transfers=" + std::to_string(input.transfers) +
         ";;;0 failed=" + std::to_string(input.failed) + ";;;0";
}

// The words after the state, and the state: the worst of the listed
// terminals (those not OK, worst first).
std::string Summary(const CheckInput& input, const std::vector<ListedTerminal>& listed,
                    CheckState& state) {
  const long count = static_cast<long>(input.terminals.size());
  if (!input.terminal.empty() && count == 0) {
    // The one terminal watched has not transferred at all: its last success
    // is older than the period, if there ever was one.
    state = CheckState::kCritical;
    return "Terminal " + Quoted(input.terminal) + " ohne Übertragung im Zeitraum";
  }
  if (listed.empty()) {
    state = CheckState::kOk;
    return count == 0 ? "keine Übertragungen im Zeitraum"
                      : Count(count, "Terminal", "Terminals") + " ohne Befund";
  }
  state = listed.front().state;
  const auto criticals = std::count_if(listed.begin(), listed.end(), [](const ListedTerminal& t) {
    return t.state == CheckState::kCritical;
  });
  const auto warnings = static_cast<long>(listed.size()) - criticals;
  std::string summary =
      std::to_string(listed.size()) + " von " + Count(count, "Terminal", "Terminals") + ": ";
  if (criticals > 0) summary += std::to_string(criticals) + " kritisch";
  if (criticals > 0 && warnings > 0) summary += ", ";
  if (warnings > 0) summary += std::to_string(warnings) + " mit Warnung";
  return summary;
}

}  // namespace

CheckState TerminalCheckState(const CheckTerminal& terminal, const CheckInput& input,
                              const CheckThresholds& thresholds) {
  // Times compare as texts: both are "YYYY-MM-DD HH:MM:SS".
  if (terminal.failuresInRow >= thresholds.critical || terminal.lastSuccess.empty() ||
      terminal.lastSuccess < input.periodStart) {
    return CheckState::kCritical;
  }
  if (terminal.failuresInRow >= thresholds.warning) return CheckState::kWarning;
  return CheckState::kOk;
}

CheckResult EvaluateCheck(const CheckInput& input, const CheckThresholds& thresholds) {
  if (!input.logRead) return UnknownCheck(input.logProblem, "");

  std::vector<ListedTerminal> listed;
  int mostInRow = 0;
  for (const CheckTerminal& terminal : input.terminals) {
    const CheckState state = TerminalCheckState(terminal, input, thresholds);
    mostInRow = std::max(mostInRow, terminal.failuresInRow);
    if (state != CheckState::kOk) listed.push_back({state, &terminal});
  }
  std::sort(listed.begin(), listed.end(), WorstFirst);

  CheckResult result;
  const std::string summary = Summary(input, listed, result.state);
  result.output = std::string("DATENSCHLEUSE ") + StateName(result.state) + " - " + summary + ", " +
                  Count(input.transfers, "Übertragung", "Übertragungen") + " seit " +
                  input.periodStart.substr(0, 10) + ", " + std::to_string(input.failed) +
                  " fehlgeschlagen | " + PerformanceData(input, thresholds, mostInRow) + "\n";
  const std::size_t shown =
      std::min(listed.size(), static_cast<std::size_t>(kCheckListedTerminals));
  for (std::size_t i = 0; i < shown; ++i) result.output += TerminalLine(listed[i]);
  if (listed.size() > shown) {
    result.output += "... und " + std::to_string(listed.size() - shown) + " weitere\n";
  }
  return result;
}

CheckResult UnknownCheck(std::string_view problem, std::string_view usage) {
  CheckResult result;
  result.state = CheckState::kUnknown;
  result.output = "DATENSCHLEUSE UNKNOWN - ";
  // The problem's first line goes on the status line, every other line of
  // it and of usage follows as a further line.
  std::string rest(problem);
  if (!usage.empty()) rest += "\n" + std::string(usage);
  std::size_t start = 0;
  while (start <= rest.size()) {
    std::size_t end = rest.find('\n', start);
    if (end == std::string::npos) end = rest.size();
    if (end > start || start == 0) {
      AppendShown(result.output, std::string_view(rest).substr(start, end - start), false);
      result.output += "\n";
    }
    start = end + 1;
  }
  return result;
}

int CheckExitCode(CheckState state) {
  return static_cast<int>(state);
}

CheckInput CheckInputOfReport(const TransferReport& report, const std::string& firstDay,
                              const std::string& terminal) {
  CheckInput input;
  input.logRead = true;
  input.periodStart = firstDay + " 00:00:00";
  input.terminal = terminal;
  for (const TerminalSummary& summary : report.terminals) {
    input.terminals.push_back(
        CheckTerminal{summary.name, summary.failuresInRow, summary.lastSuccess});
  }
  input.transfers = report.transferCount;
  input.failed = report.failureCount;
  return input;
}
