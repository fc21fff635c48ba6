/*
 * Picks the language for a serial error's detail text and has SerialError::detail write it.
 * Windows get Persian; terminals follow the environment's language variables. A translation is
 * loaded afresh for each call and lives only until the text is made, and a null translator stands
 * in when none loads.
 */
#include "config/PortErrorText.h"

#include <QLocale>
#include <QTranslator>

namespace cid {

namespace {

// The program's translations are built into it as cid-setup_<language>.qm.
bool load(QTranslator &translation, const QLocale &language)
{
    return translation.load(language, QStringLiteral("cid-setup"), QStringLiteral("_"),
                            QStringLiteral(":/cid/translations"));
}

QString detailIn(const SerialError &error, const QLocale &language, SerialError::Medium medium)
{
    QTranslator translation;
    if (!load(translation, language))
        return error.detail(nullptr, medium);
    return error.detail(&translation, medium);
}

} // namespace

QString persianDetail(const SerialError &error)
{
    return detailIn(error, QLocale(QLocale::Persian), SerialError::Medium::Window);
}

QString terminalDetail(const SerialError &error)
{
    constexpr auto Terminal = SerialError::Medium::Terminal;
    const QStringList listed =
        qEnvironmentVariable("LANGUAGE").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &entry : listed) {
        const QLocale language(entry);
        // English needs no translation file, so it ends the search here: with "en:fa" the Persian
        // entry is not tried.
        if (language.language() == QLocale::English)
            return error.detail(nullptr, Terminal);
        if (QTranslator translation; load(translation, language))
            return error.detail(&translation, Terminal);
    }
    // A LANGUAGE list without a match settles on English; the variables below are not consulted.
    if (!listed.isEmpty())
        return error.detail(nullptr, Terminal);
    // The first non-empty variable decides alone, even when its language has no translation.
    for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty())
            return detailIn(error, QLocale(value), Terminal);
    }
    return error.detail(nullptr, Terminal);
}

} // namespace cid
