#pragma once

#include "common/SystemPath.h"

#include <QString>
#include <QStringList>

namespace cid {

// Setting.ini, where the port text is remembered: section "Setting", key "CallerIDPort".
//
// Two places can hold it: beside the executable, and the per-user file ($XDG_CONFIG_HOME/
// cid-setup/Setting.ini; %APPDATA%\cid-setup\Setting.ini on Windows). The file beside the
// executable is used only while it can be replaced safely and whole: its folder is writable,
// and the file is missing or is a plain file, readable, not made read-only by its owner, no
// larger than MaxFileSize, in an encoding that can be written back, and (on POSIX systems)
// owned by this user with no other hard link. A symbolic link, a hard link, another user's
// file, a read-only, oversized or unreadable file is never written, whoever runs the program:
// the per-user file holds the port text instead, and is read from then on. The same holds for
// the per-user file, but that a symbolic link to it is followed. Both are named as the system
// names them (common/SystemPath.h), whatever bytes the folders' names hold: the file is read
// and written where the system says, never at a path of another spelling.
//
// An installed copy has no place beside itself: it neither reads nor writes a file there, and
// the per-user file is its only place, for every user (root too). Without a home folder there
// is no per-user file, and what cannot go beside the program is not stored.
//
// A save writes a new file beside the old one and puts it in place only once every byte is on
// the disk, so a full disk or any other failure leaves the old file exactly as it was. When
// the place beside the executable fails, the per-user file is tried. Reading takes the usable
// file beside the executable unless the per-user file is as new or newer (a save that had to
// fall back).
class SettingsFile {
public:
    static constexpr qsizetype MaxValueLength = 254;
    static constexpr qint64 MaxFileSize = qint64{16} * 1024 * 1024; // larger files are left alone

    // An empty folder: no such place.
    SettingsFile(const QString &besideExecutableDir, const QString &perUserDir);
    // The same for folders as the system names them, which need not be UTF-8.
    static SettingsFile inFolders(const SystemPath &besideExecutableDir,
                                  const SystemPath &perUserDir);
    // Beside this program (unless it is an installed copy), and the per-user configuration
    // folder (when there is one), both as the system names them.
    static SettingsFile forApplication();

    // The two files' paths as they are shown (common/SystemPath.h: the path itself where it is
    // UTF-8 and holds no control character); empty for no such place.
    QString besideExecutablePath() const;
    QString perUserPath() const;

    // The stored port text without surrounding blanks, at most 254 characters; "1" when no
    // file holds the section and key, or none can be read.
    QString readPort() const;

    // The stored port text, and, when it is "1" only because a file that may name another port
    // could not be read (or the program cannot tell where its folder is, and with it the file
    // beside it), why the port is not known.
    struct StoredPort {
        QString text;
        QString unknownBecause;
    };
    StoredPort storedPort() const;

    // What a save did: where the text went, as shown (empty: nowhere), and why each place tried
    // before it, or every place, failed.
    struct Saved {
        QString path;
        QStringList problems;
        bool stored() const { return !path.isEmpty(); }
    };
    // Stores the text as typed.
    Saved writePort(const QString &text) const;

private:
    SettingsFile() = default;

    SystemPath beside_;
    SystemPath perUser_;
    QString besideUnknown_; // why there is no place beside the program, where it is not known
};

} // namespace cid
