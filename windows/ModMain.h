#pragma once

#include "session/Session.h"
#include "settings/SettingsFile.h"
#include "windows/Form1.h"
#include "windows/Form2.h"

#include <QPointer>
#include <QString>

#include <memory>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

namespace cid {

// ModMain, the start-up module: its routine Main prepares the look of every window and shows
// the port dialog; the module keeps both windows for the life of the program.
class ModMain {
public:
    // The session gives the main window's serial link its port pattern and traffic log.
    ModMain(SettingsFile settings, Session &session);
    ~ModMain();

    // Sets the application font and direction, then loads and shows the port dialog; the
    // program's icon is set as soon as the event loop runs.
    void Main();
    // Ends the program with this status the way Exit does: the port closed, any wait ended.
    void end(int status);

    Form1 *form1() const { return form1_.get(); }
    Form2 *form2() const { return form2_; }

private:
    Form1 &loadForm1();

    SettingsFile settings_;
    Session &session_;
    QMetaObject::Connection logFailures_;
    std::unique_ptr<Form1> form1_;
    QPointer<Form2> form2_;
#ifdef Q_OS_WIN
    // Never read: loading the shell library and keeping it for the life of the process is all
    // that Main's step does.
    HMODULE Shell32Handle = nullptr;
#endif
};

// The first installed of Tahoma and the Persian-capable families Linux distributions ship
// (DejaVu Sans, Noto Sans Arabic) that can write Arabic script; empty when none is installed.
QString persianFontFamily();

// The application font (persianFontFamily(), 8.25 pt at 96 dots per inch, or smaller when that
// family's letters would not fit the layout's 13-pixel line) and right-to-left reading. Call
// before any window or style sheet exists.
void applyApplicationLook();

} // namespace cid
