// SPDX-License-Identifier: GPL-3.0-or-later
// Backups under hostile or odd conditions, through the real ferlax-db and the real window:
// links and foreign files in the backup folder, stamps from a clock that ran ahead, the
// tables' permissions, the lock that keeps restore away from a running program, one rule of
// soundness for backup and restore, and one busy timeout for the first write of a run.

#include "catalog/ExchangeFixture.h"
#include "catalog/history/Backup.h"
#include "support/TestWindow.h"
#include <QCryptographicHash>
#include <QDirIterator>
#include <QLockFile>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QToolButton>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {
TToolRun RunToolIn(const QProcessEnvironment& env, const QStringList& args) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(qEnvironmentVariable("FERLAX_BIN_DIR") + QStringLiteral("/ferlax-db"), args);
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return {-1, {}, QStringLiteral("did not finish")};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// The files under a folder with their contents' hashes: what a link's target holds.
QStringList Contents(const QString& dir) {
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        out << file.mid(dir.size()) + QLatin1Char(' ') +
                   QString::fromLatin1(FileHash(file).toHex());
    }
    out.sort();
    return out;
}

mode_t ModeOf(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

uid_t OwnerOf(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_uid : uid_t(-1);
}

// Sets the times of path itself (a link is not followed) to days ago.
void Age(const QString& path, int days) {
    const timeval when[2] = {{::time(nullptr) - days * 86400, 0},
                             {::time(nullptr) - days * 86400, 0}};
    ::lutimes(QFile::encodeName(path).constData(), when);
}

// The stamp-named entries of a catalogue's backup folder, links included.
QStringList StampEntries(const QString& dbDir) {
    QStringList out;
    for (const QString& name :
         QDir(Backup::BackupRoot(dbDir))
             .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDir::Name))
        if (Backup::IsStamp(name))
            out << name;
    return out;
}

// A copy of a backup folder under another stamp, as one copied from elsewhere.
void CopyBackup(const QString& dbDir, const QString& from, const QString& to) {
    const QString root = Backup::BackupRoot(dbDir);
    QVERIFY(QDir().mkdir(root + QLatin1Char('/') + to));
    for (const char* table : {"Group.db", "Docs.db"})
        QVERIFY(
            QFile::copy(root + QLatin1Char('/') + from + QLatin1Char('/') + QLatin1String(table),
                        root + QLatin1Char('/') + to + QLatin1Char('/') + QLatin1String(table)));
}

// The stamp printed by a successful ferlax-db backup.
QString PrintedStamp(const TToolRun& r) {
    static const QRegularExpression re(QStringLiteral("/([0-9]{8}T[0-9]{6}\\.[0-9]{3}Z): "));
    return re.match(r.Out).captured(1);
}

void DeleteFirstShortcut(TTestWindow& f, const QString& name) {
    f.SelectRoot();
    f.SelectItems({name});
    QVERIFY(TriggerAction(f.W(), "actionDeleteShortcut"));
}
} // namespace

class TBackupFaultsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pruningLeavesForeignEntries_data();
    void pruningLeavesForeignEntries();
    void stampsFromAClockAhead();
    void modesKept_data();
    void modesKept();
    void lockHoldsWhateverTheEnvironment_data();
    void lockHoldsWhateverTheEnvironment();
    void oneRuleOfSoundness_data();
    void oneRuleOfSoundness();
    void firstWriteWaitsOneTimeout();
};

void TBackupFaultsTest::pruningLeavesForeignEntries_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("byWindow");
    for (const bool window : {false, true}) {
        const QString by =
            QLatin1String(window ? " (the window's first write)" : " (ferlax-db backup)");
        QTest::newRow(qPrintable(QStringLiteral("stamp-named link to a folder") + by))
            << QStringLiteral("stamp link") << window;
        QTest::newRow(qPrintable(QStringLiteral("old .part- link to a folder") + by))
            << QStringLiteral("part link") << window;
    }
    QTest::newRow("backup folder holding a file of the user's")
        << QStringLiteral("extra file") << false;
    QTest::newRow("backup folder whose table is a link") << QStringLiteral("table link") << false;
}

