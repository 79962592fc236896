// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file access: the number rules, reading, and writes that leave the rest of the
// file byte for byte as it was.
#include "catalog/files/IniFile.h"
#include "support/SettingsFixture.h"
#include <QTemporaryDir>
#include <QTest>

// Most tests put exact bytes in one settings file, open it with TIniFile and check either what the
// Read methods return or the bytes left after a Write method and UpdateFile. The path is shared,
// so init() deletes the file before each test and each data row, and a row that writes no fixture
// starts with no file. Results of writing are read back from the disk, through ReadBytes or a new
// TIniFile, not from the object that wrote them.
class TIniFileTest : public QObject {
    Q_OBJECT

    QTemporaryDir FDir;
    QString Name() const { return FDir.filePath(QStringLiteral("Ferlax.ini")); }

private Q_SLOTS:
    // Removes a file only, not a folder, and its failure when there is nothing to remove is
    // ignored.
    void init() { QFile::remove(Name()); }

    // The value of a key against ReadInteger (default 42) and ReadBool (default true and false).
    void numbers_data() {
        // The value is the raw text after "Key=". Where isNumber is false, integer is 42, the
        // default given to ReadInteger.
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("integer");
        QTest::addColumn<bool>("isNumber");
        QTest::newRow("two") << QByteArray("2") << 2 << true;
        // As a bool any number other than zero is true, negative ones included.
        QTest::newRow("minus one") << QByteArray("-1") << -1 << true;
        // The one row where ReadBool must return false even with true as its default.
        QTest::newRow("zero") << QByteArray("0") << 0 << true;
        QTest::newRow("plus sign") << QByteArray("+5") << 5 << true;
        QTest::newRow("blanks around") << QByteArray("  7\t") << 7 << true;
        QTest::newRow("letters") << QByteArray("abc") << 42 << false;
        // The whole value has to be a number; the leading 12 is not taken on its own.
        QTest::newRow("number then letters") << QByteArray("12ab") << 42 << false;
        QTest::newRow("fraction") << QByteArray("1.5") << 42 << false;
        QTest::newRow("hex 0x10") << QByteArray("0x10") << 16 << true;
        // The prefix may be in either case: 1 * 16 + 15 = 31.
        QTest::newRow("hex 0X1F") << QByteArray("0X1F") << 31 << true;
        QTest::newRow("hex lower digits") << QByteArray("0xff") << 255 << true;
        QTest::newRow("0x alone") << QByteArray("0x") << 42 << false;
        QTest::newRow("bad hex digit") << QByteArray("0x1G") << 42 << false;
        QTest::newRow("hex largest") << QByteArray("0x7FFFFFFF") << 2147483647 << true;
        // One above 0x7FFFFFFF. It is refused and not wrapped round to -2147483648.
        QTest::newRow("hex too big") << QByteArray("0x80000000") << 42 << false;
        // A key that is present but empty reads as the default, not as 0.
        QTest::newRow("empty") << QByteArray("") << 42 << false;
        QTest::newRow("huge") << QByteArray("99999999999") << 42 << false;
        QTest::newRow("huge negative") << QByteArray("-99999999999") << 42 << false;
        // Written as a long long and cast, because 2147483648 without its sign does not fit an
        // int.
        QTest::newRow("smallest") << QByteArray("-2147483648") << int(-2147483648LL) << true;
        QTest::newRow("one past largest") << QByteArray("2147483648") << 42 << false;
        QTest::newRow("sign alone") << QByteArray("-") << 42 << false;
        // The quotes are taken off before the number is parsed.
        QTest::newRow("quoted") << QByteArray("\"3\"") << 3 << true;
        // A decimal digit to Unicode, but only ASCII digits make a number here.
        QTest::newRow("arabic-indic digit") << QByteArray("\xd9\xa3") << 42 << false;
    }
    void numbers() {
        QFETCH(QByteArray, value);
        QFETCH(int, integer);
        QFETCH(bool, isNumber);
        WriteBytes(Name(), "[Options]\nKey=" + value + "\n");
        const TIniFile ini(Name());
        QCOMPARE(ini.ReadInteger("Options", "Key", 42), integer);
        // Asked with both defaults: a number must give the same answer each time, and anything
        // else must give back the default passed.
        QCOMPARE(ini.ReadBool("Options", "Key", true), isNumber ? integer != 0 : true);
        QCOMPARE(ini.ReadBool("Options", "Key", false), isNumber ? integer != 0 : false);
    }

