// SPDX-License-Identifier: GPL-3.0-or-later
// Opening the catalogue from the main window: the working folder, an alias, bad catalogues.

#include "app/Main.h"
#include "catalog/store/Session.h"
#include "controls/DBControls.h"
#include "core/Catalogue.h"
#include "support/TestSupport.h"
#include <QApplication>
#include <QFile>
#include <QTest>

// Checks how the main window finds and opens its catalogue. A test resets the process-wide
// session, prepares a catalogue folder and sometimes an engine config file, then builds TfmMain
// over recording platform services and reads back its tables, its failure flag and the logged
// messages. The config file lies at one shared path, so init() clears it before a test starts. The
// failure cases share one test body: a keyword picks the damage and, through Hint(), the expected
// text, while Tree() proves that a failed opening leaves the folder as it was.
class OpenCatalogueTest : public QObject {
    Q_OBJECT
private:
    static QString OpenFailed() {
        return QString::fromUtf8("Ошибка произошла при открытии Базы Данных.\n\nВозможно "
                                 "неправильно настроен алиас. Откройте BDE Администратор и "
                                 "откорректируйте информацию.");
    }
    // The line on how to make a catalogue, where the folder holds neither table.
    static QString Hint(const QString& damage) {
        // Both cases leave neither Group.db nor Docs.db, so the advice names the plain DB folder.
        // With just one table missing or damaged this falls through to the empty string.
        if (damage == "nodb" || damage == "emptydb")
            return QString::fromUtf8("\n\nКаталога здесь нет. Создайте его командой «ferlax-db "
                                     "create DB» или запустите Ярлыкарь из меню программ: так он "
                                     "создаёт свой каталог сам.");
        // The alias case must name the folder the alias points to, so the path is asked from the
        // session when the expected text is built, after the window has tried to open it.
        if (damage == "alias")
            return QString::fromUtf8("\n\nКаталога здесь нет. Создайте его командой «ferlax-db "
                                     "create %1» или запустите Ярлыкарь из меню программ: так он "
                                     "создаёт свой каталог сам.")
                .arg(TSession::Default().AliasPath("Ferlax"));
        return {};
    }
    // Takes a comparable snapshot: name, size and modification time in milliseconds, with entries
    // of subfolders prefixed by their folder, as in "DB/Group.db:size:time". Two equal lists mean
    // that nothing was added, removed, resized or rewritten in between.
    static QStringList Tree(const QString& dir) {
        QStringList out;
        // Hidden and system entries are included so that a stray dot file would show up as a
        // difference too.
        for (const QFileInfo& i : QDir(dir).entryInfoList(QDir::AllEntries | QDir::Hidden |
                                                          QDir::System | QDir::NoDotAndDotDot)) {
            out << i.fileName() + ":" + QString::number(i.size()) + ":" +
                       QString::number(i.lastModified().toMSecsSinceEpoch());
            // A link to a folder is listed but not entered, which keeps the recursion inside the
            // tree and free of cycles.
            if (i.isDir() && !i.isSymLink())
                for (const QString& inner : Tree(i.filePath()))
                    out << i.fileName() + "/" + inner;
        }
        return out;
    }
    // The file is closed when f goes out of scope, so the text is on disk before a window reads
    // it. A failing QVERIFY here leaves just this helper; the calling test runs on.
    static void WriteEngineConfig(const QByteArray& text) {
        QDir().mkpath(QFileInfo(TSession::ConfigFile()).absolutePath());
        QFile f(TSession::ConfigFile());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

private Q_SLOTS:
    // Two removals are needed because the path may hold a plain file, left by WriteEngineConfig(),
    // or a folder, left by the "engine" row; QFile::remove() does not delete a folder.
    void init() {
        QFile::remove(TSession::ConfigFile());
        QDir(TSession::ConfigFile()).removeRecursively();
    }

    void opensCatalogueOfWorkingFolder() {
        TSession::Default().Reset();
        TTestCatalogue c;
        c.AddGroup(0, "Группа");
        TTestPlatform p;
        TfmMain form(p.Services());
        QVERIFY(!form.CatalogueFailed());
        QVERIFY(p.Messages->Log.isEmpty());
        QCOMPARE(TSession::Default().AliasPath("Ferlax"), c.Path() + "/DB");
        const TTable* groups = form.GroupTable();
        QVERIFY(groups && groups->Active() && form.DocTable()->Active());
        QCOMPARE(groups->objectName(), QString("taGroup"));
        // the dialogs' bound edits read the tables through the catalogue's data sources
        QVERIFY(form.Catalogue());
        const TDataSource* docSource = form.Catalogue()->ShortcutFields().Name.Source;
        const TDataSource* groupSource = form.Catalogue()->GroupFields().Name.Source;
        QVERIFY(docSource && groupSource);
        // These compare pointers: the sources must be bound to the very tables the window opened,
        // not to second instances of the same files.
        QCOMPARE(docSource->DataSet(), form.DocTable());
        QCOMPARE(groupSource->DataSet(), groups);
        QCOMPARE(groups->FileName(), c.DbDir() + "/Group.db");
    }

    void existingAliasIsUsedUnchanged() {
        TSession::Default().Reset();
        TTestCatalogue other(false);
        TSession::Default().Reset();
        other.AddGroup(0, "Там");
        // The section is written in lower case while the session is asked for "Ferlax", so the
        // test also shows that alias names match regardless of case.
        WriteEngineConfig(("[ferlax]\nPATH=" + other.DbDir() + "\n").toUtf8());
        QTemporaryDir work; // a working folder without any catalogue
        const QString old = QDir::currentPath();
        QDir::setCurrent(work.path());
        TTestPlatform p;
        {
            TfmMain form(p.Services());
            QVERIFY(!form.CatalogueFailed());
            QCOMPARE(form.GroupTable()->FileName(), other.DbDir() + "/Group.db");
            QCOMPARE(form.GroupTable()->FieldByName("Name").AsString(), QString("Там"));
        }
        // The inner block has destroyed the window by now, so it lived wholly in the empty folder,
        // and the log check below also covers messages from its closing.
        QDir::setCurrent(old);
        QVERIFY(p.Messages->Log.isEmpty());
    }

    void badCatalogueEndsInMessage_data() {
        QTest::addColumn<QString>("damage");
        QTest::newRow("no DB folder") << "nodb";
        QTest::newRow("DB folder without tables") << "emptydb";
        QTest::newRow("no Group.db") << "nogroup";
        QTest::newRow("no Docs.db") << "nodocs";
        QTest::newRow("Group.db unreadable") << "groupdir";
        QTest::newRow("Docs.db not SQLite") << "docsgarbage";
        QTest::newRow("Group.db without its table") << "grouptable";
        QTest::newRow("Docs.db without Notes") << "docsfield";
        QTest::newRow("alias names another folder") << "alias";
        QTest::newRow("engine does not start") << "engine";
    }
    void badCatalogueEndsInMessage() {
        QFETCH(QString, damage);
        TSession::Default().Reset();
        TTestCatalogue c;
        const QString db = c.DbDir();
        if (damage == "nodb")
            QDir(db).removeRecursively();
        else if (damage == "emptydb") {
            QFile::remove(db + "/Group.db");
            QFile::remove(db + "/Docs.db");
        } else if (damage == "nogroup")
            QFile::remove(db + "/Group.db");
        else if (damage == "nodocs")
            QFile::remove(db + "/Docs.db");
        else if (damage == "groupdir") {
            QFile::remove(db + "/Group.db");
            // A folder takes the table's name: the path exists but cannot be opened as a database
            // file.
            QDir().mkdir(db + "/Group.db");
        } else if (damage == "docsgarbage") {
            QFile out(db + "/Docs.db");
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(QByteArray("PK\x03\x04 not a table").repeated(100));
        } else if (damage == "grouptable") {
            SQLite::Database d((db + "/Group.db").toStdString(), SQLite::OPEN_READWRITE);
            // The file stays a valid database with its rows; just the expected table name is gone.
            // Group is an SQL keyword and has to be quoted.
            d.exec("ALTER TABLE \"Group\" RENAME TO Groups");
        } else if (damage == "docsfield") {
            SQLite::Database d((db + "/Docs.db").toStdString(), SQLite::OPEN_READWRITE);
            d.exec("ALTER TABLE Docs DROP COLUMN Notes");
        } else if (damage == "alias") {
            // The catalogue's own DB folder stays intact here, so the failure shows that a
            // configured alias wins over the working folder.
            WriteEngineConfig(("[Ferlax]\nPATH=" + c.Path() + "/elsewhere\n").toUtf8());
        } else if (damage == "engine") {
            // A folder at the config file's path makes the file unreadable for the engine.
            QDir().mkpath(TSession::ConfigFile());
        }
        // Taken after the damage and before the window, so a difference can come from the opening
        // alone.
        const QStringList before = Tree(c.Path());
        TTestPlatform p;
        TfmMain form(p.Services());
        QVERIFY(form.CatalogueFailed());
        QCOMPARE(p.Messages->Log.size(), 1);
        QCOMPARE(p.Messages->Log[0].Kind, QString("error"));
        QCOMPARE(p.Messages->Log[0].Caption, QString("Ошибка"));
        QCOMPARE(p.Messages->Log[0].Text,
                 damage == "engine"
                     ? QString::fromUtf8("Ошибка произошла при попытке инициализации\nBDE (Borland "
                                         "Database Engine).\n\nBDE не установлен или "
                                         "функционирует неверно.")
                     : OpenFailed() + Hint(damage));
        QCOMPARE(Tree(c.Path()), before); // nothing created or changed
        QVERIFY(!QFileInfo::exists(c.Path() + "/Ferlax.ini"));
        // Clears the folder of the "engine" row; init() does the same for the next row if a check
        // above returned early.
        QDir(TSession::ConfigFile()).removeRecursively();
    }
};

QTEST_MAIN(OpenCatalogueTest)
#include "tst_OpenCatalogue.moc"