// Pruning and cleaning remove only the program's own folders: a link is never followed, a
// folder with anything else in it is left alone.
void TBackupFaultsTest::pruningLeavesForeignEntries() {
    QFETCH(QString, entry);
    QFETCH(bool, byWindow);
    TTestWindow f;
    f.Catalogue.AddDoc(-1, QStringLiteral("А"), QStringLiteral("/tmp/a"));
    f.Catalogue.AddDoc(-1, QStringLiteral("Б"), QStringLiteral("/tmp/b"));
    const QString db = f.Catalogue.DbDir();
    const QString root = Backup::BackupRoot(db);
    const QTemporaryDir documents;
    QVERIFY(WriteBytes(documents.path() + QStringLiteral("/letter.txt"), "dear user"));
    QVERIFY(QDir().mkdir(documents.path() + QStringLiteral("/sub")));
    QVERIFY(WriteBytes(documents.path() + QStringLiteral("/sub/Group.db"), "not a table"));
    const QStringList held = Contents(documents.path());

    const TToolRun first = RunTool({QStringLiteral("backup"), db});
    QVERIFY2(first.Code == 0, qPrintable(first.Err));
    const QString real = PrintedStamp(first);
    // older than every backup the program makes, so pruned first
    const QString old = QStringLiteral("20000101T000000.000Z");
    QString foreign = root + QLatin1Char('/') + old;
    if (entry == QLatin1String("stamp link")) {
        QVERIFY(QFile::link(documents.path(), foreign));
    } else if (entry == QLatin1String("part link")) {
        foreign = root + QStringLiteral("/.part-") + old;
        QVERIFY(QFile::link(documents.path(), foreign));
        Age(documents.path(), 3);
        Age(foreign, 3);
    } else if (entry == QLatin1String("extra file")) {
        CopyBackup(db, real, old);
        QVERIFY(WriteBytes(foreign + QStringLiteral("/notes.txt"), "mine"));
    } else {
        QVERIFY(QDir().mkdir(foreign));
        QVERIFY(QFile::link(documents.path() + QStringLiteral("/sub/Group.db"),
                            foreign + QStringLiteral("/Group.db")));
        QVERIFY(QFile::copy(root + QLatin1Char('/') + real + QStringLiteral("/Docs.db"),
                            foreign + QStringLiteral("/Docs.db")));
    }
    // enough backups that the oldest go
    for (int i = 1; i < Backup::Kept; ++i)
        CopyBackup(db, real, QStringLiteral("2001010%1T000000.000Z").arg(i));
    const QStringList folderBefore = Contents(foreign);

    if (byWindow) {
        f.Open();
        DeleteFirstShortcut(f, QStringLiteral("А"));
        QCOMPARE(f.Catalogue.Docs().size(), size_t(1));
    } else {
        const TToolRun r = RunTool({QStringLiteral("backup"), db});
        QVERIFY2(r.Code == 0, qPrintable(r.Err));
    }
    QCOMPARE(Contents(documents.path()), held);
    QVERIFY2(Catalog::Exists(foreign), qPrintable(foreign));
    QCOMPARE(Contents(foreign), folderBefore);
    QVERIFY(!QFileInfo::exists(root + QStringLiteral("/20010101T000000.000Z"))); // pruning ran
}

