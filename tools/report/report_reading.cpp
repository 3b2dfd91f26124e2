#include "tools/report/report_reading.h"

#include <new>
#include <utility>
#include <vector>

#include "db/sql_status.h"
#include "tools/report/transfer_outcome.h"

namespace {

// The chunk bounds of the period: the start of each day from firstDay to
// today, then of tomorrow, from which on the rows dated ahead come in one
// last chunk.
std::vector<std::string> DayBounds(const std::string& firstDay, const std::string& today) {
  std::vector<std::string> bounds;
  // The count bounds the walk should a day text not parse.
  std::string day = firstDay;
  for (int count = 0; day <= today && count < kReportDaysLimit; day = AddDays(day, 1), ++count) {
    bounds.push_back(day + " 00:00:00");
  }
  bounds.push_back(AddDays(today, 1) + " 00:00:00");
  return bounds;
}

}  // namespace

int ReadTransferReport(const TransferLogSource& source, const std::string& firstDay,
                       const std::string& today, const std::string& terminal,
                       TransferReport& report, TransferLogReading& reading, std::string& message) {
  // The reader catches a lack of memory in the rows' handling itself; this
  // catches it in what comes before and after.
  try {
    const TransferLogQuery query{DayBounds(firstDay, today), terminal};
    ReportBuilder builder;
    StartTransferReport(builder, firstDay, today);
    int status = ReadTransferLogCounts(
        source, query,
        [&builder](const TransferLogCount& count) { AddTransferLogCount(builder, count); },
        [&builder] { return NextTransferLogNeed(builder); },
        [&builder](const TransferLogRow& row, bool failure) {
          return AddNewerTransferLogRow(builder, row, failure);
        },
        reading, message);
    // Where the log keeps no day counts (and the database would count no
    // faster), the rows come and the program counts.
    if (status == kTransferLogCountsUnsupported) {
      const bool dayCountsMissing = reading.dayCountsMissing;
      StartTransferReport(builder, firstDay, today);
      status = ReadTransferLog(
          source, query, [&builder](const TransferLogRow& row) { AddTransferLogRow(builder, row); },
          reading, message);
      reading.dayCountsMissing = dayCountsMissing;
    }
    if (status != 0) return status;
    report = FinishTransferReport(std::move(builder));
    return 0;
  } catch (const std::bad_alloc&) {
    reading.outOfMemory = true;
    message = "out of memory";
    return kStatusUnmapped;
  }
}
