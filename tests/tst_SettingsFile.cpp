/*
 * Checks how the port text is read from and written to Setting.ini, which may lie beside the
 * program or in a per-user folder. Slots with a matching _data slot run once per row: the row
 * gives file bytes, folders or environment, and the slot builds a SettingsFile over scratch
 * folders, saves or reads, then compares text, reported path, problems and the bytes on disk. The
 * helpers at the top go through system calls where Qt would change a file name or hide a detail.
 * Some cases depend on the user running them: root gets past permission bits, so those branches
 * choose another refusal or skip. Environment variables, the working folder and the peak memory
 * figure belong to the whole process, so the tests that change the first two put them back.
 */
#include "settings/IniText.h"
#include "settings/ProgramPlace.h"
#include "settings/SettingsFile.h"
#include "tests/FileBytes.h"
#include "tests/FullDisk.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <optional>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace cid;

namespace {

// These names are handed straight to withIniValue, while SettingsFile is only given the port text.
// Both results are compared with the same expected bytes, so the two constants have to match what
// SettingsFile itself writes.
const QString Section = QStringLiteral("Setting");
const QString Key = QStringLiteral("CallerIDPort");

// The text as UTF-16 with its byte order mark.
QByteArray utf16(const QString &text, bool littleEndian)
{
    // The encoder writes no byte order mark unless asked to, so the mark is put in front by hand.
    // For "[" the little-endian result is FF FE 5B 00 and the big-endian one FE FF 00 5B. Building
    // the mark from a plain literal works because neither mark contains a zero byte, which would
    // end the literal early.
    QStringEncoder encoder(littleEndian ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
    return QByteArray(littleEndian ? "\xFF\xFE" : "\xFE\xFF") + QByteArray(encoder(text));
}

// One figure of /proc/self/status in kB ("VmRSS": resident now, "VmHWM": the peak), -1 when
// there is none.
qint64 statusKb(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // A line such as "VmRSS:   12345 kB" loses its name and colon, is trimmed to "12345 kB" and
    // split at the blank, which leaves 12345. Matching the colon too keeps a field from being
    // taken for a longer one that begins with the same letters.
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Starts the peak (VmHWM) again from the memory resident now.
bool resetPeakMemory()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    // Linux resets the peak when a 5 is written to this file. Unbuffered mode sends the byte to
    // the kernel at once, so the result of write is the kernel's answer; with a buffer it would
    // report one byte written even where the kernel refuses.
    return refs.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && refs.write("5") == 1;
}

// Sets an environment variable for the life of this object (a null value: unset), then puts
// back what was there.
class ScopedVariable {
public:
    // The old state is captured in the initialiser list, before the body changes anything. Whether
    // the variable was set is kept apart from its value, because qgetenv alone does not clearly
    // tell an unset variable from an empty one.
    ScopedVariable(const char *name, const QByteArray &value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name))
    {
        // The test is for null, not for empty: QByteArray() removes the variable, while
        // QByteArray("") leaves it set to an empty text. The rows for the per-user folder use both
        // and depend on the difference.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    // Running in the destructor means the old value comes back on an early return too, which is
    // how a failed QCOMPARE or QVERIFY leaves a test.
    ~ScopedVariable()
    {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }
    // A copy would put the old value back a second time, at the end of its own life, and could
    // undo a change made in between.
    ScopedVariable(const ScopedVariable &) = delete;
    ScopedVariable &operator=(const ScopedVariable &) = delete;

private:
    // Only the pointer is kept, and the destructor uses it again, so the name has to outlive the
    // object. The callers pass string literals, which do.
    const char *name_;
    bool had_;
    QByteArray old_;
};

// The names in a folder as the system spells them, "." and ".." left out.
QList<QByteArray> namesIn(const QByteArray &folder)
{
    // A folder that cannot be opened gives an empty list, the same as an empty folder. The names
    // stay raw bytes because turning them into QString would lose the ones that are not UTF-8.
    QList<QByteArray> names;
    if (DIR *dir = ::opendir(folder.constData())) {
        while (const dirent *entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                names << name;
        }
        ::closedir(dir);
    }
    // readdir returns entries in no fixed order, so sorting is what lets callers compare the list
    // with an expected one. An expected list of more than one name has to be sorted the same way.
    std::sort(names.begin(), names.end());
    return names;
}

// A file's bytes at a path of any spelling; null when there is none.
QByteArray bytesAt(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY);
    if (fd < 0)
        return {};
    // Starting from "" rather than a default QByteArray makes the result non-null, so an empty
    // file can be told from one that could not be opened. A read error ends the loop like the end
    // of the file does and returns the bytes read so far.
    QByteArray bytes("");
    char block[4096];
    ssize_t n = 0;
    while ((n = ::read(fd, block, sizeof block)) > 0)
        bytes.append(block, n);
    ::close(fd);
    return bytes;
}

// The mode counts only when the call creates the file, and the umask still applies to it. With
// 0444 a new file can be filled all the same, since the permission bits are checked when a file is
// opened later and not on the descriptor that created it.
bool putBytes(const QByteArray &path, const QByteArray &bytes, mode_t mode = 0644)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    if (fd < 0)
        return false;
    // There is a single write and no retry, so a short write counts as failure. In the return
    // below, close stands first in the condition so that the descriptor is closed whether or not
    // the write was whole.
    const bool whole = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && whole;
}

// Qt cannot name what lies in a folder whose name is not UTF-8, nor remove it.
void removeAll(const QTemporaryDir &dir)
{
    // Callers run this from a scope guard declared after the QTemporaryDir. Locals are destroyed
    // in reverse order, so the tree is gone before the QTemporaryDir tries to remove it. The path
    // goes to rm as an argument of its own, with no shell in between.
    QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), dir.path()});
}

} // namespace

// Qt Test runs the private slots in the order declared here and calls a slot's _data partner first
// to fill its table. A failed QCOMPARE or QVERIFY returns from the function it stands in, so the
// lines behind it do not run for that row.
class TestSettingsFile : public QObject {
    Q_OBJECT
private slots:
    void readsStoredPort_data();
    void readsStoredPort();
    void writeKeepsEverythingElse_data();
    void writeKeepsEverythingElse();
    void storedTextReadsBackTheSame_data();
    void storedTextReadsBackTheSame();
    void createsMissingFile();
    void unreadableFileGivesDefault();
    void unwritablePlaceFallsBackToPerUserFile();
    void perUserFileIsReadWhenProgramPlaceIsReadOnly();
    void newerOfTheTwoFilesWins_data();
    void newerOfTheTwoFilesWins();
    void fileBesideIsNeverReplacedUnsafely_data();
    void fileBesideIsNeverReplacedUnsafely();
    void fullDiskLeavesTheOldFile_data();
    void fullDiskLeavesTheOldFile();
    void saveThatSucceedsNowhereSaysSo();
    void readOnlyFilesAreNeverWritten();
    void largeFileCostsInProportion_data();
    void largeFileCostsInProportion();
    void perUserFolderFollowsTheBaseDirectoryRules_data();
    void perUserFolderFollowsTheBaseDirectoryRules();
    void withoutAHomeNothingIsStoredElsewhere();
    void installedCopyIsToldByItsPlace_data();
    void installedCopyIsToldByItsPlace();
    void installedCopyKeepsNothingBesideItself();
    void foldersAreTheOnesTheSystemNames_data();
    void foldersAreTheOnesTheSystemNames();
    void installedLayoutInAFolderOfAnyName();
    void portThatCannotBeReadIsNotKnown_data();
    void portThatCannotBeReadIsNotKnown();
};

