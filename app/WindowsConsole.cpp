#include "app/WindowsConsole.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>

#include <qt_windows.h>
#include <shellapi.h>

namespace cid {

namespace {

UINT consoleCodePage = 0; // the console's own output code page, while ours is UTF-8

void restoreConsoleCodePage()
{
    if (consoleCodePage != 0)
        SetConsoleOutputCP(consoleCodePage);
}

BOOL WINAPI onConsoleControl(DWORD)
{
    restoreConsoleCodePage();
    return FALSE; // and the usual handling ends the program
}

bool isConsole(DWORD stream)
{
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(stream), &mode) != 0;
}

} // namespace

void keepWorkingFolderOutOfLibrarySearch()
{
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32 |
                             LOAD_LIBRARY_SEARCH_USER_DIRS);
    SetDllDirectoryW(L""); // and LoadLibrary calls that name their own search path leave it out
}

void prepareWindowsStreams()
{
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    if (!isConsole(STD_OUTPUT_HANDLE) && !isConsole(STD_ERROR_HANDLE))
        return;
    const UINT own = GetConsoleOutputCP();
    if (own == CP_UTF8 || !SetConsoleOutputCP(CP_UTF8))
        return;
    consoleCodePage = own;
    std::atexit(restoreConsoleCodePage);
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
}

QStringList windowsArguments()
{
    int count = 0;
    LPWSTR *arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    QStringList result;
    for (int i = 0; i < count; ++i)
        result << QString::fromWCharArray(arguments[i]);
    LocalFree(arguments);
    return result;
}

} // namespace cid
