/*
 * Drives the port dialog Form2 as an operator would, by setting the port text and pressing its
 * buttons, and checks what is stored, opened, reported and shown. Each test gets a temporary
 * folder in which the links port1, port2 and so on stand for serial devices, with a PseudoTerminal
 * behind a link when a unit is to answer. Most tests build the dialog through openDialog(), whose
 * loader makes the main window Form1 on first demand and whose sink collects messages in place of
 * a modal box. A successful OK stores the text, opens the port, shows the main window and lets the
 * dialog vanish; a failed one leaves it open with a message. The last tests go through ModMain and
 * Session instead, to cover the traffic log and the icon.
 */
#include "common/OutsideText.h"
#include "config/Texts.h"
#include "sim/PseudoTerminal.h"
#include "tests/PersianDetailTexts.h"
#include "tests/UnitPort.h"
#include "ui_Form2.h"
#include "windows/Form1.h"
#include "windows/Form2.h"
#include "windows/ModMain.h"
#include "windows/Module1.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

using namespace cid;
using cid::sim::PseudoTerminal;

namespace {

struct Message {
    QString text;
    QString detail;
};

} // namespace

class TestForm2 : public QObject {
    Q_OBJECT
private slots:
    // Runs once, before the first test, so that windows made later already get the
    // application-wide look.
    void initTestCase() { applyApplicationLook(); }
    void init();
    void cleanup();

    void showsStoredPortText_data();
    void showsStoredPortText();
    void okOpensPortAndHandsOver_data();
    void okOpensPortAndHandsOver();
    void failedOkKeepsDialogOpen_data();
    void failedOkKeepsDialogOpen();
    void okAgainWorksOnceTheUnitIsThere();
    void failedSaveIsToldAndThePortOpensAllTheSame();
    void withoutAHomeTheDialogSaysNothingIsStored();
    void enterInPortBoxPressesOk_data();
    void enterInPortBoxPressesOk();
    void detailListsThePresentPorts();
    void firstActivationLoadsMainWindowOnce();
    void exitEndsAtOnce();
    void failureUsesAttentionBox();
    void outsideTextInTheMessageBoxIsShownAsItReads_data();
    void outsideTextInTheMessageBoxIsShownAsItReads();
    void layoutAndFocus();
    void trafficLogFollowsTheWindow();
    void failingLogIsToldOnceOverTheWindow();
    void programIconFollowsTheDialog();

private:
    Form2 &openDialog();
    // The settings file in the first of the two folders handed to SettingsFile; the second is the
    // per-user folder.
    QString settingsPath() const { return dir_->filePath(QStringLiteral("Setting.ini")); }
    QByteArray settingsBytes() const;

    // Must outlive both windows, since the port links and the settings file lie inside it.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<Form1> form1_;
    // A guarded pointer, because the dialog disappears by itself after a successful OK. It then
    // turns null, which the tests wait for, and cleanup() can still delete it without harm.
    QPointer<Form2> form2_;
    // Counts main windows made by the loader in openDialog(); a call that finds one already there
    // does not add to it.
    int loads_ = 0;
    int exits_ = 0;
    QList<Message> messages_;
};

// Qt Test calls this before each data row, not just before each test function, so no row sees a
// settings file or port link left by another. PortNumber is reset as well because it belongs to
// Module1 and would otherwise carry over from the test before.
void TestForm2::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    loads_ = exits_ = 0;
    messages_.clear();
    Module1::PortNumber = 0;
}

// The order matters: the dialog goes first because its loader refers to form1_, then the main
// window with its port, and last the folder that holds the port links. Deleting form2_ does
// nothing if the dialog is already gone.
void TestForm2::cleanup()
{
    delete form2_;
    form1_.reset();
    dir_.reset();
}

// Makes the dialog without showing it, so a test can look at it before its first activation or
// swap the sink. The settings file must be written before this call for the dialog to start with
// its text.
Form2 &TestForm2::openDialog()
{
    // Hands out a reference while form1_ keeps ownership, so the main window stays alive after the
    // dialog has vanished.
    auto loader = [this]() -> Form1 & {
        if (!form1_) {
            ++loads_;
            form1_ = std::make_unique<Form1>();
            // Port numbers become names in the temporary folder, for example 7 becomes port7, so a
            // test never touches a real serial device.
            form1_->controller().MSComm1().setPortPattern(
                dir_->filePath(QStringLiteral("port{n}")));
        }
        return *form1_;
    };
    form2_ = new Form2(SettingsFile(dir_->path(), dir_->filePath(QStringLiteral("user"))), loader);
    // Without a sink a failure opens a modal message box, and the click that caused it would not
    // return until someone closed the box.
    form2_->messages().setSink([this](const QString &text, const QString &detail) {
        messages_.append({text, detail});
    });
    // Replaces the real exit, so that pressing Exit is counted and the test run goes on.
    form2_->setExitHandler([this] { ++exits_; });
    return *form2_;
}

