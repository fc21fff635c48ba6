// cid-unit-sim: a simulated caller-ID unit on a pseudo-terminal, for trying cid-setup (or any
// serial terminal) without hardware. Logs what crosses the line until interrupted.
#include "common/ByteText.h"
#include "common/FatalSignals.h"
#include "common/TerminationSignals.h"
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

// The link, for a fault's handler: removed before the fault ends the tool.
char linkAtFault[1024];

void removeLinkAtFault()
{
    if (linkAtFault[0] != '\0')
        ::unlink(linkAtFault);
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
    parser.addHelpOption();
    const QCommandLineOption link(QStringLiteral("link"),
                                  QStringLiteral("Path of a symbolic link to the terminal."),
                                  QStringLiteral("PATH"));
    const QCommandLineOption scenario(QStringLiteral("scenario"),
                                      QStringLiteral("How the unit behaves (default: all)."),
                                      QStringLiteral("SCENARIO"));
    parser.addOption(link);
    parser.addOption(scenario);
    parser.process(app);

    QString error;
    const auto chosen = cid::sim::Scenario::parse(parser.value(scenario), &error);
    if (!chosen) {
        std::fprintf(stderr, "cid-unit-sim: %s\n", qPrintable(error));
        return 64;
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
    QObject::connect(&unit, &cid::sim::SimulatedUnit::pluggedIn,
                     [&unit] { log(QStringLiteral("plugged in at %1").arg(unit.portPath())); });
    if (!unit.start(parser.value(link))) {
        std::fprintf(stderr, "cid-unit-sim: %s\n", qPrintable(unit.errorString()));
        return 1;
    }
    if (const QByteArray made = QFile::encodeName(parser.value(link));
        !made.isEmpty() && made.size() < qsizetype(sizeof linkAtFault)) {
        std::memcpy(linkAtFault, made.constData(), std::size_t(made.size()) + 1);
        cid::undoAtFatalSignal(removeLinkAtFault);
    }
    return QCoreApplication::exec();
}
