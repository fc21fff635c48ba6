#include "config/CommandCodes.h"
#include "config/ReplyParser.h"
#include "config/Texts.h"
#include "tests/LiteralReplyParser.h"

#include <QRandomGenerator>
#include <QTest>

using namespace cid;

namespace {

QString prot(int line, bool applied)
{
    return texts::reportItem(false, line, applied);
}

QString baud(int line, bool applied)
{
    return texts::reportItem(true, line, applied);
}

// One well-formed record: "L", the line digit, four unread characters, the value, "\r\n".
QString rec(int line, int value)
{
    // rec(1, 5) gives "L1abcd5\r\n": the line digit is the second character and the value starts
    // at the seventh, the positions the hand-written rows below rely on.
    return QStringLiteral("L%1abcd%2\r\n").arg(line).arg(value);
}

} // namespace

class TestReplyParser : public QObject {
    Q_OBJECT
private slots:
    void reports_data();
    void reports();
    void lineValueCarriesNothingOver();
    void countersStopAt255();
    void sameAsLiteralRules_data();
    void sameAsLiteralRules();
};

// The counts start from zero in every row. allApplied turns false only through a listed item that
// did not confirm, so rows that list nothing expect true.
void TestReplyParser::reports_data()
{
    QTest::addColumn<QString>("buffer");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("protOk");
    QTest::addColumn<int>("baudOk");
    QTest::addColumn<bool>("allApplied");
    QTest::addColumn<QString>("left");

    // ProtCode is 5 and BaudCode 26 in every case.
    QTest::newRow("empty") << "" << QStringList{} << 0 << 0 << true << "";
    QTest::newRow("two characters and spaces stay")
        << "  L3  " << QStringList{} << 0 << 0 << true << "  L3  ";
    QTest::newRow("lines 1 and 2 confirm")
        << rec(1, 5) + rec(2, 5) << QStringList{prot(1, true), prot(2, true)} << 2 << 0 << true
        << "";
    QTest::newRow("reported in any order, listed by line")
        << rec(7, 5) + rec(2, 4) << QStringList{prot(2, false), prot(7, true)} << 1 << 0 << false
        << "";
    QTest::newRow("a line reported twice: the first counts")
        << rec(3, 4) + rec(3, 5) << QStringList{prot(3, false)} << 0 << 0 << false << "";
    QTest::newRow("zero is not recorded, first non-zero counts")
        << rec(3, 0) + rec(3, 5) << QStringList{prot(3, true)} << 1 << 0 << true << "";
    QTest::newRow("last record 0: protocol batch")
        << rec(1, 26) + rec(2, 0) << QStringList{prot(1, false)} << 0 << 0 << false << "";
    QTest::newRow("last record 20 or more: baud batch")
        << rec(1, 5) + rec(2, 26) << QStringList{baud(1, false), baud(2, true)} << 0 << 1 << false
        << "";
    // 20 is the lowest baud code: the boundary between the two kinds of batch.
    QTest::newRow("last record 19: protocol batch")
        << rec(1, 5) + rec(2, 19) << QStringList{prot(1, true), prot(2, false)} << 1 << 0 << false
        << "";
    QTest::newRow("last record 20: baud batch")
        << rec(1, 5) + rec(2, 20) << QStringList{baud(1, false), baud(2, false)} << 0 << 0 << false
        << "";
    QTest::newRow("all eight lines confirm the baud rate")
        << rec(1, 26) + rec(2, 26) + rec(3, 26) + rec(4, 26) + rec(5, 26) + rec(6, 26) +
               rec(7, 26) + rec(8, 26)
        << QStringList{baud(1, true), baud(2, true), baud(3, true), baud(4, true),
                       baud(5, true), baud(6, true), baud(7, true), baud(8, true)}
        << 0 << 8 << true << "";
    QTest::newRow("line digits 9 and 0 give no item")
        << rec(9, 5) + rec(0, 5) << QStringList{} << 0 << 0 << true << "";
    QTest::newRow("value read up to what cannot be a number")
        << "L4abcd5x7\r\n"
        << QStringList{prot(4, true)} << 1 << 0 << true << "";
    // 4.5 becomes 4, which differs from ProtCode. Rounding halves upward would give 5 and wrongly
    // confirm the line.
    QTest::newRow("decimal value rounds half to even")
        << "L4abcd4.5\r\n"
        << QStringList{prot(4, false)} << 0 << 0 << false << "";
    QTest::newRow("buffer starting with the separators is one record")
        << "\r\n" + rec(1, 5) + rec(2, 5) << QStringList{} << 0 << 0 << true << "";
    QTest::newRow("lower-case l belongs to the record before")
        << "L1abcd5\r\nl2abcd5\r\n" + rec(3, 5) << QStringList{prot(1, true), prot(3, true)} << 2
        << 0 << true << "";
    QTest::newRow("first character of a record is never looked at")
        << "X2abcd5\r\n"
        << QStringList{prot(2, true)} << 1 << 0 << true << "";
    QTest::newRow("over 255 characters without L: two at a time, then the rest")
        << QString(300, QLatin1Char('x')) + QStringLiteral("2abcd5") << QStringList{} << 0 << 0
        << true << "";
    QTest::newRow("an L beyond 255 characters")
        << QString(290, QLatin1Char('x')) + rec(6, 5) << QStringList{prot(6, true)} << 1 << 0
        << true << "";
    // The first record takes 6 + 245 + 3 = 254 characters, so the L that starts the next one is
    // the 255th and is still found in reach.
    QTest::newRow("255-character record")
        << QStringLiteral("L5abcd") + QString(245, QLatin1Char(' ')) + QStringLiteral("5\r\n") +
               rec(1, 5)
        << QStringList{prot(1, true), prot(5, true)} << 2 << 0 << true << "";
    QTest::newRow("record cut at 255 characters")
        << QStringLiteral("L5abcd") + QString(246, QLatin1Char(' ')) + QStringLiteral("5\r\n") +
               rec(1, 5)
        << QStringList{prot(1, true)} << 1 << 0 << true << "";
    // The lone L has to stay in the buffer, so that text arriving later can complete the record on
    // a following call.
    QTest::newRow("trailing L of a record still to come stays")
        << rec(2, 5) + QStringLiteral("L") << QStringList{prot(2, true)} << 1 << 0 << true << "L";
    QTest::newRow("spaces in the value are skipped")
        << "L1abcd 2 6\r\n"
        << QStringList{baud(1, true)} << 0 << 1 << true << "";

    // Where the rules, read literally, would reuse what an earlier record left behind.
    QTest::newRow("fragment of 3 to 5 characters records nothing")
        << rec(3, 5) + QStringLiteral("L4xy") << QStringList{prot(3, true)} << 1 << 0 << true << "";
    QTest::newRow("fragment of six characters keeps the baud batch")
        << rec(3, 26) + QStringLiteral("L4abcd") << QStringList{baud(3, true)} << 0 << 1 << true
        << "";
    QTest::newRow("value without a digit keeps the batch kind")
        << rec(1, 26) + QStringLiteral("L2abcdxx\r\n") << QStringList{baud(1, true)} << 0 << 1
        << true << "";
    QTest::newRow("value above 255 records nothing")
        << rec(1, 26) + rec(2, 300) << QStringList{baud(1, true)} << 0 << 1 << true << "";
    QTest::newRow("negative value records nothing")
        << rec(1, 5) + QStringLiteral("L2abcd-3\r\n") << QStringList{prot(1, true)} << 1 << 0
        << true << "";
    QTest::newRow("line character not a digit records nothing")
        << rec(1, 5) + QStringLiteral("LXabcd4\r\n") << QStringList{prot(1, true)} << 1 << 0 << true
        << "";
}

