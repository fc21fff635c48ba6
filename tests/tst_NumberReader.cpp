/*
 * Checks how typed or received text becomes a number, and how that number becomes a value from 0
 * to 255 or none. One reader, readNumber, serves both uses, and the forms passed to it decide what
 * counts as part of a number: the port box takes exponents, radix prefixes and local digits, a
 * reply value takes none of these. roundToByte then rounds halves to the even neighbour and gives
 * no value outside the range, which the tables write as -1. The tables cover each step alone and
 * the two together, with very long input as well.
 */
#include "config/NumberReader.h"

#include <QTest>

#include <cmath>

using namespace cid;

class TestNumberReader : public QObject {
    Q_OBJECT
private slots:
    void portText_data();
    void portText();
    void replyValue_data();
    void replyValue();
    void roundsHalvesToEven_data();
    void roundsHalvesToEven();
    void hugeInputStaysFinite();
};

// The port box: what the operator types and the port it selects (-1: not a port number).
void TestNumberReader::portText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("port");

    QTest::newRow("plain") << "7" << 7;
    // A half goes to the even neighbour: 2.5 lies between 2 and 3 and gives 2, while 3.5 gives 4.
    QTest::newRow("half down to even") << "2.5" << 2;
    QTest::newRow("half up to even") << "3.5" << 4;
    QTest::newRow("not a half") << "2.51" << 3;
    QTest::newRow("trailing letters") << "12abc" << 12;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("letters") << "abc" << 0;
    // After &H the digits are hexadecimal: 1 * 16 + 15 = 31.
    QTest::newRow("hex") << "&H1F" << 31;
    QTest::newRow("hex lower case") << "&hff" << 255;
    QTest::newRow("octal") << "&O17" << 15;
    QTest::newRow("octal without letter") << "&17" << 15;
    // 8 is no octal digit, so reading ends after the 1 instead of failing.
    QTest::newRow("octal stops at 8") << "&O18" << 1;
    QTest::newRow("bare ampersand") << "&" << 0;
    QTest::newRow("blank inside") << "1 2" << 12;
    QTest::newRow("tab, line feed, carriage return inside") << "\t1\r\n2 " << 12;
    QTest::newRow("negative") << "-1" << -1;
    // Rounds to negative zero, which counts as 0 and is in range.
    QTest::newRow("negative zero") << "-0.4" << 0;
    QTest::newRow("sign then blank") << "+ 9" << 9;
    QTest::newRow("above range") << "256" << -1;
    // The range is tested after rounding: 255.5 goes to the even 256 and is refused, while 255.49
    // goes to 255.
    QTest::newRow("rounds above range") << "255.5" << -1;
    QTest::newRow("just in range") << "255.49" << 255;
    QTest::newRow("leading point") << ".6" << 1;
    QTest::newRow("two points") << "1.2.3" << 1;
    QTest::newRow("exponent") << "1E2" << 100;
    QTest::newRow("exponent D") << "2d1" << 20;
    // 25e-1 is 2.5, which then rounds to the even 2.
    QTest::newRow("negative exponent") << "25e-1" << 2;
    // An exponent letter with no digits after it is dropped, and the number before it stands.
    QTest::newRow("exponent without digits") << "3E" << 3;
    QTest::newRow("exponent without digits, sign") << "3E+x" << 3;
    QTest::newRow("huge exponent") << "1E99999999999999" << -1;
    QTest::newRow("tiny exponent") << "1E-99999999999999" << 0;
    QTest::newRow("hex overflow") << "&H100" << -1;
    QTest::newRow("Persian digit") << QString::fromUtf8("۷") << 7;
    QTest::newRow("Persian digits") << QString::fromUtf8("۱۲") << 12;
    QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("٢٥") << 25;
    QTest::newRow("mixed digits") << QString::fromUtf8("1۲") << 12;
    QTest::newRow("Persian letters") << QString::fromUtf8("پورت ۳") << 0;
    // The literal is split because a hex escape takes every hex digit that follows: "\x015" would
    // be one character. Unlike a tab or a blank, this control character is not skipped, so the 5
    // is never reached.
    QTest::newRow("control characters") << QString::fromUtf8("\x01"
                                                             "5")
                                        << 0;
    // Built from a QChar because a NUL inside a plain literal would end the string there.
    QTest::newRow("NUL stops") << QString(QChar(0)) + QStringLiteral("5") << 0;
    QTest::newRow("10,000 digits") << QString(10000, QLatin1Char('9')) << -1;
    // Leading zeros use up no limit on length: the last digit still counts.
    QTest::newRow("10,000 zeros then 5")
        << QString(10000, QLatin1Char('0')) + QStringLiteral("5") << 5;
    QTest::newRow("10,000 blanks then 5")
        << QString(10000, QLatin1Char(' ')) + QStringLiteral("5") << 5;
}

