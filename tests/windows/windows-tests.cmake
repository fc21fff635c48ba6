# What the Windows build tests, and how a cross build runs its tests under wine.

# The tests that need no POSIX system (pseudo-terminals, file permissions, setpriv): the rest
# of tests/ is built on POSIX systems only.
set(CID_WINDOWS_TESTS tst_numberreader tst_checkedtypes tst_replyparser tst_commandcodes
    tst_inprocessunit tst_controllerruns tst_trafficlog tst_cli tst_settingsfile_windows)

# The program that the headless tests start: the console twin, whose output a parent reads.
set(CID_CLI_PROGRAM cid-setup-console)

# A cross build's tests run under wine (CMAKE_CROSSCOMPILING_EMULATOR), which sees the host's
# root as drive Z:, passes no QT_* variable on (WINEQT_* arrives as QT_*), and runs them with
# the Persian system locale (code page 1256) that the Windows edition is made for. The Qt and
# compiler runtime DLLs stand beside the programs (packaging/windows: cid_windows_runtime).
set(CID_WINE_DRIVE "")
set(CID_WINE_ENVIRONMENT "")
if(CMAKE_CROSSCOMPILING AND CMAKE_HOST_UNIX)
    set(CID_WINE_DRIVE Z:)
    set(CID_WINE_ENVIRONMENT
        "WINEQT_FORCE_STDERR_LOGGING=1;WINEDEBUG=-all;LC_ALL=fa_IR.UTF-8;LANGUAGE=en")
    if(CID_WINE_LOCALES)
        # Where the fa_IR.UTF-8 locale was generated (localedef), when the host has none.
        set(CID_WINE_ENVIRONMENT "${CID_WINE_ENVIRONMENT};LOCPATH=${CID_WINE_LOCALES}")
    endif()
endif()
