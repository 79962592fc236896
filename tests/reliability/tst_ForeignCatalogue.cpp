// SPDX-License-Identifier: GPL-3.0-or-later
// The real main window over catalogues that other tools have written to: values that are no
// 32-bit integer, triggers, a FIFO beside a table, write-ahead-log mode and a working folder
// whose name is not valid UTF-8.

#include "app/Application.h"
#include "catalog/files/NativeFiles.h"
#include "support/TestWindow.h"
#include "testbed/Drops.h"
#include <QMimeData>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QByteArray Bytes(const std::string& file) {
    QFile f(QString::fromStdString(file));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Exec(const std::string& file, const char* sql) {
    SQLite::Database db(file, SQLite::OPEN_READWRITE);
    db.exec(sql);
}

// Runs a command through the application's event handling, so that an error it raises is
// shown in the error report's box.
void Click(QToolButton* button, TScriptedMessages& messages) {
    auto* app = static_cast<TApplication*>(qApp);
    app->SetMessages(std::shared_ptr<TScriptedMessages>(&messages, [](TScriptedMessages*) {}));
    QTest::mouseClick(button, Qt::LeftButton);
    app->SetMessages(nullptr);
}
} // namespace

class TForeignCatalogueTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The program starts on values it cannot read and writes nothing: such a Parent or
    // GroupID names no group, and a shortcut whose ID is out of range is listed and opens.
    void unreadableValuesNameNoGroup() {
        TTestWindow t;
        const int top = t.Catalogue.AddGroup(0, "Верх");
        t.Catalogue.AddGroup(top, "Вложенная");
        const std::string groups = t.Catalogue.File("Group.db");
        const std::string docs = t.Catalogue.File("Docs.db");
        Exec(groups, "INSERT INTO \"Group\"(Parent, Name) VALUES('abc', 'Текст'),"
                     "(99999999999, 'Большой'), (2.5, 'Дробь')");
        const QString file = t.MakeFile("документ.txt");
        t.Catalogue.AddDoc(top, "Свой", file);
        Exec(docs, "INSERT INTO Docs(GroupID, Name, Path) VALUES('x', 'Буква', '/a')");
        {
            SQLite::Database db(docs, SQLite::OPEN_READWRITE);
            SQLite::Statement st(
                db,
                "INSERT INTO Docs(ID, GroupID, Name, Path) VALUES(2147483648, ?, 'Далёкий', ?)");
            st.bind(1, top);
            st.bind(2, file.toStdString());
            st.exec();
        }
        const QByteArray groupsBefore = Bytes(groups), docsBefore = Bytes(docs);

        TfmMain& w = t.Open();
        QVERIFY(!w.CatalogueFailed());
        QVERIFY2(t.Platform.Messages->Log.isEmpty(),
                 qPrintable(t.Platform.Messages->Texts().join('\n')));
        QCOMPARE(t.NodeTexts(),
                 (QStringList{"Все документы", "Верх", "Вложенная", "Текст", "Большой", "Дробь"}));
        for (const char* name : {"Текст", "Большой", "Дробь"})
            for (int i = 0; i < ChildOf<TGroupTreeView>(w, "TreeView")->NodeCount(); ++i)
                if (ChildOf<TGroupTreeView>(w, "TreeView")->NodeAt(i)->Text() ==
                    QString::fromUtf8(name))
                    QVERIFY(!ChildOf<TGroupTreeView>(w, "TreeView")->NodeAt(i)->Parent());
        QCOMPARE(t.Captions(), (QStringList{"Буква", "Далёкий", "Свой"}));
        t.SelectGroup(top);
        QCOMPARE(t.Captions(), (QStringList{"Далёкий", "Свой"}));

        // The far row opens; a command that would address it by its ID says why it cannot.
        t.SelectItems({"Далёкий"});
        Q_EMIT ChildOf<TShortcutListView>(w, "ListView")
            ->OnDblClick(ChildOf<TShortcutListView>(w, "ListView"));
        QCOMPARE(t.Platform.Shell->Opened, QStringList{file});
        for (QToolButton* command :
             {ChildOf<QToolButton>(w, "sbDocEdit"), ChildOf<QToolButton>(w, "sbDocDel")}) {
            TScriptedMessages report;
            t.Platform.Messages->Log.clear();
            Click(command, report);
            QVERIFY(!QApplication::activeModalWidget());
            QCOMPARE(report.Log.size(), 1);
            QVERIFY2(report.Log[0].Text.contains("\"Далёкий\" нельзя изменить"),
                     qPrintable(report.Log[0].Text));
        }
        QCOMPARE(t.Captions(), (QStringList{"Далёкий", "Свой"}));
        t.Window.reset();
        QCOMPARE(Bytes(groups), groupsBefore);
        QCOMPARE(Bytes(docs), docsBefore);
    }

    // Catalogues that open as they are, and the ones that end in the opening message at once.
    void foreignCatalogues_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("opens");
        QTest::newRow("trigger that empties the table") << "trigger" << false;
        QTest::newRow("write-ahead log") << "wal" << true;
        QTest::newRow("added NOT NULL column") << "column" << true;
        QTest::newRow("FIFO journal") << "fifo" << false;
        QTest::newRow("table linked to /dev/zero") << "device" << false;
    }
    void foreignCatalogues() {
        QFETCH(QString, kind);
        QFETCH(bool, opens);
        TTestWindow t;
        const int group = t.Catalogue.AddGroup(0, "Группа");
        t.Catalogue.AddDoc(group, "Первый", "/a");
        const std::string docs = t.Catalogue.File("Docs.db");
        const QString docsName = QString::fromStdString(docs);
        if (kind == "trigger")
            Exec(docs, "CREATE TRIGGER Wipe AFTER INSERT ON Docs BEGIN DELETE FROM Docs; END");
        else if (kind == "column")
            Exec(docs, "ALTER TABLE Docs ADD COLUMN Tag TEXT NOT NULL DEFAULT 'none'");
        else if (kind == "wal")
            Exec(docs, "PRAGMA journal_mode = WAL");
        else if (kind == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(docsName + "-journal").constData(), 0600), 0);
        else {
            QFile::remove(docsName);
            QVERIFY(QFile::link("/dev/zero", docsName));
        }
        TfmMain& w = t.Open();
        QCOMPARE(w.CatalogueFailed(), !opens);
        if (!opens) {
            QCOMPARE(t.Platform.Messages->Log.size(), 1);
            QVERIFY(t.Platform.Messages->Log[0].Text.startsWith(
                "Ошибка произошла при открытии Базы Данных."));
            return;
        }
        QVERIFY(t.Platform.Messages->Log.isEmpty());
        // A shortcut dropped into the group is added beside the first one.
        t.SelectGroup(group);
        const QString file = t.MakeFile("второй.txt");
        QMimeData drop;
        drop.setUrls({QUrl::fromLocalFile(file)});
        QVERIFY(SendDrop(&w, &drop, QPoint(10, 10)));
        QCOMPARE(t.Captions(), (QStringList{"второй.txt", "Первый"}));
        t.Window.reset();
        QCOMPARE(t.Catalogue.Docs().size(), size_t(2));
        QVERIFY(!QFileInfo::exists(docsName + "-wal"));
    }

    // A working folder named in CP1251 bytes: the catalogue there opens and is the one shown.
    void folderNameThatIsNotUtf8() {
        QTemporaryDir base;
        const QByteArray folder = QFile::encodeName(base.path()) + "/\xCA\xE0\xF2\xE0\xEB\xEE\xE3";
        QVERIFY(!NativeFiles::RoundTrips(folder));
        QVERIFY(NativeFiles::MakePath(folder + "/DB"));
        const QString usable = NativeFiles::UsablePath(folder);
        QVERIFY(!usable.isEmpty());
        Catalog::CreateTables(usable + "/DB");
        Exec(QFile::encodeName(usable + "/DB/Group.db").toStdString(),
             "INSERT INTO \"Group\"(Parent, Name) VALUES(0, 'Каталог')");
        const QString old = QDir::currentPath();
        QCOMPARE(::chdir(folder.constData()), 0);
        TTestPlatform platform;
        TSession::Default().Reset();
        {
            TfmMain w(platform.Services());
            QVERIFY2(!w.CatalogueFailed(), qPrintable(platform.Messages->Texts().join('\n')));
            QCOMPARE(ChildOf<TGroupTreeView>(w, "TreeView")->NodeCount(), 2);
            QCOMPARE(ChildOf<TGroupTreeView>(w, "TreeView")->NodeAt(1)->Text(), QString("Каталог"));
        }
        QDir::setCurrent(old);
        // Nothing was made beside it under another name (Qt lists no name that is not UTF-8).
        const std::filesystem::path basePath(QFile::encodeName(base.path()).toStdString());
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(basePath))
            names.push_back(entry.path().filename().string());
        QCOMPARE(names, std::vector<std::string>{"\xCA\xE0\xF2\xE0\xEB\xEE\xE3"});
        std::filesystem::remove_all(basePath / names.front());
    }
};

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    TForeignCatalogueTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_ForeignCatalogue.moc"
