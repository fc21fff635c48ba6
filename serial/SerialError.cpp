#include "serial/SerialError.h"

#include "common/OutsideText.h"

#include <QStringList>
#include <QTranslator>

namespace cid {

namespace {

// A text of the detail as QT_TRANSLATE_NOOP3 marks it: the English source and, where one
// source has several meanings, what tells them apart.
struct Text {
    const char *source;
    const char *disambiguation = nullptr;
};

// The texts in the translator's language, or in English where it has none; for a terminal
// without the isolates a right-to-left translation keeps Latin text in.
class Wording {
public:
    Wording(const QTranslator *translator, SerialError::Medium medium)
        : translator_(translator), medium_(medium)
    {}

    QString operator()(const char *source) const { return (*this)(Text{source}); }
    QString operator()(Text text) const
    {
        QString translated;
        if (translator_)
            translated = translator_->translate("SerialError", text.source, text.disambiguation);
        if (translated.isEmpty())
            return QString::fromUtf8(text.source);
        if (medium_ == SerialError::Medium::Terminal)
            translated.removeIf([](QChar c) { return c >= u'\u2066' && c <= u'\u2069'; });
        return translated;
    }
    // Each port present on a line of its own: on a terminal, in a translation.
    bool portsOnLinesOfTheirOwn() const
    {
        return medium_ == SerialError::Medium::Terminal && translator_ && !translator_->isEmpty();
    }

private:
    const QTranslator *translator_;
    SerialError::Medium medium_;
};

// What went wrong, with the system's reason as %1 and without one. English says the reason
// alone where the cause is the system's; a translation may put it in a sentence of its own.
struct CauseTexts {
    Text withReason;
    Text withoutReason;
};

CauseTexts causeTexts(SerialError::Cause cause)
{
    switch (cause) {
    case SerialError::Cause::DeviceNotFound:
        return {QT_TRANSLATE_NOOP3("SerialError", "%1", "the system's reason: no device"),
                {QT_TRANSLATE_NOOP("SerialError", "No device was found on this port.")}};
    case SerialError::Cause::Permission:
        return {QT_TRANSLATE_NOOP3("SerialError", "%1", "the system's reason: not allowed"),
                {QT_TRANSLATE_NOOP("SerialError", "This user may not open the port.")}};
    case SerialError::Cause::Busy:
        return {QT_TRANSLATE_NOOP3("SerialError", "%1", "the system's reason: busy"),
                {QT_TRANSLATE_NOOP("SerialError", "Another program holds the port.")}};
    case SerialError::Cause::LinkLost:
        return {{QT_TRANSLATE_NOOP("SerialError", "The unit went away (%1).")},
                {QT_TRANSLATE_NOOP("SerialError", "The unit went away.")}};
    case SerialError::Cause::NotAPortNumber: // the text as typed says what went wrong
    case SerialError::Cause::DeviceMissing:  // the device waited for says it
    case SerialError::Cause::DeviceUnknown:
    case SerialError::Cause::Other:
        break;
    }
    return {QT_TRANSLATE_NOOP3("SerialError", "%1", "the system's reason: anything else"),
            {QT_TRANSLATE_NOOP("SerialError", "The port did not open.")}};
}

// "FTDI FT232R, serial A12345", "USB adapter in USB socket 1-1.2".
QString awaitedDevice(const SerialError::Awaited &awaited, const Wording &say)
{
    QString name = awaited.name.isEmpty() ? say(QT_TRANSLATE_NOOP("SerialError", "USB adapter"))
                                          : shownText(awaited.name);
    if (!awaited.serialNumber.isEmpty())
        return say(QT_TRANSLATE_NOOP("SerialError", "%1, serial %2"))
            .arg(name, shownText(awaited.serialNumber));
    if (!awaited.socket.isEmpty())
        return say(QT_TRANSLATE_NOOP("SerialError", "%1 in USB socket %2"))
            .arg(name, shownText(awaited.socket));
    return name;
}

QString whatWentWrong(const SerialError &error, const Wording &say)
{
    if (error.cause == SerialError::Cause::NotAPortNumber)
        return say(QT_TRANSLATE_NOOP("SerialError",
                                     "\"%1\" is not a port number: ports run from 1 to 255."))
            .arg(shownText(error.text));
    if (error.cause == SerialError::Cause::DeviceMissing)
        return say(QT_TRANSLATE_NOOP("SerialError",
                                     "The adapter this port number opened is not plugged in: "
                                     "%1."))
            .arg(awaitedDevice(error.awaited, say));
    if (error.cause == SerialError::Cause::DeviceUnknown)
        return say(QT_TRANSLATE_NOOP("SerialError",
                                     "The device this port number opened cannot be told from "
                                     "another (its USB ids cannot be read), so it is not opened "
                                     "again."));
    const CauseTexts texts = causeTexts(error.cause);
    return error.reason.isEmpty() ? say(texts.withoutReason)
                                  : say(texts.withReason).arg(shownText(error.reason));
}

// What usually mends it; nothing when the reason says all there is.
QString remedy(const SerialError &error, const Wording &say)
{
    switch (error.cause) {
    case SerialError::Cause::DeviceNotFound:
        return say(QT_TRANSLATE_NOOP("SerialError",
                                     "Check that the unit is plugged in and that the port "
                                     "number is right (cid-setup --list-ports; see "
                                     "--port-pattern)."));
    case SerialError::Cause::Permission:
        //: %1: the group that may open the device
        return say(QT_TRANSLATE_NOOP("SerialError",
                                     "This user may not open the device: add the user to the "
                                     "group that owns it (sudo usermod -aG %1 $USER) and log "
                                     "in again."))
            .arg(error.group.isEmpty() ? QStringLiteral("dialout") : shownText(error.group));
    case SerialError::Cause::Busy:
        return say(QT_TRANSLATE_NOOP("SerialError",
                                     "Another program holds the port: close it and try again."));
    case SerialError::Cause::LinkLost:
        return say(QT_TRANSLATE_NOOP("SerialError", "Check the cable and plug the unit in again."));
    case SerialError::Cause::DeviceMissing:
        return error.awaited.socket.isEmpty()
                   ? say(QT_TRANSLATE_NOOP("SerialError",
                                           "Plug that adapter in again, then retry; no other "
                                           "device is opened in its place."))
                   : say(QT_TRANSLATE_NOOP("SerialError",
                                           "Plug that adapter into the same USB socket again, "
                                           "then retry; no other device is opened in its "
                                           "place."));
    case SerialError::Cause::DeviceUnknown:
        return say(
            QT_TRANSLATE_NOOP("SerialError", "Start the program again to open the device anew."));
    case SerialError::Cause::NotAPortNumber:
    case SerialError::Cause::Other:
        break;
    }
    return {};
}

// "present: 2 = /dev/ttyUSB1, FTDI FT232R, serial A12345; 3 = /dev/ttyACM0". Where the wording
// asks for it, a heading and each port on a line of its own, as --list-ports prints it.
QString presentPorts(const QList<NumberedPort> &present, const Wording &say)
{
    if (present.isEmpty())
        return say(QT_TRANSLATE_NOOP("SerialError", "present: no serial port"));
    if (say.portsOnLinesOfTheirOwn()) {
        QStringList lines{say(QT_TRANSLATE_NOOP3(
            "SerialError", "present:", "heading of the ports present, one a line below it"))};
        for (const NumberedPort &port : present)
            lines << describePort(port);
        return lines.join(QLatin1Char('\n'));
    }
    QStringList ports;
    // A copy of each, which loses its serial number below.
    for (NumberedPort port : present) { // clazy:exclude=range-loop-reference
        const QString serialNumber = shownText(port.port.serialNumber);
        port.port.serialNumber.clear();
        const QString described = describePort(port);
        ports
            << (serialNumber.isEmpty()
                    ? say(QT_TRANSLATE_NOOP3("SerialError", "%1", "a port present")).arg(described)
                    : say(QT_TRANSLATE_NOOP("SerialError", "%1, serial %2"))
                          .arg(described, serialNumber));
    }
    const QString separator = say(QT_TRANSLATE_NOOP3("SerialError", "; ", "between two ports"));
    return say(QT_TRANSLATE_NOOP("SerialError", "present: %1")).arg(ports.join(separator));
}

// The device concerned, or every device the port number looked for.
QString deviceLine(const SerialError &error, const Wording &say)
{
    if (error.lookedFor.size() > 1) {
        QStringList shown;
        for (const QString &device : error.lookedFor)
            shown << shownText(device);
        return say(QT_TRANSLATE_NOOP("SerialError", "looked for: %1"))
            .arg(shown.join(QStringLiteral(", ")));
    }
    return say(QT_TRANSLATE_NOOP3("SerialError", "%1", "the device")).arg(shownText(error.device));
}

} // namespace

QString SerialError::detail(const QTranslator *translator, Medium medium) const
{
    const Wording say(translator, medium);
    QStringList lines;
    if (!device.isEmpty() || lookedFor.size() > 1)
        lines << deviceLine(*this, say);
    lines << whatWentWrong(*this, say);
    if (const QString fix = remedy(*this, say); !fix.isEmpty())
        lines << fix;
    if (listsPresentPorts())
        lines << presentPorts(present, say);
    return lines.join(QLatin1Char('\n'));
}

SerialError notAPortNumberError(const QString &text)
{
    constexpr qsizetype Shown = 40;
    SerialError error;
    error.cause = SerialError::Cause::NotAPortNumber;
    error.text = text.size() > Shown ? text.left(Shown) + QChar(0x2026) : text;
    error.reason = QStringLiteral("not a port number");
    return error;
}

} // namespace cid
