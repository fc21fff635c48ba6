/*
 * Finds the user's roaming data folder and tells whether this process could write a path, without
 * writing anything to find out. mayWriteFile picks what to test, the file itself or the folder it
 * would be created in, and granted compares that object's security descriptor with the process's
 * own token. A system call that fails on the way counts as a refusal.
 */
#include "settings/WindowsAccess.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

#include <qt_windows.h>
#include <shlobj.h>

namespace cid {

namespace {

// Whether the process's token is granted `access` to the file or folder at the path.
bool granted(const QString &path, DWORD access)
{
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    const SECURITY_INFORMATION what =
        OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    DWORD size = 0;
    // Asks only for the size: with no buffer the call fails but sets size. A size still 0 means
    // the descriptor cannot be read.
    GetFileSecurityW(name.c_str(), what, nullptr, 0, &size);
    if (size == 0)
        return false;
    auto descriptor = std::make_unique<char[]>(size);
    if (!GetFileSecurityW(name.c_str(), what, descriptor.get(), size, &size))
        return false;

    HANDLE process = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, &process))
        return false;
    HANDLE token = nullptr; // AccessCheck wants an impersonation token
    const BOOL duplicated = DuplicateToken(process, SecurityImpersonation, &token);
    CloseHandle(process);
    if (!duplicated)
        return false;

    GENERIC_MAPPING mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                            FILE_ALL_ACCESS};
    // AccessCheck accepts no generic rights, so they must be mapped to file rights first;
    // FILE_WRITE_DATA and FILE_ADD_FILE pass unchanged.
    MapGenericMask(&access, &mapping);
    PRIVILEGE_SET privileges{};
    DWORD privilegesSize = sizeof privileges;
    DWORD grantedAccess = 0;
    BOOL allowed = FALSE;
    const BOOL checked = AccessCheck(descriptor.get(), token, access, &mapping, &privileges,
                                     &privilegesSize, &grantedAccess, &allowed);
    CloseHandle(token);
    return checked && allowed;
}

} // namespace

QString roamingAppDataFolder()
{
    PWSTR folder = nullptr;
    QString result;
    if (SUCCEEDED(
            SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DONT_VERIFY, nullptr, &folder)))
        result = QDir::fromNativeSeparators(QString::fromWCharArray(folder));
    // Needed after a failure too; a null pointer is allowed here.
    CoTaskMemFree(folder);
    return result;
}

bool mayWriteFile(const QString &path)
{
    const QFileInfo file(path);
    if (file.exists())
        return file.isFile() && granted(path, FILE_WRITE_DATA);
    const QFileInfo folder(file.absolutePath());
    return folder.isDir() && granted(folder.absoluteFilePath(), FILE_ADD_FILE);
}

} // namespace cid
