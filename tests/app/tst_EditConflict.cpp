// SPDX-License-Identifier: GPL-3.0-or-later
// Two members edit the same shortcut or group: on OK the dialog's row is compared with the
// stored one, and a colleague's change meanwhile is asked about (overwrite, show theirs, back
// to the dialog), on table files reached by a second program and on a real PostgreSQL server.

#include "catalog/store/Catalog.h"
#include "controls/DBControls.h"
#include "shortcuts/Docs.h"
#include "shortcuts/FilenameEdit.h"
#include "support/TestWindow.h"
#include "support/Waits.h"
#include "testbed/PgServer.h"
#include "tree/Group.h"
#include <QApplication>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {
// A dark desktop palette, for the pictures kept with FERLAX_SHOTS.
QPalette DarkPalette() {
    QPalette p;
    for (const auto& [role, colour] :
         std::initializer_list<std::pair<QPalette::ColorRole, const char*>>{
             {QPalette::Window, "#353535"},
             {QPalette::WindowText, "#eeeeec"},
             {QPalette::Base, "#2d2d2d"},
             {QPalette::AlternateBase, "#353535"},
             {QPalette::Text, "#eeeeec"},
             {QPalette::Button, "#353535"},
             {QPalette::ButtonText, "#eeeeec"},
             {QPalette::Light, "#4a4a4a"},
             {QPalette::Midlight, "#404040"},
             {QPalette::Mid, "#2a2a2a"},
             {QPalette::Dark, "#1e1e1e"},
             {QPalette::Highlight, "#15539e"},
             {QPalette::HighlightedText, "#ffffff"}})
        p.setColor(role, QColor(QLatin1String(colour)));
    // The two-argument setColor above writes a role into every colour group, Disabled included, so
    // these greyed texts have to be set after the loop or it would paint them over with #eeeeec.
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(QLatin1String("#7a7a7a")));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(QLatin1String("#7a7a7a")));
    return p;
}
} // namespace

// Each data row builds its own catalogue and main window, lets a second pair of tables play the
// colleague, and judges the outcome by the name finally stored. The PostgreSQL server is shared by
// all rows, so server rows are kept apart by schema.
class TEditConflictTest : public QObject {
    Q_OBJECT
    TPgServer Pg;
    // Raised before use, so the server rows get conflict1, conflict2 and so on, and none meets the
    // tables or rows of an earlier one.
    int FSchemas = 0;

private Q_SLOTS:
    // A failure here makes Qt Test skip every row, those on table files too.
    void initTestCase() { QVERIFY2(Pg.Start(), qPrintable(Pg.Error)); }
    // Qt Test runs this after each row, also a failed one, so an alias saved by a server row can't
    // leak into the next. Rows on files pass through here without having saved one.
    void cleanup() { TSession::RemovePersistentAlias(QStringLiteral("Ferlax")); }
    void cleanupTestCase() { Pg.Stop(); }

