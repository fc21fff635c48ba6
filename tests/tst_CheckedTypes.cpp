/*
 * Checks that values and indexes outside their range throw RangeError instead of wrapping, and
 * that a fresh ConfigState starts with zeros and cleared flags. Each test builds its own objects,
 * so none depends on another having run; the _data slot feeds its rows to the test of the same
 * name.
 */
#include "config/CheckedTypes.h"
#include "config/ConfigState.h"

#include <QTest>

using namespace cid;

class TestCheckedTypes : public QObject {
    Q_OBJECT
private slots:
    void byteRejectsWhatLeavesItsRange_data();
    void byteRejectsWhatLeavesItsRange();
    void byteIncrementStopsAt255();
    void arrayIndexesRunFrom0To8();
    void flagIsMinusOneOrZero();
    void stateStartsZeroed();
};

// Plain truncation to eight bits would turn 256 and 65536 into 0, and -1 into 255, so these rows
// show up any silent wrapping.
void TestCheckedTypes::byteRejectsWhatLeavesItsRange_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("fits");
    QTest::newRow("0") << 0 << true;
    QTest::newRow("255") << 255 << true;
    QTest::newRow("256") << 256 << false;
    QTest::newRow("-1") << -1 << false;
    QTest::newRow("65536") << 65536 << false;
}

void TestCheckedTypes::byteRejectsWhatLeavesItsRange()
{
    QFETCH(int, value);
    QFETCH(bool, fits);
    Byte b = 7;
    if (fits) {
        b = value;
        QCOMPARE(int(b), value);
    } else {
        QVERIFY_THROWS_EXCEPTION(RangeError, b = value);
        QCOMPARE(int(b), 7); // a failed store keeps the old value
    }
}

void TestCheckedTypes::byteIncrementStopsAt255()
{
    // The first step reaches 255; the second throws and must leave 255 in place.
    Byte b = 254;
    ++b;
    QCOMPARE(int(b), 255);
    QVERIFY_THROWS_EXCEPTION(RangeError, ++b);
    QCOMPARE(int(b), 255);
    Byte zero;
    QVERIFY_THROWS_EXCEPTION(RangeError, --zero);
}

void TestCheckedTypes::arrayIndexesRunFrom0To8()
{
    LineArray<Byte> values;
    // Both ends are valid, nine slots in all, so line numbers 1 to 8 index directly.
    values[0] = 1;
    values[8] = 2;
    QCOMPARE(int(values[0]), 1);
    QCOMPARE(int(values[8]), 2);
    QVERIFY_THROWS_EXCEPTION(RangeError, values[9] = 3);
    QVERIFY_THROWS_EXCEPTION(RangeError, values[-1]);
}

void TestCheckedTypes::flagIsMinusOneOrZero()
{
    // True is -1, all sixteen bits set, not 1, so the raw value is compared as well as the truth.
    QCOMPARE(Flag(true).raw(), std::int16_t(-1));
    QCOMPARE(Flag(false).raw(), std::int16_t(0));
    QVERIFY(Flag(true));
    QVERIFY(!Flag());
}

void TestCheckedTypes::stateStartsZeroed()
{
    const ConfigState s;
    for (int i = 0; i <= 8; ++i) {
        QVERIFY(!s.LineSeen[i]);
        QCOMPARE(int(s.LineValue[i]), 0);
    }
    QCOMPARE(int(s.AttemptCount) + int(s.ResetStage) + int(s.ProtCode) + int(s.BaudCode), 0);
    QVERIFY(!s.AllApplied && !s.Waiting);
}

QTEST_GUILESS_MAIN(TestCheckedTypes)
#include "tst_CheckedTypes.moc"
