#include "config/PortErrorText.h"

#include <QLocale>
#include <QTranslator>

namespace cid {

namespace {

// The program's translations are built into it as cid-setup_<language>.qm.
QString detailIn(const SerialError &error, const QLocale &language)
{
    QTranslator translation;
    if (!translation.load(language, QStringLiteral("cid-setup"), QStringLiteral("_"),
                          QStringLiteral(":/cid/translations")))
        return error.detail();
    return error.detail(&translation);
}

} // namespace

QString persianDetail(const SerialError &error)
{
    return detailIn(error, QLocale(QLocale::Persian));
}

QString terminalDetail(const SerialError &error)
{
    for (const char *variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty()) // LANGUAGE may list several: "fa:en"
            return detailIn(error, QLocale(value.section(QLatin1Char(':'), 0, 0)));
    }
    return error.detail();
}

} // namespace cid
