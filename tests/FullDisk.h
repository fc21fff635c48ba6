#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <unistd.h>

// A tiny file system of its own, filled to the last byte but for what the test puts on it.
class FullDisk {
public:
    FullDisk()
    {
        if (::geteuid() != 0) {
            skip_ = QStringLiteral("mounting a small tmpfs needs root");
            return;
        }
        QProcess mount;
        mount.start(QStringLiteral("mount"),
                    {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                     QStringLiteral("size=64k"), QStringLiteral("tmpfs"), dir_.path()});
        if (!mount.waitForFinished() || mount.exitCode() != 0) {
            skip_ = QStringLiteral("cannot mount a tmpfs here: ") +
                    QString::fromLocal8Bit(mount.readAllStandardError()).trimmed();
            return;
        }
        mounted_ = true;
    }
    ~FullDisk()
    {
        if (mounted_)
            QProcess::execute(QStringLiteral("umount"), {dir_.path()});
    }
    QString skipReason() const { return skip_; }
    QString path() const { return dir_.path(); }
    // Takes every free byte, then gives back about `room` bytes (whole pages).
    void fill(qint64 room = 0)
    {
        QFile filler(QDir(dir_.path()).filePath(QStringLiteral("filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return;
        const QByteArray block(512, 'x');
        while (filler.write(block) == block.size()) {
        }
        if (room > 0)
            filler.resize(qMax<qint64>(0, filler.size() - room));
    }

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
    QString skip_;
};