// A file that is missing or cannot be opened gives an empty array, the same as an empty file.
// Tests that must tell these apart check for the file itself.
QByteArray TestForm2::settingsBytes() const
{
    QFile file(settingsPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestForm2::showsStoredPortText_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("shown");
    // A null array means that no file is written at all; an empty but non-null one would create an
    // empty file.
    QTest::newRow("no settings file") << QByteArray() << "1";
    QTest::newRow("stored with blanks") << QByteArray("[Setting]\nCallerIDPort=  12 \n") << "12";
    QTest::newRow("letters come back") << QByteArray("[Setting]\nCallerIDPort=abc\n") << "abc";
    // The length is given because the text begins with a zero byte; without it the array would be
    // empty.
    QTest::newRow("binary junk") << QByteArray("\x00\x01\xff[\n=\x00", 7) << "1";
    QTest::newRow("no section") << QByteArray("CallerIDPort=4\n") << "1";
    // Over-long input on both sides of the section header: a first line of 1,048,576 bytes must
    // not hide the section after it, and a value of the same length is cut to its first 254
    // characters.
    QTest::newRow("1 MB lines") << QByteArray(1 << 20, 'x') +
                                       "\n[Setting]\nCallerIDPort=" + QByteArray(1 << 20, '6') +
                                       "\n"
                                << QString(254, QLatin1Char('6'));
    // A marker, not file content: the test makes a folder named Setting.ini when it meets this
    // text.
    QTest::newRow("directory in its place") << QByteArray("<dir>") << "1";
}

void TestForm2::showsStoredPortText()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, shown);
    if (content == "<dir>") {
        QVERIFY(QDir().mkpath(settingsPath()));
    } else if (!content.isNull()) {
        QFile file(settingsPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    Form2 &dialog = openDialog();
    QCOMPARE(dialog.ui().TPort->text(), shown);
    QCOMPARE(dialog.PortText(), shown);
    // The dialog has not been shown yet, so reading the stored text must not depend on activation.
    QVERIFY(!dialog.Activated());
}

// Each row pairs a typed text with the port it must select. A half goes to the even neighbour, so
// 6.5 gives 6; &H0C is hexadecimal and gives 12; a leading COM is accepted in upper, lower or
// mixed case; and letters after the number are ignored, so " 3 rd port" gives 3.
void TestForm2::okOpensPortAndHandsOver_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("port");
    QTest::newRow("7") << "7" << 7;
    QTest::newRow("Persian 7") << QString::fromUtf8("۷") << 7;
    QTest::newRow("6.5 rounds to even") << "6.5" << 6;
    QTest::newRow("hex") << "&H0C" << 12;
    QTest::newRow("trailing letters") << " 3 rd port" << 3;
    QTest::newRow("COM7 as on Windows") << "COM7" << 7;
    QTest::newRow("com7") << "com7" << 7;
    QTest::newRow("Com 12 with blanks") << " Com 12" << 12;
    QTest::newRow("COM and a Persian digit") << QString::fromUtf8("COM۷") << 7;
}

void TestForm2::okOpensPortAndHandsOver()
{
    QFETCH(QString, typed);
    QFETCH(int, port);
    PseudoTerminal unit;
    // The link exists only under the expected number. If the text were read as some other port,
    // the dialog would find no device there and report a failure.
    QVERIFY(unit.linkAt(dir_->filePath(QStringLiteral("port%1").arg(port))));

    Form2 &dialog = openDialog();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.ui().TPort->setText(typed);
    QTest::mouseClick(dialog.ui().Command1, Qt::LeftButton);

    // The description has its own check for an empty list because it may be evaluated even when
    // the condition holds, and messages_[0] would then be out of range.
    QVERIFY2(messages_.isEmpty(), messages_.isEmpty() ? "" : qPrintable(messages_[0].detail));
    // stored exactly as typed, COM and all
    QCOMPARE(settingsBytes(), QByteArray("[Setting]\nCallerIDPort=") + typed.toUtf8() + "\n");
    // QCOMPARE wants the same type on both sides, hence the conversion.
    QCOMPARE(int(Module1::PortNumber), port);
    QVERIFY(form1_);
    SerialLink &link = form1_->controller().MSComm1();
    QVERIFY(link.PortOpen());
    QCOMPARE(link.CommPort(), port);
    // The receive threshold takes the port number too, so port 12 waits for 12 bytes.
    QCOMPARE(link.RThreshold(), port);
    QCOMPARE(link.Handshaking(), 0);
    verifyUnitLineSettings(unit);

    QVERIFY(form1_->isVisible());
    // The dialog goes away while the event loop runs, so this has to wait. From here on the
    // reference named dialog refers to a destroyed object and must not be used.
    QTRY_VERIFY_WITH_TIMEOUT(form2_.isNull(), 30000); // the dialog is gone for good
    QCOMPARE(loads_, 1);
}

