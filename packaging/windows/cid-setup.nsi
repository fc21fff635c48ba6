; The cid-setup installer: per machine into Program Files, a Start-menu entry with the
; program's icon and its Persian and English names, an uninstaller registered in Apps &
; features, Persian and English pages; /S installs (and uninstalls) without a question.
; One copy at a time: a copy already installed, wherever it is, is removed through its own
; uninstaller before the files go in (a Setting.ini left in its folder stays). An older version
; never silently replaces a newer one: /S then installs nothing and ends with status 2, and the
; pages ask first.
;
; makensis -DVERSION=1.0.0 -DFILE_VERSION=1.0.0.0 -DICON=cid-setup.ico
;          -DLISTS=folder-with-file-lists -DOUTFILE=setup.exe [-DCOMPRESSOR=zlib] cid-setup.nsi
; LISTS holds install-files.nsh and uninstall-files.nsh: one line per file of the program's
; folder, so the uninstaller removes exactly what was installed.

Target amd64-unicode # a 64-bit installer for a 64-bit program
ManifestDPIAware true
!ifndef COMPRESSOR
    !define COMPRESSOR "/SOLID lzma"
!endif
SetCompressor ${COMPRESSOR}
RequestExecutionLevel admin

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include WordFunc.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\cid-setup"
; The Persian name as a Persian keyboard types it (Persian yeh, U+06CC), so that searching the
; Start menu or Apps & features finds it; the program's window captions spell it with Arabic
; yeh (U+064A), as the program always has. Inside these words the two letters look the same.
!define NAME_FA "تنظیم پروتکل و بادریت نیوارو"
!define NAME_EN "Caller-ID Unit Setup"
!define SHORTCUT "$SMPROGRAMS\${NAME_FA} - ${NAME_EN}.lnk"

; The copy already installed, as its Apps & features entry names it (every version of this
; installer has written both values): its folder, empty when its uninstaller is not there
; (nothing to remove), and its version.
Var InstalledDir
Var InstalledVersion

Name "$(ProductName)"
; The English name ends in "Setup" already: captions and titles that add the word, not twice.
Caption "$(InstallerCaption)"
UninstallCaption "$(UninstallerCaption)"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\cid-setup"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "cid-setup ${VERSION}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_ABORTWARNING_TEXT "$(AbortWarning)"
!define MUI_LANGDLL_REGISTRY_ROOT HKLM
!define MUI_LANGDLL_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MUI_LANGDLL_REGISTRY_VALUENAME "Installer Language"

!define MUI_WELCOMEPAGE_TITLE "$(WelcomeTitle)"
!insertmacro MUI_PAGE_WELCOME
!define MUI_PAGE_CUSTOMFUNCTION_SHOW ShowInstalledCopy
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TITLE "$(FinishTitle)"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "Farsi"
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_RESERVEFILE_LANGDLL

LangString ProductName ${LANG_FARSI} "${NAME_FA}"
LangString ProductName ${LANG_ENGLISH} "${NAME_EN}"
LangString InstallerCaption ${LANG_FARSI} "نصب ${NAME_FA}"
LangString InstallerCaption ${LANG_ENGLISH} "${NAME_EN} ${VERSION} - Installer"
LangString UninstallerCaption ${LANG_FARSI} "حذف ${NAME_FA}"
LangString UninstallerCaption ${LANG_ENGLISH} "${NAME_EN} - Uninstaller"
LangString WelcomeTitle ${LANG_FARSI} "به برنامه نصب ${NAME_FA} خوش آمدید."
LangString WelcomeTitle ${LANG_ENGLISH} "Welcome to the ${NAME_EN} installer"
LangString FinishTitle ${LANG_FARSI} "برنامه نصب ${NAME_FA} پایان یافت"
LangString FinishTitle ${LANG_ENGLISH} "${NAME_EN} is installed"
LangString AbortWarning ${LANG_FARSI} "آیا مطمئنید که می‌خواهید از برنامه نصب ${NAME_FA} خارج شوید؟"
LangString AbortWarning ${LANG_ENGLISH} "Are you sure you want to quit the ${NAME_EN} installer?"
LangString InstalledCopy ${LANG_FARSI} "نسخه $InstalledVersion در این پوشه نصب است:$\r$\n$InstalledDir$\r$\nبرنامه نصب اول آن را حذف می‌کند (فایل Setting.ini در آن پوشه می‌ماند) و بعد نسخه ${VERSION} را در پوشه زیر نصب می‌کند. شماره پورتی که برنامه به خاطر دارد حفظ می‌شود."
LangString InstalledCopy ${LANG_ENGLISH} "Version $InstalledVersion is installed in this folder:$\r$\n$InstalledDir$\r$\nSetup removes it first (a Setting.ini in that folder stays) and then installs version ${VERSION} in the folder below. The remembered port number is kept."
LangString NewerInstalled ${LANG_FARSI} "نسخه جدیدتر $InstalledVersion در این پوشه نصب است:$\r$\n$InstalledDir$\r$\n$\r$\nآن را حذف و نسخه قدیمی‌تر ${VERSION} را نصب کنم؟"
LangString NewerInstalled ${LANG_ENGLISH} "A newer version, $InstalledVersion, is installed in this folder:$\r$\n$InstalledDir$\r$\n$\r$\nRemove it and install the older version ${VERSION}?"
LangString RemovalFailed ${LANG_FARSI} "نسخه نصب شده در این پوشه حذف نشد:$\r$\n$InstalledDir$\r$\nآن را از Apps & features حذف کنید و برنامه نصب را دوباره اجرا کنید."
LangString RemovalFailed ${LANG_ENGLISH} "The copy in this folder could not be removed:$\r$\n$InstalledDir$\r$\nRemove it in Apps & features, then run this installer again."
LangString Description ${LANG_FARSI} "تنظیم پروتکل پاسخ و بادریت خروجی دستگاه نمایش شماره تماس"
LangString Description ${LANG_ENGLISH} "Set the reply protocol and output baud rate of a caller-ID unit"

