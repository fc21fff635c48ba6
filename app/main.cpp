#include "ModMain.h"
#include "PortResolver.h"
#include "SettingsFile.h"

#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("cid-setup"));
    QApplication::setApplicationVersion(QStringLiteral(CID_VERSION));
    QApplication::setQuitOnLastWindowClosed(false); // only the Exit buttons end the program

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Sets the reply protocol and output baud rate of a caller-ID unit."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption portPattern(
        QStringLiteral("port-pattern"),
        QStringLiteral("Device for a port number; {n} stands for the number "
                       "(default: /dev/ttyUSB<n-1>, /dev/ttyACM<n-1>, /dev/ttyS<n-1>; "
                       "environment: CID_PORT_PATTERN)."),
        QStringLiteral("PATTERN"));
    parser.addOption(portPattern);
    parser.process(app);

    cid::StartupOptions options;
    options.portPattern = parser.isSet(portPattern)
                              ? parser.value(portPattern)
                              : qEnvironmentVariable(cid::PortPatternVariable);

    cid::ModMain program(cid::SettingsFile::forApplication());
    program.Main(options);
    return QApplication::exec();
}
