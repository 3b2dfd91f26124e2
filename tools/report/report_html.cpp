/*
 * Builds the report page as one HTML string. RenderReportHtml writes the head with its content
 * security policy and inline style, then Heading (period, source, totals and a note on rows dated
 * after the period). It follows with either a notice that the period has no transfers or the
 * terminal table, a per-day SVG bar chart and the failure table, and ends with the success rule.
 * Names, paths, users and statuses from the log pass through AppendEscaped or HtmlEscape before
 * they enter markup. The hot loops append into one growing string rather than joining temporaries.
 */
#include "tools/report/report_html.h"

#include <algorithm>
#include <cstdio>

#include "tools/report/transfer_outcome.h"

namespace {

// Inlined in a style element because the page's policy allows inline style and nothing else. The
// failed/ok and bad/good classes match those TerminalTable and AppendTransferCell write.
constexpr char kStyle[] =
    "body{font-family:sans-serif;margin:1.5em;color:#222;background:#fff}"
    "h1{font-size:1.5em;margin:0 0 .3em}h2{font-size:1.2em;margin:1.5em 0 .5em}"
    "p.meta{color:#555;margin:.2em 0}"
    "table{border-collapse:collapse;width:100%;font-size:.9em}"
    "th,td{border:1px solid #ccc;padding:.3em .5em;text-align:left;vertical-align:top}"
    "th{background:#eee}td.status{white-space:pre-wrap}"
    // A long path without break points wraps anywhere rather than pushing
    // the columns off the page.
    "td{overflow-wrap:anywhere;word-break:break-word}"
    "tr.failed td.name{border-left:6px solid #c62828}tr.ok td.name{border-left:6px solid #2e7d32}"
    "span.bad{color:#c62828;font-weight:bold}span.good{color:#2e7d32}"
    "span.time{color:#555;display:block;font-size:.9em}td.count{text-align:right}"
    "p.empty{font-size:1.2em;padding:1em;background:#fff8e1;border:1px solid #ffcc80}"
    "p.later{padding:.5em;background:#fff8e1;border:1px solid #ffcc80}"
    "p.rule{color:#555;font-size:.9em;max-width:60em}"
    "svg text{font-family:sans-serif;font-size:11px;fill:#333}";

std::string Number(long value) {
  return std::to_string(value);
}

// Appends text to html, its markup characters escaped: the page's hot
// loops build their rows in place rather than from temporary strings.
void AppendEscaped(std::string& html, std::string_view text) {
  // Works byte by byte: the bytes of a UTF-8 multibyte sequence never equal an ASCII markup
  // character, so non-ASCII text passes through unchanged.
  for (const char c : text) {
    switch (c) {
      case '&':
        html += "&amp;";
        break;
      case '<':
        html += "&lt;";
        break;
      case '>':
        html += "&gt;";
        break;
      case '"':
        html += "&quot;";
        break;
      // The apostrophe is escaped too, so the result also fits an attribute quoted with
      // apostrophes.
      case '\'':
        html += "&#39;";
        break;
      default:
        html += c;
    }
  }
}

// The date "YYYY-MM-DD" as "DD.MM.".
std::string ShortDay(const std::string& day) {
  // Any other length is returned as it stands; the characters are not checked to be digits.
  return day.size() == 10 ? day.substr(8, 2) + "." + day.substr(5, 2) + "." : day;
}

// Appends one transfer's time and result text in a cell.
void AppendTransferCell(std::string& html, const ReportTransfer& t) {
  // An empty time is what Shown gives for a slot that never held a row, i.e. no transfer of that
  // type in the period; the cell shows a dash.
  if (t.time.empty()) {
    html += "<td>–</td>";
    return;
  }
  html += "<td class=\"status\"><span class=\"time\">";
  AppendEscaped(html, t.time);
  // The time span is display:block, so the time sits on its own line above the status, whose
  // colour follows success.
  html += t.success ? "</span><span class=\"good\">" : "</span><span class=\"bad\">";
  AppendEscaped(html, t.status);
  html += "</span></td>";
}

std::string TerminalTable(const TransferReport& report) {
  std::string html =
      "<section id=\"terminals\"><h2>Terminals</h2><table><thead><tr><th>Terminal</th>";
  // One column per report type in kReportTypes order; the cells come from lastOfType, so header
  // and cells line up only while both have one entry per type in the same order.
  for (std::string_view type : kReportTypes) {
    html += "<th>Letzte " + std::string(type) + "</th>";
  }
  html += "<th>Letzter Erfolg</th><th>Fehler in Folge</th></tr></thead><tbody>";
  for (const TerminalSummary& summary : report.terminals) {
    // The row class drives the red or green border on the name cell; the data attributes carry
    // name and run length beside the visible text.
    html += summary.LastFailed() ? "<tr class=\"terminal failed\" data-terminal=\""
                                 : "<tr class=\"terminal ok\" data-terminal=\"";
    AppendEscaped(html, summary.name);
    html += "\" data-failures-in-row=\"";
    html += Number(summary.failuresInRow);
    html += "\"><td class=\"name\">";
    AppendEscaped(html, summary.name);
    html += "</td>";
    for (const ReportTransfer& last : summary.lastOfType) AppendTransferCell(html, last);
    // No success for this terminal in the period gives the text in place of a time.
    if (summary.lastSuccess.empty()) {
      html += "<td>keiner im Zeitraum</td>";
    } else {
      html += "<td>";
      AppendEscaped(html, summary.lastSuccess);
      html += "</td>";
    }
    html += "<td class=\"count\">";
    html += Number(summary.failuresInRow);
    html += "</td></tr>";
  }
  return html + "</tbody></table></section>";
}

// A stacked bar per day: successes at the bottom, failures on top.
std::string DayChart(const TransferReport& report) {
  const int days = static_cast<int>(report.days.size());
  // Starts at 1 so the scale divisions never divide by zero when every day is empty.
  int highest = 1;
  for (const DayCount& d : report.days) highest = std::max(highest, d.successes + d.failures);
  const double left = 40, top = 10, plotWidth = 760, plotHeight = 200;
  // Each day gets an equal slot of the 760-px plot; max guards an empty day list. With 30 days a
  // slot is about 25.3 px and a bar 70% of it, about 17.7 px.
  const double slot = plotWidth / std::max(days, 1);
  // At least 1 px wide, so a bar stays visible even with very many days.
  const double bar = std::max(1.0, slot * 0.7);
  // A label needs about 36 px. With 30 days, 36/25.3 truncates to 1, plus 1 gives 2: every other
  // day is labelled. With 7 days (slot about 108 px) every day is labelled.
  const int labelEvery = std::max(1, static_cast<int>(36.0 / slot) + 1);
  char buffer[512];
  std::string svg =
      "<section id=\"chart\"><h2>Übertragungen pro Tag</h2>"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"820\" height=\"260\" "
      "viewBox=\"0 0 820 260\" role=\"img\" aria-label=\"Übertragungen pro Tag\">";
  for (int tick : {0, highest / 2, highest}) {
    // SVG y grows downward, so a value is measured up from the plot's bottom at top+plotHeight.
    // With highest 40 the tick 20 lands at 10+200-100 = 110.
    const double y = top + plotHeight - plotHeight * tick / highest;
    std::snprintf(buffer, sizeof buffer,
                  "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#ddd\"/>"
                  "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">%d</text>",
                  left, y, left + plotWidth, y, left - 4, y + 4, tick);
    svg += buffer;
  }
  for (int i = 0; i < days; ++i) {
    const DayCount& d = report.days[static_cast<std::size_t>(i)];
    // Centres the bar in its slot.
    const double x = left + slot * i + (slot - bar) / 2;
    const double okHeight = plotHeight * d.successes / highest;
    const double badHeight = plotHeight * d.failures / highest;
    // The failure rect is stacked on the success rect: its y subtracts both heights from the
    // bottom. The title gives each day's counts as a tooltip.
    std::snprintf(buffer, sizeof buffer,
                  "<g class=\"day\" data-day=\"%s\" data-successes=\"%d\" data-failures=\"%d\">"
                  "<title>%s: %d erfolgreich, %d fehlgeschlagen</title>"
                  "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"#2e7d32\"/>"
                  "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"#c62828\"/>",
                  d.day.c_str(), d.successes, d.failures, d.day.c_str(), d.successes, d.failures, x,
                  top + plotHeight - okHeight, bar, okHeight, x,
                  top + plotHeight - okHeight - badHeight, bar, badHeight);
    svg += buffer;
    if (i % labelEvery == 0) {
      std::snprintf(buffer, sizeof buffer,
                    "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">%s</text>", x + bar / 2,
                    top + plotHeight + 16, ShortDay(d.day).c_str());
      svg += buffer;
    }
    svg += "</g>";
  }
  // The legend sits below the axis labels, inside the 260-px-high view box.
  std::snprintf(buffer, sizeof buffer,
                "<rect x=\"%.1f\" y=\"240\" width=\"12\" height=\"12\" fill=\"#2e7d32\"/>"
                "<text x=\"%.1f\" y=\"250\">erfolgreich</text>"
                "<rect x=\"%.1f\" y=\"240\" width=\"12\" height=\"12\" fill=\"#c62828\"/>"
                "<text x=\"%.1f\" y=\"250\">fehlgeschlagen</text>",
                left, left + 16, left + 110, left + 126);
  return svg + buffer + "</svg></section>";
}

std::string FailureTable(const TransferReport& report) {
  std::string html = "<section id=\"failures\"><h2>Fehlgeschlagene Übertragungen (" +
                     Number(report.failureCount) + ")</h2>";
  // The heading's count still uses failureCount, so it and this note agree.
  if (report.failures.empty()) return html + "<p>Keine im Zeitraum.</p></section>";
  html +=
      "<table><thead><tr><th>Zeit</th><th>Terminal</th><th>Typ</th><th>Datei</th>"
      "<th>Benutzer</th><th>Ergebnis</th></tr></thead><tbody>";
  for (const ReportTransfer& t : report.failures) {
    html += "<tr class=\"failure\">";
    // Pointers let one loop escape the five plain cells without copying their strings.
    for (const std::string* cell : {&t.time, &t.terminal, &t.type, &t.file, &t.user}) {
      html += "<td>";
      AppendEscaped(html, *cell);
      html += "</td>";
    }
    html += "<td class=\"status\">";
    AppendEscaped(html, t.status);
    html += "</td></tr>";
  }
  html += "</tbody></table>";
  // The model keeps only the newest failures; the rest are just counted. With 120 failed and 100
  // kept, the note names 20 older ones.
  const long shown = static_cast<long>(report.failures.size());
  if (shown < report.failureCount) {
    html += "<p>… und " + Number(report.failureCount - shown) + " ältere, hier nicht gezeigt.</p>";
  }
  return html + "</section>";
}

// Rows dated after the period: how many, and of which terminals.
std::string LaterRows(const TransferReport& report) {
  // Nothing to say returns an empty string, so Heading appends nothing.
  if (report.laterCount == 0) return "";
  std::string html =
      "<p class=\"later\" id=\"later\">Nach dem Zeitraum datiert (Uhr des "
      "Servers voraus?), nicht mitgezählt: <span id=\"later-count\">" +
      Number(report.laterCount) + "</span> " +
      (report.laterCount == 1 ? "Übertragung" : "Übertragungen") + " von ";
  // Names at most kLaterTerminalsShownLimit terminals; the rest are summed up as a count after
  // them.
  const std::size_t named =
      std::min(report.laterTerminals.size(), static_cast<std::size_t>(kLaterTerminalsShownLimit));
  for (std::size_t i = 0; i < named; ++i) {
    html += std::string(i == 0 ? "" : ", ") + "<span class=\"later-terminal\" data-later=\"" +
            HtmlEscape(report.laterTerminals[i]) + "\">" + HtmlEscape(report.laterTerminals[i]) +
            "</span>";
  }
  if (named < report.laterTerminals.size()) {
    html += " und " + Number(static_cast<long>(report.laterTerminals.size() - named)) +
            " weiteren Terminals";
  }
  return html + ".</p>";
}

std::string Heading(const TransferReport& report, const ReportHeading& heading) {
  // Successes are derived as total minus failures; no separate success count is kept.
  const long total = report.transferCount;
  return "<h1>Übertragungsprotokoll</h1><p class=\"meta\">Zeitraum: " +
         HtmlEscape(heading.firstDay) + " bis " + HtmlEscape(heading.lastDay) + " (" +
         Number(heading.days) + (heading.days == 1 ? " Tag" : " Tage") +
         "), Terminal: " + (heading.terminal.empty() ? "alle" : HtmlEscape(heading.terminal)) +
         "</p><p class=\"meta\">Quelle: " + HtmlEscape(heading.source) +
         ", erstellt: " + HtmlEscape(heading.createdAt) +
         "</p><p class=\"meta\" id=\"totals\">Übertragungen: <span id=\"total\">" + Number(total) +
         "</span>, erfolgreich: <span id=\"successes\">" + Number(total - report.failureCount) +
         "</span>, fehlgeschlagen: <span id=\"failed\">" + Number(report.failureCount) +
         "</span></p>" + LaterRows(report);
}

}  // namespace

