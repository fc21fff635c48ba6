#include "sim/SimulatedUnit.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <termios.h>
#include <unistd.h>

namespace cid::sim {

namespace {

// Whether any descriptor but the unit's own holds the terminal open, in any process this user
// may look into. Openings and closings come as inotify events, and two openings in a row that
// nobody has read yet arrive as one: counting them cannot tell whether the program still holds
// the terminal after a closing, this can.
bool heldElsewhere(const QByteArray &device, int ownFd)
{
    DIR *processes = ::opendir("/proc");
    if (!processes)
        return false;
    const pid_t self = ::getpid();
    bool held = false;
    while (!held) {
        const dirent *process = ::readdir(processes);
        if (!process)
            break;
        char *end = nullptr;
        const long pid = std::strtol(process->d_name, &end, 10);
        if (*end != '\0' || pid <= 0)
            continue;
        const QByteArray folder = QByteArray("/proc/") + process->d_name + "/fd";
        DIR *descriptors = ::opendir(folder.constData());
        if (!descriptors)
            continue;
        while (const dirent *descriptor = ::readdir(descriptors)) {
            const int fd = std::atoi(descriptor->d_name);
            if (descriptor->d_name[0] == '.' || (pid == self && fd == ownFd))
                continue;
            char target[256];
            const QByteArray link = folder + '/' + descriptor->d_name;
            const ssize_t n = ::readlink(link.constData(), target, sizeof target);
            if (n == device.size() && std::memcmp(target, device.constData(), size_t(n)) == 0) {
                held = true;
                break;
            }
        }
        ::closedir(descriptors);
    }
    ::closedir(processes);
    return held;
}

} // namespace

SimulatedUnit::SimulatedUnit(const Scenario &scenario, QObject *parent)
    : UnitBehaviour(scenario, parent)
{}

SimulatedUnit::~SimulatedUnit()
{
    shutDown();
}

QString SimulatedUnit::devicePath() const
{
    return terminal_ ? terminal_->devicePath() : QString();
}

bool SimulatedUnit::start(const QString &linkPath)
{
    linkPath_ = linkPath;
    return plugIn();
}

bool SimulatedUnit::attachLine(QString *error)
{
    auto terminal = std::make_unique<PseudoTerminal>();
    if (!terminal->isOpen() || (!linkPath_.isEmpty() && !terminal->linkAt(linkPath_))) {
        *error = terminal->errorString();
        return false;
    }
    const QByteArray device = terminal->devicePath().toLocal8Bit();
    holdFd_ = ::open(device.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    inotifyFd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (holdFd_ < 0 || inotifyFd_ < 0 ||
        ::inotify_add_watch(inotifyFd_, device.constData(), IN_OPEN | IN_CLOSE) < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        if (holdFd_ >= 0)
            ::close(holdFd_);
        if (inotifyFd_ >= 0)
            ::close(inotifyFd_);
        holdFd_ = inotifyFd_ = -1;
        return false;
    }
    termios tio{};
    if (::tcgetattr(holdFd_, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(holdFd_, TCSANOW, &tio);
    }
    terminal_ = std::move(terminal);
    readNotifier_ = new QSocketNotifier(terminal_->masterFd(), QSocketNotifier::Read, this);
    connect(readNotifier_, &QSocketNotifier::activated, this, &SimulatedUnit::onReadable);
    writeNotifier_ = new QSocketNotifier(terminal_->masterFd(), QSocketNotifier::Write, this);
    writeNotifier_->setEnabled(false);
    connect(writeNotifier_, &QSocketNotifier::activated, this, &SimulatedUnit::flushOutput);
    portNotifier_ = new QSocketNotifier(inotifyFd_, QSocketNotifier::Read, this);
    connect(portNotifier_, &QSocketNotifier::activated, this, &SimulatedUnit::onPortEvents);
    return true;
}

void SimulatedUnit::detachLine()
{
    delete readNotifier_;
    delete writeNotifier_;
    delete portNotifier_;
    readNotifier_ = writeNotifier_ = portNotifier_ = nullptr;
    ::close(inotifyFd_);
    ::close(holdFd_);
    inotifyFd_ = holdFd_ = -1;
    terminal_.reset();
}

void SimulatedUnit::onPortEvents()
{
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(inotifyFd_, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (ssize_t pos = 0; pos < n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + pos);
            if (event->mask & IN_OPEN) {
                programOpened();
            } else if (event->mask & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) && isPortOpen() &&
                       !heldElsewhere(terminal_->devicePath().toLocal8Bit(), holdFd_)) {
                // The program has let go (of every descriptor, however many openings the
                // events told of): for the unit that is a pulled cable.
                while (isPortOpen())
                    programClosed();
            }
            pos += qsizetype(sizeof(inotify_event)) + event->len;
        }
    }
}

void SimulatedUnit::onReadable()
{
    // The program opened the terminal before it wrote: hear of the opening first, whatever
    // order the two notifiers fire in (a unit that answers at once must know it is heard).
    onPortEvents();
    const QByteArray bytes = terminal_->readAvailable();
    if (!bytes.isEmpty())
        takeFromProgram(bytes);
}

void SimulatedUnit::transmit(const QByteArray &bytes)
{
    output_ += bytes;
    flushOutput();
}

void SimulatedUnit::flushOutput()
{
    while (!output_.isEmpty()) {
        const ssize_t n = ::write(terminal_->masterFd(), output_.constData(), output_.size());
        if (n > 0) {
            output_.remove(0, n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break; // full: wait until the program has read some
        }
    }
    writeNotifier_->setEnabled(!output_.isEmpty());
}

qint64 SimulatedUnit::untransmitted() const
{
    return output_.size();
}

void SimulatedUnit::discardTransmitted()
{
    output_.clear();
    if (writeNotifier_)
        writeNotifier_->setEnabled(false);
    if (holdFd_ >= 0)
        ::tcflush(holdFd_, TCIFLUSH);
}

std::unique_ptr<SimulatedUnit> startSimulation(const QString &scenario, const QString &folder,
                                               QString *error)
{
    const auto chosen = Scenario::parse(scenario, error);
    if (!chosen)
        return nullptr;
    auto unit = std::make_unique<SimulatedUnit>(*chosen);
    if (!unit->start(folder + QStringLiteral("/unit"))) {
        *error = unit->errorString();
        return nullptr;
    }
    return unit;
}

} // namespace cid::sim