// What the dialog shows for a given Setting.ini (a null content: no file at all).
void TestSettingsFile::readsStoredPort_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("port");

    // A null QByteArray makes the slot write no file, while the next row writes one of zero bytes.
    // Both must give "1", the default used when no entry is found.
    QTest::newRow("no file") << QByteArray() << "1";
    QTest::newRow("empty file") << QByteArray("") << "1";
    QTest::newRow("plain") << QByteArray("[Setting]\nCallerIDPort=7\n") << "7";
    QTest::newRow("CRLF") << QByteArray("[Setting]\r\nCallerIDPort=3\r\n") << "3";
    QTest::newRow("no line ending") << QByteArray("[Setting]\nCallerIDPort=4") << "4";
    QTest::newRow("blanks around") << QByteArray("[Setting]\nCallerIDPort=   12  \t\n") << "12";
    // Section and key are matched without regard to case, and blanks are ignored inside the
    // brackets, before the header and around the key.
    QTest::newRow("blanks around names")
        << QByteArray(" [ setting ] \n  callerIDport = 5\n") << "5";
    // The quotes come off first and the blanks that were inside them go as well: \" 6 \" reads as
    // 6.
    QTest::newRow("quoted") << QByteArray("[Setting]\nCallerIDPort=\" 6 \"\n") << "6";
    QTest::newRow("letters kept") << QByteArray("[Setting]\nCallerIDPort=abc\n") << "abc";
    // A key that is present with nothing behind the equals sign reads as an empty text. The
    // default stands in only where the key itself is not found, as in the missing section and
    // missing key rows.
    QTest::newRow("empty value") << QByteArray("[Setting]\nCallerIDPort=\n") << "";
    QTest::newRow("missing section") << QByteArray("[Other]\nCallerIDPort=9\n") << "1";
    QTest::newRow("missing key") << QByteArray("[Setting]\nPort=9\n") << "1";
    QTest::newRow("key before any section") << QByteArray("CallerIDPort=9\n[Setting]\n") << "1";
    QTest::newRow("key in a later section")
        << QByteArray("[Setting]\nA=1\n[Other]\nCallerIDPort=9\n") << "1";
    QTest::newRow("first of two keys")
        << QByteArray("[Setting]\nCallerIDPort=2\nCallerIDPort=3\n") << "2";
    // The search does not stop at the first section of the right name: the first [Setting] lacks
    // the key, so the later one supplies 8. Where several entries exist, as in the row above, the
    // first one counts.
    QTest::newRow("key only in a second section of the same name")
        << QByteArray("[Setting]\nA=1\n[Other]\nB=2\n[Setting]\nCallerIDPort=8\n") << "8";
    // DB B7 is the UTF-8 form of the Persian digit seven. The value comes back as that character
    // and is not turned into an ASCII 7.
    QTest::newRow("UTF-8 byte order mark")
        << QByteArray("\xEF\xBB\xBF[Setting]\r\nCallerIDPort=\xDB\xB7\r\n")
        << QString::fromUtf8("۷");
    QTest::newRow("UTF-16, little endian")
        << utf16(QStringLiteral("[Setting]\r\nCallerIDPort=۸\r\n"), true) << QString::fromUtf8("۸");
    QTest::newRow("UTF-16, big endian")
        << utf16(QStringLiteral("[Setting]\nCallerIDPort=9\n"), false) << "9";
    QTest::newRow("carriage returns alone end the lines")
        << QByteArray("[Other]\rCallerIDPort=1\r[Setting]\rCallerIDPort=6\r") << "6";
    // If only CRLF and LF ended a line here, the value would run on into the [Printer] header. In
    // the next row the same mistake would hide the [Setting] header, and the default would be
    // returned instead of 5.
    QTest::newRow("a carriage return alone ends a line among CRLF lines")
        << QByteArray("[Setting]\r\nCallerIDPort=3\r[Printer]\r\nName=HP\r\n") << "3";
    QTest::newRow("a section header behind a carriage return alone")
        << QByteArray("[Other]\r\nCallerIDPort=9\r[Setting]\nCallerIDPort=5\r\n") << "5";
    // A semicolon or hash starts a comment only after a blank or tab, or behind a closing quote.
    // That is why "7;8" further down stays whole, and why the quoted "7 ;x" keeps its semicolon.
    QTest::newRow("inline comment") << QByteArray("[Setting]\nCallerIDPort=7 ; the unit\n") << "7";
    QTest::newRow("inline comment with #")
        << QByteArray("[Setting]\nCallerIDPort=7\t# the unit\n") << "7";
    QTest::newRow("quoted, then a comment")
        << QByteArray("[Setting]\nCallerIDPort=\"7 ;x\" ; the unit's\n") << "7 ;x";
    QTest::newRow("no blank, no comment") << QByteArray("[Setting]\nCallerIDPort=7;8\n") << "7;8";
    QTest::newRow("comment line") << QByteArray("[Setting]\n;CallerIDPort=9\nCallerIDPort=2\n")
                                  << "2";
    QTest::newRow("Persian digits")
        << QByteArray("[Setting]\nCallerIDPort=\xDB\xB7\n") << QString::fromUtf8("۷");
    // The literal is split because a hex escape takes in each hex digit that follows, so "\xE95"
    // would be one escape instead of the byte E9 and a 5. E9 followed by 5 is not valid UTF-8, and
    // the file is then read as Latin-1.
    QTest::newRow("not UTF-8") << QByteArray("[Setting]\nCallerIDPort=\xE9"
                                             "5\n")
                               << QString::fromLatin1("\xE9"
                                                      "5");
    QTest::newRow("long value cut to 254")
        << QByteArray("[Setting]\nCallerIDPort=") + QByteArray(300, '8') + "\n"
        << QString(254, QLatin1Char('8'));
    // The order of the two steps matters. The first 254 characters are 253 eights and one blank;
    // trimming after the cut leaves 253. Trimming first would remove nothing, because the 9 stands
    // at the end, and the cut value would keep its trailing blank.
    QTest::newRow("cut, then blanks removed")
        << QByteArray("[Setting]\nCallerIDPort=") + QByteArray(253, '8') + "  9\n"
        << QString(253, QLatin1Char('8'));
    // The length is given because the data contains zero bytes, at which the constructor without a
    // length would stop. The same holds for the 35 bytes of the next row, which also shows that a
    // leading FF FE does not by itself make a file UTF-16: its entry is still found as plain
    // bytes.
    QTest::newRow("binary junk") << QByteArray("\x00\xff\xfe[\x01\x02=\n\x00\x00", 10) << "1";
    QTest::newRow("junk around a good entry")
        << QByteArray("\xff\xfe\x00junk\n[Setting]\nCallerIDPort=2\n\x00\x01", 35) << "2";
    QTest::newRow("a 1 MB line") << QByteArray(1 << 20, 'x') + "\n[Setting]\nCallerIDPort=3\n"
                                 << "3";
}

void TestSettingsFile::readsStoredPort()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, port);
    QTemporaryDir dir;
    // The per-user folder named here is not created, so the file beside the program is the only
    // one that can supply a port.
    const SettingsFile settings(dir.path(), dir.filePath(QStringLiteral("user")));
    if (!content.isNull())
        writeBytes(settings.besideExecutablePath(), content);
    QCOMPARE(settings.readPort(), port);
}

