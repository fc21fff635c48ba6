#pragma once

// The Persian detail texts under a port message, as the windows have always shown them: the
// program's Persian translation (translations/cid-setup_fa.ts) must render exactly these.

#include <QString>

namespace cid::texts::detail {

inline QString device()
{
    return QStringLiteral("دستگاه: ");
}
inline QString deviceNotFound()
{
    return QStringLiteral("دستگاهي روي اين پورت پيدا نشد");
}
// With what to type, as the English has it: the list of ports, and the option that names the
// device for a number.
inline QString deviceNotFoundFix()
{
    return QStringLiteral(
        "اتصال دستگاه و شماره پورت را بررسي کنيد (گزينه \u2066--port-pattern\u2069 "
        "را هم ببينيد)؛ پورت هاي موجود و شماره آنها: "
        "\u2066cid-setup --list-ports\u2069");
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
// The devices a port number looked for, none of them present.
inline QString lookedFor()
{
    return QStringLiteral("دستگاه هاي جستجو شده: ");
}

} // namespace cid::texts::detail
