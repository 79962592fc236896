// SPDX-License-Identifier: GPL-3.0-or-later
// The catalogue's storage fails under the running program: the folder becomes read-only, the
// disk fills up, a table file is deleted or replaced by random bytes. Each shortcut command then
// fails with the store's message (what the error report shows), no row is half-written, both
// tables are back in browsing state, and once the storage is back the program goes on.

#include "catalog/store/DatabaseError.h"
#include "controls/DBControls.h"
#include "shortcuts/Docs.h"
#include "shortcuts/FilenameEdit.h"
#include "support/TestWindow.h"
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QToolButton>
#include <sys/mount.h>

namespace {
bool Run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    return p.waitForFinished() && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A small tmpfs of its own, so that read-only and full are real conditions.
struct TSmallDisk {
    QTemporaryDir Base;
    QString Mount;
    bool Mounted = false;
    TSmallDisk() {
        Mount = Base.path() + QStringLiteral("/disk");
        QDir().mkpath(Mount);
        Mounted = Run(QStringLiteral("mount"),
                      {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                       QStringLiteral("size=2m"), QStringLiteral("tmpfs"), Mount});
    }
    ~TSmallDisk() {
        if (Mounted) {
            QDir::setCurrent(Base.path());
            Run(QStringLiteral("umount"), {QStringLiteral("-l"), Mount});
        }
    }
    bool Remount(bool readOnly) {
        return Run(QStringLiteral("mount"),
                   {QStringLiteral("-o"),
                    readOnly ? QStringLiteral("remount,ro") : QStringLiteral("remount,rw"), Mount});
    }
};
} // namespace

class TStorageFaultsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void commandFailsCleanly_data();
    void commandFailsCleanly();
};

void TStorageFaultsTest::commandFailsCleanly_data() {
    QTest::addColumn<QString>("fault");
    QTest::newRow("folder read-only") << QStringLiteral("readonly");
    QTest::newRow("disk full") << QStringLiteral("full");
    QTest::newRow("table deleted") << QStringLiteral("deleted");
    QTest::newRow("table replaced by random bytes") << QStringLiteral("replaced");
}

void TStorageFaultsTest::commandFailsCleanly() {
    QFETCH(QString, fault);
    TSmallDisk disk;
    if (!disk.Mounted)
        QSKIP("mounting a tmpfs is not allowed here (needs root or CAP_SYS_ADMIN)");
    const QString work = disk.Mount;
    Catalog::CreateTables(work + QStringLiteral("/DB"));
    const QString oldDir = QDir::currentPath();
    QDir::setCurrent(work);
    const QString docsFile = work + QStringLiteral("/DB/Docs.db");
    {
        SQLite::Database db(docsFile.toStdString(), SQLite::OPEN_READWRITE);
        db.exec("INSERT INTO Docs(GroupID, Name, Path, Notes) VALUES(-1, 'Старый', '/etc', 'н')");
    }
    const QString target = disk.Base.path() + QStringLiteral("/target.txt");
    QFile(target).open(QIODevice::WriteOnly);

    TTestPlatform platform;
    TSession::Default().Reset();
    auto window = std::make_unique<TfmMain>(platform.Services());
    QVERIFY(!window->CatalogueFailed());
    TfmMain& w = *window;
    QCOMPARE(ChildOf<TShortcutListView>(w, "ListView")->Count(), 1);

    auto addShortcut = [&](const QString& name) {
        TModalAnswer answer([&](QDialog* d) {
            auto* docs = qobject_cast<TfmDocs*>(d);
            QVERIFY(docs);
            TypeText(docs->FNameEdit, name);
            docs->FPathEdit->SetText(target);
            docs->accept();
        });
        QVERIFY(TriggerAction(w, "actionAddShortcut"));
        QVERIFY(answer.Answered());
    };

    QByteArray replacedBytes;
    // A mount with a table open for writing cannot be remounted read-only (busy); the
    // immutable flag on the folder stops every new file there, the rollback journal included.
    bool immutable = false;
    if (fault == QLatin1String("readonly")) {
        immutable = !disk.Remount(true);
        if (immutable &&
            !Run(QStringLiteral("chattr"), {QStringLiteral("+i"), work + QStringLiteral("/DB")}))
            QSKIP("neither a read-only remount nor the immutable flag works here");
    } else if (fault == QLatin1String("full")) {
        QFile filler(work + QStringLiteral("/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush())
            ;
    } else if (fault == QLatin1String("deleted")) {
        QVERIFY(QFile::remove(docsFile));
    } else {
        replacedBytes.resize(8192);
        for (char& c : replacedBytes)
            c = char(QRandomGenerator::global()->bounded(256));
        QFile::remove(docsFile);
        QFile f(docsFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(replacedBytes);
    }

    QString message;
    try {
        addShortcut(QStringLiteral("Новый"));
    } catch (const EDatabaseError& e) {
        message = e.Message();
    }
    QVERIFY2(!message.isEmpty(), "the post reported success on failing storage");
    QVERIFY2(message.contains(QLatin1String("Docs.db")), qPrintable(message));
    QVERIFY(!w.CatalogueEditing());

    // The storage comes back: the program goes on, nothing half-written is there.
    if (fault == QLatin1String("readonly")) {
        QVERIFY(immutable ? Run(QStringLiteral("chattr"),
                                {QStringLiteral("-i"), work + QStringLiteral("/DB")})
                          : disk.Remount(false));
    } else if (fault == QLatin1String("full")) {
        QVERIFY(QFile::remove(work + QStringLiteral("/filler")));
    } else {
        QFile f(docsFile);
        QCOMPARE(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray(), replacedBytes);
        f.close();
        return; // the table is gone: the next start reports it; nothing else to keep
    }
    addShortcut(QStringLiteral("После"));
    QVERIFY(Run(qEnvironmentVariable("FERLAX_BIN_DIR") + QStringLiteral("/ferlax-db"),
                {QStringLiteral("check"), work + QStringLiteral("/DB")}));
    QCOMPARE(TestRows::Rows(docsFile.toStdString(), "SELECT Name FROM Docs ORDER BY ID"),
             (QStringList{QStringLiteral("Старый"), QStringLiteral("После")}));
    window.reset();
    QDir::setCurrent(oldDir);
}

QTEST_MAIN(TStorageFaultsTest)
#include "tst_StorageFaults.moc"