// The rows fall into two groups by what happens to PortNumber, which starts at 9. Text that is not
// a number gives 0, and a number in range is kept even if no device answers, as with 5. A number
// outside the range leaves the earlier 9 alone: -1, 256, and 255.5, which rounds to 256.
void TestForm2::failedOkKeepsDialogOpen_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("portNumber");     // PortNumber afterwards
    QTest::addColumn<QString>("detailPart"); // what the Persian detail names
    QTest::addColumn<QString>("cause");      // and the words it uses for the cause
    // The message has a place for the quoted text, so it cannot be searched for as it stands.
    // Sections count from 0, so 1 to 3 takes its second to fourth words.
    const QString notAPort = texts::detail::notAPortNumber().section(QLatin1Char(' '), 1, 3);
    const QString noDevice = texts::detail::deviceNotFound();
    QTest::newRow("letters select port 0") << "abc" << 0 << "abc" << notAPort;
    // The quotation is empty, but its marks and the pair of isolates around it are still there.
    QTest::newRow("empty box") << "" << 0 << "«\u2066\u2069»" << notAPort;
    QTest::newRow("0") << "0" << 0 << "«\u20660\u2069»" << notAPort;
    QTest::newRow("no device at port 5") << "5" << 5 << "port5" << noDevice;
    QTest::newRow("COM5 is port 5") << "com5" << 5 << "port5" << noDevice;
    QTest::newRow("negative") << "-1" << 9 << "-1" << notAPort;
    QTest::newRow("above 255") << "256" << 9 << "256" << notAPort;
    QTest::newRow("COM256") << "COM256" << 9 << "COM256" << notAPort;
    QTest::newRow("rounds above 255") << "255.5" << 9 << "255.5" << notAPort;
    // The detail quotes the first 40 characters and an ellipsis, so a huge text cannot blow up the
    // message box.
    QTest::newRow("10,000 characters") << QString(10000, QLatin1Char('9')) << 9
                                       << QString(40, QLatin1Char('9')) + "\u2026" << notAPort;
    // Shown as escapes: text from outside never holds a control character in a window either.
    QTest::newRow("control characters")
        << QString::fromUtf8("\x01\x02\x7f\t") << 0 << "\\x01\\x02\\x7f\\x09" << notAPort;
    // COM counts as a prefix only at the start of the text; here the text starts with a word, so
    // the 3 in it is not taken as the port.
    QTest::newRow("mixed scripts") << QString::fromUtf8("پورت ۳ COM3") << 0 << "COM3" << notAPort;
}

void TestForm2::failedOkKeepsDialogOpen()
{
    QFETCH(QString, typed);
    QFETCH(int, portNumber);
    QFETCH(QString, detailPart);
    QFETCH(QString, cause);
    Module1::PortNumber = 9; // an earlier choice
    Form2 &dialog = openDialog();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.ui().TPort->setText(typed);
    QTest::mouseClick(dialog.ui().Command1, Qt::LeftButton);

    QCOMPARE(messages_.size(), 1);
    QCOMPARE(messages_[0].text, texts::portDialogFailure());
    QVERIFY2(messages_[0].detail.contains(detailPart), qPrintable(messages_[0].detail));
    QVERIFY2(messages_[0].detail.contains(cause), qPrintable(messages_[0].detail));
    QVERIFY(!messages_[0].detail.contains(QStringLiteral("ttyUSB0"))); // never port 1's device
    QVERIFY(form2_);
    QVERIFY(dialog.isVisible());
    // The operator's text stays in the box to be corrected, even when it is 10,000 characters
    // long.
    QCOMPARE(dialog.ui().TPort->text(), typed);
    QCOMPARE(int(Module1::PortNumber), portNumber);
    // The text is stored even though OK failed. Only the start is compared, because the rest
    // depends on the row.
    QVERIFY(settingsBytes().startsWith("[Setting]\nCallerIDPort="));
    // The main window may or may not have been loaded by now; if it was, it must have stayed
    // hidden with its port closed.
    if (form1_) {
        QVERIFY(!form1_->isVisible());
        QVERIFY(!form1_->controller().MSComm1().PortOpen());
    }
}

