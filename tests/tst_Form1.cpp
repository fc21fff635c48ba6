#include "config/CommandCodes.h"
#include "config/Texts.h"
#include "sim/PseudoTerminal.h"
#include "ui_Form1.h"
#include "windows/Form1.h"
#include "windows/ModMain.h"

#include <QListWidget>
#include <QPainter>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace cid;
using cid::sim::PseudoTerminal;

class TestForm1 : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { applyApplicationLook(); }
    void init();
    void cleanup();

    void showsInitialChoices();
    void protocolCaptionFollowsSelection_data();
    void protocolCaptionFollowsSelection();
    void choosingBaudRateChangesNothingElse();
    void clearListEmptiesListOnly();
    void exitButtonsClosePortAndEnd_data();
    void exitButtonsClosePortAndEnd();
    void closeRequestLeavesLikeExit();
    void closeRequestDuringARunDoesNothing_data();
    void closeRequestDuringARunDoesNothing();
    void controlsStandWhereTheLayoutPutsThem_data();
    void controlsStandWhereTheLayoutPutsThem();
    void labelsKeepTheirRightEdge();
    void panelPicturesAreShown_data();
    void panelPicturesAreShown();
    void focusOrder();
    void coloursAsLaidOut();
    void persianTextsAreInTheWindowFont();
    void labelsKeepTheLayoutsHeightAndTheirInk_data();
    void labelsKeepTheLayoutsHeightAndTheirInk();
    void listRowsKeepTheLineHeightAndTheirInk();

private:
    std::unique_ptr<Form1> form_;
    int exits_ = 0;
};

namespace {

// Where a picture differs from its background colour (its top-left pixel).
QRect inkOf(const QImage &image, const QRect &area)
{
    const QRgb background = image.pixel(area.topLeft());
    int top = area.bottom() + 1, bottom = -1, left = area.right() + 1, right = -1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixel(x, y) == background)
                continue;
            top = qMin(top, y), bottom = qMax(bottom, y);
            left = qMin(left, x), right = qMax(right, x);
        }
    }
    return bottom < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// The ink of the text drawn in the font with room all around: nothing cut.
QSize freeInk(const QFont &font, const QString &text)
{
    const int width = QFontMetrics(font).horizontalAdvance(text) + 40;
    QImage image(width, 80, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(20, 20, width - 40, 40), Qt::AlignVCenter | Qt::AlignLeft, text);
    painter.end();
    return inkOf(image, image.rect()).size();
}

// The ink of the label's text drawn by a label just like it with room above and below: what the
// label itself shows when nothing is cut.
QSize freeLabelInk(const QLabel *label)
{
    QLabel roomy(label->text());
    roomy.setFont(label->font());
    roomy.setStyleSheet(label->styleSheet());
    roomy.setAlignment(label->alignment());
    roomy.setLayoutDirection(label->layoutDirection());
    roomy.resize(label->width() + 40, label->height() + 40);
    const QImage image = roomy.grab().toImage();
    return inkOf(image, image.rect()).size();
}

} // namespace

void TestForm1::init()
{
    form_ = std::make_unique<Form1>();
    exits_ = 0;
    form_->controller().setExitHandler([this] { ++exits_; });
}

void TestForm1::cleanup()
{
    form_.reset();
}