// Writing changes the one value and keeps every other byte where it was.
void TestSettingsFile::writeKeepsEverythingElse_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");

    // Each "after" is the exact file expected once "7" has been stored. Where there is no line
    // ending to follow, as here, the new lines end in LF.
    QTest::newRow("empty file") << QByteArray("") << QByteArray("[Setting]\nCallerIDPort=7\n");
    QTest::newRow("replace in place, CRLF kept")
        << QByteArray(
               "; unit settings\r\n[Setting]\r\nCallerIDPort=1\r\nOther=x\r\n[More]\r\nA=b\r\n")
        << QByteArray(
               "; unit settings\r\n[Setting]\r\nCallerIDPort=7\r\nOther=x\r\n[More]\r\nA=b\r\n");
    // The new key goes behind the last line of the section that is not blank, so the empty line
    // keeps separating it from [More].
    QTest::newRow("key added at the end of its section")
        << QByteArray("[Setting]\nOther=x\n\n[More]\nA=b\n")
        << QByteArray("[Setting]\nOther=x\nCallerIDPort=7\n\n[More]\nA=b\n");
    // The old last line gets the CRLF it lacked and the new last line goes without, so the file
    // still ends without a line ending. A whole new section, as in the next row, does get an
    // ending after its last line.
    QTest::newRow("key added to a last line without ending")
        << QByteArray("[Setting]\r\nOther=x")
        << QByteArray("[Setting]\r\nOther=x\r\nCallerIDPort=7");
    QTest::newRow("section appended, file's line ending used")
        << QByteArray("[More]\r\nA=b")
        << QByteArray("[More]\r\nA=b\r\n[Setting]\r\nCallerIDPort=7\r\n");
    QTest::newRow("a carriage return alone kept among line feeds")
        << QByteArray("A=1\rB\n[Setting]\nCallerIDPort=1\r\n")
        << QByteArray("A=1\rB\n[Setting]\nCallerIDPort=7\r\n");
    QTest::newRow("the header behind a carriage return alone stays")
        << QByteArray("[Setting]\r\nCallerIDPort=3\r[Printer]\r\nName=HP\r\n")
        << QByteArray("[Setting]\r\nCallerIDPort=7\r[Printer]\r\nName=HP\r\n");
    // In a file with mixed endings an added key takes the ending of the line it follows: a lone CR
    // here, because B=2 ends in one, and LF in the next row, although the header there ends in CR.
    QTest::newRow("key added behind a line a carriage return alone ends")
        << QByteArray("[Setting]\nA=1\r\nB=2\r[More]\nC=3")
        << QByteArray("[Setting]\nA=1\r\nB=2\rCallerIDPort=7\r[More]\nC=3");
    QTest::newRow("key added before a blank line ends as the line before it")
        << QByteArray("[Setting]\rA=1\n\n[More]\r")
        << QByteArray("[Setting]\rA=1\nCallerIDPort=7\n\n[More]\r");
    // The CR already ends the last line, so nothing is put between it and the new header. The
    // appended section takes the LF used earlier in the file and not the CR directly before it.
    QTest::newRow("a last line a carriage return alone ends gets no second ending")
        << QByteArray("[More]\nA=b\r") << QByteArray("[More]\nA=b\r[Setting]\nCallerIDPort=7\n");
    QTest::newRow("CR CR LF: two line endings")
        << QByteArray("[Setting]\r\r\nCallerIDPort=1\r\r\n[More]\r\r\n")
        << QByteArray("[Setting]\r\r\nCallerIDPort=7\r\r\n[More]\r\r\n");
    QTest::newRow("carriage returns alone kept as line endings")
        << QByteArray("[More]\rA=b") << QByteArray("[More]\rA=b\r[Setting]\rCallerIDPort=7\r");
    // The entry is rewritten from the key on: the key gets its standard spelling, and the blanks
    // around the equals sign and behind the value go. The junk line, which is not valid UTF-8,
    // keeps its bytes.
    QTest::newRow("other bytes kept") << QByteArray("\xff\x80 junk\n[Setting]\ncallerIDport = 3 \n")
                                      << QByteArray("\xff\x80 junk\n[Setting]\nCallerIDPort=7\n");
    QTest::newRow("UTF-8 byte order mark kept")
        << QByteArray("\xEF\xBB\xBF; \xD9\x86\r\n[Setting]\r\nCallerIDPort=1\r\n")
        << QByteArray("\xEF\xBB\xBF; \xD9\x86\r\n[Setting]\r\nCallerIDPort=7\r\n");
    QTest::newRow("UTF-16 kept, little endian")
        << utf16(QStringLiteral("; نيوارو\r\n[Setting]\r\nCallerIDPort=1\r\n"), true)
        << utf16(QStringLiteral("; نيوارو\r\n[Setting]\r\nCallerIDPort=7\r\n"), true);
    // The added section has to be encoded as two-byte big-endian characters like the rest.
    // Appending it as plain bytes would make it unreadable under the file's byte order mark.
    QTest::newRow("UTF-16 kept, big endian, section added")
        << utf16(QStringLiteral("[More]\nA=b\n"), false)
        << utf16(QStringLiteral("[More]\nA=b\n[Setting]\nCallerIDPort=7\n"), false);
    QTest::newRow("key replaced in the second section that holds it")
        << QByteArray("[Setting]\nA=1\n[Setting]\nCallerIDPort=8\n")
        << QByteArray("[Setting]\nA=1\n[Setting]\nCallerIDPort=7\n");
    // Two sections match and neither holds the key. It is added to the first one, and the second,
    // spelt in lower case, stops a third from being appended.
    QTest::newRow("key added to the first of two sections, none appended")
        << QByteArray("[Setting]\nA=1\n[Other]\n[setting]\nB=2\n")
        << QByteArray("[Setting]\nA=1\nCallerIDPort=7\n[Other]\n[setting]\nB=2\n");
    QTest::newRow("inline comment kept")
        << QByteArray("[Setting]\nCallerIDPort=12   ; the unit's port\n")
        << QByteArray("[Setting]\nCallerIDPort=7   ; the unit's port\n");
    // A blank is put in before the hash. The new value is written without quotes, and "7#port"
    // would read back as the whole value because a comment needs a blank before it.
    QTest::newRow("a comment right behind the closing quote")
        << QByteArray("[Setting]\nCallerIDPort=\"1\"#port\n")
        << QByteArray("[Setting]\nCallerIDPort=7 #port\n");
    QTest::newRow("quoted value's comment kept")
        << QByteArray("[Setting]\nCallerIDPort=\"1\" # port\n")
        << QByteArray("[Setting]\nCallerIDPort=7 # port\n");
}

void TestSettingsFile::writeKeepsEverythingElse()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    // The text function is checked by itself first, then the same change through a real file. If
    // it returns no value, the word "refused" takes its place, so the comparison fails with a
    // readable difference.
    QCOMPARE(withIniValue(before, Section, Key, QStringLiteral("7")).value_or("refused"), after);

    QTemporaryDir dir;
    const SettingsFile settings(dir.path(), dir.filePath(QStringLiteral("user")));
    writeBytes(settings.besideExecutablePath(), before);
    // The returned path shows that the save went beside the program and did not fall back to the
    // per-user file, which readPort could not reveal, since it looks at both.
    QCOMPARE(settings.writePort(QStringLiteral("7")).path, settings.besideExecutablePath());
    QCOMPARE(readBytes(settings.besideExecutablePath()), after);
    QCOMPARE(settings.readPort(), QStringLiteral("7"));
}

// The text is stored as typed and reads back as the dialog will show it.
void TestSettingsFile::storedTextReadsBackTheSame_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("digit") << "7"
                           << "7";
    QTest::newRow("letters") << "abc"
                             << "abc";
    QTest::newRow("blanks") << "  3 "
                            << "3";
    QTest::newRow("Persian") << QString::fromUtf8("۷") << QString::fromUtf8("۷");
    QTest::newRow("equals sign") << "a=b"
                                 << "a=b";
    QTest::newRow("brackets") << "[x]"
                              << "[x]";
    // Each line break character becomes one blank, so LF leaves one and CR LF leaves two. The
    // typed text stays on the line of its own entry and cannot create a section or a second key.
    QTest::newRow("line breaks cannot add lines") << "5\n[Other]\r\nCallerIDPort=9"
                                                  << "5 [Other]  CallerIDPort=9";
    // Stored bare, the blank and semicolon would start a comment and only 7 would come back. The
    // row below is the opposite case: a pair of quotes that was typed must survive, although
    // reading normally strips one.
    QTest::newRow("what reads as a comment is quoted") << "7 ;x"
                                                       << "7 ;x";
    QTest::newRow("quotes of its own") << "\"7\""
                                       << "\"7\"";
    QTest::newRow("10,000 characters")
        << QString(10000, QLatin1Char('x')) << QString(254, QLatin1Char('x'));
}