void TestForm2::okAgainWorksOnceTheUnitIsThere()
{
    Form2 &dialog = openDialog();
    dialog.show();
    dialog.ui().TPort->setText(QStringLiteral("4"));
    // No link named port4 exists yet, so this first press fails and leaves the dialog in place for
    // the second one.
    dialog.ui().Command1->click();
    QCOMPARE(messages_.size(), 1);
    QVERIFY(form2_);

    PseudoTerminal unit;
    QVERIFY(unit.linkAt(dir_->filePath(QStringLiteral("port4"))));
    dialog.ui().Command1->click();
    // Still the one message from the first press: the second added none.
    QCOMPARE(messages_.size(), 1);
    QVERIFY(form1_->controller().MSComm1().PortOpen());
    QTRY_VERIFY_WITH_TIMEOUT(form2_.isNull(), 30000);
}

// Neither place can take the text: a folder stands where Setting.ini should be, and a file
// where the per-user folder should be. The dialog says so on standard error and goes on.
void TestForm2::failedSaveIsToldAndThePortOpensAllTheSame()
{
    PseudoTerminal unit;
    QVERIFY(unit.linkAt(dir_->filePath(QStringLiteral("port4"))));
    QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("Setting.ini")));
    // Opening the file creates it at once. The per-user folder is then asked for at blocker/user,
    // below a plain file, where no folder can be made.
    QFile blocker(dir_->filePath(QStringLiteral("blocker")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    // Declared before the dialog so that it is destroyed after it; the dialog's loader holds a
    // reference to it.
    Form1 form1;
    form1.controller().MSComm1().setPortPattern(dir_->filePath(QStringLiteral("port{n}")));
    Form2 dialog(SettingsFile(dir_->path(), dir_->filePath(QStringLiteral("blocker/user"))),
                 [&form1]() -> Form1 & { return form1; });
    dialog.messages().setSink([this](const QString &text, const QString &detail) {
        messages_.append({text, detail});
    });
    dialog.ui().TPort->setText(QStringLiteral("4"));
    // Expected warnings must be announced before the press that causes them, and one that never
    // comes fails the test. There are three: one for each refused place and one for the overall
    // result.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                           "^cid-setup: cannot store the port text in "
                                           ".*/Setting\\.ini: it is not a plain file$")));
    // The reason after the path is left open, as its wording is not what this test is about.
    QTest::ignoreMessage(
        QtWarningMsg,
        QRegularExpression(QStringLiteral(
            "^cid-setup: cannot store the port text in .*/blocker/user/Setting\\.ini: .+")));
    QTest::ignoreMessage(QtWarningMsg, "cid-setup: the port text was not stored");
    dialog.ui().Command1->click();
    // A failed save goes to standard error alone, never to the message box, because the port
    // itself did open.
    QVERIFY(messages_.isEmpty());
    QVERIFY(form1.controller().MSComm1().PortOpen());
    form1.controller().MSComm1().setPortOpen(false);
}

// No absolute HOME, so no per-user file, and the place beside the program refused (a folder
// stands where Setting.ini should be): the dialog says the text was not stored, writes nothing
// anywhere else (the working folder least of all), and opens the port all the same.
void TestForm2::withoutAHomeTheDialogSaysNothingIsStored()
{
    PseudoTerminal unit;
    QVERIFY(unit.linkAt(dir_->filePath(QStringLiteral("port4"))));
    QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("Setting.ini")));
    QTemporaryDir work;
    const QString before = QDir::currentPath();
    // An empty working folder makes a stray file visible: a path built from the empty per-user
    // folder could end up here.
    QVERIFY(QDir::setCurrent(work.path()));
    Form1 form1;
    form1.controller().MSComm1().setPortPattern(dir_->filePath(QStringLiteral("port{n}")));
    // The empty second path stands for a missing home folder.
    Form2 dialog(SettingsFile(dir_->path(), QString()), [&form1]() -> Form1 & { return form1; });
    dialog.ui().TPort->setText(QStringLiteral("4"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                           "^cid-setup: cannot store the port text in "
                                           ".*/Setting\\.ini: it is not a plain file$")));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral(
                             "^cid-setup: cannot store the port text in the per-user file: "
                             "there is no home folder .+")));
    QTest::ignoreMessage(QtWarningMsg, "cid-setup: the port text was not stored");
    dialog.ui().Command1->click();
    // Put back before the checks below, because a failed check returns at once and later tests
    // would then run in a folder that has been removed.
    QVERIFY(QDir::setCurrent(before));
    // Hidden entries are included, so a dot file would be noticed as well.
    QCOMPARE(QDir(work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
    QVERIFY(form1.controller().MSComm1().PortOpen());
    form1.controller().MSComm1().setPortOpen(false);
}

void TestForm2::enterInPortBoxPressesOk_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
}