    void reading() {
        // The last line has no line end on purpose, and "Sound" stands in several places so that a
        // value read from the wrong one shows up.
        WriteBytes(Name(), "Stray=1\r\n"
                           "; Sound=9 is a comment\r\n"
                           "[options]\r\n"
                           "  sOUND  =  5  \r\n"
                           "Sound=6\r\n"
                           "Text = \"a = b\"\r\n"
                           "Broken line\r\n"
                           "[Options]\r\n"
                           "Other=7\r\n"
                           "[Next]\r\n"
                           "Sound=8");
        const TIniFile ini(Name());
        // names compare case-insensitively, the first of duplicate keys and sections wins
        QCOMPARE(ini.ReadInteger("Options", "Sound", 0), 5);
        // Sections of the same name are not merged: Other stands only in the second [Options], so
        // the default comes back.
        QCOMPARE(ini.ReadInteger("OPTIONS", "Other", 0), 0);
        // The line is split at its first equals sign, so the one inside the quotes stays in the
        // value.
        QCOMPARE(ini.ReadString("Options", "Text", {}), QStringLiteral("a = b"));
        QCOMPARE(ini.ReadInteger("Next", "Sound", 0), 8);
        // a key before every section belongs to none
        QVERIFY(!ini.ValueExists("", "Stray"));
        // A line without an equals sign is no key, not even one with an empty value.
        QVERIFY(!ini.ValueExists("Options", "Broken line"));
        QCOMPARE(ini.ReadString("Missing", "Sound", "d"), QStringLiteral("d"));
    }