void TestForm1::showsInitialChoices()
{
    Ui::Form1 &ui = form_->ui();
    QCOMPARE(form_->windowTitle(), QString::fromUtf8("تنظيم پروتکل و بادريت نيوارو "));
    QCOMPARE(form_->size(), QSize(356, 352));
    QCOMPARE(form_->layoutDirection(), Qt::RightToLeft);

    // The program's baud list (tst_commandcodes holds it to the unit's rates and letters).
    QStringList bauds;
    for (int i = 0; i < ui.C_Baud->count(); ++i)
        bauds << ui.C_Baud->itemText(i);
    QCOMPARE(bauds, baudRateTexts());
    for (int i = 0; i < 8; ++i)
        QCOMPARE(ui.CProt->itemText(i), QString::fromUtf8("پروتکل ") + QString::number(i + 1));
    QCOMPARE(ui.C_Baud->currentText(), QStringLiteral("57600"));
    QCOMPARE(ui.CProt->currentIndex(), 0);
    QVERIFY(!ui.C_Baud->isEditable() && !ui.CProt->isEditable());
    QCOMPARE(ui.CommProt->text(), QString::fromUtf8("مشاهده پروتکل 1"));
    QVERIFY(!ui.CommProt->isEnabled());
    QCOMPARE(ui.List1->count(), 0);
    QVERIFY(ui.Frame1->isHidden());
    QVERIFY(ui.Frame2->isHidden());
    QVERIFY(ui.Label14->isHidden() && ui.Image1->isHidden() && ui.Image2->isHidden());

    const ConfigState &s = form_->controller().state();
    QCOMPARE(int(s.ResetStage), 0);
    QCOMPARE(int(s.AttemptCount), 0);
    for (int line = 1; line <= 8; ++line)
        QVERIFY(!s.LineSeen[line]);
}

void TestForm1::protocolCaptionFollowsSelection_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("byLogic");
    QTest::newRow("operator picks 5") << 4 << false;
    QTest::newRow("operator picks 8") << 7 << false;
    QTest::newRow("logic selects 5") << 4 << true;
    QTest::newRow("logic selects 1 again") << 0 << true;
}

void TestForm1::protocolCaptionFollowsSelection()
{
    QFETCH(int, index);
    QFETCH(bool, byLogic);
    Ui::Form1 &ui = form_->ui();
    form_->setCommProtCaption(QStringLiteral("stale")); // shows whether Click ran
    if (byLogic) {
        form_->controller().selectProtocol(index);
    } else {
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        ui.CProt->setFocus();
        QTest::keyClick(ui.CProt, Qt::Key_Home);
        for (int i = 0; i < index; ++i)
            QTest::keyClick(ui.CProt, Qt::Key_Down);
    }
    QCOMPARE(ui.CProt->currentIndex(), index);
    QCOMPARE(ui.CommProt->text(), QString::fromUtf8("مشاهده پروتکل ") + QString::number(index + 1));
    QVERIFY(!ui.CommProt->isEnabled());
}

void TestForm1::choosingBaudRateChangesNothingElse()
{
    Ui::Form1 &ui = form_->ui();
    const QString caption = ui.CommProt->text();
    ui.C_Baud->setCurrentIndex(7);
    QCOMPARE(ui.C_Baud->currentText(), QStringLiteral("115200"));
    QCOMPARE(ui.CommProt->text(), caption);
    QCOMPARE(ui.CProt->currentIndex(), 0);
    QCOMPARE(int(form_->controller().state().BaudCode), 0);
}

void TestForm1::clearListEmptiesListOnly()
{
    Ui::Form1 &ui = form_->ui();
    ConfigState &s = form_->controller().state();
    s.ProtOkCount = 3;
    s.AttemptCount = 1;
    s.LineSeen[2] = true;
    s.LineValue[2] = 5;
    form_->controller().Text1() = QStringLiteral("L1");
    form_->addListEntry(QStringLiteral("a"));
    form_->addListEntry(QStringLiteral("b"));
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    QTest::mouseClick(ui.Command6, Qt::LeftButton);
    QCOMPARE(ui.List1->count(), 0);
    QCOMPARE(int(s.ProtOkCount), 3);
    QCOMPARE(int(s.AttemptCount), 1);
    QVERIFY(s.LineSeen[2]);
    QCOMPARE(int(s.LineValue[2]), 5);
    QCOMPARE(form_->controller().Text1(), QStringLiteral("L1"));
    QCOMPARE(ui.CProt->currentIndex(), 0);
    QCOMPARE(exits_, 0);
}

void TestForm1::exitButtonsClosePortAndEnd_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("portOpen");
    QTest::newRow("main Exit, port open") << "Command5" << true;
    QTest::newRow("main Exit, port closed") << "Command5" << false;
    QTest::newRow("retry panel Exit") << "Command7" << true;
    QTest::newRow("success panel Exit") << "Command8" << false;
}

