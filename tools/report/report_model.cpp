/*
 * Turns transfer-log rows, or grouped counts, into the TransferReport the page shows.
 * StartTransferReport resets a ReportBuilder and lays out one DayCount per day of the period. Then
 * either AddTransferLogRow takes every row oldest first, or AddTransferLogCount takes counts,
 * after which NextTransferLogNeed and AddNewerTransferLogRow fetch only the rows still needed: the
 * newest failures and, per terminal, rows on its newest day, success day and each type's last day.
 * FinishTransferReport derives failures in a row, sorts terminals worst first and orders failures
 * newest first. Days compare as "YYYY-MM-DD" strings, which sort like dates.
 */
#include "tools/report/report_model.h"

#include <algorithm>
#include <cstdio>

#include "tools/report/transfer_outcome.h"

namespace {

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
long DaysFromCivil(long year, long month, long day) {
  // Counting years from 1 March puts a leap day at year end, so January and February belong to the
  // previous year. Traced for 1970-01-01: year 1969, era 4, yearOfEra 369, dayOfYear 306, dayOfEra
  // 135080, and 4*146097+135080-719468 = 0.
  year -= month <= 2;
  // Floor division, so negative years fall into the era before.
  const long era = (year >= 0 ? year : year - 399) / 400;
  const long yearOfEra = year - era * 400;
  // Days since 1 March; (153*m+2)/5 sums the 31/30-day month lengths from March on.
  const long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

// Inverse of DaysFromCivil: 0 gives "1970-01-01".
std::string CivilFromDays(long days) {
  days += 719468;
  const long era = (days >= 0 ? days : days - 146096) / 146097;
  const long dayOfEra = days - era * 146097;
  const long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const long shifted = (5 * dayOfYear + 2) / 153;
  const long day = dayOfYear - (153 * shifted + 2) / 5 + 1;
  const long month = shifted < 10 ? shifted + 3 : shifted - 9;
  const long year = yearOfEra + era * 400 + (month <= 2);
  char text[64];
  std::snprintf(text, sizeof text, "%04ld-%02ld-%02ld", year, month, day);
  return text;
}

// -1 for a type outside kReportTypes; callers then keep no last-of-type row for it.
int TypeIndex(std::string_view type) {
  for (std::size_t i = 0; i < kReportTypes.size(); ++i) {
    if (kReportTypes[i] == type) return static_cast<int>(i);
  }
  return -1;
}

// Overwrites every field, so the same slot can be reused for a newer row, both in the failure ring
// and in lastOfType.
void Keep(KeptRow& kept, const TransferLogRow& row, bool success) {
  kept.trsDat = row.trsDat;
  kept.trsUsr = row.trsUsr;
  kept.trsTyp = row.trsTyp;
  kept.trsFile = row.trsFile;
  kept.trsTrm = row.trsTrm;
  kept.trsSta = row.trsSta;
  kept.success = success;
}

ReportTransfer Shown(KeptRow&& row) {
  // An empty date marks a slot never filled; the default transfer with empty time shows as a dash
  // on the page.
  if (row.trsDat.empty()) return ReportTransfer();
  return {std::move(row.trsDat),
          TakenTransferLogText(std::move(row.trsUsr)),
          TakenTransferLogText(std::move(row.trsTyp)),
          TakenTransferLogText(std::move(row.trsFile)),
          TransferLogName(row.trsTrm),
          TakenTransferLogText(std::move(row.trsSta)),
          row.success};
}

bool TerminalOrder(const TerminalSummary& a, const TerminalSummary& b) {
  // Terminals whose last transfer failed come first, then longer runs of failures, then names
  // ascending; with the name as last key the order is strict.
  if (a.LastFailed() != b.LastFailed()) return a.LastFailed();
  if (a.failuresInRow != b.failuresInRow) return a.failuresInRow > b.failuresInRow;
  return a.name < b.name;
}

}  // namespace

std::string AddDays(std::string_view day, int delta) {
  long year = 0, month = 0, date = 0;
  // A day that does not scan as three numbers is returned as it stands.
  if (std::sscanf(std::string(day).c_str(), "%ld-%ld-%ld", &year, &month, &date) != 3) {
    return std::string(day);
  }
  return CivilFromDays(DaysFromCivil(year, month, date) + delta);
}

void StartTransferReport(ReportBuilder& builder, const std::string& firstDay,
                         const std::string& lastDay) {
  // Resets every count and cursor, so a builder can be reused for another period.
  builder = ReportBuilder();
  builder.firstDay = firstDay;
  builder.lastDay = lastDay;
  // The count bounds the walk should a day text not parse.
  std::string day = firstDay;
  // String comparison stands in for date comparison; a firstDay after lastDay gives no days at
  // all.
  for (int count = 0; day <= lastDay && count < kReportDaysLimit; day = AddDays(day, 1), ++count) {
    builder.days.push_back({day, 0, 0});
  }
}

void AddTransferLogRow(ReportBuilder& builder, const TransferLogRow& row) {
  const std::string_view day = row.trsDat.substr(0, 10);
  // Rows after the period are only counted and their terminal remembered; they enter neither
  // totals nor chart.
  if (day > builder.lastDay) {
    ++builder.laterCount;
    builder.laterTerminals.emplace(row.trsTrm);
    return;
  }
  if (day < builder.firstDay) return;
  const bool success = IsSuccessfulTransfer(row.trsTyp, row.trsFile, row.trsSta);
  ++builder.transferCount;
  if (!success) ++builder.failureCount;

  // Rows come oldest first: the day is the last row's or a later one.
  std::vector<DayCount>& days = builder.days;
  // dayAt is a cursor that usually stays put or moves a few steps, because rows come oldest first.
  // A row older than the cursor's day sends it to the end, forcing a search from the start. A day
  // not in the list leaves it at the end: the row still counts in the totals but not in the chart.
  while (builder.dayAt < days.size() && days[builder.dayAt].day != day) {
    if (days[builder.dayAt].day > day)
      builder.dayAt = days.size();  // out of order: search
    else
      ++builder.dayAt;
  }
  if (builder.dayAt == days.size()) {
    builder.dayAt = 0;
    while (builder.dayAt < days.size() && days[builder.dayAt].day != day) ++builder.dayAt;
  }
  if (builder.dayAt < days.size()) {
    (success ? days[builder.dayAt].successes : days[builder.dayAt].failures) += 1;
  }

  auto found = builder.terminals.find(std::string(row.trsTrm));
  if (found == builder.terminals.end()) {
    found = builder.terminals.emplace(std::string(row.trsTrm), ReportBuilder::Terminal()).first;
  }
  ReportBuilder::Terminal& terminal = found->second;
  const int type = TypeIndex(row.trsTyp);
  // Rows come oldest first, so the slot ends up holding the newest row of that type.
  if (type >= 0) Keep(terminal.lastOfType[static_cast<std::size_t>(type)], row, success);
  terminal.lastTransfer = row.trsDat;
  ++terminal.transfers;
  // A success ends the run; a failure lengthens it.
  if (success) {
    terminal.lastSuccess = row.trsDat;
    terminal.failuresInRow = 0;
  } else {
    ++terminal.failuresInRow;
    ++terminal.failures;
    // Ring of the newest failures. The first kFailuresShownLimit failures are appended; after that
    // nextFailure points at the oldest slot, which is overwritten. With a limit of 3 and failures
    // a to e the ring ends as [d, e, c] with nextFailure 2.
    if (builder.failures.size() < static_cast<std::size_t>(kFailuresShownLimit)) {
      builder.failures.emplace_back();
      Keep(builder.failures.back(), row, false);
    } else {
      Keep(builder.failures[builder.nextFailure], row, false);
      builder.nextFailure = (builder.nextFailure + 1) % builder.failures.size();
    }
  }
}

void AddTransferLogCount(ReportBuilder& builder, const TransferLogCount& count) {
  // Marks the count path; FinishTransferReport then derives runs from counts and takes failures in
  // stored order.
  builder.counted = true;
  if (count.transfers <= 0) return;
  const long failures = count.transfers - count.successes;
  // The period's totals and chart come from the days' counts.
  if (!count.day.empty() && count.day >= builder.firstDay && count.day <= builder.lastDay) {
    auto day = std::lower_bound(
        builder.days.begin(), builder.days.end(), count.day,
        [](const DayCount& a, std::string_view b) { return std::string_view(a.day) < b; });
    if (day != builder.days.end() && day->day == count.day) {
      day->successes += static_cast<int>(count.successes);
      day->failures += static_cast<int>(failures);
    }
    builder.transferCount += count.transfers;
    builder.failureCount += failures;
  }
  if (!count.terminalGroup) return;
  // No group reaches across today's end: a newer one lies after the period.
  if (count.newestDay > builder.lastDay) {
    builder.laterCount += count.transfers;
    builder.laterTerminals.emplace(count.terminal);
    return;
  }
  if (count.newestDay < builder.firstDay) return;

  // Creates the terminal on its first group.
  ReportBuilder::Terminal& terminal = builder.terminals[std::string(count.terminal)];
  terminal.transfers += count.transfers;
  terminal.failures += failures;
  terminal.newestDay = count.newestDay;
  // Groups are taken in the order given, and the last one sets newestDay. A group with a success
  // day restarts the count after the success; one without adds its failures to it.
  if (!count.successDay.empty()) {
    terminal.successDay = count.successDay;
    terminal.afterSuccessDay = count.afterSuccess;
  } else {
    terminal.afterSuccessDay += count.afterSuccess;
  }
  for (std::size_t i = 0; i < kReportTypes.size(); ++i) {
    // Keeps the latest non-empty day of each type.
    if (!count.typeDay[i].empty()) terminal.typeDay[i] = count.typeDay[i];
  }
}

namespace {

// The days that hold each terminal's rows still to be found, and how many.
void StartWalk(ReportBuilder& builder) {
  // openDays counts the rows still to find per day: a terminal whose newest day, success day and
  // one type's day coincide adds 3 to that day.
  builder.walkStarted = true;
  for (const auto& entry : builder.terminals) {
    const ReportBuilder::Terminal& t = entry.second;
    ++builder.openDays[t.newestDay];
    if (!t.successDay.empty()) ++builder.openDays[t.successDay];
    for (const std::string& day : t.typeDay) {
      if (!day.empty()) ++builder.openDays[day];
    }
  }
}

}  // namespace

TransferLogNeed NextTransferLogNeed(ReportBuilder& builder) {
  TransferLogNeed need;
  // On the first call it asks for failures, summed from the newest day backwards until the limit
  // is reached. With a limit of 100 and the newest days holding 30, 50 and 40 failures,
  // failuresFrom is the third day and failures is 100. With none, it goes straight on to the days.
  if (!builder.walkStarted) {
    StartWalk(builder);
    // As many failures as the page shows, from the day on which the newest
    // of them begin.
    long failures = 0;
    need.failuresFrom = builder.firstDay;
    for (auto day = builder.days.rbegin(); day != builder.days.rend(); ++day) {
      failures += day->failures;
      if (failures >= kFailuresShownLimit) {
        need.failuresFrom = day->day;
        break;
      }
    }
    need.failures = static_cast<std::size_t>(std::min<long>(failures, kFailuresShownLimit));
    if (need.failures > 0) return need;
  }
  // Later calls name the newest open day older than the last one walked, so each day is asked for
  // once, newest to oldest; when none is left the need names no day.
  for (auto day = builder.openDays.rbegin(); day != builder.openDays.rend(); ++day) {
    if (!builder.walkedDay.empty() && day->first >= builder.walkedDay) continue;
    if (day->second > 0) {
      builder.walkedDay = day->first;
      need.day = day->first;
      break;
    }
  }
  return need;
}

// Rows must come newest first: the first match fills each slot, and failures on the success day
// seen before its success are those after it. Returns whether more rows of this day are wanted.
bool AddNewerTransferLogRow(ReportBuilder& builder, const TransferLogRow& row, bool failure) {
  if (failure) {
    if (builder.failures.size() < static_cast<std::size_t>(kFailuresShownLimit)) {
      builder.failures.emplace_back();
      Keep(builder.failures.back(), row, false);
    }
    // Failure rows are appended up to the limit, and the caller may always go on.
    return true;
  }
  const std::string day(row.trsDat.substr(0, 10));
  const auto open = builder.openDays.find(day);
  // A day with nothing open needs no more rows.
  if (open == builder.openDays.end()) return false;
  const auto found = builder.terminals.find(std::string(row.trsTrm));
  // A terminal not in the counts is skipped, but the day may still have open rows.
  if (found == builder.terminals.end()) return open->second > 0;
  ReportBuilder::Terminal& t = found->second;
  const bool success = IsSuccessfulTransfer(row.trsTyp, row.trsFile, row.trsSta);
  if (day == t.newestDay && !t.newestFound) {
    t.newestFound = true;
    t.lastTransfer = row.trsDat;
    --open->second;
  }
  const int type = TypeIndex(row.trsTyp);
  if (type >= 0) {
    KeptRow& last = t.lastOfType[static_cast<std::size_t>(type)];
    // An empty date means the slot is still unfilled, so only the newest row of the type is kept.
    if (day == t.typeDay[static_cast<std::size_t>(type)] && last.trsDat.empty()) {
      Keep(last, row, success);
      --open->second;
    }
  }
  if (day == t.successDay && !t.successFound) {
    if (success) {
      t.successFound = true;
      t.lastSuccess = row.trsDat;
      --open->second;
    } else {
      ++t.successDayFailures;
    }
  }
  return open->second > 0;
}

TransferReport FinishTransferReport(ReportBuilder&& builder) {
  TransferReport report;
  report.days = std::move(builder.days);
  report.transferCount = builder.transferCount;
  report.failureCount = builder.failureCount;
  report.terminals.reserve(builder.terminals.size());
  for (auto& entry : builder.terminals) {
    ReportBuilder::Terminal& t = entry.second;
    TerminalSummary summary;
    summary.name = TransferLogName(entry.first);
    for (std::size_t i = 0; i < kReportTypes.size(); ++i) {
      summary.lastOfType[i] = Shown(std::move(t.lastOfType[i]));
    }
    summary.lastTransfer = std::move(t.lastTransfer);
    summary.lastSuccess = std::move(t.lastSuccess);
    // Counted: no success in the period makes every failure one in a row;
    // else those after the success on its day and every row of the days
    // after it.
    summary.failuresInRow = t.failuresInRow;
    // From counts, with no success every failure counts; otherwise it is the failures after the
    // success on its day plus those on later days. With 2 and 5 the run is 7.
    if (builder.counted) {
      summary.failuresInRow = static_cast<int>(
          t.successDay.empty() ? t.failures : t.afterSuccessDay + t.successDayFailures);
    }
    summary.transfers = t.transfers;
    summary.failures = t.failures;
    report.terminals.push_back(std::move(summary));
  }
  // Sorted by reference: a summary holds some twenty texts to move.
  std::vector<std::size_t> order(report.terminals.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Indices are sorted, then the summaries are moved once into the new order.
  std::stable_sort(order.begin(), order.end(), [&report](std::size_t a, std::size_t b) {
    return TerminalOrder(report.terminals[a], report.terminals[b]);
  });
  std::vector<TerminalSummary> sorted;
  sorted.reserve(order.size());
  for (const std::size_t i : order) sorted.push_back(std::move(report.terminals[i]));
  report.terminals = std::move(sorted);
  // Newest first: as they came when counted, else backwards from the one
  // written last.
  const std::size_t kept = builder.failures.size();
  report.failures.reserve(kept);
  for (std::size_t i = 0; i < kept; ++i) {
    // On the row path nextFailure is the oldest slot once the ring is full, or 0 before, so the
    // index runs from the newest backwards. For [d, e, c] with nextFailure 2 it yields e, d, c.
    report.failures.push_back(Shown(std::move(
        builder.failures[builder.counted ? i : (builder.nextFailure + kept - 1 - i) % kept])));
  }
  report.laterCount = builder.laterCount;
  for (const std::string& name : builder.laterTerminals) {
    report.laterTerminals.push_back(TransferLogName(name));
  }
  return report;
}

// The rows must come oldest first, as AddTransferLogRow expects.
TransferReport BuildTransferReport(const std::vector<TransferLogRow>& rows,
                                   const std::string& firstDay, const std::string& lastDay) {
  ReportBuilder builder;
  StartTransferReport(builder, firstDay, lastDay);
  for (const TransferLogRow& row : rows) AddTransferLogRow(builder, row);
  return FinishTransferReport(std::move(builder));
}