    // Files that cannot be read as settings give the defaults, and a write keeps their bytes.
    void badFiles_data() {
        QTest::addColumn<QByteArray>("bytes");
        // Tells a missing file from an empty one, as the bytes are empty for both.
        QTest::addColumn<bool>("exists");
        QTest::newRow("missing") << QByteArray() << false;
        QTest::newRow("empty") << QByteArray() << true;
        // The same names that badFiles() asks for, but outside a section: the defaults 42 and true
        // are due, not 3 and false.
        QTest::newRow("no sections") << QByteArray("Sound=3\nShowIcon=0\n") << true;
        static const char binary[] = "\x00\xff\xfe[Opt\x00ions]\nSo\xc3und=\x00\x01";
        // The length is passed because the data has zero bytes inside, which would otherwise end
        // it early; the 1 taken off is the terminating zero.
        QTest::newRow("binary") << QByteArray(binary, sizeof binary - 1) << true;
        QTest::newRow("lone bracket") << QByteArray("[") << true;
        QTest::newRow("no line end") << QByteArray("[Other]\nA=1") << true;
    }
    void badFiles() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, exists);
        if (exists)
            WriteBytes(Name(), bytes);
        {
            const TIniFile ini(Name());
            QCOMPARE(ini.ReadInteger("Options", "Sound", 42), 42);
            QCOMPARE(ini.ReadBool("Options", "ShowIcon", true), true);
        }
        // Reading alone must neither create the file nor remove it.
        QCOMPARE(QFile::exists(Name()), exists);
        TIniFile ini(Name());
        ini.WriteInteger("Options", "Sound", 2);
        ini.UpdateFile();
        const QByteArray after = ReadBytes(Name());
        // The new section may only be added after the old bytes. They are shown in hex on failure
        // since they need not be text.
        QVERIFY2(after.startsWith(bytes), after.toHex().constData());
        QCOMPARE(TIniFile(Name()).ReadInteger("Options", "Sound", 42), 2);
    }

    // One write against a fixture: only the written value changes, the rest stays as it was.
    void writes_data() {
        // The value written is 1 in every row. An empty "before" means that no file exists, as
        // writes() then creates none.
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("first write creates the file")
            << QByteArray() << "Options"
            << "Sound" << QByteArray("[Options]\nSound=1\n");
        // The indent, the lower-case name and the two blanks before the value stay; the blanks
        // after the old value go with it.
        QTest::newRow("value replaced, spacing and spelling kept")
            << QByteArray("; mine\n[Options]\n  sound =  7   \n\nX=1\n") << "Options"
            << "Sound" << QByteArray("; mine\n[Options]\n  sound =  1\n\nX=1\n");
        // Reading takes the first duplicate too, so a value written to the second would never be
        // read back.
        QTest::newRow("first duplicate key written")
            << QByteArray("[Options]\nSound=7\nSound=8\n") << "Options"
            << "Sound" << QByteArray("[Options]\nSound=1\nSound=8\n");
        // The Sound=8 below is in a section that reading ignores, so the key counts as missing and
        // is added to the first section.
        QTest::newRow("first duplicate section written")
            << QByteArray("[Options]\nA=1\n[options]\nSound=8\n") << "Options"
            << "Sound" << QByteArray("[Options]\nA=1\nSound=1\n[options]\nSound=8\n");
        // The new line goes after B=2, the last key, and not just before [Other], so the blank
        // line and the comment stay with the section they lead into.
        QTest::newRow("missing key at the end of its section")
            << QByteArray("[Options]\nA=1\n; A is fine\nB=2\n\n; next one\n[Other]\nC=3\n")
            << "OPTIONS"
            << "Sound"
            << QByteArray(
                   "[Options]\nA=1\n; A is fine\nB=2\nSound=1\n\n; next one\n[Other]\nC=3\n");
        QTest::newRow("missing key in an empty section")
            << QByteArray("[Options]\n\n[Other]\n") << "Options"
            << "Sound" << QByteArray("[Options]\nSound=1\n\n[Other]\n");
        // A=1 first gets the line end it lacks, or the new key would run on in the same line.
        QTest::newRow("missing key in the last section without a line end")
            << QByteArray("[Options]\nA=1") << "Options"
            << "Sound" << QByteArray("[Options]\nA=1\nSound=1\n");
        QTest::newRow("missing section appended")
            << QByteArray("; head\n[Other]\nA = 1\n") << "Options"
            << "Sound" << QByteArray("; head\n[Other]\nA = 1\n\n[Options]\nSound=1\n");
        QTest::newRow("missing section after a file without a line end")
            << QByteArray("[Other]\nA=1") << "Options"
            << "Sound" << QByteArray("[Other]\nA=1\n\n[Options]\nSound=1\n");
        // The added line takes the file's own line end, CR LF.
        QTest::newRow("windows line ends kept")
            << QByteArray("[Options]\r\nA=1\r\n\r\n[Other]\r\nB=2\r\n") << "Options"
            << "Sound" << QByteArray("[Options]\r\nA=1\r\nSound=1\r\n\r\n[Other]\r\nB=2\r\n");
        // The CR belongs to the line end and not to the value, so replacing 12 with 1 leaves it in
        // place.
        QTest::newRow("value in a windows line")
            << QByteArray("[Options]\r\nSound=12\r\n") << "Options"
            << "Sound" << QByteArray("[Options]\r\nSound=1\r\n");
        // Unless the mark is read past, the first line does not start with a bracket, and a second
        // [Options] would be appended.
        QTest::newRow("byte-order mark read past and kept")
            << QByteArray("\xEF\xBB\xBF[Options]\nSound=7\n") << "Options"
            << "Sound" << QByteArray("\xEF\xBB\xBF[Options]\nSound=1\n");
        QTest::newRow("byte-order mark before a comment, section appended")
            << QByteArray("\xEF\xBB\xBF; mine\n[Other]\nA=1\n") << "Options"
            << "Sound" << QByteArray("\xEF\xBB\xBF; mine\n[Other]\nA=1\n\n[Options]\nSound=1\n");
        // With no key in the section the new one goes right under the header, above the comment.
        QTest::newRow("commented key is not the key")
            << QByteArray("[Options]\n;Sound=5\n") << "Options"
            << "Sound" << QByteArray("[Options]\nSound=1\n;Sound=5\n");
    }
    void writes() {
        QFETCH(QByteArray, before);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QByteArray, after);
        if (!before.isEmpty())
            WriteBytes(Name(), before);
        TIniFile ini(Name());
        ini.WriteInteger(section, key, 1);
        ini.UpdateFile();
        QCOMPARE(ReadBytes(Name()), after);
    }

    void writtenValuesReadBack() {
        TIniFile ini(Name());
        ini.WriteBool("Options", "On", true);
        ini.WriteBool("Options", "Off", false);
        ini.WriteInteger("Options", "Negative", -7);
        // A line break inside a value would start a new line of the file, so it is written as a
        // blank and the text reads back changed.
        ini.WriteString("Options", "Text", QStringLiteral("Ярлык\nвторая строка"));
        ini.UpdateFile();
        QCOMPARE(ReadBytes(Name()),
                 QStringLiteral("[Options]\nOn=1\nOff=0\nNegative=-7\nText=Ярлык вторая строка\n")
                     .toUtf8());
        const TIniFile back(Name());
        QCOMPARE(back.ReadBool("Options", "On", false), true);
        QCOMPARE(back.ReadInteger("Options", "Negative", 0), -7);
        QCOMPARE(back.ReadString("Options", "Text", {}), QStringLiteral("Ярлык вторая строка"));
    }

    void unwritableFileThrowsAndKeepsNothingHalfWritten() {
        // A folder in the file's place makes the write fail whatever rights the user running the
        // test has.
        QVERIFY(QDir(FDir.path()).mkdir(QStringLiteral("Ferlax.ini")));
        TIniFile ini(Name());
        ini.WriteInteger("Options", "Sound", 1);
        QVERIFY_THROWS_EXCEPTION(EPlatformError, ini.UpdateFile());
        // The folder must still be there, not replaced by a file.
        QVERIFY(QFileInfo(Name()).isDir());
        // init() cannot remove a folder, so it has to go here or the next test would find it. As
        // rmdir takes only an empty folder, this also shows that nothing was left inside.
        QVERIFY(QDir(FDir.path()).rmdir(QStringLiteral("Ferlax.ini")));

        // Missing parent folders are not created; the write fails, and the message must name the
        // file.
        TIniFile nowhere(FDir.filePath(QStringLiteral("no/such/folder/Ferlax.ini")));
        nowhere.WriteInteger("Options", "Sound", 1);
        try {
            nowhere.UpdateFile();
            QFAIL("no error");
        } catch (const EPlatformError& e) {
            QVERIFY2(e.Message().contains(QStringLiteral("no/such/folder/Ferlax.ini")),
                     qPrintable(e.Message()));
        }
    }

    void readingOnlyNeverCreatesTheFile() {
        TIniFile ini(Name());
        QCOMPARE(ini.ReadInteger("Options", "Sound", 3), 3);
        // Nothing was written, so there is nothing to save, and the default 3 returned above does
        // not count as a change.
        ini.UpdateFile();
        QVERIFY(!QFile::exists(Name()));
    }
};

QTEST_GUILESS_MAIN(TIniFileTest)
#include "tst_IniFile.moc"