// Typing the number and pressing Enter, without reaching for the mouse, is OK.
void TestForm2::enterInPortBoxPressesOk()
{
    QFETCH(int, key);
    PseudoTerminal unit;
    QVERIFY(unit.linkAt(dir_->filePath(QStringLiteral("port6"))));
    Form2 &dialog = openDialog();
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    // Key presses and focus depend on the window being active, not merely visible.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    dialog.ui().TPort->setFocus();
    // With nothing stored the box starts with 1, and a typed 6 would be added to it instead of
    // replacing it.
    dialog.ui().TPort->clear();
    QTest::keyClicks(dialog.ui().TPort, QStringLiteral("6"));
    QTest::keyClick(dialog.ui().TPort, Qt::Key(key));
    QVERIFY(messages_.isEmpty());
    QCOMPARE(int(Module1::PortNumber), 6);
    QVERIFY(form1_ && form1_->controller().MSComm1().PortOpen());
    QTRY_VERIFY_WITH_TIMEOUT(form2_.isNull(), 30000);
}

// The detail under the message lists the ports that are there, each with the number that
// opens it, so the operator can type the right one at once.
void TestForm2::detailListsThePresentPorts()
{
    Form2 &dialog = openDialog();
    dialog.show();
    dialog.ui().TPort->setText(QStringLiteral("9"));
    dialog.ui().Command1->click(); // loads the main window; nothing answers there
    SerialLink &link = form1_->controller().MSComm1();
    // With no pattern the built-in rule applies, under which port 9 is /dev/ttyUSB8. The press
    // above had to come first, because the main window that owns the link is made on demand.
    link.setPortPattern({}); // the rule, over a fixed list of present ports
    link.setPortSource([] {
        return QList<PresentPort>{{QStringLiteral("/dev/ttyUSB1"),
                                   {},
                                   QStringLiteral("FTDI"),
                                   QStringLiteral("FT232R"),
                                   QStringLiteral("A12345")},
                                  {QStringLiteral("/dev/ttyACM0"), {}, {}, {}, {}}};
    });
    // Drops the message from the first press, so that the count below is for the second alone.
    messages_.clear();
    dialog.ui().Command1->click();
    QCOMPARE(messages_.size(), 1);
    const QString detail = messages_[0].detail;
    // The number is one more than the device's own: typed 9 names ttyUSB8, and the present ttyUSB1
    // is offered as 2.
    QVERIFY2(detail.contains(QStringLiteral("/dev/ttyUSB8")), qPrintable(detail));
    QVERIFY(detail.contains(texts::detail::deviceNotFound()));
    QVERIFY(detail.contains(texts::detail::present()));
    // The device entry and its serial number are isolated separately, so these left-to-right
    // pieces keep their order inside the Persian sentence.
    QVERIFY2(detail.contains(QStringLiteral("\u20662 = /dev/ttyUSB1, FTDI FT232R\u2069، ") +
                             texts::detail::serialNumber() + QStringLiteral(" \u2066A12345\u2069")),
             qPrintable(detail));
    // A port with no further details ends right after its device path, with no stray comma or
    // serial number label.
    QVERIFY(detail.contains(QStringLiteral("\u20661 = /dev/ttyACM0\u2069")));
}

void TestForm2::firstActivationLoadsMainWindowOnce()
{
    Form2 &dialog = openDialog();
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QTRY_VERIFY_WITH_TIMEOUT(dialog.Activated(), 30000);
    QCOMPARE(loads_, 1);
    QVERIFY(form1_ && !form1_->isVisible()); // loaded, still hidden

    // Another window takes the activation and gives it back, so the dialog is activated a second
    // time. No second main window may be made for that.
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QCOMPARE(loads_, 1);
}

