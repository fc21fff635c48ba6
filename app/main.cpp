#include "ModMain.h"
#include "PortResolver.h"
#include "SettingsFile.h"

#ifdef Q_OS_UNIX
#include "Scenario.h"
#include "SimulatedUnit.h"
#include <QTemporaryDir>
#endif

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

// "--simulate" takes an optional value, which QCommandLineParser cannot express: it is taken
// out of the arguments before they are parsed. Nothing: not asked for.
std::optional<QString> takeSimulateOption(QStringList &arguments)
{
    std::optional<QString> scenario;
    for (qsizetype i = arguments.size() - 1; i > 0; --i) {
        const QString &argument = arguments[i];
        if (argument == QLatin1String("--simulate")) {
            scenario = scenario.value_or(QString());
        } else if (argument.startsWith(QLatin1String("--simulate="))) {
            scenario = argument.mid(qsizetype(sizeof "--simulate=") - 1);
        } else {
            continue;
        }
        arguments.removeAt(i);
    }
    return scenario;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("cid-setup"));
    QApplication::setApplicationVersion(QStringLiteral(CID_VERSION));
    QApplication::setQuitOnLastWindowClosed(false); // only the Exit buttons end the program

    QStringList arguments = QApplication::arguments();
    const std::optional<QString> simulate = takeSimulateOption(arguments);

    QCommandLineParser parser;
    QString description =
        QStringLiteral("Sets the reply protocol and output baud rate of a caller-ID unit.");
#ifdef Q_OS_UNIX
    description += QStringLiteral("\n\n--simulate[=SCENARIO]  Talk to a simulated unit instead: "
                                  "every port number opens it. Scenario words "
                                  "(comma-separated):\n  ") +
                   cid::sim::Scenario::help().join(QStringLiteral("\n  "));
#endif
    parser.setApplicationDescription(description);
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption portPattern(
        QStringLiteral("port-pattern"),
        QStringLiteral("Device for a port number; {n} stands for the number "
                       "(default: /dev/ttyUSB<n-1>, /dev/ttyACM<n-1>, /dev/ttyS<n-1>; "
                       "environment: CID_PORT_PATTERN)."),
        QStringLiteral("PATTERN"));
    parser.addOption(portPattern);
    parser.process(arguments);

    cid::StartupOptions options;
    options.portPattern = parser.isSet(portPattern)
                              ? parser.value(portPattern)
                              : qEnvironmentVariable(cid::PortPatternVariable);

#ifdef Q_OS_UNIX
    QTemporaryDir simulationDir;
    std::unique_ptr<cid::sim::SimulatedUnit> unit;
    if (simulate) {
        QString error;
        const auto scenario = cid::sim::Scenario::parse(*simulate, &error);
        if (!scenario) {
            std::fprintf(stderr, "cid-setup: --simulate: %s\n", qPrintable(error));
            return 64;
        }
        unit = std::make_unique<cid::sim::SimulatedUnit>(*scenario);
        if (!unit->start(simulationDir.filePath(QStringLiteral("unit")))) {
            std::fprintf(stderr, "cid-setup: cannot start the simulated unit: %s\n",
                         qPrintable(unit->errorString()));
            return 1;
        }
        options.portPattern = unit->portPath();
        std::fprintf(stderr, "cid-setup: every port number opens the simulated unit at %s\n",
                     qPrintable(unit->portPath()));
    }
#else
    if (simulate) {
        std::fprintf(stderr, "cid-setup: --simulate needs a POSIX system\n");
        return 64;
    }
#endif

    cid::ModMain program(cid::SettingsFile::forApplication());
    program.Main(options);
    return QApplication::exec();
}
