#include "CommandCodes.h"
#include "ConfigController.h"
#include "FakeForm1View.h"
#include "LinkError.h"
#include "PseudoTerminal.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace cid;
using cid::sim::PseudoTerminal;

class TestCommandCodes : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void protocolCodeOnTheLine_data();
    void protocolCodeOnTheLine();
    void baudCodeOnTheLine_data();
    void baudCodeOnTheLine();
    void closedPortFailsAfterStoringCode();
    void receivedTextJoinsBuffer();
    void textBelowThresholdIsTakenBeforeReport();

private:
    // The unit's end of the cable, with the controller's link open on port 7 as the dialog
    // opens it.
    void open();

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<PseudoTerminal> unit_;
    std::unique_ptr<FakeForm1View> view_;
    std::unique_ptr<ConfigController> controller_;
};

void TestCommandCodes::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    unit_ = std::make_unique<PseudoTerminal>();
    QVERIFY(unit_->linkAt(dir_->filePath(QStringLiteral("port7"))));
    view_ = std::make_unique<FakeForm1View>();
    controller_ = std::make_unique<ConfigController>(*view_);
    controller_->Load();
}

void TestCommandCodes::cleanup()
{
    controller_.reset();
    view_.reset();
    unit_.reset();
    dir_.reset();
}

void TestCommandCodes::open()
{
    SerialLink &link = controller_->MSComm1();
    link.setPortPattern(dir_->filePath(QStringLiteral("port{n}")));
    QVERIFY(link.setCommPort(7));
    QVERIFY(link.setSettings(QStringLiteral("57600,N,8,1")));
    QVERIFY(link.setRThreshold(7));
    QVERIFY(link.setPortOpen(true));
}

void TestCommandCodes::protocolCodeOnTheLine_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<char>("byte");
    QTest::addColumn<int>("code");
    QTest::newRow("protocol 1") << 0 << '1' << 1;
    QTest::newRow("protocol 6") << 5 << '6' << 6;
    QTest::newRow("protocol 8") << 7 << '8' << 8;
}

void TestCommandCodes::protocolCodeOnTheLine()
{
    QFETCH(int, index);
    QFETCH(char, byte);
    QFETCH(int, code);
    open();
    QSignalSpy writes(&controller_->MSComm1(), &SerialLink::sent);
    controller_->Text1() = QStringLiteral("old replies");
    view_->prot = index;
    controller_->SendProtCode();

    QCOMPARE(int(controller_->state().ProtCode), code);
    QVERIFY(controller_->Text1().isEmpty());
    QCOMPARE(writes.count(), 200);
    for (const QList<QVariant> &write : writes)
        QCOMPARE(write.at(0).toByteArray(), QByteArray(1, byte)); // one character a write
    QCOMPARE(unit_->readFor(200, 5000), QByteArray(200, byte));
    QCOMPARE(unit_->readFor(1, 100), QByteArray()); // and nothing after them
}

void TestCommandCodes::baudCodeOnTheLine_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<char>("byte");
    QTest::addColumn<int>("code");
    QTest::newRow("1200") << 0 << 'D' << 20;
    QTest::newRow("34800") << 5 << 'I' << 25;
    QTest::newRow("57600") << 6 << 'J' << 26;
    QTest::newRow("115200") << 7 << 'K' << 27;
}

void TestCommandCodes::baudCodeOnTheLine()
{
    QFETCH(int, index);
    QFETCH(char, byte);
    QFETCH(int, code);
    open();
    QSignalSpy writes(&controller_->MSComm1(), &SerialLink::sent);
    controller_->Text1() = QStringLiteral("L");
    view_->baud = index;
    controller_->SendBaudCode();

    QCOMPARE(int(controller_->state().BaudCode), code);
    QCOMPARE(controller_->Text1(), QStringLiteral("L")); // left for the replies that follow
    QCOMPARE(writes.count(), 200);
    QCOMPARE(unit_->readFor(200, 5000), QByteArray(200, byte));
    QCOMPARE(unit_->readFor(1, 100), QByteArray());
}

void TestCommandCodes::closedPortFailsAfterStoringCode()
{
    view_->prot = 2;
    view_->baud = 1;
    controller_->Text1() = QStringLiteral("x");
    QVERIFY_THROWS_EXCEPTION(LinkError, controller_->SendProtCode());
    QCOMPARE(int(controller_->state().ProtCode), 3);
    QVERIFY(controller_->Text1().isEmpty());
    QVERIFY_THROWS_EXCEPTION(LinkError, controller_->SendBaudCode());
    QCOMPARE(int(controller_->state().BaudCode), 21);
    QCOMPARE(int(controller_->state().Idx), 1); // stopped at the first write
}

void TestCommandCodes::receivedTextJoinsBuffer()
{
    open();
    controller_->Text1() = QStringLiteral("L");
    QVERIFY(unit_->write("1abcd5\r\n"));
    QTRY_COMPARE(controller_->Text1(), QStringLiteral("L1abcd5\r\n"));
}

void TestCommandCodes::textBelowThresholdIsTakenBeforeReport()
{
    open();
    const QString first = QStringLiteral("L1abcd5\r\n");
    QVERIFY(unit_->write(first.toLatin1()));
    QTRY_COMPARE(controller_->Text1(), first);
    QVERIFY(unit_->write("L2ab")); // four characters: below the threshold of 7
    QTest::qWait(100);
    QCOMPARE(controller_->Text1(), first);
    QVERIFY(controller_->MSComm1().InBufferCount() > 0);
    controller_->TakeWaitingInput();
    QCOMPARE(controller_->Text1(), first + QStringLiteral("L2ab"));

    // Straight from the system, before the event loop has seen it.
    QVERIFY(unit_->write("cd5"));
    QTRY_VERIFY((controller_->TakeWaitingInput(),
                 controller_->Text1() == first + QStringLiteral("L2abcd5")));
}

QTEST_GUILESS_MAIN(TestCommandCodes)
#include "tst_CommandCodes.moc"
