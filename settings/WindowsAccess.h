#pragma once

#include <QString>

namespace cid {

// Where a Windows user keeps their own settings, and whether they may write a given place.

// The user's roaming application data folder (%APPDATA%), empty when Windows names none.
QString roamingAppDataFolder();

// Whether this process may write the file (when it exists) or create it in its folder (when
// it does not), as the folder's access rules decide for the process's own token: a standard
// user may not write in Program Files, whatever the read-only attribute says.
bool mayWriteFile(const QString &path);

} // namespace cid
