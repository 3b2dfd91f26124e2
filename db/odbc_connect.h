// The one way this system logs in to an ODBC data source, for the transfer
// record's session and the report's reader alike.
#ifndef DATENSCHLEUSE_DB_ODBC_CONNECT_H
#define DATENSCHLEUSE_DB_ODBC_CONNECT_H

#include <string_view>

#include "platform/odbc.h"

// Connects dbc to a data source with a user name and password, all three
// Windows-1252 texts. They go to the driver as wide characters (UTF-16,
// SQLConnectW), so that it can hand them to its server in the server's own
// encoding: the Windows-1252 bytes of "Pässwört€" are another password to a
// UTF-8 server. Returns SQLConnectW's code; the diagnostics stay on dbc.
SQLRETURN OdbcConnect(SQLHDBC dbc, std::string_view dataSource, std::string_view userName,
                      std::string_view password);

#endif  // DATENSCHLEUSE_DB_ODBC_CONNECT_H
