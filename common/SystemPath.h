#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace cid {

// A path as the system gives it and takes it. On POSIX systems a path is bytes, and they need
// not be UTF-8 (a folder named on another system, a home folder in a legacy encoding). Qt's
// file classes read every name as UTF-8 and lose such bytes, naming another path instead, so
// where the program finds its own files and its settings it keeps the bytes and hands them to
// the system as they came. On Windows every path is UTF-16 text, which Qt names exactly.
#ifdef Q_OS_WIN
using SystemPath = QString;
#else
using SystemPath = QByteArray;
#endif

// A path that Qt names (from a dialog, a temporary folder), as the system spells it.
SystemPath systemPath(const QString &path);
// The path for people: as the outside text rule shows it (bytes that are not UTF-8 as \xNN).
// On Windows with Qt's separators, as Qt names it (QDir::toNativeSeparators gives the system's).
QString shownPath(const SystemPath &path);

// "folder/name" (with the system's separator), for a name of the program's own.
SystemPath pathIn(const SystemPath &folder, QStringView name);
// The folder a path names a file in ("/a/b" for "/a/b/c"; "/" for "/c"); empty for a bare name.
SystemPath folderOf(const SystemPath &path);
// Without "." parts, doubled or trailing separators, and with "x/.." taken out, as
// QDir::cleanPath does it (it looks only at separators and dots, never at the disk).
SystemPath cleanPath(const SystemPath &path);
bool isAbsolutePath(const SystemPath &path);

// The folder this program's executable lies in, as the system names it: from /proc/self/exe,
// or, where /proc is not mounted, from the path the program was started from (the kernel's
// copy, which no caller can change after the start), with its links resolved. Empty when
// neither tells it (the executable has been removed). On Windows, Qt's applicationDirPath().
SystemPath programFolder();

} // namespace cid