void TestForm1::exitButtonsClosePortAndEnd()
{
    QFETCH(QString, button);
    QFETCH(bool, portOpen);
    QTemporaryDir dir;
    PseudoTerminal unit;
    QVERIFY(unit.linkAt(dir.filePath(QStringLiteral("port1"))));
    SerialLink &link = form_->controller().MSComm1();
    link.setPortPattern(dir.filePath(QStringLiteral("port{n}")));
    if (portOpen)
        QVERIFY(link.setPortOpen(true));

    form_->show();
    form_->ui().Frame1->show();
    form_->ui().Frame2->show();
    auto *exit = form_->findChild<QPushButton *>(button);
    QVERIFY(exit);
    exit->click();
    QCOMPARE(exits_, 1);
    QVERIFY(!link.PortOpen());
}

void TestForm1::closeRequestLeavesLikeExit()
{
    form_->show();
    QVERIFY(!form_->close()); // refused: the window stays, but the program ends
    QCOMPARE(exits_, 1);
}

// While a run goes, every Exit is disabled or hidden, and a close request (a window manager's
// close button, Alt+F4) does what they do: nothing; the run goes on to its end. Once the run has
// ended, a close request leaves as the panel's Exit does.
void TestForm1::closeRequestDuringARunDoesNothing_data()
{
    QTest::addColumn<int>("sentBefore"); // the close request comes once this much was sent
    QTest::newRow("protocol wait") << 200;
    QTest::newRow("baud-rate wait") << 400;
}

void TestForm1::closeRequestDuringARunDoesNothing()
{
    QFETCH(int, sentBefore);
    Ui::Form1 &ui = form_->ui();
    QTemporaryDir dir;
    PseudoTerminal unit; // a unit that never answers: the run ends on the retry panel
    QVERIFY(unit.linkAt(dir.filePath(QStringLiteral("port1"))));
    ConfigController &controller = form_->controller();
    controller.MSComm1().setPortPattern(dir.filePath(QStringLiteral("port{n}")));
    QVERIFY(controller.MSComm1().setPortOpen(true));
    controller.setTimings({2000, 2000, 200});
    form_->show();

    QByteArray sent;
    bool refused = false;
    int exitsDuringTheRun = -1;
    QTimer watch; // the unit's end of the line, read while the run's waits let events flow
    watch.setInterval(10);
    connect(&watch, &QTimer::timeout, this, [&] {
        sent += unit.readAvailable();
        if (exitsDuringTheRun < 0 && sent.size() >= sentBefore) {
            refused = !form_->close();
            exitsDuringTheRun = exits_;
        }
    });
    watch.start();
    ui.Command1->click(); // the whole run
    watch.stop();
    QCOMPARE(sent.size() + unit.readAvailable().size(), 400); // the run went on to its end
    QVERIFY(refused);
    QCOMPARE(exitsDuringTheRun, 0);
    QCOMPARE(exits_, 0);
    QVERIFY(form_->isVisible());
    QVERIFY(ui.Frame1->isVisible()); // the retry panel

    QVERIFY(!form_->close());
    QCOMPARE(exits_, 1);
}

// Positions in twips as laid out; every 15 twips are one pixel.
void TestForm1::controlsStandWhereTheLayoutPutsThem_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("twips");
    QTest::newRow("CProt") << "CProt" << QRect(2940, 1050, 1350, 315);
    QTest::newRow("C_Baud") << "C_Baud" << QRect(435, 1065, 1350, 315);
    QTest::newRow("Command1") << "Command1" << QRect(3690, 1680, 1185, 345);
    QTest::newRow("CommProt") << "CommProt" << QRect(1710, 1680, 1830, 345);
    QTest::newRow("Command5") << "Command5" << QRect(420, 1680, 1185, 345);
    QTest::newRow("Command6") << "Command6" << QRect(60, 2295, 1290, 345);
    QTest::newRow("List1") << "List1" << QRect(0, 2685, 5355, 2595);
    QTest::newRow("Frame1") << "Frame1" << QRect(-3540, 1605, 5430, 5295);
    QTest::newRow("Frame2") << "Frame2" << QRect(-30, 0, 5430, 5295);
    QTest::newRow("Image1") << "Image1" << QRect(420, 240, 720, 720);
    QTest::newRow("Image2") << "Image2" << QRect(405, 240, 720, 720);
    QTest::newRow("Command4") << "Command4" << QRect(2745, 3465, 2085, 345);
    QTest::newRow("Command7") << "Command7" << QRect(540, 3465, 2085, 345);
    QTest::newRow("Image3") << "Image3" << QRect(360, 345, 720, 720);
    QTest::newRow("Command8") << "Command8" << QRect(1785, 2370, 1605, 345);
    QTest::newRow("Line1") << "Line1" << QRect(0, 1515, 7440, 15);
    QTest::newRow("Line3") << "Line3" << QRect(-1005, 2235, 7440, 15);
    QTest::newRow("Line2") << "Line2" << QRect(90, 3165, 5280, 15);
    QTest::newRow("Line4") << "Line4" << QRect(0, 1890, 7005, 15);
}