// Stamps that sort after now (a clock that ran ahead, backups from another machine) never
// push out the backup just made, nor the replaced tables of a restore.
void TBackupFaultsTest::stampsFromAClockAhead() {
    TTestCatalogue cat(false);
    const QString db = cat.DbDir();
    cat.AddDoc(-1, QStringLiteral("А"), QStringLiteral("/tmp/a"));
    const TToolRun first = RunTool({QStringLiteral("backup"), db});
    QVERIFY2(first.Code == 0, qPrintable(first.Err));
    const QString saved = PrintedStamp(first);
    QVERIFY(QDir(Backup::BackupRoot(db)).rename(saved, QStringLiteral("20200101T000000.000Z")));
    for (int i = 0; i < Backup::Kept; ++i)
        CopyBackup(db, QStringLiteral("20200101T000000.000Z"),
                   QStringLiteral("299901%1T000000.000Z").arg(i + 1, 2, 10, QLatin1Char('0')));

    cat.AddDoc(-1, QStringLiteral("Б"), QStringLiteral("/tmp/b"));
    const TToolRun made = RunTool({QStringLiteral("backup"), db});
    QVERIFY2(made.Code == 0, qPrintable(made.Err));
    const QString stamp = PrintedStamp(made);
    QVERIFY(StampEntries(db).contains(stamp));
    QVERIFY(RunTool({QStringLiteral("backups"), db}).Out.contains(stamp));
    QCOMPARE(TableRows(Backup::BackupRoot(db) + QLatin1Char('/') + stamp), TableRows(db));
    QVERIFY(StampEntries(db).contains(QStringLiteral("20200101T000000.000Z")));
    QCOMPARE(StampEntries(db).size(), Backup::Kept);

    cat.AddDoc(-1, QStringLiteral("В"), QStringLiteral("/tmp/c"));
    const QStringList replacedRows = TableRows(db);
    const TToolRun r =
        RunTool({QStringLiteral("restore"), db, QStringLiteral("20200101T000000.000Z")});
    QVERIFY2(r.Code == 0, qPrintable(r.Err));
    QCOMPARE(TableRows(db).size(), 1);
    static const QRegularExpression re(
        QStringLiteral("the backup ([0-9]{8}T[0-9]{6}\\.[0-9]{3}Z)"));
    const QString replaced = re.match(r.Out).captured(1);
    QVERIFY2(StampEntries(db).contains(replaced), qPrintable(r.Out));
    QCOMPARE(TableRows(Backup::BackupRoot(db) + QLatin1Char('/') + replaced), replacedRows);
    QVERIFY(StampEntries(db).contains(stamp)); // the newest sound backups go last
}

void TBackupFaultsTest::modesKept_data() {
    QTest::addColumn<uint>("dirMode");
    QTest::addColumn<uint>("tableMode");
    QTest::newRow("private") << 0700u << 0600u;
    QTest::newRow("shared with the group") << 0750u << 0640u;
}

// Copies keep the tables' mode and owner, backup folders take the catalogue folder's mode, and
// a restore over damaged tables keeps the mode of the files it replaces.
void TBackupFaultsTest::modesKept() {
    QFETCH(uint, dirMode);
    QFETCH(uint, tableMode);
    TTestCatalogue cat(false);
    const QString db = cat.DbDir();
    cat.AddDoc(-1, QStringLiteral("А"), QStringLiteral("/tmp/a"));
    QVERIFY(::chmod(QFile::encodeName(db).constData(), dirMode) == 0);
    const uid_t owner = ::geteuid() == 0 ? 65534 : ::geteuid(); // root gives the files away
    for (const char* table : {"Group.db", "Docs.db"}) {
        const QByteArray file = QFile::encodeName(db + QLatin1Char('/') + QLatin1String(table));
        QVERIFY(::chmod(file.constData(), tableMode) == 0);
        QVERIFY(::chown(file.constData(), owner, gid_t(-1)) == 0);
    }
    const TToolRun r = RunTool({QStringLiteral("backup"), db});
    QVERIFY2(r.Code == 0, qPrintable(r.Err));
    const QString folder = Backup::BackupRoot(db) + QLatin1Char('/') + PrintedStamp(r);
    QCOMPARE(ModeOf(Backup::BackupRoot(db)), mode_t(dirMode));
    QCOMPARE(ModeOf(folder), mode_t(dirMode));
    for (const char* table : {"Group.db", "Docs.db"}) {
        const QString copy = folder + QLatin1Char('/') + QLatin1String(table);
        QCOMPARE(ModeOf(copy), mode_t(tableMode));
        QCOMPARE(OwnerOf(copy), owner);
    }

    QByteArray noise(8192, '\0');
    for (char& c : noise)
        c = char(QRandomGenerator::global()->bounded(256));
    QVERIFY(WriteBytes(db + QStringLiteral("/Docs.db"), noise));
    const TToolRun restored = RunTool({QStringLiteral("restore"), db, PrintedStamp(r)});
    QVERIFY2(restored.Code == 0, qPrintable(restored.Err));
    QCOMPARE(TableRows(db).size(), 1);
    for (const char* table : {"Group.db", "Docs.db"}) {
        const QString live = db + QLatin1Char('/') + QLatin1String(table);
        QCOMPARE(ModeOf(live), mode_t(tableMode));
        QCOMPARE(OwnerOf(live), owner);
    }
}

