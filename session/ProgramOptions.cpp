/*
 * Turns the argument list and the port pattern variable into one ProgramOptions value, and builds
 * the help text and the one-line error report. parse() walks the arguments once, left to right;
 * valueOf() moves the walk's index when it takes the following argument as a value, and numbers
 * are read through numberOf(). Rules that tie options together are checked after the walk, so the
 * order of the options does not matter to them. The first problem found goes into error and a
 * filled value is returned all the same, so a caller has to look at error before it uses the rest.
 */
#include "session/ProgramOptions.h"

#include "common/OutsideText.h"
#include "config/CommandCodes.h"
#include "config/RunTimings.h"
#include "serial/PortResolver.h"
#include "sim/Scenario.h"

namespace cid {

namespace {

// An argument that is an option of its own ("--cli", "-h"), never another option's value; "-1"
// is a value.
bool isOption(const QString &argument)
{
    // A lone "-" fails the size test and so counts as a value, which is what lets "--log -" mean
    // standard error. A digit or a point in second place makes "-1" and "-.5" values too.
    return argument.size() > 1 && argument[0] == QLatin1Char('-') && !argument[1].isDigit() &&
           argument[1] != QLatin1Char('.');
}

// "--name=value" or "--name value"; the value, or nothing when the argument is another option.
// A missing value (the end of the arguments, or another option next) reads as an empty text.
std::optional<QString> valueOf(const QString &name, const QStringList &arguments, qsizetype &i)
{
    // The index moves only when the value is taken from the next argument, so an argument that
    // does not match can be offered unchanged to the next option in parse()'s chain.
    const QString &argument = arguments[i];
    // The "=" is part of the comparison, so "--port-pattern=x" is not taken for "--port". What
    // follows it is not tested with isOption(): "--log=-x" gives "-x", while "--log -x" reads as a
    // missing value.
    if (argument.startsWith(name + QLatin1Char('=')))
        return argument.mid(name.size() + 1);
    if (argument != name)
        return std::nullopt;
    // The index stays where it is, so the option that follows is still parsed in its own turn: in
    // "--port --cli" the port is reported as missing and "--cli" still takes effect.
    if (i + 1 >= arguments.size() || isOption(arguments[i + 1]))
        return QString(); // flagged as missing by the caller
    return arguments[++i];
}

// A number on the command line: decimal digits and nothing else (no sign, no blanks), so
// that every option reads its number alike; nothing when the text is no such number or too
// large for any option.
std::optional<int> numberOf(const QString &text)
{
    // Nine digits reach 999999999 at most, below the 2147483647 an int holds, so toInt() cannot
    // overflow. Leading zeros count as digits: "007" is 7, but a text of ten digits is refused
    // even when its value is small.
    constexpr qsizetype MostDigits = 9;
    if (text.isEmpty() || text.size() > MostDigits)
        return std::nullopt;
    // Compared with the ASCII digits themselves, because QChar::isDigit() would also accept the
    // digits of other scripts.
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    return text.toInt();
}

// The baud list's index for a rate as typed: the list's own rates, and 38400, the standard
// rate whose code the entry shown as "34800" sends.
qsizetype baudIndexOf(const QString &rate)
{
    const std::optional<int> number = numberOf(rate);
    if (!number)
        return -1;
    if (*number == 38400)
        return baudRateTexts().indexOf(QStringLiteral("34800"));
    // Looked up by value and not as typed, so "09600" is searched for as "9600". A rate that is
    // not in the list gives -1, the same as a text that is no number.
    return baudRateTexts().indexOf(QString::number(*number));
}

// A name from the system whose bytes are not UTF-8 reaches the program with U+FFFD in their
// place, and would name another file: a path the program cannot name is refused, never
// guessed.
bool lostBytes(const QString &name)
{
    return name.contains(QChar::ReplacementCharacter);
}

} // namespace

// Does not stop at a wrong argument: the walk goes on to the end, and later problems are dropped
// in favour of the first.
ProgramOptions ProgramOptions::parse(const QStringList &arguments)
{
    ProgramOptions options;
    // Read before the walk, so that --port-pattern simply overwrites it.
    options.portPattern = qEnvironmentVariable(PortPatternVariable);
    const auto fail = [&options](const QString &why) {
        if (options.error.isEmpty())
            options.error = why;
    };
    bool patternGiven = false;  // on the command line, over the environment's
    // The index alone cannot show whether the option was typed, since the user may type the
    // default; the check against --cli needs to know.
    bool choseProtocol = false; // as "--protocol N" or "--protocol=N"
    bool choseBaud = false;
    // Starts at 1 because the first entry is the program's own name.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == QLatin1String("--cli")) {
            options.cli = true;
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            options.help = true;
        } else if (argument == QLatin1String("--version") || argument == QLatin1String("-v")) {
            options.version = true;
        } else if (argument == QLatin1String("--list-ports")) {
            options.listPorts = true;
        } else if (argument == QLatin1String("--json")) {
            options.json = true;
        } else if (argument == QLatin1String("--simulate")) {
            // Present but empty, which differs from not given: simulation is on, with no scenario
            // words. The scenario can only be attached with "=", so in "--simulate x" the "x" is
            // parsed on its own and reported as unknown.
            options.simulate = QString();
        } else if (argument.startsWith(QLatin1String("--simulate="))) {
            // 11 is the length of "--simulate=".
            options.simulate = argument.mid(11);
        } else if (const auto port = valueOf(QStringLiteral("--port"), arguments, i)) {
            if (port->isEmpty())
                fail(QStringLiteral("--port needs a port number"));
            options.portText = *port;
        } else if (const auto pattern = valueOf(QStringLiteral("--port-pattern"), arguments, i)) {
            if (pattern->isEmpty())
                fail(QStringLiteral("--port-pattern needs a pattern"));
            else if (lostBytes(*pattern))
                fail(QStringLiteral("--port-pattern names a device that is not UTF-8 (\"%1\"), "
                                    "which cannot be opened")
                         .arg(*pattern));
            options.portPattern = *pattern;
            patternGiven = true;
        } else if (const auto log = valueOf(QStringLiteral("--log"), arguments, i)) {
            if (log->isEmpty())
                fail(QStringLiteral("--log needs a file"));
            else if (lostBytes(*log))
                fail(QStringLiteral("--log names a file that is not UTF-8 (\"%1\"), which cannot "
                                    "be opened: name it another way")
                         .arg(*log));
            options.logPath = *log;
        } else if (const auto protocol = valueOf(QStringLiteral("--protocol"), arguments, i)) {
            choseProtocol = true;
            // A missing value or a text that is no number becomes 0, which the range test refuses
            // together with real numbers outside 1 to 8.
            const int n = numberOf(*protocol).value_or(0);
            if (n < 1 || n > 8)
                fail(protocol->isEmpty() ? QStringLiteral("--protocol needs a number from 1 to 8")
                                         : QStringLiteral("--protocol takes a number from 1 to 8, "
                                                          "not \"%1\"")
                                               .arg(*protocol));
            // "3" is stored as index 2. A refused value is stored as well, "9" as 8 and "0" as -1,
            // so the index is usable only while error is empty.
            options.protocolIndex = n - 1;
        } else if (const auto baud = valueOf(QStringLiteral("--baud"), arguments, i)) {
            choseBaud = true;
            const qsizetype index = baudIndexOf(*baud);
            // Both texts go into one arg() call, which fills the places at once: a "%1" typed as
            // the rate is shown as it is and not replaced.
            if (index < 0)
                fail(QStringLiteral("--baud takes one of %1, not \"%2\"")
                         .arg(baudRateTexts().join(QStringLiteral(" ")), *baud));
            options.baudIndex = int(index);
        } else {
            fail(QStringLiteral("unknown argument \"%1\"").arg(argument));
        }
    }
    // Waits for the end of the walk because --cli may come after the options that need it.
    if (!options.cli && (options.portText || choseProtocol || choseBaud))
        fail(QStringLiteral("--port, --protocol and --baud go with --cli")); // either form
    // The pattern from the command line was checked when it was read. The environment's is checked
    // only if it is the one in use, so a bad variable does no harm once --port-pattern replaces
    // it.
    if (!patternGiven && lostBytes(options.portPattern))
        fail(QStringLiteral("%1 names a device that is not UTF-8 (\"%2\"), which cannot be "
                            "opened")
                 .arg(QLatin1String(PortPatternVariable), options.portPattern));
    if (options.json && !options.listPorts)
        fail(QStringLiteral("--json goes with --list-ports"));
    QString scenarioError;
    // Parsed here only to report a wrong scenario with the other argument errors; the text itself
    // is kept, and Session hands it on when it starts the unit.
    if (options.simulate && !sim::Scenario::parse(*options.simulate, &scenarioError))
        fail(QStringLiteral("--simulate: ") + scenarioError);
    return options;
}

