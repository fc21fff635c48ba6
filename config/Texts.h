#pragma once

// Every operator text that the program's code sets at run time. The windows' fixed texts are
// in their .ui files. Persian texts use the Arabic yeh (U+064A) and keheh (U+06A9).

#include "config/RunOutcome.h"

#include <QString>
#include <QStringList>

namespace cid::texts {

// Title of every message box.
inline QString attentionTitle()
{
    return QStringLiteral("توجه");
}

// The port dialog could not open the chosen port.
inline QString portDialogFailure()
{
    return QStringLiteral("دسترسي به پورت تعيين شده امکان پذير نيست");
}
// The traffic log named on the command line cannot be used (not a regular file, say), or a
// write to it failed; the program goes on without it.
inline QString logNotUsable()
{
    return QStringLiteral("فايل گزارش ارتباط قابل استفاده نيست");
}
inline QString logNotWritten()
{
    return QStringLiteral("نوشتن در فايل گزارش ارتباط ممکن نيست");
}

// The retry button (or a run) could not reach the port.
inline QString portRetryFailure()
{
    return QStringLiteral(
        "دسترسي به پورت امکان پذير نيست، از اتصال صحيح دستگاه به پورت مطمئن هستيد؟");
}

// The message box's one button (OK), as on the port dialog.
inline QString okCaption()
{
    return QStringLiteral("تاييد");
}

// The protocol list: "پروتکل 1" to "پروتکل 8" (protocol 1 to 8).
inline QStringList protItems()
{
    QStringList items;
    for (int n = 1; n <= 8; ++n)
        items << QStringLiteral("پروتکل ") + QString::number(n);
    return items;
}

// The help button shows the chosen protocol behind this prefix.
inline QString commProtPrefix()
{
    return QStringLiteral("مشاهده ");
}

// The run's own entries in the progress list, in the order it adds them.
inline QString entryPleaseWait()
{
    return QStringLiteral("لطفا چند لحظه صبر کنيد...");
}
inline QString entrySettingProtocol()
{
    return QStringLiteral("تنظيم پروتکل...");
}
inline QString entrySettingBaudRate()
{
    return QStringLiteral("تنظيم بادريت...");
}
inline QString entryEnd()
{
    return QStringLiteral("پايان");
}

// The retry panel's status line in its three appearances.
inline QString statusRetry()
{
    return QStringLiteral("احتمالا بادريت پاسخ دستگاه متفاوت بوده است، لطفا براي انجام صحيح ");
}
inline QString statusResetRequired()
{
    return QStringLiteral("براي تنظيم درست دستگاه، ابتدا بايد تنظيمات را ريست کنيد");
}
inline QString statusResetDone()
{
    return QStringLiteral("تنظيمات دستگاه ريست شد، حال يکبار مجدد سعي نمائيد");
}
inline QString statusText(RetryAppearance appearance)
{
    switch (appearance) {
    case RetryAppearance::ResetRequired:
        return statusResetRequired();
    case RetryAppearance::ResetDone:
        return statusResetDone();
    case RetryAppearance::Retry:
        break;
    }
    return statusRetry();
}

// The retry panel's button: start again, or reset the unit's settings first.
inline QString command4Start()
{
    return QStringLiteral("شروع");
}
inline QString command4Reset()
{
    return QStringLiteral("ريست کردن تنظيمات");
}

// Whether a line took the setting, as its report item ends.
inline QString appliedText(bool applied)
{
    return applied ? QStringLiteral(" اعمال شد. ") : QStringLiteral(" اعمال نشد. ");
}

// One report item per answering line: what was set, the line's digit, and whether the unit
// confirmed it. Each part begins and ends with one blank.
inline QString reportItem(bool baudRate, int line, bool applied)
{
    return (baudRate ? QStringLiteral(" بادريت خط: ") : QStringLiteral(" پروتکل خط: ")) +
           QString::number(line) + appliedText(applied);
}

} // namespace cid::texts