void TestSettingsFile::storedTextReadsBackTheSame()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QTemporaryDir dir;
    const auto removed = qScopeGuard([&dir] { removeAll(dir); });
    const SettingsFile settings(dir.path(), dir.filePath(QStringLiteral("user")));
    // The first save creates the entry and the second has to replace it. The count at the end
    // looks for exactly one line that starts with the key, which catches both an added duplicate
    // and a typed line break that got through.
    QVERIFY(settings.writePort(QStringLiteral("1")).stored());
    QVERIFY(settings.writePort(typed).stored());
    QCOMPARE(settings.readPort(), shown);
    const QList<QByteArray> lines = readBytes(settings.besideExecutablePath()).split('\n');
    QCOMPARE(std::count_if(lines.begin(), lines.end(),
                           [](const QByteArray &line) { return line.startsWith("CallerIDPort="); }),
             1);
}

void TestSettingsFile::createsMissingFile()
{
    QTemporaryDir dir;
    const SettingsFile settings(dir.path(), dir.filePath(QStringLiteral("user")));
    QVERIFY(!QFile::exists(settings.besideExecutablePath()));
    QVERIFY(settings.writePort(QStringLiteral("12")).stored());
    QVERIFY(readBytes(settings.besideExecutablePath()).contains("[Setting]"));
    QCOMPARE(settings.readPort(), QStringLiteral("12"));
}

void TestSettingsFile::unreadableFileGivesDefault()
{
    QTemporaryDir dir;
    const SettingsFile settings(dir.path(), dir.filePath(QStringLiteral("user")));
    // A directory where the file should be: nothing to read, nothing written over it.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Setting.ini")));
    QCOMPARE(settings.readPort(), QStringLiteral("1"));
    // The result is not looked at here. The two checks that follow show its effect: the directory
    // is still there, and the port comes back from the per-user file.
    settings.writePort(QStringLiteral("5"));
    QVERIFY(QFileInfo(settings.besideExecutablePath()).isDir());
    QCOMPARE(settings.readPort(), QStringLiteral("5")); // remembered per user instead

    if (::geteuid() != 0) { // root reads any file
        QTemporaryDir other;
        const SettingsFile locked(other.path(), other.filePath(QStringLiteral("user")));
        writeBytes(locked.besideExecutablePath(), "[Setting]\nCallerIDPort=9\n");
        // With only write permission left, the owner cannot open the file for reading, so the 9
        // inside stays out of reach and the default is returned.
        QFile::setPermissions(locked.besideExecutablePath(), QFileDevice::WriteOwner);
        QCOMPARE(locked.readPort(), QStringLiteral("1"));
    }
}

void TestSettingsFile::unwritablePlaceFallsBackToPerUserFile()
{
    // An installed program's directory: nobody may create files there. /proc refuses even root.
    QTemporaryDir dir;
    QString readOnly = QStringLiteral("/proc/self");
    if (::geteuid() != 0) {
        readOnly = dir.filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(readOnly));
        // Without write permission nobody but root can create a file in the folder. It stays
        // empty, so it can be removed at the end without getting the permission back.
        QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    const QString user = dir.filePath(QStringLiteral("config/cid-setup"));
    const SettingsFile settings(readOnly, user);
    QCOMPARE(settings.readPort(), QStringLiteral("1"));
    // Neither config nor cid-setup exists yet, so this save also has to create the whole folder
    // path before the file.
    QCOMPARE(settings.writePort(QStringLiteral("4")).path,
             QDir(user).filePath(QStringLiteral("Setting.ini")));
    QCOMPARE(readBytes(QDir(user).filePath(QStringLiteral("Setting.ini"))),
             QByteArray("[Setting]\nCallerIDPort=4\n"));
    QCOMPARE(settings.readPort(), QStringLiteral("4"));
}