void TestReplyParser::reports()
{
    QFETCH(QString, buffer);
    QFETCH(QStringList, items);
    QFETCH(int, protOk);
    QFETCH(int, baudOk);
    QFETCH(bool, allApplied);
    QFETCH(QString, left);

    ConfigState s;
    s.ProtCode = 5;
    s.BaudCode = 26;
    s.LineNo = 7; // what an earlier call left: never used for a record of this one
    s.LineSeen[7] = true;
    QStringList listed;
    // The buffer is changed in place: after the call it holds only the unconsumed text, which is
    // compared with the last column.
    const int count = parseReplies(s, buffer, [&](const QString &item) { listed << item; });
    QCOMPARE(listed, items);
    QCOMPARE(count, int(items.size()));
    QCOMPARE(int(s.ProtOkCount), protOk);
    QCOMPARE(int(s.BaudOkCount), baudOk);
    QCOMPARE(bool(s.AllApplied), allApplied);
    QCOMPARE(buffer, left);
    QCOMPARE(int(s.ProtCode), 5);
    QCOMPARE(int(s.BaudCode), 26);
}

void TestReplyParser::lineValueCarriesNothingOver()
{
    ConfigState s;
    s.ProtCode = 5;
    QString first = rec(4, 5);
    QStringList listed;
    parseReplies(s, first, [&](const QString &item) { listed << item; });
    QCOMPARE(int(s.LineNo), 4);
    QVERIFY(s.LineSeen[4]);

    // A second call: line 4 starts unseen; a record without a line digit does not reuse it.
    QString second = QStringLiteral("L");
    second += QStringLiteral("\r\n");
    second += QStringLiteral("Lxabcd5\r\n");
    listed.clear();
    parseReplies(s, second, [&](const QString &item) { listed << item; });
    QVERIFY(listed.isEmpty());
    QVERIFY(!s.LineSeen[4]);
    QCOMPARE(int(s.LineValue[4]), 5); // values are kept, only read where seen

    // Line 0 is recorded once in the window's life and never reported.
    QString zero = rec(0, 5);
    parseReplies(s, zero, [&](const QString &item) { listed << item; });
    QVERIFY(s.LineSeen[0]);
    QVERIFY(listed.isEmpty());
}

