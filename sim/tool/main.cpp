// cid-unit-sim: a simulated caller-ID unit on a pseudo-terminal, for trying cid-setup (or any
// serial terminal) without hardware. Logs what crosses the line until interrupted.
#include "common/ByteText.h"
#include "common/OutsideText.h"
#include "common/TerminationSignals.h"
#include "common/UndoneAtExit.h"
#include "sim/Scenario.h"
#include "sim/SimulatedUnit.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>

#include <QFile>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

constexpr int WrongArguments = 64; // EX_USAGE

void log(const QString &line)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz"));
    std::printf("%s  %s\n", qPrintable(stamp), qPrintable(line));
    std::fflush(stdout);
}

QString describe(const QByteArray &bytes)
{
    constexpr qsizetype Shown = 48;
    const QByteArray shown = bytes.left(Shown);
    const QString more = bytes.size() > Shown ? QStringLiteral(" ...") : QString();
    return QStringLiteral("%1 bytes  %2%3  |%4|")
        .arg(bytes.size(), 4)
        .arg(cid::hexText(shown), more, cid::printableText(shown));
}

// The link, when the tool ends through exit() or a fault: only a link to a pseudo-terminal,
// which is what the unit makes there. Plain system calls only: a fault's handler runs it.
void removeLink(const char *path)
{
    char target[16] = {};
    if (path[0] != '\0' && ::readlink(path, target, sizeof target - 1) > 0 &&
        std::strncmp(target, "/dev/pts/", 9) == 0)
        ::unlink(path);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("cid-unit-sim"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A simulated caller-ID unit on a pseudo-terminal.\n\nScenario words "
                       "(comma-separated):\n  ") +
        cid::sim::Scenario::help().join(QStringLiteral("\n  ")));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption link(QStringLiteral("link"),
                                  QStringLiteral("Path of a symbolic link to the terminal."),
                                  QStringLiteral("PATH"));
    const QCommandLineOption scenario(QStringLiteral("scenario"),
                                      QStringLiteral("How the unit behaves (default: all)."),
                                      QStringLiteral("SCENARIO"));
    parser.addOption(link);
    parser.addOption(scenario);
    // Nothing it would not use: an argument it has no place for, an option given twice (which
    // of two links?), an unknown option or scenario word ends it with the status of wrong
    // arguments (EX_USAGE), as cid-setup ends.
    QString wrong;
    if (!parser.parse(QCoreApplication::arguments()))
        wrong = parser.errorText();
    else if (!parser.positionalArguments().isEmpty())
        wrong = QStringLiteral("\"%1\" belongs to no option")
                    .arg(parser.positionalArguments().constFirst());
    else if (parser.values(link).size() > 1)
        wrong = QStringLiteral("--link names one link");
    else if (parser.values(scenario).size() > 1)
        wrong = QStringLiteral("--scenario takes one scenario (words joined by commas)");
    if (wrong.isEmpty() && parser.isSet(help))
        parser.showHelp(0);
    QString error;
    const auto chosen =
        wrong.isEmpty() ? cid::sim::Scenario::parse(parser.value(scenario), &error) : std::nullopt;
    if (!chosen) {
        std::fprintf(stderr, "cid-unit-sim: %s (try --help)\n",
                     cid::shownText(wrong.isEmpty() ? error : wrong).toUtf8().constData());
        return WrongArguments;
    }
    // Every signal that would end the tool ends its event loop instead, so the link is removed
    // on the way out. Taken over before the link is made: a signal that comes as soon as the
    // link is there must find it. A fault removes the link too, before it ends the tool.
    cid::TerminationSignals stop(cid::TerminationSignals::endings());
    if (!stop.isActive())
        return 1;
    QObject::connect(&stop, &cid::TerminationSignals::received, &app, [](int signal) {
        QCoreApplication::exit(cid::TerminationSignals::statusFor(signal));
    });
    cid::sim::SimulatedUnit unit(*chosen);
    QObject::connect(&unit, &cid::sim::SimulatedUnit::bytesReceived,
                     [](const QByteArray &b) { log(QStringLiteral("<- ") + describe(b)); });
    QObject::connect(&unit, &cid::sim::SimulatedUnit::bytesSent,
                     [](const QByteArray &b) { log(QStringLiteral("-> ") + describe(b)); });
    QObject::connect(&unit, &cid::sim::SimulatedUnit::burstEnded, [&unit](char command, int n) {
        log(QStringLiteral("command '%1' x%2: the unit now holds protocol %3, baud code %4")
                .arg(QLatin1Char(command))
                .arg(n)
                .arg(unit.protocol())
                .arg(unit.baudCode()));
    });
    QObject::connect(
        &unit, &cid::sim::SimulatedUnit::answered, [](char command, const QByteArray &reply) {
            const QString what = reply.isEmpty() ? QStringLiteral("nothing") : describe(reply);
            log(QStringLiteral("answer to '%1': %2").arg(QString(QLatin1Char(command)), what));
        });
    QObject::connect(&unit, &cid::sim::SimulatedUnit::portOpened,
                     [] { log(QStringLiteral("a program opened the port")); });
    QObject::connect(&unit, &cid::sim::SimulatedUnit::portClosed,
                     [] { log(QStringLiteral("the program closed the port")); });
    QObject::connect(&unit, &cid::sim::SimulatedUnit::unplugged,
                     [] { log(QStringLiteral("unplugged")); });
    QObject::connect(&unit, &cid::sim::SimulatedUnit::pluggedIn, [&unit] {
        log(QStringLiteral("plugged in at %1").arg(cid::shownText(unit.portPath())));
    });
    // Armed before the link is made: a fault as soon as it stands must find it. Taken back
    // before the unit goes, which removes the link itself.
    cid::UndoneAtExit linkAtExit;
    linkAtExit.arm(removeLink, removeLink, QFile::encodeName(parser.value(link)).toStdString());
    if (!unit.start(parser.value(link))) {
        std::fprintf(stderr, "cid-unit-sim: %s\n",
                     cid::shownText(unit.errorString()).toUtf8().constData());
        return 1;
    }
    return QCoreApplication::exec();
}