void TestForm2::exitEndsAtOnce()
{
    Form2 &dialog = openDialog();
    dialog.show();
    // Differs from the default, so that a save on exit would leave a trace.
    dialog.ui().TPort->setText(QStringLiteral("3"));
    QTest::mouseClick(dialog.ui().Command2, Qt::LeftButton);
    QCOMPARE(exits_, 1);
    QVERIFY(!QFile::exists(settingsPath())); // nothing written
    QVERIFY(messages_.isEmpty());
}

void TestForm2::failureUsesAttentionBox()
{
    Form2 &dialog = openDialog();
    dialog.messages().setSink({}); // the real message box
    dialog.show();
    dialog.ui().TPort->setText(QStringLiteral("0"));
    QString title, text, detail;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    QString caption;
    bool captionInside = false;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    // Must be set before the press: the message box blocks inside click(), and the timer fires in
    // the box's own event loop. Values are copied out because the box no longer exists when
    // click() returns.
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        title = box->windowTitle();
        text = box->text();
        detail = box->informativeText();
        icon = box->icon();
        buttons = int(box->buttons().size());
        direction = box->layoutDirection();
        QAbstractButton *ok = box->buttons().value(0);
        QVERIFY(ok);
        caption = ok->text();
        // the caption's ink lies inside the button, clear of its frame
        const QRect ink = ok->fontMetrics().boundingRect(caption);
        // Asks for at least 8 pixels of width beyond the text, and a button no lower than its
        // preferred height.
        captionInside = ink.width() + 8 <= ok->width() && ok->height() >= ok->sizeHint().height();
        QTest::keyClick(ok, Qt::Key_Space); // the Persian OK closes the box
    });
    dialog.ui().Command1->click();
    QCOMPARE(title, QString::fromUtf8("توجه"));
    QCOMPARE(text, QString::fromUtf8("دسترسي به پورت تعيين شده امکان پذير نيست"));
    // 0 is refused as a port number, and the detail quotes it between isolates.
    QVERIFY(detail.contains(texts::detail::notAPortNumber().arg(QStringLiteral("\u20660\u2069"))));
    QCOMPARE(icon, QMessageBox::Information);
    QCOMPARE(buttons, 1);
    QCOMPARE(caption, QString::fromUtf8("تاييد"));
    QVERIFY(captionInside);
    QCOMPARE(direction, Qt::RightToLeft);
    QVERIFY(form2_ && dialog.isVisible());
}

// A port text from a Setting.ini that came with the copy reaches the message box as the program
// shows outside text: no control character, no directional control of its own (the detail keeps
// only its own isolates, as many as for a plain text), and markup shown as it reads, never drawn.
void TestForm2::outsideTextInTheMessageBoxIsShownAsItReads_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown"); // what the detail quotes of it
    // Only the escape and bell characters are replaced; the printable rest of each sequence stays
    // readable.
    QTest::newRow("terminal controls")
        << QStringLiteral("\x1b]0;pwn\x07\x1b[31mRED") << "\\x1b]0;pwn\\x07\\x1b[31mRED";
    QTest::newRow("directional controls") << QStringLiteral("z\u202e\u2028\u2067\u2069\u200f\u061c")
                                          << "z\\u202e\\u2028\\u2067\\u2069\\u200f\\u061c";
    QTest::newRow("markup") << QStringLiteral("<a href=\"file:///etc\">x</a>")
                            << "<a href=\"file:///etc\">x</a>";
}