void TestNumberReader::portText()
{
    QFETCH(QString, text);
    QFETCH(int, port);
    // Only the value is used, so text without digits reads as 0, the same as a typed "0".
    const auto value = roundToByte(readNumber(text, PortTextForms).value);
    QCOMPARE(value.value_or(-1), port);
}

// A value in a reply: no exponent, no radix prefix, local digits are not digits, and a
// carriage return ends the number.
void TestNumberReader::replyValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("hasDigits");

    QTest::newRow("value with separators") << "5\r\n" << 5.0 << true;
    // The port text skips a carriage return and would read 26 here; in a reply it separates
    // values.
    QTest::newRow("carriage return ends it") << "2\r6" << 2.0 << true;
    QTest::newRow("line feed is skipped") << "2\n6" << 26.0 << true;
    QTest::newRow("exponent not read") << "2E1" << 2.0 << true;
    QTest::newRow("hex not read") << "&H1F" << 0.0 << false;
    QTest::newRow("Persian digit not read") << QString::fromUtf8("۷") << 0.0 << false;
    QTest::newRow("decimal") << " 20.5" << 20.5 << true;
    QTest::newRow("negative") << "-3" << -3.0 << true;
    // Has the same value as the rows without digits; only hasDigits tells a real zero from nothing
    // read.
    QTest::newRow("zero") << "0" << 0.0 << true;
    QTest::newRow("point only") << "." << 0.0 << false;
    QTest::newRow("sign only") << "-" << 0.0 << false;
    QTest::newRow("letter before digit") << "x5" << 0.0 << false;
    QTest::newRow("empty") << "" << 0.0 << false;
}

void TestNumberReader::replyValue()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QFETCH(bool, hasDigits);
    const NumberRead read = readNumber(text, ReplyValueForms);
    QCOMPARE(read.value, value);
    QCOMPARE(read.hasDigits, hasDigits);
}

void TestNumberReader::roundsHalvesToEven_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("rounded");
    QTest::newRow("0.5") << 0.5 << 0;
    QTest::newRow("1.5") << 1.5 << 2;
    // The highest half that stays in range: 254 is even, so it rounds down.
    QTest::newRow("254.5") << 254.5 << 254;
    QTest::newRow("-0.5") << -0.5 << 0;
    // Rounds to -1, which is below the range; the -1 expected here means no value, not the rounded
    // number.
    QTest::newRow("-0.51") << -0.51 << -1;
    QTest::newRow("infinity") << HUGE_VAL << -1;
    // NaN compares false with everything, so a check for "below 0 or above 255" alone would let it
    // through.
    QTest::newRow("NaN") << std::nan("") << -1;
}

void TestNumberReader::roundsHalvesToEven()
{
    QFETCH(double, value);
    QFETCH(int, rounded);
    QCOMPARE(roundToByte(value).value_or(-1), rounded);
}

void TestNumberReader::hugeInputStaysFinite()
{
    // A very long fraction must neither overflow nor take long.
    const QString text = QStringLiteral("0.") + QString(100000, QLatin1Char('9'));
    // Gathering 100,000 nines as a whole number would pass the largest double, about 1.8e308. Read
    // as a fraction the value stays just under or at 1 and rounds to 1.
    QCOMPARE(roundToByte(readNumber(text, PortTextForms).value).value_or(-1), 1);
}

QTEST_GUILESS_MAIN(TestNumberReader)
#include "tst_NumberReader.moc"