QString ProgramOptions::errorLine() const
{
    // What is wrong quotes the arguments and the environment: outside text.
    return QStringLiteral("cid-setup: %1 (try --help)").arg(shownText(error));
}

// Rates, waits and scenario words are taken from the code that uses them, so they follow a change
// there; the rest is fixed text to be kept in step by hand.
QString ProgramOptions::usage()
{
    QString text = QStringLiteral(
        "Usage: cid-setup [--port-pattern PATTERN] [--log FILE] [--simulate[=SCENARIO]]\n"
        "       cid-setup --cli [--port TEXT] [--protocol 1..8] [--baud RATE]\n"
        "                 [--port-pattern PATTERN] [--log FILE] [--simulate[=SCENARIO]]\n"
        "       cid-setup --list-ports [--json] [--port-pattern PATTERN]\n"
        "\n"
        "Sets the reply protocol and output baud rate of a caller-ID unit.\n"
        "\n"
        "  --cli                  Run in the terminal, without windows (see below).\n"
        "  --port TEXT            Port number, read like the port dialog's text; COM7\n"
        "                         is port 7 (default: the one stored in Setting.ini).\n"
        "  --protocol N           Protocol 1 to 8 (default 1).\n");
    // The list baudIndexOf() searches, so the help offers the rates that parse() accepts.
    const QStringList rates = baudRateTexts();
    text += QStringLiteral("  --baud RATE            %1\n"
                           "                         (default %2). The list shows the standard "
                           "38400 as\n"
                           "                         \"34800\"; both names send its code.\n")
                .arg(rates.join(QLatin1Char(' ')), rates[DefaultBaudIndex]);
    text += QStringLiteral(
        "  --port-pattern PATTERN Device for a port number; {n} stands for the number\n");
#ifdef Q_OS_WIN
    text += QStringLiteral("                         (default: \\\\.\\COM<n>; environment: "
                           "CID_PORT_PATTERN).\n");
#else
    text +=
        QStringLiteral("                         (default: /dev/ttyUSB<n-1>, /dev/ttyACM<n-1>,\n"
                       "                         /dev/ttyS<n-1>; environment: "
                       "CID_PORT_PATTERN).\n");
#endif
    text += QStringLiteral(
        "  --log FILE             Append every byte sent and received to FILE (a regular\n"
        "                         file; \"-\" for standard error).\n"
        "  --list-ports           List the serial ports present, each with the port\n"
        "                         number that opens it, and end. --json: as JSON.\n"
        "  --simulate[=SCENARIO]  Talk to a simulated unit: every port number opens it.\n"
        "  -h, --help             Show this help.\n"
        "  -v, --version          Show the version.\n"
        "\n");
    // The built-in waits, not those of Session::timings(), so waits shortened through the
    // environment do not show in the help.
    const RunTimings waits;
    // Dividing by 1000.0 keeps fractions, and whole seconds print without a point: 1500 gives
    // "1.5" and 3000 gives "3".
    const auto seconds = [](int ms) {
        return QString::number(ms / 1000.0);
    };
    text += QStringLiteral("A run lists the replies to the protocol's code for %1 s and to the "
                           "baud rate's\ncode for %2 s; a retry gives the port %3 s first.\n")
                .arg(seconds(waits.protocolWaitMs), seconds(waits.baudWaitMs),
                     seconds(waits.retryWaitMs));
    text += QStringLiteral(
        "\n"
        "Headless mode: every list entry is printed as it is added; when a panel shows,\n"
        "\"outcome: success|retry|reset-required|reset-done\" and the panel's texts follow.\n"
        "On the retry panel an empty line retries and \"q\" (or the end of input) leaves.\n");
    // These numbers are typed in, not taken from ExitStatus, so a changed status has to be changed
    // here too.
    text += QStringLiteral(
        "\n"
        "Exit status:\n"
        "  0   success; --help, --version and --list-ports\n"
        "  1   left from the retry panel\n"
        "  2   the port could not be opened at the start, or the stored one read\n"
        "  3   the run succeeded, but the traffic log could not be written whole\n"
        "  4   standard output could not be written whole (after a run that\n"
        "      succeeded, or with --help, --version, --list-ports)\n"
        "  5   the simulated unit could not start\n"
        "  64  wrong arguments, or a --log that is not a regular file\n"
        "  69  no display for the windows (run with --cli instead)\n"
        "  128+n  ended by signal n (130 Ctrl+C, 131 Ctrl+\\, 143 kill, 129 a closed\n"
        "         terminal)\n");
    text += QStringLiteral("\nScenario words for --simulate (comma-separated):\n  ") +
            sim::Scenario::help().join(QStringLiteral("\n  ")) + QLatin1Char('\n');
    return text;
}

} // namespace cid
