/*
 * Turns the data source, user and password into zero-terminated wide buffers, hands them to
 * SQLConnectW with their lengths, then zeroes the password buffer before returning the driver's
 * code.
 */
#include "db/odbc_connect.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/cp1252.h"

namespace {

// A Windows-1252 text as ODBC's wide characters, terminated.
std::vector<SQLWCHAR> Wide(std::string_view text) {
  const std::u16string utf16 = Cp1252ToUtf16(text);
  std::vector<SQLWCHAR> wide(utf16.begin(), utf16.end());
  // The terminator is counted in size() but not passed as length.
  wide.push_back(0);
  return wide;
}

SQLSMALLINT Length(const std::vector<SQLWCHAR>& wide) {
  // Never underflows, since Wide always appends the terminator: "abc" gives four elements, length
  // 3.
  return static_cast<SQLSMALLINT>(wide.size() - 1);
}

}  // namespace

SQLRETURN OdbcConnect(SQLHDBC dbc, std::string_view dataSource, std::string_view userName,
                      std::string_view password) {
  std::vector<SQLWCHAR> source = Wide(dataSource);
  std::vector<SQLWCHAR> user = Wide(userName);
  std::vector<SQLWCHAR> secret = Wide(password);
  const SQLRETURN code = SQLConnectW(dbc, source.data(), Length(source), user.data(), Length(user),
                                     secret.data(), Length(secret));
  // The password's copy does not outlive the call.
  std::fill(secret.begin(), secret.end(), SQLWCHAR{0});
  return code;
}
