// What a fixed window does when the desktop asks more of it than its layout allows: a close
// request runs its Exit, a minimise, maximise or full-screen request is undone, a size forced
// on it is taken back, and a window manager that insists on its own size does not make the
// window take its size back for ever; a window placed elsewhere as it first shows goes back to
// the middle.
#include "windows/FixedWindow.h"

#include <QDeadlineTimer>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>

using namespace cid;

class TestFixedWindow : public QObject {
    Q_OBJECT
private slots:
    void centredThoughPlacedElsewhere();
    void foreignRequestsAreUndone_data();
    void foreignRequestsAreUndone();
    void closeRequestRunsExit();
    void insistingWindowManagerIsLeftAlone();
};

namespace {

constexpr QSize OwnSize(246, 136);

// A shown window of the layout's fixed size, as both windows of the program are.
struct Shown {
    QWidget window;
    int exits = 0;
    Shown()
    {
        window.setFixedSize(OwnSize);
        new FixedWindow(&window, [this] { ++exits; });
        window.show();
    }
};

// Stands for a window manager that answers each size the window takes with its own again.
class InsistingManager : public QObject {
public:
    int answers = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *window = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::Resize && window->size() == OwnSize && answers < 100) {
            ++answers;
            QMetaObject::invokeMethod(
                window, [window] { window->windowHandle()->resize(500, 400); },
                Qt::QueuedConnection);
        }
        return false;
    }
};

bool isCentred(const QWidget *window)
{
    const QRect frame = window->frameGeometry();
    QRect centred = frame;
    centred.moveCenter(window->screen()->availableGeometry().center());
    return frame.topLeft() == centred.topLeft();
}

// Stands for a window manager whose own placement crosses the window's moves: each time the
// window stands in the middle, the manager places it near the corner of the work area again,
// three times over.
class CrossingPlacer : public QObject {
public:
    int placements = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *window = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::Move && placements < 3 && isCentred(window)) {
            ++placements;
            QMetaObject::invokeMethod(
                window,
                [window] {
                    const QPoint corner = window->screen()->availableGeometry().topLeft();
                    window->windowHandle()->setFramePosition(corner + QPoint(7, 9));
                },
                Qt::QueuedConnection);
        }
        return false;
    }
};

} // namespace

// A window manager that places the window itself after the window has centred itself (the two
// cross): the window goes back to the middle of the work area each time.
void TestFixedWindow::centredThoughPlacedElsewhere()
{
    QWidget window;
    window.setFixedSize(OwnSize);
    new FixedWindow(&window, [] {});
    CrossingPlacer placer;
    window.installEventFilter(&placer);
    window.show();
    QTRY_COMPARE(placer.placements, 3);
    QTRY_VERIFY(isCentred(&window));
}

void TestFixedWindow::foreignRequestsAreUndone_data()
{
    QTest::addColumn<QString>("request");
    QTest::newRow("resized by another program") << "resize";
    QTest::newRow("minimised") << "minimise";
    QTest::newRow("maximised") << "maximise";
    QTest::newRow("full screen") << "fullscreen";
}

void TestFixedWindow::foreignRequestsAreUndone()
{
    QFETCH(QString, request);
    Shown shown;
    QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
    QWindow *handle = shown.window.windowHandle();
    if (request == "resize")
        handle->resize(500, 400); // the platform's side, past the widget's own limits
    else if (request == "minimise")
        handle->setWindowStates(Qt::WindowMinimized);
    else if (request == "maximise")
        handle->setWindowStates(Qt::WindowMaximized);
    else
        handle->setWindowStates(Qt::WindowFullScreen);
    QTRY_COMPARE_WITH_TIMEOUT(shown.window.windowState(), Qt::WindowNoState, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(shown.window.size(), OwnSize, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(handle->size(), OwnSize, 30000);
    QCOMPARE(shown.exits, 0);
}

void TestFixedWindow::closeRequestRunsExit()
{
    Shown shown;
    QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
    shown.window.windowHandle()->close();
    QCOMPARE(shown.exits, 1);
    QVERIFY2(shown.window.isVisible(), "the window stays until its Exit has done its work");
}

void TestFixedWindow::insistingWindowManagerIsLeftAlone()
{
    Shown shown;
    QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
    InsistingManager manager;
    shown.window.installEventFilter(&manager);
    shown.window.windowHandle()->resize(500, 400);
    // A few take-backs, each answered, then the window lets the manager's size be (without the
    // limit the two would take turns until the manager's own hundredth answer). Waits until
    // the two have been quiet for 200 ms.
    int seen = -1;
    const QDeadlineTimer deadline(60000);
    while (seen != manager.answers && !deadline.hasExpired()) {
        seen = manager.answers;
        QTest::qWait(200);
    }
    QVERIFY2(manager.answers < 10, qPrintable(QString::number(manager.answers)));
    QCOMPARE(shown.window.size(), QSize(500, 400));
}

QTEST_MAIN(TestFixedWindow)
#include "tst_FixedWindow.moc"
