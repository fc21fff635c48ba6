#include "windows/ModMain.h"

#include "common/OutsideText.h"
#include "config/Texts.h"
#include "windows/FontFit.h"
#include "windows/Form1.h"
#include "windows/Form2.h"
#include "windows/WindowLook.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QTimer>

#include <cstdio>

#ifdef Q_OS_WIN
#include <commctrl.h>
#endif

namespace cid {

namespace {

// A line of text in the window's font, as the layout gives it to labels and list rows (195
// twips).
constexpr int LineBoxPixels = 13;

} // namespace

QString persianFontFamily()
{
    // One family, not the whole list: given several, Qt loads every one of them and asks
    // fontconfig for fallbacks of each before the first text is shown. A character the family
    // lacks still comes from a fallback font. After Tahoma, DejaVu Sans: its lines are about as
    // tall as Tahoma's, so the layout's 13-pixel lines hold it at 9 pixels and its bold heading
    // at 12; Noto Sans Arabic, drawn for stacked marks, fits them only at 8.
    for (const QString &family : {QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"),
                                  QStringLiteral("Noto Sans Arabic")}) {
        if (QFontDatabase::writingSystems(family).contains(QFontDatabase::Arabic))
            return family;
    }
    return {};
}

void applyApplicationLook()
{
    QFont font;
    const QString family = persianFontFamily();
    if (!family.isEmpty())
        font.setFamily(family);
    font.setPixelSize(11);
    QApplication::setFont(fontFittingBox(font, LineBoxPixels));
    QApplication::setLayoutDirection(Qt::RightToLeft);
    QGuiApplication::setDesktopFileName(QStringLiteral("org.cidsetup.CidSetup"));
}

ModMain::ModMain(SettingsFile settings, Session &session)
    : settings_(std::move(settings)), session_(session)
{
    // A write to the traffic log that fails is told once, over the window in front; the
    // program goes on without a whole log. No context object, since ModMain is no QObject:
    // ~ModMain() disconnects it.
    logFailures_ = QObject::connect( // clazy:exclude=connect-3arg-lambda
        &session_, &Session::logWriteFailed, [this](const QString &reason) {
            const QString why = shownText(reason);
            std::fprintf(stderr, "cid-setup: cannot write the traffic log: %s\n",
                         why.toUtf8().constData());
            if (form2_ && form2_->isVisible())
                form2_->messages().notify(texts::logNotWritten(), why);
            else if (form1_)
                form1_->messages().notify(texts::logNotWritten(), why);
        });
}

ModMain::~ModMain()
{
    QObject::disconnect(logFailures_);
    delete form2_;
}

void ModMain::end(int status)
{
    if (form1_)
        form1_->controller().ExitProgram(status);
    else
        QCoreApplication::exit(status);
}

Form1 &ModMain::loadForm1()
{
    if (!form1_) {
        form1_ = std::make_unique<Form1>();
        session_.attach(form1_->controller().MSComm1());
    }
    return *form1_;
}

void ModMain::Main()
{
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
    // The icon (eight PNG pictures to decode and hand to the window system) follows once the
    // event loop has put the dialog on the screen: the operator sees the dialog that much sooner.
    QTimer::singleShot(0, qApp, [] { QApplication::setWindowIcon(applicationIcon()); });
}

} // namespace cid