void TBackupFaultsTest::lockHoldsWhateverTheEnvironment_data() {
    QTest::addColumn<QString>("runtime"); // the restore's XDG_RUNTIME_DIR: "-" unset
    QTest::addColumn<bool>("squatted");
    QTest::newRow("XDG_RUNTIME_DIR unset") << QStringLiteral("-") << false;
    QTest::newRow("XDG_RUNTIME_DIR empty") << QString() << false;
    QTest::newRow("another runtime folder") << QStringLiteral("other") << false;
    QTest::newRow("fallback folder holding another's lock") << QStringLiteral("-") << true;
}

// A running window keeps every restore away, whatever the restore's environment; files
// another user plants in a shared temporary folder keep none away; the window's end frees the
// catalogue.
void TBackupFaultsTest::lockHoldsWhateverTheEnvironment() {
    QFETCH(QString, runtime);
    QFETCH(bool, squatted);
    const QTemporaryDir own, other, temp;
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(own.path()));
    auto putBack = qScopeGuard([&] { qputenv("XDG_RUNTIME_DIR", oldRuntime); });
    ::chmod(QFile::encodeName(own.path()).constData(), 0700);

    TTestWindow f;
    f.Catalogue.AddDoc(-1, QStringLiteral("А"), QStringLiteral("/tmp/a"));
    const QString db = f.Catalogue.DbDir();
    const TToolRun made = RunTool({QStringLiteral("backup"), db});
    QVERIFY2(made.Code == 0, qPrintable(made.Err));
    const QString stamp = PrintedStamp(made);
    f.Catalogue.AddDoc(-1, QStringLiteral("Б"), QStringLiteral("/tmp/b"));
    const QStringList now = TableRows(db);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), temp.path());
    if (runtime == QLatin1String("-"))
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    else
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.isEmpty() ? QString() : other.path());
    const QStringList restore{QStringLiteral("restore"), db, stamp};

    if (squatted) {
        // another user's folder under the fallback name, with a lock under the catalogue's
        // name held by a live process
        const QString fallback = temp.path() + QStringLiteral("/runtime-%1").arg(uint(::getuid()));
        QVERIFY(QDir().mkdir(fallback));
        const QByteArray hash =
            QCryptographicHash::hash(QDir(db).canonicalPath().toUtf8(), QCryptographicHash::Sha256)
                .toHex()
                .left(24);
        QLockFile planted(fallback + QStringLiteral("/ferlax-%1-catalogue-%2.lock")
                                         .arg(uint(::getuid()))
                                         .arg(QString::fromLatin1(hash)));
        QVERIFY(planted.tryLock(0));
        if (::geteuid() == 0)
            QVERIFY(::chown(QFile::encodeName(fallback).constData(), 65534, 65534) == 0);
        const TToolRun r = RunToolIn(env, restore);
        QVERIFY2(r.Code == 0, qPrintable(r.Err));
        QCOMPARE(TableRows(db).size(), 1);
        return;
    }

    f.Open();
    const TToolRun r = RunToolIn(env, restore);
    QCOMPARE(r.Code, 1);
    QVERIFY2(r.Err.contains(QStringLiteral("is open in a running program")), qPrintable(r.Err));
    QCOMPARE(TableRows(db), now);

    f.Window.reset(); // the program ends
    const TToolRun after = RunToolIn(env, restore);
    QVERIFY2(after.Code == 0, qPrintable(after.Err));
    QCOMPARE(TableRows(db).size(), 1);
}

void TBackupFaultsTest::oneRuleOfSoundness_data() {
    QTest::addColumn<QString>("sql"); // run on Group.db
    QTest::addColumn<bool>("restorable");
    QTest::newRow("a Parent that is no number (the window reads it as no group)")
        << QStringLiteral("UPDATE \"Group\" SET Parent = 'abc'") << true;
    QTest::newRow("a table without AUTOINCREMENT (the window opens it)")
        << QStringLiteral("DROP TABLE \"Group\"; CREATE TABLE \"Group\" (ID INTEGER PRIMARY KEY, "
                          "Parent INTEGER, Name VARCHAR(100)); INSERT INTO \"Group\" "
                          "VALUES (1, 0, 'Папка')")
        << true;
    QTest::newRow("a trigger (the window does not open the table)")
        << QStringLiteral("CREATE TRIGGER t AFTER INSERT ON \"Group\" BEGIN SELECT 1; END")
        << false;
}

