#include "sim/PseudoTerminal.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace cid::sim {

namespace {

int baudOf(speed_t speed)
{
    switch (speed) {
    case B1200:
        return 1200;
    case B2400:
        return 2400;
    case B4800:
        return 4800;
    case B9600:
        return 9600;
    case B19200:
        return 19200;
    case B38400:
        return 38400;
    case B57600:
        return 57600;
    case B115200:
        return 115200;
    default:
        return -1;
    }
}

} // namespace

PseudoTerminal::PseudoTerminal() : master_(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC))
{
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        close();
        return;
    }
    const int flags = ::fcntl(master_, F_GETFL);
    ::fcntl(master_, F_SETFL, flags | O_NONBLOCK);
    char name[128] = {};
    if (::ptsname_r(master_, name, sizeof name) != 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        close();
        return;
    }
    device_ = QString::fromLocal8Bit(name);
    // Raw on the master side too, so bytes pass unchanged in both directions.
    termios tio{};
    if (::tcgetattr(master_, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(master_, TCSANOW, &tio);
    }
}

PseudoTerminal::~PseudoTerminal()
{
    close();
}

bool PseudoTerminal::linkAt(const QString &path)
{
    if (!isOpen())
        return false;
    // Only a link to a terminal that is gone is replaced (one that a unit left behind);
    // anything else at the path is somebody's file, or a running unit's link, and stays.
    const QFileInfo existing(path);
    if (existing.isSymLink() ? !existing.symLinkTarget().startsWith(QLatin1String("/dev/pts/"))
                             : existing.exists()) {
        error_ =
            QStringLiteral("%1 exists and is not a link to a terminal: not replacing it").arg(path);
        return false;
    }
    // A terminal that is still there has its other side held open: a unit that runs (or a
    // program that has its number now). Only a link whose terminal is gone is stale.
    if (existing.isSymLink() && QFileInfo::exists(existing.symLinkTarget())) {
        error_ = QStringLiteral("%1 is the link of a unit that is running (its terminal %2 is in "
                                "use): not replacing it")
                     .arg(path, existing.symLinkTarget());
        return false;
    }
    // Made under a name of its own, then put in place in one step.
    const QString fresh = QStringLiteral("%1.%2.new").arg(path).arg(::getpid());
    QFile::remove(fresh);
    if (!QFile::link(device_, fresh) ||
        ::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()) != 0) {
        error_ = QStringLiteral("cannot link %1 to %2").arg(path, device_);
        QFile::remove(fresh);
        return false;
    }
    link_ = path;
    return true;
}

bool PseudoTerminal::write(const QByteArray &bytes, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    qsizetype done = 0;
    while (isOpen() && done < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.constData() + done, bytes.size() - done);
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno == EAGAIN) {
            if (deadline.hasExpired()) {
                error_ = QStringLiteral("the terminal side took %1 of %2 bytes in %3 ms")
                             .arg(done)
                             .arg(bytes.size())
                             .arg(timeoutMs);
                return false;
            }
            QEventLoop loop;
            QSocketNotifier writable(master_, QSocketNotifier::Write);
            QObject::connect(&writable, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
            QTimer::singleShot(std::chrono::milliseconds(deadline.remainingTime()), &loop,
                               &QEventLoop::quit);
            loop.exec();
        } else if (n < 0 && errno != EINTR) {
            error_ = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
    }
    return done == bytes.size();
}

// Not const, though it changes no member: it takes the bytes off the terminal.
QByteArray PseudoTerminal::readAvailable() // NOLINT(readability-make-member-function-const)
{
    QByteArray out;
    char buffer[4096];
    while (isOpen()) {
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0)
            break;
        out.append(buffer, n);
    }
    return out;
}

QByteArray PseudoTerminal::readFor(qsizetype count, int timeoutMs)
{
    QByteArray out = readAvailable();
    if (out.size() >= count || !isOpen())
        return out;
    // Keep the event loop running meanwhile: the other side may be this very process.
    QEventLoop loop;
    QSocketNotifier readable(master_, QSocketNotifier::Read);
    QObject::connect(&readable, &QSocketNotifier::activated, &loop, [&] {
        const QByteArray more = readAvailable();
        out += more;
        // Nothing to read although readable: nobody holds the terminal side open.
        if (out.size() >= count || more.isEmpty())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return out;
}

PseudoTerminal::LineSettings PseudoTerminal::lineSettings() const
{
    LineSettings settings;
    termios tio{};
    // On Linux the master side's terminal settings are the terminal side's.
    if (!isOpen() || ::tcgetattr(master_, &tio) != 0)
        return settings;
    settings.baud = baudOf(::cfgetospeed(&tio));
    settings.parity = !(tio.c_cflag & PARENB) ? 'N' : (tio.c_cflag & PARODD) ? 'O' : 'E';
    switch (tio.c_cflag & CSIZE) {
    case CS5:
        settings.dataBits = 5;
        break;
    case CS6:
        settings.dataBits = 6;
        break;
    case CS7:
        settings.dataBits = 7;
        break;
    default:
        settings.dataBits = 8;
    }
    settings.stopBits = (tio.c_cflag & CSTOPB) ? 2 : 1;
    settings.hardwareFlow = (tio.c_cflag & CRTSCTS) != 0;
    settings.softwareFlow = (tio.c_iflag & (IXON | IXOFF)) != 0;
    return settings;
}

void PseudoTerminal::close()
{
    if (!link_.isEmpty()) {
        // Only while it is still this terminal's link: what replaced it is not ours.
        const QFileInfo link(link_);
        if (link.isSymLink() && link.symLinkTarget() == device_)
            QFile::remove(link_);
        link_.clear();
    }
    if (master_ >= 0) {
        ::close(master_);
        master_ = -1;
    }
}

} // namespace cid::sim