    // Two stores, two kinds of record and three answers give 12 rows, and the one without a
    // colleague makes 13. The answer is the object name of the button to click in the question,
    // and "stored" is the name the record must have at the end.
    void conflict_data() {
        QTest::addColumn<bool>("server");
        QTest::addColumn<bool>("group");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("stored");
        for (bool server : {false, true})
            for (bool group : {false, true}) {
                const QString where =
                    (server ? QStringLiteral("server") : QStringLiteral("files")) +
                    (group ? QStringLiteral(", group") : QStringLiteral(", shortcut"));
                QTest::newRow(qPrintable(where + ", overwrite"))
                    << server << group << "btnOverwrite"
                    << "Моё название";
                QTest::newRow(qPrintable(where + ", show theirs"))
                    << server << group << "btnShowTheirs"
                    << "Их название";
                // Cancel leaves the colleague's name in place, because this member's text is never
                // written.
                QTest::newRow(qPrintable(where + ", cancel")) << server << group << "btnCancel"
                                                              << "Их название";
            }
        // An empty answer means that no colleague's change is made and no question is expected, so
        // a plain OK must store the typed name.
        QTest::newRow("files, shortcut, nobody else") << false << false << ""
                                                      << "Моё название";
    }
    void conflict() {
        QFETCH(bool, server);
        QFETCH(bool, group);
        QFETCH(QString, answer);
        QFETCH(QString, stored);
        TTestWindow t;
        QString database = t.Catalogue.DbDir();
        if (server) {
            const QString schema = QStringLiteral("conflict%1").arg(++FSchemas);
            QVERIFY2(Pg.Exec("ferlax_test", "CREATE SCHEMA " + schema), qPrintable(Pg.Error));
            // The search_path option makes unqualified table names resolve to this row's schema,
            // for the table creation and for everything opened through the alias.
            const QString connInfo = Pg.ConnInfo() + " options=-csearch_path=" + schema;
            Catalog::CreateServerTables(connInfo, QStringLiteral("Ferlax"));
            TSession::SavePersistentServerAlias(QStringLiteral("Ferlax"), connInfo);
            database = QStringLiteral("Ferlax");
        }
        TSession::Default().Reset();
        TSession::Default().Start(400);
        // the other member's program: its own tables on the same catalogue
        TTable groups, docs;
        for (TTable* table : {&groups, &docs}) {
            table->DatabaseName = database;
            table->TableName =
                table == &groups ? QStringLiteral("Group.db") : QStringLiteral("Docs.db");
            table->Open();
        }
        // The group is posted first because the shortcut's GroupID needs its ID, which the test
        // doesn't set itself but reads back after Post.
        groups.Append();
        groups.FieldByName("Parent").SetAsInteger(0);
        groups.FieldByName("Name").SetAsString("Отдел");
        groups.Post();
        const int office = groups.FieldByName("ID").AsInteger();
        const QString path = t.MakeFile("смета.odt");
        docs.Append();
        docs.FieldByName("GroupID").SetAsInteger(office);
        docs.FieldByName("Name").SetAsString("Смета");
        docs.FieldByName("Path").SetAsString(path);
        docs.Post();
        const int doc = docs.FieldByName("ID").AsInteger();
        TfmMain& w = t.Open();
        QVERIFY(!w.CatalogueFailed());
        t.SelectGroup(office);
        // The list may fill only after the event loop has run, so this retries until the caption
        // appears; selecting earlier could find nothing.
        QTRY_COMPARE(t.Captions(), QStringList{"Смета"});
        t.SelectItems({"Смета"});

        // the colleague's change, made while the dialog is open
        auto theirChange = [&] {
            // Notes is changed for a shortcut only, giving the "show theirs" case a second field
            // to check besides the name.
            TTable& table = group ? groups : docs;
            QVERIFY(table.Locate("ID", group ? office : doc));
            table.Edit();
            table.FieldByName("Name").SetAsString("Их название");
            if (!group)
                table.FieldByName("Notes").SetAsString("их примечания");
            table.Post();
        };
        QString question;
        bool showedTheirs = false;
        // Set up before the action is triggered, since the dialog has to be answered while it is
        // open. A failed check in here leaves only the lambda, which is why results are carried
        // out in question and showedTheirs.
        TModalAnswer dialogAnswer([&](QWidget* dialog) {
            auto* name = dialog->findChild<TDBEdit*>("edName");
            auto* ok = dialog->findChild<QPushButton*>("BtnOK");
            QVERIFY(name && ok);
            name->selectAll();
            TypeText(name, "Моё название");
            if (answer.isEmpty()) {
                QTest::mouseClick(ok, Qt::LeftButton);
                return;
            }
            theirChange();
            // the question comes inside OK's click
            QTimer::singleShot(0, [&] {
                // The question is opened on top of the edit dialog, so it is the active modal
                // widget by the time this runs. The timer had to be queued before the click on OK,
                // which doesn't return until the question is answered.
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                QVERIFY(box && box->objectName() == "ConflictQuestion");
                question = box->text();
                if (const QString shots = qEnvironmentVariable("FERLAX_SHOTS"); !shots.isEmpty()) {
                    box->grab().save(shots + "/conflict-question.png");
                    const QPalette light = box->palette();
                    box->setPalette(DarkPalette());
                    // Lets the box take up the dark palette before it is grabbed; the light one is
                    // put back afterwards.
                    QApplication::processEvents();
                    box->grab().save(shots + "/conflict-question-dark.png");
                    box->setPalette(light);
                }
                QTest::mouseClick(box->findChild<QPushButton*>(answer), Qt::LeftButton);
            });
            QTest::mouseClick(ok, Qt::LeftButton);
            if (answer == "btnOverwrite")
                return; // the dialog closed, storing this member's row
            // For the other two answers OK must not have closed the dialog, although its click has
            // already returned.
            QVERIFY2(dialog->isVisible(), "the dialog stays open");
            if (answer == "btnShowTheirs") {
                // the dialog shows the stored row; OK now stores it without asking
                QCOMPARE(name->text(), QString("Их название"));
                if (!group)
                    QCOMPARE(dialog->findChild<TDBMemo*>("meNotes")->toPlainText(),
                             QString("их примечания"));
                showedTheirs = true;
                // No answer is queued for a second question, so this click has to store the row
                // and close the dialog by itself.
                QTest::mouseClick(ok, Qt::LeftButton);
                QVERIFY(!dialog->isVisible());
                return;
            }
            QCOMPARE(name->text(), QString("Моё название")); // back to the dialog, as typed
            QTest::mouseClick(dialog->findChild<QPushButton*>("BtnCancel"), Qt::LeftButton);
        });
        QVERIFY(TriggerAction(w, group ? "actionEditGroup" : "actionEditShortcut"));
        QVERIFY(dialogAnswer.Answered());
        if (!answer.isEmpty()) {
            QVERIFY2(question.startsWith(
                         group ? QStringLiteral("Группа изменена другим пользователем: «")
                               : QStringLiteral("Ярлык изменён другим пользователем: «")),
                     qPrintable(question));
            // The old value is the name stored when the dialog was opened, not the text typed in
            // it: for a shortcut, было «Смета», теперь «Их название».
            QVERIFY2(question.contains("название: было «" +
                                       (group ? QStringLiteral("Отдел") : QStringLiteral("Смета")) +
                                       "», теперь «Их название»"),
                     qPrintable(question));
        }
        QCOMPARE(showedTheirs, answer == "btnShowTheirs");
        // Read through the second program's tables, so the result is what another member would
        // find in the catalogue, not what the window shows.
        TTable& table = group ? groups : docs;
        QVERIFY(table.Locate("ID", group ? office : doc));
        QCOMPARE(table.FieldByName("Name").AsString(), stored);
    }
};

QTEST_MAIN(TEditConflictTest)
#include "tst_EditConflict.moc"