void TestForm1::controlsStandWhereTheLayoutPutsThem()
{
    QFETCH(QString, name);
    QFETCH(QRect, twips);
    auto *widget = form_->findChild<QWidget *>(name);
    QVERIFY(widget);
    const QRect pixels(twips.x() / 15, twips.y() / 15, twips.width() / 15, twips.height() / 15);
    QCOMPARE(widget->geometry(), pixels);
}

void TestForm1::panelPicturesAreShown_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("reset required") << "Image1";
    QTest::newRow("reset done") << "Image2";
    QTest::newRow("success") << "Image3";
}

void TestForm1::panelPicturesAreShown()
{
    QFETCH(QString, name);
    auto *image = form_->findChild<QLabel *>(name);
    QVERIFY(image);
    const QPixmap picture = image->pixmap();
    QCOMPARE(picture.size(), QSize(48, 48));
    // Drawn, not blank: the middle of every picture is opaque.
    QCOMPARE(qAlpha(picture.toImage().pixel(24, 24)), 255);
}

// Labels are sized to their text; the right end of each, where right-to-left text starts,
// stays where the layout put it.
void TestForm1::labelsKeepTheirRightEdge()
{
    const struct {
        const char *name;
        int leftTwips, topTwips, widthTwips;
    } labels[] = {
        {"Label7", 3930, 165, 1230},  {"Label2", 300, 570, 4755},    {"Label1", 4380, 1065, 510},
        {"Label4", 1875, 1080, 480},  {"Label5", 4305, 2385, 900},   {"Label8", 4560, 360, 525},
        {"Label6", 2640, 720, 2385},  {"Label10", 1800, 1470, 3270}, {"Label11", 2940, 1965, 1875},
        {"Label12", 255, 2295, 4560}, {"Label13", 540, 2655, 4275},  {"Label14", 180, 4245, 4980},
        {"Label21", 4635, 645, 525},  {"Label22", 2685, 1005, 2475}, {"Label20", 210, 1335, 4965}};
    for (const auto &label : labels) {
        auto *widget = form_->findChild<QLabel *>(QString::fromLatin1(label.name));
        QVERIFY2(widget, label.name);
        QCOMPARE(widget->geometry().right() + 1, (label.leftTwips + label.widthTwips) / 15);
        QCOMPARE(widget->y(), label.topTwips / 15);
        QVERIFY2(widget->width() >= widget->sizeHint().width(), label.name);
        QVERIFY2(widget->x() >= 0, label.name); // nothing runs off the window's left side
    }
}

void TestForm1::focusOrder()
{
    const QStringList expected{"C_Baud",   "List1",    "CProt",    "Command1", "CommProt",
                               "Command5", "Command6", "Command4", "Command7", "Command8"};
    QStringList order;
    QWidget *w = form_->ui().C_Baud;
    do {
        if (expected.contains(w->objectName()) && !order.contains(w->objectName()))
            order << w->objectName();
        w = w->nextInFocusChain();
    } while (w != form_->ui().C_Baud);
    QCOMPARE(order, expected);
}

void TestForm1::coloursAsLaidOut()
{
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    const QImage image = form_->grab().toImage();
    QCOMPARE(image.pixelColor(200, 300), QColor(0, 128, 0));     // the list's green
    QCOMPARE(image.pixelColor(5, 5), QColor(Qt::white));         // the window's white
    QCOMPARE(image.pixelColor(200, 101), QColor(192, 192, 192)); // Line1
}

