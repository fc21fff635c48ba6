#include "serial/LineRestoredAtExit.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace cid {

namespace {

// What the undo is given: the port's descriptor and the settings to put back, then the path of
// the lock file that names this process (empty when none does).
struct OpenLine {
    int descriptor;
    termios before;
};

// The process id a lock file starts with (Qt's lock files: the id, the program, the host).
// Plain system calls only: a fault's handler asks too.
long lockHolder(const char *path)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return -1;
    char text[32] = {};
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (got <= 0)
        return -1;
    long pid = 0;
    int digits = 0;
    const char *c = text;
    while (*c == ' ')
        ++c;
    for (; *c >= '0' && *c <= '9' && digits < 10; ++c, ++digits)
        pid = pid * 10 + (*c - '0');
    return digits > 0 && (*c == '\n' || *c == '\0') ? pid : -1;
}

// Puts the line's settings back and removes its lock file if it names this process. Plain
// system calls only: a fault's handler runs it too.
void restoreLine(const char *data)
{
    OpenLine line{};
    std::memcpy(&line, data, sizeof line);
    const char *lockFile = data + sizeof line;
    ::tcsetattr(line.descriptor, TCSANOW, &line.before);
    if (lockFile[0] != '\0' && lockHolder(lockFile) == ::getpid())
        ::unlink(lockFile);
}

// Where Qt Serial Port puts a device's lock file: the first of these folders that is there and
// may be written (or already holds the file), named after the device below /dev.
QString lockFileOf(const QString &device)
{
    QString name = device;
    if (name.startsWith(QLatin1String("/dev/")))
        name.remove(0, 5);
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    const QStringList folders = {QStringLiteral("/var/lock"),
                                 QStringLiteral("/etc/locks"),
                                 QStringLiteral("/var/spool/locks"),
                                 QStringLiteral("/var/spool/uucp"),
                                 QStringLiteral("/tmp"),
                                 QStringLiteral("/var/tmp"),
                                 QStringLiteral("/var/lock/lockdev"),
                                 QStringLiteral("/run/lock")};
    for (const QString &folder : folders) {
        QString path = folder + QStringLiteral("/LCK..") + name;
        if (lockHolder(QFile::encodeName(path).constData()) == QCoreApplication::applicationPid())
            return path;
    }
    return {};
}

} // namespace

LineRestoredAtExit::LineRestoredAtExit(const QString &device) : device_(device)
{
    ownDescriptor_ =
        ::open(QFile::encodeName(device).constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    read_ = ownDescriptor_ >= 0 && ::tcgetattr(ownDescriptor_, &before_) == 0;
}

LineRestoredAtExit::~LineRestoredAtExit()
{
    undone_.disarm();
    if (ownDescriptor_ >= 0)
        ::close(ownDescriptor_);
}

void LineRestoredAtExit::arm(int descriptor)
{
    if (!read_)
        return;
    const OpenLine line{descriptor, before_};
    std::string data(reinterpret_cast<const char *>(&line), sizeof line);
    data += QFile::encodeName(lockFileOf(device_)).toStdString();
    undone_.arm(restoreLine, restoreLine, data);
}

} // namespace cid