void TestSettingsFile::perUserFileIsReadWhenProgramPlaceIsReadOnly()
{
    if (::geteuid() == 0)
        QSKIP("root may write every file: needs an unprivileged user");
    QTemporaryDir dir;
    const QString bin = dir.filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(bin));
    // The file has to be written before the permissions are taken away, because creating it needs
    // write access to the folder.
    writeBytes(QDir(bin).filePath(QStringLiteral("Setting.ini")), "[Setting]\nCallerIDPort=2\n");
    QFile::setPermissions(QDir(bin).filePath(QStringLiteral("Setting.ini")),
                          QFileDevice::ReadOwner);
    QFile::setPermissions(bin, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const SettingsFile settings(bin, dir.filePath(QStringLiteral("user")));
    QCOMPARE(settings.readPort(), QStringLiteral("2")); // the shipped default
    QVERIFY(settings.writePort(QStringLiteral("6")).stored());
    QCOMPARE(settings.readPort(), QStringLiteral("6")); // the user's own choice wins
    // Deleting a file needs write permission on its folder, so the permission is given back for
    // the temporary folder to be cleaned up.
    QFile::setPermissions(bin,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Both files present: the newer holds the last save. A save beside the program never touches
// the per-user file, so a per-user file as new as the one beside the program was saved last.
void TestSettingsFile::newerOfTheTwoFilesWins_data()
{
    QTest::addColumn<int>("besideAgeS");
    QTest::addColumn<int>("perUserAgeS");
    QTest::addColumn<QString>("port");
    QTest::newRow("beside newer") << 60 << 3600 << "2";
    QTest::newRow("per-user newer") << 3600 << 60 << "9";
    QTest::newRow("same time: per-user") << 600 << 600 << "9";
    // One second is enough to decide: the file beside the program is 600 seconds old and the
    // per-user one 601, so 2 wins. With equal ages, as in the row above, the per-user 9 wins.
    QTest::newRow("beside a second newer") << 600 << 601 << "2";
}

void TestSettingsFile::newerOfTheTwoFilesWins()
{
    QFETCH(int, besideAgeS);
    QFETCH(int, perUserAgeS);
    QFETCH(QString, port);
    QTemporaryDir dir;
    const QString bin = dir.filePath(QStringLiteral("bin"));
    const QString user = dir.filePath(QStringLiteral("user"));
    QVERIFY(QDir().mkpath(bin) && QDir().mkpath(user));
    // The time is taken once and shared by both files. Reading the clock for each would leave rows
    // with equal ages a few milliseconds apart and spoil the tie.
    const QDateTime now = QDateTime::currentDateTime();
    // The flush has to come before the time is set. Bytes still in the buffer would otherwise
    // reach the file at close and move its modification time to the present.
    const auto place = [&now](const QString &folder, const QByteArray &bytes, int ageS) {
        QFile file(QDir(folder).filePath(QStringLiteral("Setting.ini")));
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() &&
               file.flush() &&
               file.setFileTime(now.addSecs(-ageS), QFileDevice::FileModificationTime);
    };
    QVERIFY(place(bin, "[Setting]\nCallerIDPort=2\n", besideAgeS));
    QVERIFY(place(user, "[Setting]\nCallerIDPort=9\n", perUserAgeS));
    QCOMPARE(SettingsFile(bin, user).readPort(), port);
}

// Setting.ini beside the program is replaced only when it is a plain file of this user's with
// no other name, that can be read whole and written back in its own encoding. Otherwise it is
// left exactly as it is, the per-user file holds the text, and the next start finds it there.
void TestSettingsFile::fileBesideIsNeverReplacedUnsafely_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("symbolic link") << "symlink";
    QTest::newRow("hard link") << "hardlink";
    QTest::newRow("over the size limit") << "oversized";
    QTest::newRow("encoding cannot hold the text") << "latin1";
    QTest::newRow("another user's file") << "foreign";
    QTest::newRow("folder read-only, file writable") << "readonly-folder";
    QTest::newRow("file made read-only by its owner") << "readonly-file";
}

void TestSettingsFile::fileBesideIsNeverReplacedUnsafely()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString bin = dir.filePath(QStringLiteral("bin"));
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere.ini"));
    QVERIFY(QDir().mkpath(bin));
    const SettingsFile settings(bin, dir.filePath(QStringLiteral("user")));
    const QString beside = settings.besideExecutablePath();
    QByteArray before = "[Setting]\nCallerIDPort=9\n";
    QString typed = QStringLiteral("100");
    if (kind == QLatin1String("symlink")) {
        writeBytes(elsewhere, before);
        QVERIFY(QFile::link(elsewhere, beside));
    } else if (kind == QLatin1String("hardlink")) {
        writeBytes(elsewhere, before);
        QCOMPARE(::link(QFile::encodeName(elsewhere), QFile::encodeName(beside)), 0);
    } else if (kind == QLatin1String("oversized")) {
        // The entry is 25 bytes long and the filler is as long as the limit, so the file is 25
        // bytes over. The filler is one long comment line, so only the size stands in the way.
        before += QByteArray(SettingsFile::MaxFileSize, ';');
        writeBytes(beside, before);
    } else if (kind == QLatin1String("latin1")) {
        // The E9 byte makes the file Latin-1, which has no Persian digits. Writing the typed text
        // would mean changing the encoding of the whole file, so the save has to go elsewhere.
        before = "; caf\xE9\n[Setting]\nCallerIDPort=9\n";
        writeBytes(beside, before);
        typed = QString::fromUtf8("۱۰۰");
    } else if (kind == QLatin1String("foreign")) {
        if (::geteuid() != 0)
            QSKIP("giving a file to another user needs root");
        writeBytes(beside, before);
        // Root could write this file regardless of its owner, so a refusal here has to come from
        // the program's own check and not from the system.
        QCOMPARE(::chown(QFile::encodeName(beside), 65534, 65534), 0);
    } else if (kind == QLatin1String("readonly-folder")) {
        if (::geteuid() == 0)
            QSKIP("root writes into any folder: checked by the unprivileged run");
        writeBytes(beside, before);
        // The permissions still allow the file to be overwritten in place, but no new file can be
        // made next to it. The checks below demand that it is not overwritten either.
        QVERIFY(QFile::setPermissions(bin, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    } else if (kind == QLatin1String("readonly-file")) {
        writeBytes(beside, before);
        QCOMPARE(::chmod(QFile::encodeName(beside), 0444), 0);
    }
    // For a symbolic link this reads the target, while lstat below describes the link itself.
    // Together they show that neither the content nor the directory entry changed.
    const QByteArray besideBefore = readBytes(beside);
    struct stat modeBefore {};
    ::lstat(QFile::encodeName(beside), &modeBefore);

    const SettingsFile::Saved saved = settings.writePort(typed);
    QCOMPARE(saved.path, settings.perUserPath());
    // The one problem belongs to the place beside the program and begins with its path; the
    // per-user save worked and adds none.
    QCOMPARE(saved.problems.size(), 1);
    QVERIFY2(saved.problems.first().startsWith(beside), qPrintable(saved.problems.first()));
    QCOMPARE(readBytes(beside), besideBefore);
    struct stat modeAfter {};
    ::lstat(QFile::encodeName(beside), &modeAfter);
    // Replacing a file by renaming a new one over it could keep bytes and mode the same but would
    // change the inode number, so the number is compared as well.
    QCOMPARE(modeAfter.st_ino, modeBefore.st_ino); // the very same file, not a new one
    QCOMPARE(modeAfter.st_mode, modeBefore.st_mode);
    if (kind == QLatin1String("symlink") || kind == QLatin1String("hardlink")) {
        QCOMPARE(readBytes(elsewhere), before);
        QCOMPARE(QFileInfo(beside).isSymLink(), kind == QLatin1String("symlink"));
    }
    QCOMPARE(settings.readPort(), typed); // the next start finds what the operator confirmed
    // Only the read-only folder case needs this: the file in it cannot be deleted until the folder
    // is writable again.
    QFile::setPermissions(bin,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// A full disk under the program's folder: the old file stays byte for byte, the text goes to
// the per-user file, and the next start shows it. With the per-user file on the full disk too,
// it is stored nowhere and says so.
void TestSettingsFile::fullDiskLeavesTheOldFile_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::newRow("small file") << QByteArray("[Setting]\nCallerIDPort=9\n");
    QTest::newRow("file with other sections")
        << QByteArray("; shipped\r\n[Setting]\r\nCallerIDPort=9\r\n[Unit]\r\nModel=2\r\n");
    QTest::newRow("no file yet") << QByteArray();
}

void TestSettingsFile::fullDiskLeavesTheOldFile()
{
    QFETCH(QByteArray, before);
    FullDisk disk;
    if (!disk.skipReason().isEmpty())
        QSKIP(qPrintable(disk.skipReason()));
    // The per-user folder lies in a temporary folder apart from the disk that gets filled, so the
    // fallback has room to succeed.
    QTemporaryDir user;
    const SettingsFile settings(disk.path(), user.path());
    // This has to happen before the disk is filled, or there would be no room for the old file.
    if (!before.isNull())
        writeBytes(settings.besideExecutablePath(), before);
    disk.fill();

    const SettingsFile::Saved saved = settings.writePort(QStringLiteral("100"));
    QCOMPARE(saved.path, settings.perUserPath());
    QCOMPARE(saved.problems.size(), 1);
    // Existence is checked separately because a null and an empty QByteArray compare equal: the
    // byte comparison alone would not notice an empty file left where there was none.
    QCOMPARE(QFile::exists(settings.besideExecutablePath()), !before.isNull());
    QCOMPARE(readBytes(settings.besideExecutablePath()), before);
    // Hidden files are listed too, so a half-written temporary file left behind by the failed save
    // would show up. QDir sorts names without regard to case by default, which puts "filler"
    // before "Setting.ini".
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("filler")} +
                 (before.isNull() ? QStringList() : QStringList{QStringLiteral("Setting.ini")}));
    QCOMPARE(settings.readPort(), QStringLiteral("100"));
}

void TestSettingsFile::saveThatSucceedsNowhereSaysSo()
{
    FullDisk disk;
    if (!disk.skipReason().isEmpty())
        QSKIP(qPrintable(disk.skipReason()));
    // Both folders lie on the one disk, so filling it makes the save beside the program and the
    // fallback fail alike. Each place adds one problem, and both old files must keep their bytes.
    const QString userDir = QDir(disk.path()).filePath(QStringLiteral("user"));
    QVERIFY(QDir().mkpath(userDir));
    const SettingsFile settings(disk.path(), userDir);
    writeBytes(settings.besideExecutablePath(), "[Setting]\nCallerIDPort=9\n");
    writeBytes(settings.perUserPath(), "[Setting]\nCallerIDPort=8\n");
    disk.fill();

    const SettingsFile::Saved saved = settings.writePort(QStringLiteral("100"));
    QVERIFY(!saved.stored());
    QCOMPARE(saved.problems.size(), 2);
    QCOMPARE(readBytes(settings.besideExecutablePath()), QByteArray("[Setting]\nCallerIDPort=9\n"));
    QCOMPARE(readBytes(settings.perUserPath()), QByteArray("[Setting]\nCallerIDPort=8\n"));
}

// A file made read-only by its owner is never written, whoever runs the program (root may
// write it all the same): beside the program, the per-user file takes the text; a read-only
// per-user file too, and the text is stored nowhere.
void TestSettingsFile::readOnlyFilesAreNeverWritten()
{
    QTemporaryDir dir;
    const SettingsFile settings(dir.path(), dir.filePath(QStringLiteral("user")));
    writeBytes(settings.besideExecutablePath(), "[Setting]\nCallerIDPort=9\n");
    QCOMPARE(::chmod(QFile::encodeName(settings.besideExecutablePath()), 0444), 0);
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("user"))));
    writeBytes(settings.perUserPath(), "[Setting]\nCallerIDPort=8\n");
    QCOMPARE(::chmod(QFile::encodeName(settings.perUserPath()), 0444), 0);

    const SettingsFile::Saved saved = settings.writePort(QStringLiteral("100"));
    QVERIFY(!saved.stored());
    QCOMPARE(saved.problems.size(), 2);
    // The problems come in the order the places are tried: first beside the program, then per
    // user.
    QVERIFY2(saved.problems.at(0).endsWith(QLatin1String("it is read-only")),
             qPrintable(saved.problems.at(0)));
    QVERIFY2(saved.problems.at(1).endsWith(QLatin1String("it is read-only")),
             qPrintable(saved.problems.at(1)));
    QCOMPARE(readBytes(settings.besideExecutablePath()), QByteArray("[Setting]\nCallerIDPort=9\n"));
    QCOMPARE(readBytes(settings.perUserPath()), QByteArray("[Setting]\nCallerIDPort=8\n"));
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(settings.besideExecutablePath()), &st), 0);
    // The mask keeps the permission bits and drops the file type that st_mode also carries.
    QCOMPARE(st.st_mode & 07777, mode_t(0444));
    QCOMPARE(settings.readPort(), QStringLiteral("8")); // the user's own file still counts
}