std::string HtmlEscape(std::string_view text) {
  std::string escaped;
  // The result is at least as long as the input; each escape only grows it.
  escaped.reserve(text.size());
  AppendEscaped(escaped, text);
  return escaped;
}

std::string RenderReportHtml(const TransferReport& report, const ReportHeading& heading) {
  // The policy forbids loading anything and allows inline style only, so the page stays
  // self-contained.
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"de\"><head><meta charset=\"utf-8\">"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      "style-src 'unsafe-inline'\">"
      "<meta name=\"viewport\" content=\"width=device-width\">"
      "<title>Übertragungsprotokoll</title><style>";
  html += kStyle;
  html += "</style></head><body>";
  html += Heading(report, heading);
  // With no transfers the tables and chart are replaced by one notice; the heading and the rule
  // appear either way.
  if (report.transferCount == 0) {
    html += "<p class=\"empty\" id=\"empty\">Keine Übertragungen im Zeitraum";
    html += heading.terminal.empty() ? "" : " für dieses Terminal";
    html += ".</p>";
  } else {
    html += TerminalTable(report) + DayChart(report) + FailureTable(report);
  }
  html += "<p class=\"rule\" id=\"rule\">";
  // The rule text comes from transfer_outcome.h and is escaped like any other text.
  html += HtmlEscape(kSuccessRuleText);
  html += "</p></body></html>\n";
  return html;
}
