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

// The detail under a port message: the device, what went wrong, what usually mends it, and
// the ports present. Short and plain; the system's own words follow in parentheses.
namespace detail {
inline QString device()
{
    return QStringLiteral("دستگاه: ");
}
inline QString deviceNotFound()
{
    return QStringLiteral("دستگاهي روي اين پورت پيدا نشد");
}
inline QString deviceNotFoundFix()
{
    return QStringLiteral("اتصال دستگاه و شماره پورت را بررسي کنيد.");
}
inline QString permission()
{
    return QStringLiteral("اين کاربر اجازه باز کردن پورت را ندارد");
}
// %1: the group that may open the device.
inline QString permissionFix()
{
    return QStringLiteral("کاربر را به گروه %1 اضافه کنيد و دوباره وارد شويد:");
}
inline QString busy()
{
    return QStringLiteral("برنامه ديگري پورت را در اختيار دارد");
}
inline QString busyFix()
{
    return QStringLiteral("آن برنامه را ببنديد و دوباره سعي کنيد.");
}
// %1: the text as typed.
inline QString notAPortNumber()
{
    return QStringLiteral("«%1» شماره پورت نيست؛ شماره پورت از 1 تا 255 است.");
}
inline QString linkLost()
{
    return QStringLiteral("ارتباط با دستگاه قطع شد");
}
inline QString linkLostFix()
{
    return QStringLiteral("کابل را بررسي و دستگاه را دوباره وصل کنيد.");
}
inline QString other()
{
    return QStringLiteral("پورت باز نشد");
}
inline QString present()
{
    return QStringLiteral("پورت هاي موجود: ");
}
inline QString nonePresent()
{
    return QStringLiteral("هيچ پورت سريالي پيدا نشد.");
}
inline QString serialNumber()
{
    return QStringLiteral("سريال");
}
} // namespace detail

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