VIProductVersion "${FILE_VERSION}"
VIFileVersion "${FILE_VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "cid-setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "cid-setup ${VERSION} installer (${NAME_EN})"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "cid-setup developers"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "Copyright (C) cid-setup developers"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"

Function .onInit
    SetRegView 64
    SetShellVarContext all
    ${IfNot} ${Silent}
        !insertmacro MUI_LANGDLL_DISPLAY
    ${EndIf}
    ReadRegStr $InstalledDir HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ReadRegStr $InstalledVersion HKLM "${UNINSTALL_KEY}" "DisplayVersion"
    ${IfNot} ${FileExists} "$InstalledDir\uninstall.exe"
        StrCpy $InstalledDir ""
    ${EndIf}
    ; An older version over a newer one: only when asked and answered yes (never under /S).
    ${If} $InstalledVersion != ""
        ${VersionCompare} "$InstalledVersion" "${VERSION}" $0
        ${If} $0 == 1
            MessageBox MB_YESNO|MB_ICONEXCLAMATION|MB_DEFBUTTON2 "$(NewerInstalled)" \
                /SD IDNO IDYES downgrade
            SetErrorLevel 2
            Quit
            downgrade:
        ${EndIf}
    ${EndIf}
FunctionEnd

; The folder page says where the installed copy is, and that it goes first.
Function ShowInstalledCopy
    ${If} $InstalledDir != ""
        SendMessage $mui.DirectoryPage.Text ${WM_SETTEXT} 0 "STR:$(InstalledCopy)"
    ${EndIf}
FunctionEnd

; Removes the installed copy through its own uninstaller, which knows the files it installed,
; whatever the version. Run in place (_?=) it is waited for, and leaves itself and its folder:
; both go here, the folder only when nothing else is left in it (a Setting.ini the operator put
; there stays). The uninstaller removes the Start-menu entry and the Apps & features entry too;
; the settings in the user's profile are none of its business.
Function RemoveInstalledCopy
    ${If} $InstalledDir == ""
        Return
    ${EndIf}
    SetOutPath "$TEMP" ; the uninstaller's working folder: not the one it empties
    ClearErrors
    ExecWait '"$InstalledDir\uninstall.exe" /S _?=$InstalledDir' $0
    ${If} ${Errors}
    ${OrIf} $0 != 0
        MessageBox MB_OK|MB_ICONSTOP "$(RemovalFailed)" /SD IDOK
        Abort
    ${EndIf}
    Delete "$InstalledDir\uninstall.exe"
    RMDir "$InstalledDir"
FunctionEnd

Function un.onInit
    SetRegView 64
    SetShellVarContext all
    !insertmacro MUI_UNGETLANGUAGE
FunctionEnd

Section "cid-setup"
    Call RemoveInstalledCopy
    !include "${LISTS}/install-files.nsh"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    SetOutPath "$INSTDIR"
    CreateShortcut "${SHORTCUT}" "$INSTDIR\cid-setup.exe" "" "$INSTDIR\cid-setup.exe" 0 \
        SW_SHOWNORMAL "" "$(Description)"

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${NAME_FA} - ${NAME_EN}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\cid-setup.exe,0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "cid-setup developers"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Comments" "$(Description)"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    IntFmt $0 "0x%08X" $0
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Section "Uninstall"
    Delete "${SHORTCUT}"
    !include "${LISTS}/uninstall-files.nsh"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