void TestForm2::outsideTextInTheMessageBoxIsShownAsItReads()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    // The message box for a stored text, and its labels' formats.
    const auto boxFor = [this](const QString &text, QList<Qt::TextFormat> *formats) {
        // Qt Test sets up once per row, but this row needs two dialogs in turn. Calling cleanup()
        // and init() by hand gives each its own folder and settings file.
        cleanup();
        init();
        QFile file(settingsPath());
        if (!file.open(QIODevice::WriteOnly) ||
            file.write("[Setting]\nCallerIDPort=" + text.toUtf8() + "\n") < 0)
            return QString();
        // Closed before the dialog is made, so that the buffered text is in the file when it is
        // read.
        file.close();
        Form2 &dialog = openDialog();
        dialog.messages().setSink({}); // the real message box
        dialog.show();
        QString detail;
        QTimer::singleShot(0, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            detail = box->text() + QLatin1Char('\n') + box->informativeText();
            for (const QLabel *label : box->findChildren<QLabel *>())
                *formats << label->textFormat();
            // Closes the box and thereby lets the press below return.
            box->accept();
        });
        dialog.ui().Command1->click();
        return detail;
    };
    QList<Qt::TextFormat> formats, plainFormats;
    const QString detail = boxFor(stored, &formats);
    // A harmless text that also fails as a port number, to find out how many isolates the detail
    // has by itself.
    const QString plain = boxFor(QStringLiteral("x"), &plainFormats);
    // Empty if the settings file could not be written or no box appeared; the loops below would
    // then pass with nothing to look at.
    QVERIFY(!detail.isEmpty());
    QVERIFY2(detail.contains(shown), qPrintable(detail));
    for (const QChar c : detail) {
        // Isolates are let through here because the detail adds its own, and a single character
        // does not show whose it is. The counts below settle that: a U+2069 let through from the
        // stored text would make one more than for the plain x.
        const bool isolate = c == u'\u2066' || c == u'\u2069';
        QVERIFY2(c == QLatin1Char('\n') || c.category() != QChar::Other_Control,
                 qPrintable(detail));
        QVERIFY2(isolate || !isDirectionalControl(c.unicode()), qPrintable(detail));
    }
    QCOMPARE(detail.count(u'\u2066'), plain.count(u'\u2066'));
    QCOMPARE(detail.count(u'\u2069'), plain.count(u'\u2069'));
    QVERIFY(!formats.isEmpty());
    for (const Qt::TextFormat format : formats)
        QCOMPARE(format, Qt::PlainText);
}

void TestForm2::layoutAndFocus()
{
    Form2 &dialog = openDialog();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.windowTitle(), QString::fromUtf8("نيوارو"));
    QCOMPARE(dialog.size(), QSize(246, 136));
    QVERIFY(!(dialog.windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(!(dialog.windowFlags() & Qt::WindowMinMaxButtonsHint));
    Ui::Form2 &ui = dialog.ui();
    QCOMPARE(ui.TPort->geometry(), QRect(64, 51, 58, 19));
    QCOMPARE(ui.Command1->geometry(), QRect(132, 99, 89, 25));
    QCOMPARE(ui.Command2->geometry(), QRect(26, 100, 89, 25));
    // The sums are divided by 15 to give pixels, 3540 / 15 = 236 here and 2805 / 15 = 187 below.
    // QRect::right() is one less than left plus width, hence the + 1.
    QCOMPARE(ui.Label2->geometry().right() + 1, (180 + 3360) / 15);
    QCOMPARE(ui.Label6->geometry().right() + 1, (1935 + 870) / 15);
    QVERIFY(ui.Label2->font().bold());
    // In a right-to-left layout Qt mirrors a plain AlignRight to the left; AlignAbsolute keeps the
    // number at the physical right.
    QCOMPARE(ui.TPort->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight | Qt::AlignAbsolute);

    // The focus starts on OK, and Tab then leads to the port box and on to Exit.
    QCOMPARE(QApplication::focusWidget(), ui.Command1);
    QCOMPARE(ui.Command1->nextInFocusChain(), ui.TPort);
    QCOMPARE(ui.TPort->nextInFocusChain(), ui.Command2);

    const QImage image = dialog.grab().toImage();
    QCOMPARE(image.pixelColor(5, 88), QColor(128, 128, 128)); // the grey line
    QCOMPARE(image.pixelColor(5, 5), QColor(Qt::white));
    // Near the left edge of the box, where the right-aligned number does not cover the background.
    QCOMPARE(image.pixelColor(ui.TPort->x() + 5, ui.TPort->y() + 9), QColor(255, 255, 128));
}

// The program as started: the log named on the command line records the window's traffic.
void TestForm2::trafficLogFollowsTheWindow()
{
    PseudoTerminal unit;
    QVERIFY(unit.linkAt(dir_->filePath(QStringLiteral("port3"))));
    const QString log = dir_->filePath(QStringLiteral("traffic.log"));
    ProgramOptions options;
    options.portPattern = dir_->filePath(QStringLiteral("port{n}"));
    options.logPath = log;
    // Declared before the program that uses it, so that it is destroyed afterwards.
    Session session(options);
    // An empty text means the log could be opened.
    QCOMPARE(session.openLog(), QString());
    ModMain program(SettingsFile(dir_->path(), dir_->filePath(QStringLiteral("user"))), session);
    program.Main();
    program.form2()->ui().TPort->setText(QStringLiteral("3"));
    program.form2()->ui().Command1->click();
    QVERIFY(program.form1()->controller().MSComm1().PortOpen());
    // ExitProgram() below would otherwise really end the process, and the test with it.
    program.form1()->controller().setExitHandler([] {});
    // Five bytes, above the threshold of 3 that port 3 sets, so the data is delivered.
    QVERIFY(unit.write("L1abc"));
    QTRY_COMPARE_WITH_TIMEOUT(program.form1()->controller().Text1(), QStringLiteral("L1abc"),
                              30000);
    program.form1()->controller().ExitProgram();

    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 4); // open, received, close, and the end of the last line
    // Only line ends are compared, which leaves what stands before them open.
    QVERIFY(lines[0].endsWith(QStringLiteral(" open %1 port 3 57600,N,8,1 threshold 3")
                                  .arg(dir_->filePath(QStringLiteral("port3")))));
    QVERIFY(lines[1].endsWith(QStringLiteral(" rx 5 4c 31 61 62 63 |L1abc|")));
    QVERIFY(lines[2].endsWith(QStringLiteral(" close")));
}