void TestReplyParser::countersStopAt255()
{
    ConfigState s;
    s.ProtCode = 5;
    s.ProtOkCount = 254;
    QString buffer = rec(1, 5) + rec(2, 5);
    QStringList listed;
    parseReplies(s, buffer, [&](const QString &item) { listed << item; });
    QCOMPARE(listed, (QStringList{prot(1, true), prot(2, true)})); // both listed
    QCOMPARE(int(s.ProtOkCount), 255);                             // never wraps
}

// Random traffic, rich in the characters the rules care about: the fast parser must do
// exactly what the step-by-step rules do, item for item and byte for byte.
void TestReplyParser::sameAsLiteralRules_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("length");
    // Lengths run from 3 (seed 19: 703 % 700) to 669 (seed 37: 1369 % 700), so buffers fall on
    // both sides of the 255-character limit.
    for (quint32 seed = 1; seed <= 40; ++seed)
        QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed)))
            << seed << int(seed * 37 % 700);
}

void TestReplyParser::sameAsLiteralRules()
{
    QFETCH(quint32, seed);
    QFETCH(int, length);
    QRandomGenerator random(seed);
    // Repeated characters weight the draw: L and 9 come up four times as often as most others,
    // giving many record starts and many lines out of range.
    static const QString alphabet = QStringLiteral("LLLLl0123456789999   \r\n\t.-+xab");
    for (int round = 0; round < 50; ++round) {
        QString buffer;
        // The length is a minimum. A whole record of up to 10 characters may be added last, so a
        // buffer can end up to 9 characters longer.
        while (buffer.size() < length) {
            if (random.bounded(4) == 0)
                buffer += rec(int(random.bounded(10)), int(random.bounded(30)));
            else
                buffer += alphabet[random.bounded(int(alphabet.size()))];
        }
        ConfigState fast, literal;
        // Both states must get the same codes, here 1 to 8 for the protocol, or the parsers would
        // differ for a reason outside the parsing.
        fast.ProtCode = literal.ProtCode = int(random.bounded(1, 9));
        fast.BaudCode = literal.BaudCode =
            baudCodeFor(int(random.bounded(int(baudRateTexts().size()))));
        // Each parser needs its own copy, since both consume their buffer and the leftovers are
        // compared.
        QString fastBuffer = buffer, literalBuffer = buffer;
        QStringList fastItems, literalItems;
        const int fastCount =
            parseReplies(fast, fastBuffer, [&](const QString &item) { fastItems << item; });
        const int literalCount = literalParseReplies(literal, literalBuffer, literalItems);
        QCOMPARE(fastItems, literalItems);
        QCOMPARE(fastCount, literalCount);
        QCOMPARE(fastBuffer, literalBuffer);
        QCOMPARE(int(fast.ProtOkCount), int(literal.ProtOkCount));
        QCOMPARE(int(fast.BaudOkCount), int(literal.BaudOkCount));
        QCOMPARE(bool(fast.AllApplied), bool(literal.AllApplied));
        QCOMPARE(int(fast.LineNo), int(literal.LineNo));
        for (int line = 0; line <= 8; ++line) {
            QCOMPARE(bool(fast.LineSeen[line]), bool(literal.LineSeen[line]));
            QCOMPARE(int(fast.LineValue[line]), int(literal.LineValue[line]));
        }
    }
}

QTEST_GUILESS_MAIN(TestReplyParser)
#include "tst_ReplyParser.moc"
