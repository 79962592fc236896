// SPDX-License-Identifier: GPL-3.0-or-later
// Bound edit controls on real tables, and opening the catalogue from the main window.

#include "app/Main.h"
#include "controls/DBControls.h"
#include "support/StoreFixture.h"
#include "support/TestSupport.h"
#include <QApplication>
#include <QFile>
#include <QTest>

// Checks edit controls bound to table fields through a TDataSource, and how TfmMain opens the
// catalogue's Group.db and Docs.db or ends in one error message. The control tests build their
// tables with a TStoreFixture and compare the stored rows after a post or a move. The opening
// tests prepare a TTestCatalogue, build the window on a TTestPlatform and read its message log.
// They share the default session and the engine's configuration path, so init() clears that path
// before each test, and each opening test resets the session before it makes a catalogue.
class BoundOpenTest : public QObject {
    Q_OBJECT
private:
    // Compared as a whole with the logged text, so the wording and the blank line must match the
    // application's message exactly.
    static QString OpenFailed() {
        return QString::fromUtf8("Ошибка произошла при открытии Базы Данных.\n\nВозможно "
                                 "неправильно настроен алиас. Откройте BDE Администратор и "
                                 "откорректируйте информацию.");
    }
    // Describes a folder as "name:size:modification time" entries, with the entries of a subfolder
    // prefixed by its name, as in "DB/Group.db:…". Two equal results mean that nothing was
    // created, removed, resized or rewritten in between.
    static QStringList Tree(const QString& dir) {
        QStringList out;
        for (const QFileInfo& i : QDir(dir).entryInfoList(QDir::AllEntries | QDir::Hidden |
                                                          QDir::System | QDir::NoDotAndDotDot)) {
            out << i.fileName() + ":" + QString::number(i.size()) + ":" +
                       QString::number(i.lastModified().toMSecsSinceEpoch());
            // Links to folders are listed but not entered, so a link cycle cannot make the
            // recursion endless.
            if (i.isDir() && !i.isSymLink())
                for (const QString& inner : Tree(i.filePath()))
                    out << i.fileName() + "/" + inner;
        }
        return out;
    }
    static void WriteEngineConfig(const QByteArray& text) {
        // QFile creates no folders, so the parent must exist before the open.
        QDir().mkpath(QFileInfo(TSession::ConfigFile()).absolutePath());
        QFile f(TSession::ConfigFile());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

private Q_SLOTS:
    void init() {
        // The path may hold a file or, after the "engine" row, a folder. QFile::remove takes the
        // first, removeRecursively the second, and either does nothing when its kind is absent.
        QFile::remove(TSession::ConfigFile());
        QDir(TSession::ConfigFile()).removeRecursively();
    }

    void editShowsCurrentRowAndWritesOnlyChanges() {
        TStoreFixture f;
        f.AddDocs({{1, "first"}, {1, "second"}});
        auto t = f.Open("Docs.db");
        // Declared after the table and before the controls, so destruction runs in reverse:
        // controls, source, table.
        TDataSource ds;
        ds.SetDataSet(t.get());
        TDBEdit ed;
        TDBMemo me;
        ed.SetDataSource(&ds, "Name");
        me.SetDataSource(&ds, "Notes");
        QCOMPARE(ed.text(), QString("first"));
        QCOMPARE(me.toPlainText(), QString("notes of first"));
        t->Next();
        QCOMPARE(ed.text(), QString("second"));
        QVERIFY(!ed.Modified()); // loading the value is not a change

        // Unchanged controls leave the field as the program wrote it.
        t->Edit();
        // Written past the control, which still shows "second" unmodified. Post must not copy that
        // old text over the new value.
        t->FieldByName("Name").SetAsString("by program");
        t->Post();
        // A stored row reads as row number, group, name: the second row, added with group 1, gives
        // "2:1:…".
        QCOMPARE(f.StoredDocs().at(1), QString("2:1:by program"));
        QCOMPARE(ed.text(), QString("by program"));

        // What the user types is in the field when the row is posted, cut to its width.
        t->Edit();
        ed.selectAll();
        // 35 characters are typed over the selected text, and the checks below expect the first 30
        // in the field and in the store.
        QTest::keyClicks(&ed, QString(35, QChar('w')));
        me.clear();
        QTest::keyClicks(&me, "line one");
        QTest::keyClick(&me, Qt::Key_Return);
        QTest::keyClicks(&me, "line two");
        // Both flags are checked before Post: typing alone marks the control and the table as
        // changed.
        QVERIFY(ed.Modified() && t->Modified());
        t->Post();
        QCOMPARE(t->FieldByName("Name").AsString(), QString(30, QChar('w')));
        QCOMPARE(t->FieldByName("Notes").AsString(), QString("line one\nline two"));
        QCOMPARE(f.StoredDocs().at(1), "2:1:" + QString(30, QChar('w')));
    }

    void changedControlFollowsMoveRule_data() {
        QTest::addColumn<bool>("append");
        QTest::addColumn<bool>("change");
        QTest::newRow("edit changed") << false << true;
        QTest::newRow("edit unchanged") << false << false;
        QTest::newRow("append changed") << true << true;
        QTest::newRow("append unchanged") << true << false;
    }
    void changedControlFollowsMoveRule() {
        QFETCH(bool, append);
        QFETCH(bool, change);
        TStoreFixture f;
        f.AddDocs({{1, "a"}, {1, "b"}});
        auto t = f.Open("Docs.db");
        TDataSource ds;
        ds.SetDataSet(t.get());
        TDBEdit ed;
        ed.SetDataSource(&ds, "Name");
        append ? t->Append() : t->Edit();
        QCOMPARE(ed.text(), append ? QString() : QString("a"));
        if (change)
            ed.setText("set by program"); // a change made by the program counts as well
        t->First();                       // a move: store a changed row, drop an unchanged one
        // The rows as they were added; this is also the result of both unchanged cases, where the
        // appended row vanishes.
        QStringList expected{"1:1:a", "2:1:b"};
        // The new row becomes the third one, and its group reads 0 because the test sets only the
        // name.
        if (change && append)
            expected << "3:0:set by program";
        else if (change)
            expected[0] = "1:1:set by program";
        QCOMPARE(f.StoredDocs(), expected);
    }

    void bindingToMissingFieldIsAnError() {
        TStoreFixture f;
        auto t = f.Open("Group.db");
        TDataSource ds;
        ds.SetDataSet(t.get());
        TDBEdit ed;
        // Group.db has no Notes field, so the failure must come from the binding itself, not from
        // a later read.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ed.SetDataSource(&ds, "Notes"));
        // A source that goes away leaves the control empty and harmless.
        auto ds2 = std::make_unique<TDataSource>();
        ds2->SetDataSet(t.get());
        ed.SetDataSource(ds2.get(), "Name");
        ds2.reset();
        // Append and Cancel change the table's state after the source is destroyed. Getting
        // through both calls is the whole check.
        t->Append();
        t->Cancel();
    }

    void opensCatalogueOfWorkingFolder() {
        TSession::Default().Reset();
        TTestCatalogue c;
        c.AddGroup(0, "Группа");
        TTestPlatform p;
        TfmMain form(p.Services());
        QVERIFY(!form.CatalogueFailed());
        QVERIFY(p.Messages->Log.isEmpty());
        // No engine configuration exists here, so the alias must come from the catalogue's own
        // folder.
        QCOMPARE(TSession::Default().AliasPath("Ferlax"), c.Path() + "/DB");
        const TTable* groups = form.GroupTable();
        QVERIFY(groups && groups->Active() && form.DocTable()->Active());
        QCOMPARE(groups->objectName(), QString("taGroup"));
        // the dialogs' bound edits read the tables through the window's data sources
        const auto* docSource = form.findChild<TDataSource*>(QStringLiteral("dsDocs"));
        const auto* groupSource = form.findChild<TDataSource*>(QStringLiteral("dsGroup"));
        QVERIFY(docSource && groupSource);
        QCOMPARE(docSource->DataSet(), form.DocTable());
        QCOMPARE(groupSource->DataSet(), groups);
        QCOMPARE(groups->FileName(), c.DbDir() + "/Group.db");
    }

    void existingAliasIsUsedUnchanged() {
        TSession::Default().Reset();
        TTestCatalogue other(false);
        TSession::Default().Reset();
        other.AddGroup(0, "Там");
        // The section is written in lower case while the other test asks for "Ferlax", so the
        // alias has to be found regardless of case.
        WriteEngineConfig(("[ferlax]\nPATH=" + other.DbDir() + "\n").toUtf8());
        QTemporaryDir work; // a working folder without any catalogue
        const QString old = QDir::currentPath();
        // With an empty working folder, the configured alias is the one way to reach Group.db.
        QDir::setCurrent(work.path());
        TTestPlatform p;
        {
            // The inner block destroys the window before the working folder is switched back.
            TfmMain form(p.Services());
            QVERIFY(!form.CatalogueFailed());
            QCOMPARE(form.GroupTable()->FileName(), other.DbDir() + "/Group.db");
            QCOMPARE(form.GroupTable()->FieldByName("Name").AsString(), QString("Там"));
        }
        QDir::setCurrent(old);
        QVERIFY(p.Messages->Log.isEmpty());
    }

    void badCatalogueEndsInMessage_data() {
        QTest::addColumn<QString>("damage");
        QTest::newRow("no DB folder") << "nodb";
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
        else if (damage == "nogroup")
            QFile::remove(db + "/Group.db");
        else if (damage == "nodocs")
            QFile::remove(db + "/Docs.db");
        else if (damage == "groupdir") {
            // A folder takes the file's name, so the path exists but cannot be opened as a
            // database.
            QFile::remove(db + "/Group.db");
            QDir().mkdir(db + "/Group.db");
        } else if (damage == "docsgarbage") {
            QFile out(db + "/Docs.db");
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(QByteArray("PK\x03\x04 not a table").repeated(100));
        } else if (damage == "grouptable") {
            // The file stays a valid database and just lacks the expected table. The block closes
            // the connection before the snapshot is taken.
            SQLite::Database d((db + "/Group.db").toStdString(), SQLite::OPEN_READWRITE);
            d.exec("ALTER TABLE \"Group\" RENAME TO Groups");
        } else if (damage == "docsfield") {
            SQLite::Database d((db + "/Docs.db").toStdString(), SQLite::OPEN_READWRITE);
            d.exec("ALTER TABLE Docs DROP COLUMN Notes");
        } else if (damage == "alias") {
            // The catalogue in the working folder is intact, so this row shows that a wrong alias
            // is not replaced by it.
            WriteEngineConfig(("[Ferlax]\nPATH=" + c.Path() + "/elsewhere\n").toUtf8());
        } else if (damage == "engine") {
            // A folder at the configuration path cannot be read as a file, which is how the engine
            // is kept from starting.
            QDir().mkpath(TSession::ConfigFile());
        }
        // Taken after the damage and before the window exists, so any difference later is the
        // window's doing.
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
                     : OpenFailed());
        QCOMPARE(Tree(c.Path()), before); // nothing created or changed
        // The snapshots would also match if the file had been there from the start; this excludes
        // that.
        QVERIFY(!QFileInfo::exists(c.Path() + "/Ferlax.ini"));
        QDir(TSession::ConfigFile()).removeRecursively();
    }
};

QTEST_MAIN(BoundOpenTest)
#include "tst_BoundOpen.moc"