// A traffic log whose writes fail (here standard error on /dev/full) is told once, over the
// window in front, and the program goes on.
void TestForm2::failingLogIsToldOnceOverTheWindow()
{
    PseudoTerminal unit;
    QVERIFY(unit.linkAt(dir_->filePath(QStringLiteral("port3"))));
    ProgramOptions options;
    options.portPattern = dir_->filePath(QStringLiteral("port{n}"));
    // A dash sends the log to standard error, which this test can redirect.
    options.logPath = QStringLiteral("-");
    Session session(options);
    // Opened while standard error still works, so that the failure comes from writing and not from
    // opening.
    QCOMPARE(session.openLog(), QString());
    ModMain program(SettingsFile(dir_->path(), dir_->filePath(QStringLiteral("user"))), session);
    program.Main();
    QStringList told;
    const auto sink = [&told](const QString &text, const QString &) {
        told << text;
    };
    // The same sink serves the dialog here and the main window later, so told holds the messages
    // of both and shows that the failure is reported once in total.
    program.form2()->messages().setSink(sink);

    // Keeps the real standard error for later. Each write to /dev/full fails as if the disk had no
    // room left.
    const int savedError = ::dup(STDERR_FILENO);
    const int full = ::open("/dev/full", O_WRONLY);
    QVERIFY(savedError >= 0 && full >= 0);
    ::dup2(full, STDERR_FILENO);
    program.form2()->ui().TPort->setText(QStringLiteral("3"));
    program.form2()->ui().Command1->click(); // "open" is the first line that fails
    Form1 *form1 = program.form1();
    form1->messages().setSink(sink);
    form1->controller().setExitHandler([] {});
    QVERIFY(unit.write("L1 PR=1\r\n"));
    QTRY_VERIFY_WITH_TIMEOUT(!form1->controller().Text1().isEmpty(),
                             30000); // another line that fails
    // Closing the port is logged as well, so this comes before standard error is put back; it is
    // one more failure that must stay silent.
    form1->controller().ExitProgram();
    ::dup2(savedError, STDERR_FILENO);
    ::close(savedError);
    ::close(full);

    QCOMPARE(told, QStringList{texts::logNotWritten()});
    QVERIFY(session.logFailed());
}

// The program's icon is set once the dialog is on its way to the screen, in all its sizes.
void TestForm2::programIconFollowsTheDialog()
{
    // The icon belongs to the application and may be left from an earlier test that ran the
    // program; without this the wait below could succeed at once.
    QApplication::setWindowIcon(QIcon());
    Session session(ProgramOptions{});
    ModMain program(SettingsFile(dir_->path(), dir_->filePath(QStringLiteral("user"))), session);
    program.Main();
    QVERIFY(program.form2()->isVisible());
    // The icon comes later than Main(), from the event loop, while the dialog is already visible.
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::windowIcon().isNull(), 30000);
    const QList<QSize> expected{{16, 16}, {24, 24}, {32, 32}, {48, 48},
                                {64, 64}, {72, 72}, {96, 96}, {128, 128}};
    QCOMPARE(QApplication::windowIcon().availableSizes(), expected);
    // A window without an icon of its own reports the application's, so both give the same sizes
    // in the same order.
    QCOMPARE(program.form2()->windowIcon().availableSizes(), expected);
}

// Supplies main() with a QApplication. The .moc include after it is needed because a class with
// Q_OBJECT is declared in a .cpp file; its test slots are found through the code in there.
QTEST_MAIN(TestForm2)
#include "tst_Form2.moc"
