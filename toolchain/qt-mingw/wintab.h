/* qtbase's windows platform plugin includes src/3rdparty/wintab/wintab.h, which Debian's
 * +dfsg source of qt6-base leaves out. The build copies this file there, beside Wine's own
 * LGPL wintab.h (as wine_wintab.h) and pktdef.h from Debian's libwine-dev, and defines what
 * those headers take from the rest of Wine: the A/W name selection and the calling convention
 * the original Wintab header calls API. */
#ifndef CID_QT_MINGW_WINTAB_H
#define CID_QT_MINGW_WINTAB_H
#include <windows.h>
#ifndef WINELIB_NAME_AW
#ifdef UNICODE
#define WINELIB_NAME_AW(func) func##W
#else
#define WINELIB_NAME_AW(func) func##A
#endif
#endif
#ifndef DECL_WINELIB_TYPE_AW
#define DECL_WINELIB_TYPE_AW(type) typedef WINELIB_NAME_AW(type) type;
#endif
#ifndef API
#define API WINAPI
#endif
#include "wine_wintab.h"
#endif