// Backup and restore judge tables by one rule: what backup reports as sound, restore takes;
// what restore would refuse, backup says so plainly and makes no backup of it.
void TBackupFaultsTest::oneRuleOfSoundness() {
    QFETCH(QString, sql);
    QFETCH(bool, restorable);
    TTestCatalogue cat(false);
    const QString db = cat.DbDir();
    cat.AddGroup(0, QStringLiteral("Папка"));
    cat.AddDoc(1, QStringLiteral("А"), QStringLiteral("/tmp/a"));
    {
        SQLite::Database g(cat.File("Group.db"), SQLite::OPEN_READWRITE);
        g.exec(sql.toStdString());
    }
    const QStringList saved = TableRows(db);
    const TToolRun made = RunTool({QStringLiteral("backup"), db});
    if (!restorable) {
        QCOMPARE(made.Code, 1);
        QVERIFY2(made.Err.contains(QStringLiteral("trigger \"t\"")) &&
                     made.Err.contains(QStringLiteral("restore refuses")),
                 qPrintable(made.Err));
        QCOMPARE(made.Err.count(QLatin1Char('\n')), 1);
        QCOMPARE(StampEntries(db), QStringList());
        QCOMPARE(QDir(Backup::BackupRoot(db))
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
        return;
    }
    QVERIFY2(made.Code == 0, qPrintable(made.Err));
    cat.AddDoc(-1, QStringLiteral("Б"), QStringLiteral("/tmp/b"));
    const TToolRun r = RunTool({QStringLiteral("restore"), db, PrintedStamp(made)});
    QVERIFY2(r.Code == 0, qPrintable(r.Err));
    QCOMPARE(TableRows(db), saved);
}

// The first write of a run waits once for tables another program holds: the backup before
// it (made anew, as that program wrote since the one made at opening) and the write itself
// share the session's busy timeout, and the failed backup is reported in Russian alone.
void TBackupFaultsTest::firstWriteWaitsOneTimeout() {
    TTestWindow f;
    f.Catalogue.AddDoc(-1, QStringLiteral("А"), QStringLiteral("/tmp/a"));
    const QString db = f.Catalogue.DbDir();
    f.Open();
    SQLite::Database group(f.Catalogue.File("Group.db"), SQLite::OPEN_READWRITE);
    SQLite::Database docs(f.Catalogue.File("Docs.db"), SQLite::OPEN_READWRITE);
    f.SelectRoot();
    f.SelectItems({QStringLiteral("А")});
    docs.exec("INSERT INTO Docs(GroupID, Name, Path) VALUES(-1, 'Б', '/tmp/b')");
    group.exec("BEGIN EXCLUSIVE");
    docs.exec("BEGIN EXCLUSIVE");
    QElapsedTimer took;
    took.start();
    // the delete is refused, as the tables stay locked; the window reports it from its
    // event handler
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, (void)TriggerAction(f.W(), "actionDeleteShortcut"));
    const qint64 waited = took.elapsed();
    group.exec("ROLLBACK");
    docs.exec("ROLLBACK");
    QString box;
    QTRY_VERIFY([&] {
        for (const TRecordedMessage& m : f.Platform.Messages->Log)
            if (m.Text.startsWith(QStringLiteral("Не удалось сделать резервную копию")))
                box = m.Text;
        return !box.isEmpty();
    }());
    QString words = box;
    words.remove(QRegularExpression(QStringLiteral("/\\S*")));
    QVERIFY2(!words.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))), qPrintable(box));
    QVERIFY2(box.contains(QStringLiteral("занята")), qPrintable(box));
    // the busy timeout is 300 ms; one wait of it, not one per source, is far below this
    QVERIFY2(waited < 4 * 1000, qPrintable(QStringLiteral("%1 ms").arg(waited)));
    QCOMPARE(f.Catalogue.Docs().size(), size_t(2));
}

QTEST_MAIN(TBackupFaultsTest)
#include "tst_BackupFaults.moc"