// A Setting.ini at the size limit costs a few times its size in memory to read and store,
// whatever its lines are like (the figures, time included: bench/settings-figures.sh).
void TestSettingsFile::largeFileCostsInProportion_data()
{
    QTest::addColumn<QByteArray>("unit");
    QTest::newRow("blank lines, LF") << QByteArray("\n");
    QTest::newRow("blank lines, CRLF") << QByteArray("\r\n");
    QTest::newRow("blank lines, CR alone") << QByteArray("\r");
    QTest::newRow("one long line") << QByteArray("x");
    QTest::newRow("short keys") << QByteArray("a=1\n");
}

void TestSettingsFile::largeFileCostsInProportion()
{
    QFETCH(QByteArray, unit);
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer holds freed memory back: the peak would say nothing");
#endif
    QTemporaryDir dir;
    const SettingsFile settings(dir.path(), dir.filePath(QStringLiteral("user")));
    // The leading line feed ends whatever the repeated unit leaves open. Without it the header
    // would hang on to the long line of x characters and not be found.
    const QByteArray entry = "\n[Setting]\nCallerIDPort=3\n";
    qint64 size = 0;
    {
        // The repeat count is rounded down, so the file ends at most three bytes below the limit.
        // With the four-byte unit and the 26-byte entry, 16777190 / 4 gives 4194297 repeats, and
        // 16777188 + 26 makes 16777214 bytes, two under. The inner block frees this copy before
        // the memory baseline is taken.
        const QByteArray content =
            unit.repeated((SettingsFile::MaxFileSize - entry.size()) / unit.size()) + entry;
        size = content.size();
        writeBytes(settings.besideExecutablePath(), content);
    }
    QVERIFY(size > SettingsFile::MaxFileSize - 4);
    if (!resetPeakMemory())
        QSKIP("the kernel does not let the peak memory be measured again (/proc/self/clear_refs)");
    // The baseline is read after the peak was reset, so the later difference covers only what
    // reading and writing add, not what earlier tests needed.
    const qint64 residentKb = statusKb("VmRSS");
    QVERIFY(residentKb > 0);

    QCOMPARE(settings.readPort(), QStringLiteral("3"));
    QCOMPARE(settings.writePort(QStringLiteral("4")).path, settings.besideExecutablePath());
    const qint64 grown = (statusKb("VmHWM") - residentKb) * 1024;
    // The growth is in bytes after the conversion from kB. For a file of 16 MiB it has to stay
    // below 128 MiB.
    QVERIFY2(grown < 8 * size,
             qPrintable(
                 QStringLiteral("%1 MiB more for a %2 MiB file").arg(grown >> 20).arg(size >> 20)));
    QCOMPARE(settings.readPort(), QStringLiteral("4"));
    // Changing 3 to 4 replaces one character with one, so the size has to be exactly what it was.
    QCOMPARE(QFileInfo(settings.besideExecutablePath()).size(), size);
}

// Where the per-user file is: relative folders in XDG_CONFIG_HOME or HOME are ignored, as the
// XDG base directory rules say; without an absolute home there is no per-user file.
void TestSettingsFile::perUserFolderFollowsTheBaseDirectoryRules_data()
{
    QTest::addColumn<QByteArray>("xdgConfigHome"); // null: unset
    QTest::addColumn<QByteArray>("home");
    QTest::addColumn<QString>("perUser"); // empty: none

    const QString file = QStringLiteral("/cid-setup/Setting.ini");
    QTest::newRow("XDG_CONFIG_HOME")
        << QByteArray("/cfg") << QByteArray("/home/u") << "/cfg" + file;
    QTest::newRow("HOME alone") << QByteArray() << QByteArray("/home/u")
                                << "/home/u/.config" + file;
    // An XDG_CONFIG_HOME that is set but empty counts as unset, and the folder comes from HOME.
    QTest::newRow("XDG_CONFIG_HOME empty")
        << QByteArray("") << QByteArray("/home/u") << "/home/u/.config" + file;
    QTest::newRow("XDG_CONFIG_HOME relative")
        << QByteArray("cfg") << QByteArray("/home/u") << "/home/u/.config" + file;
    QTest::newRow("XDG_CONFIG_HOME absolute, HOME unset")
        << QByteArray("/cfg") << QByteArray() << "/cfg" + file;
    QTest::newRow("HOME relative") << QByteArray() << QByteArray("home/u") << QString();
    QTest::newRow("HOME unset") << QByteArray() << QByteArray() << QString();
    QTest::newRow("HOME empty") << QByteArray() << QByteArray("") << QString();
    QTest::newRow("both relative") << QByteArray("cfg") << QByteArray(".") << QString();
    // Joining must not double the slash: a home of "/" gives "/.config". In the next row the two
    // slashes behind "/cfg" are dropped for the same reason.
    QTest::newRow("HOME the root folder") << QByteArray() << QByteArray("/") << "/.config" + file;
    QTest::newRow("trailing slashes") << QByteArray("/cfg//") << QByteArray("/") << "/cfg" + file;
}

void TestSettingsFile::perUserFolderFollowsTheBaseDirectoryRules()
{
    QFETCH(QByteArray, xdgConfigHome);
    QFETCH(QByteArray, home);
    QFETCH(QString, perUser);
    // Both variables have to be set before forApplication is called, and they get their old values
    // back when the function ends, also after a failed comparison.
    const ScopedVariable config("XDG_CONFIG_HOME", xdgConfigHome);
    const ScopedVariable homeVariable("HOME", home);
    QCOMPARE(SettingsFile::forApplication().perUserPath(), perUser);
}

