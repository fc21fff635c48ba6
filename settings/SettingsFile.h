#pragma once

#include <QString>
#include <QStringList>

namespace cid {

// Setting.ini, where the port text is remembered: section "Setting", key "CallerIDPort".
//
// Two places can hold it: beside the executable, and the per-user file ($XDG_CONFIG_HOME/
// cid-setup/Setting.ini; %APPDATA%\cid-setup\Setting.ini on Windows). The file beside the
// executable is used only while it can be replaced safely and whole: its folder is writable,
// and the file is missing or is a plain file, readable, no larger than MaxFileSize, in an
// encoding that can be written back, and (on POSIX systems) owned by this user with no other
// hard link. A symbolic link, a hard link, another user's file, an oversized or unreadable file
// is never written: the per-user file holds the port text instead, and is read from then on.
//
// A save writes a new file beside the old one and puts it in place only once every byte is on
// the disk, so a full disk or any other failure leaves the old file exactly as it was. When
// the place beside the executable fails, the per-user file is tried. Reading takes the usable
// file beside the executable unless the per-user file is as new or newer (a save that had to
// fall back).
class SettingsFile {
public:
    static constexpr qsizetype MaxValueLength = 254;
    static constexpr qint64 MaxFileSize = 16 * 1024 * 1024; // larger files are left alone

    SettingsFile(const QString &besideExecutableDir, const QString &perUserDir);
    // Beside this program, and the per-user configuration folder.
    static SettingsFile forApplication();

    QString besideExecutablePath() const { return beside_; }
    QString perUserPath() const { return perUser_; }

    // The stored port text without surrounding blanks, at most 254 characters; "1" when no
    // file holds the section and key, or none can be read.
    QString readPort() const;

    // What a save did: where the text went (empty: nowhere), and why each place tried before
    // it, or every place, failed.
    struct Saved {
        QString path;
        QStringList problems;
        bool stored() const { return !path.isEmpty(); }
    };
    // Stores the text as typed.
    Saved writePort(const QString &text) const;

private:
    QString beside_;
    QString perUser_;
};

} // namespace cid
