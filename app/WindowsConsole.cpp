/*
 * Sets up library search, output streams and arguments for a Windows process, and runs the
 * windowed program on behalf of the console one. The code page replaced by prepareWindowsStreams
 * is kept in a file-wide variable, from which both the exit function and the console control
 * handler restore it.
 */
#include "app/WindowsConsole.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <string>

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
    // GetConsoleMode fails for files and pipes, so its success identifies a console.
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
    // Saved only after the switch succeeded, so zero still means there is nothing to restore.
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

int runWindowedTwin()
{
    // This program's path with .exe for .com, and the command line after the program's name
    // exactly as it was given (quoted as the caller quoted it).
    std::wstring program(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, program.data(), DWORD(program.size()));
        if (length == 0)
            return 1;
        // A truncated path returns the full buffer size, so only a smaller length proves the path
        // whole; otherwise the buffer doubles, from 260 to 520 and so on.
        if (length < program.size()) {
            program.resize(length);
            break;
        }
        program.resize(program.size() * 2);
    }
    const std::size_t dot = program.find_last_of(L'.');
    program = program.substr(0, dot) + L".exe";

    // Skips the program name, where blanks inside quotes do not end it: "C:\My App\cid-setup.com"
    // --help leaves rest at the blank before --help, which then separates the new name from the
    // arguments.
    const wchar_t *rest = GetCommandLineW();
    bool quoted = false;
    for (; *rest && (quoted || (*rest != L' ' && *rest != L'\t')); ++rest) {
        if (*rest == L'"')
            quoted = !quoted;
    }
    std::wstring commandLine = L"\"" + program + L"\"" + rest;

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    // Handle inheritance must be TRUE for the child to use the standard handles above. The command
    // line is passed as a writable buffer because CreateProcessW may modify it.
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        nullptr, &startup, &process)) {
        std::fprintf(stderr, "cid-setup: cannot start the windows (%ls): error %lu\n",
                     program.c_str(), GetLastError());
        return 1;
    }
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    // Stays 1, a failure, if the exit code cannot be read.
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hProcess);
    return int(status);
}

} // namespace cid
