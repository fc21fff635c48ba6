#include "serial/LineRestoredAtExit.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include "common/FatalSignals.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace cid {

namespace {

struct OpenLine {
    qint64 owner = 0; // the process that opened it
    int descriptor = -1;
    termios before{};
    std::string lockFile; // empty when none names this process
};

// The open lines, made once and never destroyed, so that they are still there when the exit
// handler runs, whatever order the program's static objects go in.
struct OpenLines {
    // The last process that armed a line: looked at before the lock, which a forked child may
    // find taken for ever (held by another thread of its parent at the fork).
    std::atomic<qint64> lastOwner{0};
    std::mutex mutex;
    std::map<const LineRestoredAtExit *, OpenLine> lines;
};

OpenLines &openLines()
{
    static auto *lines = new OpenLines;
    return *lines;
}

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

// The open lines once more, for a fault's handler, which may take no lock: plain data in fixed
// places, each claimed by the process that armed it (0: free) once its data is written.
struct LineAtFault {
    std::atomic<qint64> owner{0};
    int descriptor = -1;
    termios before{};
    char lockFile[256] = {};
};
std::array<LineAtFault, 4> linesAtFault;

void restoreLinesAtFault()
{
    const qint64 self = ::getpid();
    for (LineAtFault &line : linesAtFault) {
        if (line.owner.load() != self)
            continue;
        ::tcsetattr(line.descriptor, TCSANOW, &line.before);
        if (line.lockFile[0] != '\0' && lockHolder(line.lockFile) == self)
            ::unlink(line.lockFile);
    }
}

void restoreOpenLines()
{
    OpenLines &lines = openLines();
    const qint64 self = ::getpid();
    if (lines.lastOwner != self)
        return;
    const std::lock_guard lock(lines.mutex);
    for (const auto &[key, line] : lines.lines) {
        if (line.owner != self)
            continue;
        ::tcsetattr(line.descriptor, TCSANOW, &line.before);
        if (!line.lockFile.empty() && lockHolder(line.lockFile.c_str()) == self)
            ::unlink(line.lockFile.c_str());
    }
    lines.lines.clear();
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
    termios before{};
    if (ownDescriptor_ >= 0 && ::tcgetattr(ownDescriptor_, &before) == 0) {
        read_ = true;
        OpenLines &lines = openLines();
        const std::lock_guard lock(lines.mutex);
        lines.lines[this].before = before; // not armed yet: no owner
    }
}

LineRestoredAtExit::~LineRestoredAtExit()
{
    if (faultSlot_ >= 0)
        linesAtFault[std::size_t(faultSlot_)].owner = 0;
    if (read_) {
        OpenLines &lines = openLines();
        const std::lock_guard lock(lines.mutex);
        lines.lines.erase(this);
    }
    if (ownDescriptor_ >= 0)
        ::close(ownDescriptor_);
}

void LineRestoredAtExit::arm(int descriptor)
{
    if (read_ && !armed_) {
        static const bool registered = std::atexit(restoreOpenLines) == 0;
        (void)registered;
        const std::string lockFile = QFile::encodeName(lockFileOf(device_)).toStdString();
        OpenLines &lines = openLines();
        const std::lock_guard lock(lines.mutex);
        OpenLine &line = lines.lines[this];
        line.descriptor = descriptor;
        line.lockFile = lockFile;
        line.owner = ::getpid();
        lines.lastOwner = line.owner;
        armed_ = true;
        armForFaults(line.before, descriptor, lockFile);
    }
}

void LineRestoredAtExit::armForFaults(const termios &before, int descriptor,
                                      const std::string &lockFile)
{
    for (std::size_t i = 0; i < linesAtFault.size(); ++i) {
        LineAtFault &line = linesAtFault[i];
        if (line.owner.load() != 0 || lockFile.size() >= sizeof line.lockFile)
            continue;
        line.descriptor = descriptor;
        line.before = before;
        std::memcpy(line.lockFile, lockFile.c_str(), lockFile.size() + 1);
        line.owner = ::getpid();
        faultSlot_ = int(i);
        undoAtFatalSignal(restoreLinesAtFault);
        return;
    }
}

} // namespace cid