// No home: the per-user file does not exist. A port that cannot go beside the program is then
// stored nowhere (the dialog says so), never in a folder relative to the working folder.
void TestSettingsFile::withoutAHomeNothingIsStoredElsewhere()
{
    QTemporaryDir work;
    const QString before = QDir::currentPath();
    // The working folder is an empty scratch folder during the save, so a file written to a
    // relative path would appear in it and be found by the listing below.
    QVERIFY(QDir::setCurrent(work.path()));
    const SettingsFile settings(QStringLiteral("/proc/self"), QString()); // beside: refused
    const SettingsFile::Saved saved = settings.writePort(QStringLiteral("4"));
    // The working folder is put back before the checks, since a failing check returns at once and
    // would leave later tests running in a folder that is about to be removed.
    QVERIFY(QDir::setCurrent(before));
    QVERIFY(!saved.stored());
    // One problem is for the refused place beside the program, the other for the per-user file
    // that has no folder to go to.
    QCOMPARE(saved.problems.size(), 2);
    QVERIFY2(saved.problems.at(1).contains(QLatin1String("no home folder")),
             qPrintable(saved.problems.at(1)));
    QCOMPARE(QDir(work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
    QCOMPARE(settings.perUserPath(), QString());
    QCOMPARE(settings.readPort(), QStringLiteral("1"));

    // Beside a portable copy the text still goes where it always went.
    QTemporaryDir program;
    const SettingsFile portable(program.path(), QString());
    QCOMPARE(portable.writePort(QStringLiteral("5")).path, portable.besideExecutablePath());
    QCOMPARE(portable.readPort(), QStringLiteral("5"));
}

// An installed copy: under /usr or /opt, or in an installed layout anywhere (its private
// library folder beside its own, as the .deb and `cmake --install` leave it, also unpacked into
// a scratch root). A build tree or portable folder keeps the window module beside the program.
void TestSettingsFile::installedCopyIsToldByItsPlace_data()
{
    QTest::addColumn<QString>("folder"); // "@" stands for a scratch folder
    QTest::addColumn<QString>("layout"); // what the scratch folder holds: "installed", "built"
    QTest::addColumn<bool>("installed");

    QTest::newRow("/usr/bin") << "/usr/bin" << QString() << true;
    QTest::newRow("/usr/local/bin") << "/usr/local/bin" << QString() << true;
    QTest::newRow("/usr/lib/cid-setup") << "/usr/lib/cid-setup" << QString() << true;
    QTest::newRow("/opt") << "/opt/cid-setup" << QString() << true;
    QTest::newRow("/opt/.../bin") << "/opt/cid-setup/bin" << QString() << true;
    // "/usrx" and "/optional" begin with the same letters as the two system folders but are
    // different folders. The comparison therefore has to end at a folder boundary and not just
    // match a prefix.
    QTest::newRow("not /usr") << "/usrx/bin" << QString() << false;
    QTest::newRow("not /opt") << "/optional/cid-setup" << QString() << false;
    QTest::newRow("home") << "/home/u/cid-setup" << QString() << false;
    QTest::newRow("installed layout in a scratch root") << "@/usr/bin"
                                                        << "installed" << true;
    QTest::newRow("build tree") << "@/build/app"
                                << "built" << false;
    QTest::newRow("portable folder") << "@/cid-setup"
                                     << "built" << false;
}

void TestSettingsFile::installedCopyIsToldByItsPlace()
{
    QFETCH(QString, folder);
    QFETCH(QString, layout);
    QFETCH(bool, installed);
    QTemporaryDir scratch;
    // Rows without an "@" stay as they are and name folders that this test does not create; they
    // are judged by the path.
    folder.replace(QLatin1Char('@'), scratch.path());
    if (layout == QLatin1String("installed")) {
        // As the install rules lay it out: the module's folder, relative to the program's.
        const QString prefix = QDir::cleanPath(folder + QStringLiteral("/.."));
        QVERIFY(QDir().mkpath(folder));
        // The library folder is made in three usual places, so the result does not depend on which
        // of them the check looks at. For a program in "usr/bin" the prefix above is "usr".
        QVERIFY(QDir().mkpath(prefix + QStringLiteral("/lib/x86_64-linux-gnu/cid-setup")));
        QVERIFY(QDir().mkpath(prefix + QStringLiteral("/lib/cid-setup")));
        QVERIFY(QDir().mkpath(prefix + QStringLiteral("/lib64/cid-setup")));
    } else if (layout == QLatin1String("built")) {
        QVERIFY(QDir().mkpath(folder));
        writeBytes(QDir(folder).filePath(QStringLiteral("cid-setup-gui.so")), "module");
    }
    QCOMPARE(isInstalledCopy(systemPath(folder)), installed);
}

// This program, built in its build tree, keeps its file beside itself; the same file names no
// place beside itself once it is an installed copy (see tests/check-installed-settings.sh for
// the installed program itself).
void TestSettingsFile::installedCopyKeepsNothingBesideItself()
{
    // This holds only while the test program runs from a build tree. Run from a folder under /usr
    // or /opt it would count as installed, and the next comparison would fail too.
    QVERIFY(!isInstalledCopy(systemPath(QCoreApplication::applicationDirPath())));
    QCOMPARE(SettingsFile::forApplication().besideExecutablePath(),
             QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Setting.ini")));

    QTemporaryDir dir;
    const QString user = dir.filePath(QStringLiteral("user"));
    // An empty program folder stands for an installed copy: there is no place beside it, so a save
    // goes straight to the per-user file and reports no problem.
    const SettingsFile installed(QString(), user);
    QCOMPARE(installed.besideExecutablePath(), QString());
    QCOMPARE(installed.readPort(), QStringLiteral("1"));
    const SettingsFile::Saved saved = installed.writePort(QStringLiteral("6"));
    QCOMPARE(saved.path, installed.perUserPath());
    QCOMPARE(saved.problems, QStringList()); // nothing beside it to complain of
    QCOMPARE(installed.readPort(), QStringLiteral("6"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
}

// A folder's name is bytes, and need not be UTF-8. The file beside a copy in such a folder, and
// the per-user file under such a home, are read and written where the system says, and nowhere
// else (Qt would read such a name as another, and make that folder); what is said of them shows
// the bytes that are not UTF-8 as escapes. In a home of that kind the file beside the program
// is made read-only, so that the text goes to the per-user file.
void TestSettingsFile::foldersAreTheOnesTheSystemNames_data()
{
    QTest::addColumn<QByteArray>("name"); // of the program's folder, or of the home folder
    QTest::addColumn<bool>("home");
    QTest::addColumn<QString>("shown");
    QTest::newRow("program folder, plain") << QByteArray("copy") << false << "copy";
    QTest::newRow("program folder, Persian")
        << QByteArray("\xd9\xbe\xd9\x88\xd8\xb1\xd8\xaa") << false << QString::fromUtf8("پورت");
    QTest::newRow("program folder, not UTF-8") << QByteArray("caf\xe9") << false << "caf\\xe9";
    // The bytes here are valid UTF-8, yet they hold an escape character and U+202E, which reverses
    // the direction of text. Both are shown as escapes so that a message cannot be garbled by a
    // folder's name.
    QTest::newRow("program folder, control characters")
        << QByteArray("x\x1b[2J\xe2\x80\xae") << false << "x\\x1b[2J\\u202e";
    QTest::newRow("home, plain") << QByteArray("home") << true << "home";
    QTest::newRow("home, not UTF-8") << QByteArray("h\xe9me") << true << "h\\xe9me";
}

void TestSettingsFile::foldersAreTheOnesTheSystemNames()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, home);
    QFETCH(QString, shown);
    QTemporaryDir dir;
    const auto removed = qScopeGuard([&dir] { removeAll(dir); });
    const QByteArray root = QFile::encodeName(dir.path());
    const QByteArray folder = root + '/' + name;
    // The folder is made by the system call because its name has to reach the disk byte for byte;
    // a QString path could not carry a lone E9.
    QCOMPARE(::mkdir(folder.constData(), 0700), 0);
    QByteArray bin = folder;
    QByteArray user = root + "/user";
    QString shownFile = dir.path() + QLatin1Char('/') + shown + QStringLiteral("/Setting.ini");
    // Being optional, the two variables are changed only for the home rows. They are built in
    // place, since the class cannot be copied, and restore the environment when the function ends.
    std::optional<ScopedVariable> config, homeVariable;
    if (home) {
        bin = root + "/bin";
        QCOMPARE(::mkdir(bin.constData(), 0700), 0);
        QVERIFY(putBytes(bin + "/Setting.ini", "[Setting]\nCallerIDPort=77\n", 0444));
        // With XDG_CONFIG_HOME unset, the folder has to come from HOME, which is the name under
        // test.
        config.emplace("XDG_CONFIG_HOME", QByteArray());
        homeVariable.emplace("HOME", folder);
        QCOMPARE(perUserConfigFolder(), folder + "/.config");
        user = perUserConfigFolder() + "/cid-setup";
        shownFile = dir.path() + QLatin1Char('/') + shown +
                    QStringLiteral("/.config/cid-setup/Setting.ini");
    } else {
        QVERIFY(putBytes(bin + "/Setting.ini", "[Setting]\r\nCallerIDPort=77\r\n"));
    }
    // inFolders takes the two folders as raw bytes, unlike the constructor used elsewhere, which
    // takes QString and could not name these folders.
    const SettingsFile settings = SettingsFile::inFolders(bin, user);
    QCOMPARE(settings.readPort(), QStringLiteral("77"));

    const SettingsFile::Saved saved = settings.writePort(QStringLiteral("5"));
    // The reported path is text for display, with escapes in it, and does not open the file where
    // the name is not UTF-8. The checks below therefore build the real path from bytes.
    QCOMPARE(saved.path, shownFile);
    QCOMPARE(saved.problems.size(), home ? 1 : 0);
    const QByteArray file = home ? user + "/Setting.ini" : bin + "/Setting.ini";
    if (home)
        QVERIFY2(bytesAt(file).contains("CallerIDPort=5"), bytesAt(file).constData());
    else
        QCOMPARE(bytesAt(file), QByteArray("[Setting]\r\nCallerIDPort=5\r\n"));
    QCOMPARE(settings.readPort(), QStringLiteral("5"));
    // Nothing was made under another spelling of the name.
    const QList<QByteArray> made = home ? QList<QByteArray>{"bin", name} : QList<QByteArray>{name};
    // For a home row the scratch folder must hold just "bin" and the home, otherwise just the
    // program's folder. One more name would mean that a misspelt copy of the folder had been made.
    QList<QByteArray> expected = made;
    std::sort(expected.begin(), expected.end());
    QCOMPARE(namesIn(root), expected);
    QCOMPARE(namesIn(home ? user : bin), QList<QByteArray>{"Setting.ini"});
}

// The installed layout (the module's folder beside the program's) tells an installed copy
// wherever it lies, in a folder whose name is not UTF-8 too.
void TestSettingsFile::installedLayoutInAFolderOfAnyName()
{
    QTemporaryDir dir;
    const auto removed = qScopeGuard([&dir] { removeAll(dir); });
    const QByteArray prefix = QFile::encodeName(dir.path()) + "/caf\xe9";
    // mkdir makes one level at a time, so each parent stands before its children in the list.
    for (const QByteArray &folder :
         {prefix, prefix + "/bin", prefix + "/lib", prefix + "/lib/x86_64-linux-gnu",
          prefix + "/lib/x86_64-linux-gnu/cid-setup", prefix + "/lib/cid-setup", prefix + "/lib64",
          prefix + "/lib64/cid-setup"})
        QCOMPARE(::mkdir(folder.constData(), 0700), 0);
    QVERIFY(isInstalledCopy(prefix + "/bin"));
    const QByteArray portable = QFile::encodeName(dir.path()) + "/portable\xe9";
    QCOMPARE(::mkdir(portable.constData(), 0700), 0);
    QVERIFY(!isInstalledCopy(portable));
}

// The stored port where a file that may hold it cannot be read: "1" for the dialog, which shows
// it, but not known, so that the headless mode does not run on it.
void TestSettingsFile::portThatCannotBeReadIsNotKnown_data()
{
    QTest::addColumn<QString>("beside");  // "folder", "oversized", "no key", or "" for none
    QTest::addColumn<QString>("perUser"); // "folder", "8", or "" for none
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("unknownBecause"); // what it says; empty: known
    QTest::newRow("no file at all") << ""
                                    << ""
                                    << "1"
                                    << "";
    QTest::newRow("a folder beside the program") << "folder"
                                                 << ""
                                                 << "1"
                                                 << "Setting.ini: it is not a plain file";
    QTest::newRow("beside the program, too large")
        << "oversized"
        << ""
        << "1"
        << "Setting.ini: it is larger than 16777216 bytes";
    // The file beside the program cannot be read, but the per-user file names a port, so the
    // answer counts as known and no reason is given.
    QTest::newRow("a folder beside the program, the per-user file names 8") << "folder"
                                                                            << "8"
                                                                            << "8"
                                                                            << "";
    // The readable file has no key and the other cannot be read, so it might hold the port: the
    // text is the default, with a reason beside it. In the last row there is no unreadable file,
    // and the same "1" counts as known.
    QTest::newRow("no key beside the program, a folder for the per-user file")
        << "no key"
        << "folder"
        << "1"
        << "user/Setting.ini: it is not a plain file";
    QTest::newRow("no key anywhere") << "no key"
                                     << ""
                                     << "1"
                                     << "";
}

void TestSettingsFile::portThatCannotBeReadIsNotKnown()
{
    QFETCH(QString, beside);
    QFETCH(QString, perUser);
    QFETCH(QString, port);
    QFETCH(QString, unknownBecause);
    QTemporaryDir dir;
    const SettingsFile settings(dir.path(), dir.filePath(QStringLiteral("user")));
    // The per-user folder has to exist first, because the cases below put either a file or a
    // directory named Setting.ini into it.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("user")));
    if (beside == QLatin1String("folder"))
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Setting.ini")));
    else if (beside == QLatin1String("oversized"))
        writeBytes(settings.besideExecutablePath(),
                   "[Setting]\nCallerIDPort=77\n" + QByteArray(SettingsFile::MaxFileSize, ';'));
    else if (beside == QLatin1String("no key"))
        writeBytes(settings.besideExecutablePath(), "[Setting]\nPort=77\n");
    if (perUser == QLatin1String("folder"))
        QVERIFY(QDir(dir.filePath(QStringLiteral("user"))).mkdir(QStringLiteral("Setting.ini")));
    else if (!perUser.isEmpty())
        writeBytes(settings.perUserPath(), "[Setting]\nCallerIDPort=" + perUser.toUtf8() + "\n");

    const SettingsFile::StoredPort stored = settings.storedPort();
    QCOMPARE(stored.text, port);
    QCOMPARE(settings.readPort(), port);
    // Only the end of the message is compared, because it begins with the path of a temporary
    // folder that differs from run to run.
    if (unknownBecause.isEmpty())
        QCOMPARE(stored.unknownBecause, QString());
    else
        QVERIFY2(stored.unknownBecause.endsWith(unknownBecause), qPrintable(stored.unknownBecause));
}

// This main function creates a QCoreApplication without a display, which applicationDirPath needs.
// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_SettingsFile.moc"
