/*
 * Starts the windows: Main stores the options, sets the application-wide look and shows Form2,
 * handing it a callback that builds Form1 on first use. options_ must be stored before that
 * callback runs, since loadForm1 takes the port pattern and log path from it.
 */
#include "ModMain.h"

#include "Form1.h"
#include "Form2.h"
#include "TrafficLog.h"
#include "WindowLook.h"

#include <QApplication>
#include <QFont>

#ifdef Q_OS_WIN
#include <commctrl.h>
#endif

namespace cid {

void applyApplicationLook()
{
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Noto Sans Arabic"),
                      QStringLiteral("DejaVu Sans")});
    font.setPixelSize(11);
    QApplication::setFont(font);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    QApplication::setWindowIcon(applicationIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("org.cidsetup.CidSetup"));
}

ModMain::ModMain(SettingsFile settings) : settings_(std::move(settings))
{}

ModMain::~ModMain()
{
    // The destructor body runs before the members are destroyed, so Form2 goes while form1_ and
    // settings_, which its callback can reach through this, still exist.
    delete form2_;
}

Form1 &ModMain::loadForm1()
{
    // Later calls return the same window; pattern and log are set up once, with it.
    if (!form1_) {
        form1_ = std::make_unique<Form1>();
        SerialLink &link = form1_->controller().MSComm1();
        link.setPortPattern(options_.portPattern);
        if (!options_.logPath.isEmpty()) {
            log_ = std::make_unique<TrafficLog>(options_.logPath);
            log_->attach(link);
        }
    }
    return *form1_;
}

void ModMain::Main(const StartupOptions &options)
{
    options_ = options;
#ifdef Q_OS_WIN
    // Failing steps are skipped: every window still opens, only without visual styles.
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_USEREX_CLASSES};
    InitCommonControlsEx(&controls);
    Shell32Handle = LoadLibraryA("shell32.dll");
    InitCommonControls();
#endif
    applyApplicationLook();
    form2_ = new Form2(settings_, [this]() -> Form1 & { return loadForm1(); });
    form2_->show();
}

} // namespace cid
