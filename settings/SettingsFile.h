#pragma once

#include <QString>

namespace cid {

// Setting.ini, where the port text is remembered: section "Setting", key "CallerIDPort".
//
// The file lives beside the executable. When that place cannot be written (an installed
// program), the per-user file takes over: it is read when it exists and written instead.
// On Windows the per-user file is %APPDATA%\cid-setup\Setting.ini.
class SettingsFile {
public:
    static constexpr qsizetype MaxValueLength = 254;
    static constexpr qint64 MaxFileSize = 16 * 1024 * 1024; // larger files are left alone

    SettingsFile(const QString &besideExecutableDir, const QString &perUserDir);
    // Beside this program, and $XDG_CONFIG_HOME/cid-setup.
    static SettingsFile forApplication();

    QString besideExecutablePath() const { return beside_; }
    QString perUserPath() const { return perUser_; }
    QString readPath() const;
    QString writePath() const;

    // The stored port text without surrounding blanks, at most 254 characters; "1" when the
    // file, the section or the key is missing or the file cannot be read.
    QString readPort() const;
    // Stores the text as typed. Returns false when no file could be written.
    bool writePort(const QString &text) const;

private:
    bool besideIsWritable() const;

    QString beside_;
    QString perUser_;
};

} // namespace cid
