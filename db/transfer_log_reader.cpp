// Reading the transfer log: the settings and the choice of the back end.
#include "db/transfer_log_reader.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "db/ini_reader.h"
#include "db/sql_runtime.h"
#include "db/sql_status.h"

namespace {

// The session's rules for the three credentials (see OpenDatabase).
constexpr std::size_t kCredentialLimit = 199;
// A name longer than this is dropped whole rather than cut, so the source keeps an empty database
// name and ReadTransferLog reports the NET8 entry as missing.
constexpr std::size_t kDatabaseNameLimit = 41;

// Reads key from the settings file's unnamed section and keeps at most its first kCredentialLimit
// characters: a 250-character password becomes its first 199, and a shorter one stays whole.
std::string Credential(const char* key, std::string_view settingsPath) {
  const IniEntry& entry = ReadIniEntry("", key, 0, settingsPath);
  return std::string(entry.entryValue, std::strlen(entry.entryValue)).substr(0, kCredentialLimit);
}

}  // namespace

TransferLogSource ReadTransferLogSource(std::string_view settingsPath) {
  TransferLogSource source;
  source.userName = Credential("LOGIN", settingsPath);
  source.password = Credential("PASS", settingsPath);
  const IniEntry& net8 = ReadIniEntry("", "NET8", 0, settingsPath);
  const std::size_t length = std::strlen(net8.entryValue);
  if (length >= 1 && length <= kDatabaseNameLimit) source.databaseName = net8.entryValue;
  return source;
}

// The bounds must be non-empty and ascending. Their fixed-width "YYYY-MM-DD HH:MM:SS" text sorts
// like time, so upper_bound finds the first bound strictly after the day's midnight.
std::string NextDayStart(std::string_view day, const std::vector<std::string>& bounds) {
  const std::string start = std::string(day) + " 00:00:00";
  auto next = std::upper_bound(bounds.begin(), bounds.end(), start);
  // For a day at or past the last bound, the answer is that last bound.
  return next == bounds.end() ? bounds.back() : *next;
}

int ReadTransferLog(const TransferLogSource& source, const TransferLogQuery& query,
                    const TransferLogVisitor& visit, TransferLogReading& reading,
                    std::string& message) {
  // Resetting here keeps flags from an earlier reading from carrying over into this one's result.
  reading = TransferLogReading();
  message.clear();
  if (query.bounds.empty()) {
    message = "no period to read";
    return kStatusUnmapped;
  }
  const std::string_view name = source.databaseName;
  if (name.empty()) {
    message = "no database name (NET8) in the settings file";
    return kOraUnknownConnectIdentifier;
  }
  // A lack of memory, in the reader or in the caller's visitor, ends the
  // reading here like any other failure; the handles are released on the
  // way out.
  try {
    // After the prefix, the rest of the name is the SQLite file's path. Any other name goes whole
    // to the ODBC driver.
    if (name.substr(0, kSqliteNamePrefix.size()) == kSqliteNamePrefix) {
      return ReadTransferLogSqlite(name.substr(kSqliteNamePrefix.size()), query, visit, reading,
                                   message);
    }
    return ReadTransferLogOdbc(source, query, visit, reading, message);
  } catch (const std::bad_alloc&) {
    reading.outOfMemory = true;
    message = "out of memory";
    return kStatusUnmapped;
  }
}

int ReadTransferLogCounts(const TransferLogSource& source, const TransferLogQuery& query,
                          const TransferLogCountVisitor& count, const TransferLogNeedQuestion& need,
                          const TransferLogNewerVisitor& visit, TransferLogReading& reading,
                          std::string& message) {
  reading = TransferLogReading();
  message.clear();
  const std::string_view name = source.databaseName;
  // This answers unsupported instead of a failure, so the caller falls back to ReadTransferLog,
  // which then reports the missing period or name with its own message and status.
  if (query.bounds.empty() || name.empty()) return kTransferLogCountsUnsupported;
  try {
    if (name.substr(0, kSqliteNamePrefix.size()) == kSqliteNamePrefix) {
      return ReadTransferLogCountsSqlite(name.substr(kSqliteNamePrefix.size()), query, count, need,
                                         visit, reading, message);
    }
    return ReadTransferLogCountsOdbc(source, query, count, need, visit, reading, message);
  } catch (const std::bad_alloc&) {
    reading.outOfMemory = true;
    message = "out of memory";
    return kStatusUnmapped;
  }
}
