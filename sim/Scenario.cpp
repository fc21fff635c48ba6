/*
 * Turns a comma-separated text into a Scenario and lists the words it accepts. Two tables serve
 * both jobs: each row ties a word to a Scenario member through a member pointer, so a new row is
 * parsed and shown in the help without further code. Parsing starts from the struct's defaults,
 * applies the words from left to right and stops at the first bad one.
 */
#include "sim/Scenario.h"

namespace cid::sim {

namespace {

struct Setting {
    const char *name;
    int Scenario::*field;
    int min, max;
    const char *help;
};

// The bounds are inclusive and apply to typed values only. The defaults of mismatchLine (0) and
// unplugAfterBytes (-1) lie outside theirs, so they are kept by leaving the word out, not by
// typing them.
const Setting Settings[] = {
    {"lines", &Scenario::lines, 0, 8, "lines=N       only lines 1..N answer (0: no answer at all)"},
    {"mismatch", &Scenario::mismatchLine, 1, 8, "mismatch=L    line L answers a different value"},
    {"protocol-refused", &Scenario::protocolRefusedLine, 1, 8,
     "protocol-refused=L  line L answers another protocol and no baud rate"},
    {"delay-ms", &Scenario::replyDelayMs, 0, 60000,
     "delay-ms=T    first reply T ms after a command (100)"},
    {"unplug-after-bytes", &Scenario::unplugAfterBytes, 0, 1 << 30,
     "unplug-after-bytes=N  the terminal goes away once N bytes came in"},
    {"unplug-after-ms", &Scenario::unplugAfterMs, 0, 1 << 30,
     "unplug-after-ms=T     the terminal goes away T ms after the port was first opened"},
    {"replug-ms", &Scenario::replugMs, -1, 1 << 30,
     "replug-ms=T   plugged in again T ms after an unplug (1000; -1: never)"},
};

// A word without a number. It can only switch its member on; leaving it out keeps the default.
struct Flag {
    const char *name;
    bool Scenario::*field;
    const char *help;
};

const Flag Flags[] = {
    {"protocol-only", &Scenario::protocolOnly, "protocol-only baud-rate commands get no answer"},
    {"chunked", &Scenario::chunked, "chunked       replies come in small pieces with pauses"},
    {"at-once", &Scenario::atOnce,
     "at-once       each reply as soon as the unit has the code, while the codes still come"},
    {"interleaved", &Scenario::interleaved,
     "interleaved   one record after each code, between the codes, from the first on"},
    {"one-byte", &Scenario::oneByte, "one-byte      replies go out one byte at a time"},
    {"noise", &Scenario::noise, "noise         junk between the records"},
    {"garble", &Scenario::garble,
     "garble        after a baud command other than 57600, replies are garbled until a replug"},
    {"flood", &Scenario::flood,
     "flood         random bytes without pause from the first command on"},
    {"flood-max", &Scenario::floodMax,
     "flood-max     random bytes as fast as the line takes them, from the first command on"},
};

} // namespace

std::optional<Scenario> Scenario::parse(const QString &text, QString *error)
{
    Scenario scenario;
    // Empty parts vanish, so "lines=3,," is accepted. A part of blanks alone survives the split,
    // is trimmed to nothing and ends as an unknown word.
    const QStringList words = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &raw : words) {
        const QString word = raw.trimmed();
        const qsizetype equals = word.indexOf(QLatin1Char('='));
        const QString name = equals < 0 ? word : word.left(equals);
        bool known = false;
        // Changes nothing, not even earlier words: "lines=3,all" still leaves three lines
        // answering.
        if (name == QLatin1String("all") && equals < 0) {
            known = true;
        } else if (name == QLatin1String("silent") && equals < 0) {
            // The same as lines=0, so the later word wins: "silent,lines=3" ends with 3.
            scenario.lines = 0;
            known = true;
        }
        for (const Flag &flag : Flags) {
            if (equals < 0 && name == QLatin1String(flag.name)) {
                scenario.*flag.field = true;
                known = true;
            }
        }
        for (const Setting &setting : Settings) {
            // A setting without "=" stays unknown, as does a flag with one: "lines" and "noise=1"
            // are both refused below.
            if (equals < 0 || name != QLatin1String(setting.name))
                continue;
            bool ok = false;
            const int value = word.mid(equals + 1).toInt(&ok);
            // "lines=" and "lines=x" leave ok false; "lines=9" converts but exceeds the maximum of
            // 8.
            if (!ok || value < setting.min || value > setting.max) {
                if (error)
                    *error = QStringLiteral("%1 takes a number from %2 to %3")
                                 .arg(name)
                                 .arg(setting.min)
                                 .arg(setting.max);
                return std::nullopt;
            }
            scenario.*setting.field = value;
            known = true;
        }
        if (!known) {
            if (error)
                *error = QStringLiteral("unknown scenario word \"%1\"").arg(word);
            return std::nullopt;
        }
    }
    return scenario;
}

QStringList Scenario::help()
{
    QStringList lines{
        QStringLiteral("all           every line confirms every command (the default)"),
        QStringLiteral("silent        the unit never answers")};
    for (const Flag &flag : Flags)
        lines << QString::fromLatin1(flag.help);
    for (const Setting &setting : Settings)
        lines << QString::fromLatin1(setting.help);
    return lines;
}

} // namespace cid::sim
