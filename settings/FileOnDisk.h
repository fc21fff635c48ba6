#pragma once

#include "common/SystemPath.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace cid {

// What the settings ask of the file system, on paths as the system spells them
// (common/SystemPath.h): on POSIX systems through the system's own calls with the path's bytes,
// on Windows through Qt.

// What stands at a path now.
struct FileFacts {
    bool exists = false;    // anything, a link that leads nowhere too
    bool isSymLink = false; // the path itself is a symbolic link
    // Through a link, where the path is one:
    bool isFile = false; // a plain file
    qint64 size = 0;
    bool ownerMayWrite = false; // its owner's write permission
    bool ownedByThisUser = true;
    bool hasOtherHardLinks = false;
    qint64 modifiedMs = 0; // since the epoch
};
FileFacts factsOf(const SystemPath &path);

// The whole file; nothing, with the reason, when it cannot be read or holds more than `limit`
// bytes (it may grow after it was looked at).
std::optional<QByteArray> readWhole(const SystemPath &path, qint64 limit, QString *why);

// Whether a new file may be made in the file's folder and put in its place (a folder still to
// be made counts: making it is tried then). On Windows the folder's access rules for this
// process decide, not the read-only attribute: a standard user may not write in Program Files.
bool mayReplace(const SystemPath &path);

// Writes the whole text to a new file beside the old one, flushes it to the disk, then puts it
// in place of the old one (of the file a symbolic link leads to, where the path is one), with
// the old one's permissions. Makes the folder first when it is missing. Any failure on the way
// leaves the old file as it was; the reason, or empty when the text is in place.
QString replaceWhole(const SystemPath &path, const QByteArray &text);

} // namespace cid