// The application font is one family that can write every Persian letter the window shows,
// so no text falls back to another font (or to empty boxes) letter by letter.
void TestForm1::persianTextsAreInTheWindowFont()
{
    QVERIFY(!persianFontFamily().isEmpty());
    QCOMPARE(QApplication::font().families(), QStringList{persianFontFamily()});
    int letters = 0;
    const auto widgets = form_->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        QString text;
        if (auto *label = qobject_cast<QLabel *>(widget))
            text = label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(widget))
            text = button->text();
        const QFontMetrics metrics(widget->font());
        for (const QChar ch : std::as_const(text)) {
            if (ch.script() != QChar::Script_Arabic)
                continue;
            ++letters;
            QVERIFY2(metrics.inFont(ch), qPrintable(widget->objectName() + QLatin1Char(' ') +
                                                    QString::number(ch.unicode(), 16)));
        }
    }
    QVERIFY(letters > 100);
}

void TestForm1::labelsKeepTheLayoutsHeightAndTheirInk_data()
{
    QTest::addColumn<int>("appearance"); // of the retry panel's status line
    QTest::newRow("retry") << int(RetryAppearance::Retry);
    QTest::newRow("reset required") << int(RetryAppearance::ResetRequired);
    QTest::newRow("reset done") << int(RetryAppearance::ResetDone);
}

// Every label stands in the box the layout gives it (13 pixels a line, 16 emphasised), and its
// text's ink is whole inside: as high and as wide as the same text drawn with room around it.
void TestForm1::labelsKeepTheLayoutsHeightAndTheirInk()
{
    QFETCH(int, appearance);
    form_->setRetryAppearance(RetryAppearance(appearance));
    form_->ui().Label14->show();
    form_->ui().Frame1->show();
    form_->ui().Frame2->show();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    const auto labels = form_->findChildren<QLabel *>(QRegularExpression(QStringLiteral("^Label")));
    QCOMPARE(labels.size(), 16);
    for (QLabel *label : labels) {
        const bool emphasised = label->property("cidFont").toString() == QLatin1String("emphasis");
        QCOMPARE(label->height(), emphasised ? 16 : 13);
        const QImage image = label->grab().toImage();
        const QRect ink = inkOf(image, image.rect());
        QVERIFY2(!ink.isNull(), qPrintable(label->objectName()));
        // the same height; the width may differ by the pixel a fractional start rounds to
        const QSize free = freeLabelInk(label);
        QVERIFY2(ink.height() == free.height() && qAbs(ink.width() - free.width()) <= 1,
                 qPrintable(label->objectName() + QStringLiteral(" %1x%2 %3x%4 at %5 w%6 px%7")
                                                      .arg(ink.width())
                                                      .arg(ink.height())
                                                      .arg(free.width())
                                                      .arg(free.height())
                                                      .arg(label->x())
                                                      .arg(label->width())
                                                      .arg(label->font().pixelSize())));
    }
}

// A list row is one 13-pixel line, and every entry a run adds is whole in it; twelve rows and
// more are in view at once.
void TestForm1::listRowsKeepTheLineHeightAndTheirInk()
{
    Ui::Form1 &ui = form_->ui();
    const QStringList entries{texts::entryPleaseWait(),          texts::entrySettingProtocol(),
                              texts::reportItem(false, 8, true), texts::reportItem(true, 1, false),
                              texts::entrySettingBaudRate(),     texts::entryEnd()};
    for (const QString &entry : entries)
        form_->addListEntry(entry);
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    const QImage image = ui.List1->viewport()->grab().toImage();
    for (int row = 0; row < entries.size(); ++row) {
        const QRect rect = ui.List1->visualItemRect(ui.List1->item(row));
        QCOMPARE(rect.height(), 13);
        QCOMPARE(inkOf(image, rect).height(), freeInk(ui.List1->font(), entries[row]).height());
    }
    QVERIFY(ui.List1->viewport()->height() / 13 >= 12);
}

QTEST_MAIN(TestForm1)
#include "tst_Form1.moc"
