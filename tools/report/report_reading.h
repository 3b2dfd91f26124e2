// The report of a period, read from the transfer log: what the page and a
// monitoring check both start from.
#ifndef DATENSCHLEUSE_TOOLS_REPORT_REPORT_READING_H
#define DATENSCHLEUSE_TOOLS_REPORT_REPORT_READING_H

#include <string>

#include "db/transfer_log_reader.h"
#include "tools/report/report_model.h"

// Reads the rows of the period from firstDay to today ("YYYY-MM-DD", days of
// this machine's time zone) and of terminal (UTF-8; empty: all), a day at a
// time, into report; rows dated after today are counted apart. Returns 0, or
// the reader's status with the database's words in message; reading tells
// whether the log had its index and whether a failure was a lack of memory.
int ReadTransferReport(const TransferLogSource& source, const std::string& firstDay,
                       const std::string& today, const std::string& terminal,
                       TransferReport& report, TransferLogReading& reading, std::string& message);

#endif  // DATENSCHLEUSE_TOOLS_REPORT_REPORT_READING_H
