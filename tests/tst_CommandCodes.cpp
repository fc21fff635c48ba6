#include "config/CommandCodes.h"
#include "config/ConfigController.h"
#include "config/LinkError.h"
#include "tests/FakeForm1View.h"
#include "tests/UnitPort.h"

#include <QSignalSpy>
#include <QTest>

using namespace cid;

namespace {

// The unit's side of the baud list: the letter it takes for each rate it can set, reporting the
// letter's code - 48 once it has. The sixth entry reads "34800", as the list has always shown
// the standard 38400. The program's own list must hold exactly these rates, in this order.
const QList<std::pair<QString, char>> UnitBaudLetters{
    {"1200", 'D'},  {"2400", 'E'},  {"4800", 'F'},  {"9600", 'G'},
    {"14400", 'H'}, {"34800", 'I'}, {"57600", 'J'}, {"115200", 'K'}};

// The letter the unit takes for this rate; 0 when it takes none.
char unitLetterFor(const QString &rate)
{
    for (const auto &[known, letter] : UnitBaudLetters) {
        if (known == rate)
            return letter;
    }
    return 0;
}

} // namespace

class TestCommandCodes : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void baudListIsTheUnitsRates();
    void commandOnTheLine_data();
    void commandOnTheLine();
    void closedPortFailsAfterStoringCode();
    void receivedTextJoinsBuffer();
    void textBelowThresholdIsTakenBeforeReport();
    void floodKeepsTheNewestCharacters();

private:
    std::unique_ptr<UnitPort> port_;
    std::unique_ptr<FakeForm1View> view_;
    std::unique_ptr<ConfigController> controller_;
};

void TestCommandCodes::init()
{
    port_ = std::make_unique<UnitPort>(7);
    view_ = std::make_unique<FakeForm1View>();
    controller_ = std::make_unique<ConfigController>(*view_);
    controller_->Load();
}

void TestCommandCodes::cleanup()
{
    controller_.reset();
    view_.reset();
    port_.reset();
}

void TestCommandCodes::baudListIsTheUnitsRates()
{
    QStringList rates;
    for (const auto &[rate, letter] : UnitBaudLetters)
        rates << rate;
    QCOMPARE(baudRateTexts(), rates);
}

// Each protocol sends its digit; each rate of the program's baud list sends the letter the unit
// takes for it (a rate the unit has no letter for fails here).
void TestCommandCodes::commandOnTheLine_data()
{
    QTest::addColumn<bool>("baudRate");
    QTest::addColumn<int>("index");
    QTest::addColumn<char>("byte");
    QTest::addColumn<int>("code");
    QTest::newRow("protocol 1") << false << 0 << '1' << 1;
    QTest::newRow("protocol 6") << false << 5 << '6' << 6;
    QTest::newRow("protocol 8") << false << 7 << '8' << 8;
    const QStringList rates = baudRateTexts();
    for (int i = 0; i < rates.size(); ++i) {
        const char letter = unitLetterFor(rates[i]);
        QTest::newRow(qPrintable(rates[i])) << true << i << letter << letter - 48;
    }
}

void TestCommandCodes::commandOnTheLine()
{
    QFETCH(bool, baudRate);
    QFETCH(int, index);
    QFETCH(char, byte);
    QFETCH(int, code);
    QVERIFY2(byte != 0, "the unit takes no letter for this rate");
    QVERIFY(port_->open(controller_->MSComm1()));
    QSignalSpy writes(&controller_->MSComm1(), &SerialLink::sent);
    // What the protocol replies left: the protocol command clears it, the baud command not.
    controller_->Text1() = QStringLiteral("L");
    if (baudRate) {
        view_->baud = index;
        controller_->SendBaudCode();
        QCOMPARE(int(controller_->state().BaudCode), code);
        QCOMPARE(controller_->Text1(), QStringLiteral("L"));
    } else {
        view_->prot = index;
        controller_->SendProtCode();
        QCOMPARE(int(controller_->state().ProtCode), code);
        QVERIFY(controller_->Text1().isEmpty());
    }
    QCOMPARE(writes.count(), 200);
    for (const QList<QVariant> &write : writes)
        QCOMPARE(write.at(0).toByteArray(), QByteArray(1, byte)); // one character a write
    QCOMPARE(port_->unit().readFor(200, 30000), QByteArray(200, byte));
    QCOMPARE(port_->unit().readFor(1, 100), QByteArray()); // and nothing after them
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
    QVERIFY(port_->open(controller_->MSComm1()));
    controller_->Text1() = QStringLiteral("L");
    QVERIFY(port_->unit().write("1abcd5\r\n"));
    QTRY_COMPARE_WITH_TIMEOUT(controller_->Text1(), QStringLiteral("L1abcd5\r\n"), 30000);
}

void TestCommandCodes::textBelowThresholdIsTakenBeforeReport()
{
    QVERIFY(port_->open(controller_->MSComm1()));
    const QString first = QStringLiteral("L1abcd5\r\n");
    QVERIFY(port_->unit().write(first.toLatin1()));
    QTRY_COMPARE_WITH_TIMEOUT(controller_->Text1(), first, 30000);
    QVERIFY(port_->unit().write("L2ab")); // four characters: below the threshold of 7
    QTRY_VERIFY_WITH_TIMEOUT(controller_->MSComm1().InBufferCount() == 4, 30000);
    QCOMPARE(controller_->Text1(), first); // waiting in the link, no threshold event
    controller_->takeWaitingInput();
    QCOMPARE(controller_->Text1(), first + QStringLiteral("L2ab"));

    // More below the threshold: taken once the event loop has delivered it.
    QVERIFY(port_->unit().write("cd5"));
    QTRY_VERIFY_WITH_TIMEOUT((controller_->takeWaitingInput(),
                              controller_->Text1() == first + QStringLiteral("L2abcd5")),
                             30000);
}

// A unit that floods the line cannot grow the receive buffer past its limit; the oldest
// characters go first, so the newest replies are still there to judge.
void TestCommandCodes::floodKeepsTheNewestCharacters()
{
    QVERIFY(port_->open(controller_->MSComm1()));
    constexpr int Chunk = 4096;
    QString expected;
    for (char c = 'a'; c <= 'z'; ++c) {
        const QByteArray chunk(Chunk, c);
        QVERIFY(port_->unit().write(chunk));
        QTRY_VERIFY_WITH_TIMEOUT((controller_->takeWaitingInput(),
                                  controller_->Text1().endsWith(QString::fromLatin1(chunk))),
                                 30000);
        expected += QString::fromLatin1(chunk);
    }
    QCOMPARE(controller_->Text1().size(), ConfigController::ReceiveBufferLimit);
    QCOMPARE(controller_->Text1(), expected.last(ConfigController::ReceiveBufferLimit));
}

QTEST_GUILESS_MAIN(TestCommandCodes)
#include "tst_CommandCodes.moc"
