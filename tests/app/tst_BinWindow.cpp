// SPDX-License-Identifier: GPL-3.0-or-later
// The recycle bin through the real window on a real catalogue: deletes of shortcuts and groups
// go to DB/Bin.db as one undo step each, "Корзина…" lists them and its buttons restore, delete
// for ever and empty, with the confirmations answered; the bin's table file is read back with
// plain SQL. Also the undo actions' texts and the status bar's undo text.
#include "catalog/history/Bin.h"
#include "support/Rows.h"
#include "support/UndoWindow.h"
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTreeWidget>
#include <QUndoStack>

using namespace UndoRows;

namespace {

// Every row the bin holds, as SQL spells it: the entries (kind, row, name, parent, place)
// and the rows kept in them.
QStringList BinRows(const TTestCatalogue& c) {
    if (!QFileInfo::exists(QString::fromStdString(c.File("Bin.db"))))
        return {QStringLiteral("no file")};
    QStringList rows;
    SQLite::Database db(c.File("Bin.db"), SQLite::OPEN_READONLY);
    for (const char* sql :
         {"SELECT 'E ' || Kind || '|' || RowID || '|' || quote(Name) || '|' || quote(Parent) || "
          "'|' || Place FROM BinEntry ORDER BY ID",
          "SELECT 'G ' || ID || '|' || quote(Parent) || '|' || quote(Name) FROM BinGroup "
          "ORDER BY ID",
          "SELECT 'D ' || ID || '|' || quote(GroupID) || '|' || quote(Name) || '|' || "
          "quote(Path) || '|' || quote(Notes) FROM BinDocs ORDER BY ID"}) {
        SQLite::Statement st(db, sql);
        while (st.executeStep())
            rows << QString::fromStdString(st.getColumn(0).getString());
    }
    return rows;
}

QAction* Action(TUndoWindow& f, const char* name) {
    return f.W().findChild<QAction*>(QLatin1String(name));
}

// Opens "Корзина…", runs answer on its dialog, and closes it.
template <class F> bool InBin(TUndoWindow& f, F answer) {
    TModalAnswer modal([&](QDialog* d) {
        QCOMPARE(d->objectName(), QStringLiteral("fmBin"));
        answer(d);
        d->findChild<QPushButton*>(QStringLiteral("BtnClose"))->click();
    });
    if (!TriggerAction(f.W(), "actionShowBin"))
        return false;
    return modal.Answered() && !modal.Left;
}

QTreeWidget* BinList(QDialog* d) {
    return d->findChild<QTreeWidget*>(QStringLiteral("lvBin"));
}

// With FERLAX_SHOTS set, the window as the eye sees it, in the palette it has and in a dark one.
void SaveShots(const QString& name, QWidget* window) {
    const QString folder = qEnvironmentVariable("FERLAX_SHOTS");
    if (folder.isEmpty())
        return;
    QTest::qWait(200); // laid out and painted
    window->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    const QPalette light = window->palette();
    QPalette dark = light;
    for (const auto& [role, color] :
         {std::pair{QPalette::Window, QColor(0x2f, 0x33, 0x37)},
          std::pair{QPalette::WindowText, QColor(0xee, 0xee, 0xee)},
          std::pair{QPalette::Base, QColor(0x23, 0x26, 0x29)},
          std::pair{QPalette::AlternateBase, QColor(0x2a, 0x2e, 0x32)},
          std::pair{QPalette::Text, QColor(0xee, 0xee, 0xee)},
          std::pair{QPalette::Button, QColor(0x3b, 0x40, 0x45)},
          std::pair{QPalette::ButtonText, QColor(0xee, 0xee, 0xee)},
          std::pair{QPalette::Highlight, QColor(0x3d, 0xae, 0xe9)},
          std::pair{QPalette::HighlightedText, QColor(0xff, 0xff, 0xff)}})
        dark.setColor(role, color);
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    window->setPalette(dark);
    QTest::qWait(200);
    window->grab().save(folder + QLatin1Char('/') + name + QStringLiteral("-dark.png"));
    window->setPalette(light);
}

void Click(QDialog* d, const char* button) {
    auto* b = d->findChild<QPushButton*>(QLatin1String(button));
    QVERIFY2(b && b->isEnabled(), button);
    QTest::mouseClick(b, Qt::LeftButton);
}

} // namespace

class TestBinWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Delete, see it listed, restore through the dialog: the tables are as before, the bin's
    // file holds nothing, and the window shows and selects the rows put back.
    void deleteAndRestoreFromTheBin() {
        TUndoWindow f;
        const QStringList before = Snapshot(f.Catalogue);
        f.Run(QStringLiteral("del Работа A C"));
        QCOMPARE(BinRows(f.Catalogue),
                 (QStringList{"E doc|1|'A'|1|Работа", "E doc|3|'C'|1|Работа",
                              QString("D 1|1|'A'|'%1'|'заметка A'").arg(f.MakeFile("a.txt")),
                              QString("D 3|1|'C'|'%1'|''").arg(f.MakeFile("a.txt"))}));
        f.ShowGroup(QStringLiteral("Дом"));
        QVERIFY(InBin(f, [&](QDialog* d) {
            QTreeWidget* list = BinList(d);
            QCOMPARE(list->topLevelItemCount(), 2);
            QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("ярлык"));
            QCOMPARE(list->topLevelItem(0)->text(2), QStringLiteral("Работа"));
            QVERIFY(!list->topLevelItem(0)->text(3).isEmpty());
            list->selectAll();
            Click(d, "BtnRestore");
            QCOMPARE(list->topLevelItemCount(), 0);
        }));
        QCOMPARE(Snapshot(f.Catalogue), before);
        QCOMPARE(BinRows(f.Catalogue), QStringList{});
        QCOMPARE(f.Tree()->Selected()->Text(), QStringLiteral("Работа"));
        QCOMPARE(f.SelectedShortcuts(), (QStringList{"A", "C"}));
    }

    // The list says what each entry is and where it was (a group's path, the top level).
    void dialogListsTheEntries() {
        TUndoWindow f;
        f.Run(QStringLiteral("gadd Дом Гараж"));
        f.Run(QStringLiteral("add Гараж Шины"));
        f.Run(QStringLiteral("del Гараж Шины"));
        f.Run(QStringLiteral("del Работа A C"));
        f.ShowGroup(QStringLiteral("Дом"));
        QVERIFY(TriggerAction(f.W(), "actionDeleteGroupWithContent"));
        QVERIFY(InBin(f, [&](QDialog* d) {
            QTreeWidget* list = BinList(d);
            QStringList rows;
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                rows << list->topLevelItem(i)->text(0) + '|' + list->topLevelItem(i)->text(1) +
                            '|' + list->topLevelItem(i)->text(2);
            QCOMPARE(rows,
                     (QStringList{"Дом|узел (2 подузла, 1 ярлык)|(верхний уровень)",
                                  "C|ярлык|Работа", "A|ярлык|Работа", "Шины|ярлык|Дом / Гараж"}));
            QCOMPARE(d->findChild<QLabel*>(QStringLiteral("lblBin"))->text(),
                     QStringLiteral("В корзине: 4 записи."));
            list->topLevelItem(1)->setSelected(true);
            list->topLevelItem(2)->setSelected(true);
            SaveShots(QStringLiteral("bin"), d);
        }));
    }

    // The group's context menu holds the bin's delete right after "Удалить узел"; from there
    // it deletes the group with its content.
    void groupMenuHoldsTheBinDelete() {
        TUndoWindow f;
        f.ShowGroup(QStringLiteral("Дом"));
        TGroupTreeView* tree = f.Tree();
        const QPoint at = tree->visualItemRect(f.Node(tree, QStringLiteral("Дом"))).center();
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
        QApplication::sendEvent(tree->viewport(), &click);
        auto* menu = f.W().findChild<QMenu*>(QStringLiteral("pmGroup"));
        QVERIFY(menu && menu->isVisible());
        QStringList names;
        for (QAction* a : menu->actions())
            names << a->objectName();
        const qsizetype del = names.indexOf(QStringLiteral("actionDeleteGroup"));
        QVERIFY(del >= 0);
        QCOMPARE(names.value(del + 1), QStringLiteral("actionDeleteGroupWithContent"));
        QAction* binDelete = menu->actions().at(del + 1);
        QVERIFY(binDelete->isVisible() && binDelete->isEnabled());
        QCOMPARE(binDelete->text(), QStringLiteral("Удалить в корзину с содержимым"));
        SaveShots(QStringLiteral("group-menu"), menu);
        binDelete->trigger();
        menu->hide();
        QCOMPARE(BinRows(f.Catalogue).size(), 4);
    }

    // Ctrl+Del still refuses a group with content; the group menu's command puts it with
    // everything below it into the bin as one step, undone and redone as one.
    void groupWithContentIsOneStep() {
        TUndoWindow f;
        const QStringList before = Snapshot(f.Catalogue);
        f.ShowGroup(QStringLiteral("Дом"));
        QVERIFY(TriggerAction(f.W(), "actionDeleteGroup"));
        QCOMPARE(f.Platform.Messages->Texts().last(),
                 QStringLiteral("Не могу удалить узел в дереве, т.к. он содержит подузлы."));
        QCOMPARE(Snapshot(f.Catalogue), before);

        QVERIFY(TriggerAction(f.W(), "actionDeleteGroupWithContent"));
        QVERIFY(f.Platform.Messages->Texts().last().startsWith(
            QStringLiteral("Вы действительно хотите удалить узел «Дом» со всем содержимым")));
        const QStringList deleted = Snapshot(f.Catalogue);
        QCOMPARE(deleted.filter(QRegularExpression(QStringLiteral("Дом|Сад|'D'"))), QStringList{});
        QCOMPARE(BinRows(f.Catalogue).size(), 4); // the entry, two groups, one shortcut
        QCOMPARE(Action(f, "actionUndo")->text(),
                 QStringLiteral("Отменить удаление группы «Дом» с содержимым"));

        f.Undo();
        QCOMPARE(Snapshot(f.Catalogue), before);
        QCOMPARE(f.Status(), QStringLiteral("Отменено: удаление группы «Дом» с содержимым"));
        QCOMPARE(f.Tree()->Selected()->Text(), QStringLiteral("Дом"));
        QCOMPARE(BinRows(f.Catalogue), QStringList{});
        f.Redo(false);
        QCOMPARE(Snapshot(f.Catalogue), deleted);

        // emptied through the dialog, after its question: nothing to restore any more
        QVERIFY(InBin(f, [&](QDialog* d) {
            QCOMPARE(BinList(d)->topLevelItem(0)->text(1),
                     QStringLiteral("узел (1 подузел, 1 ярлык)"));
            Click(d, "BtnEmpty");
            QCOMPARE(BinList(d)->topLevelItemCount(), 0);
        }));
        QVERIFY(f.Platform.Messages->Texts().last().startsWith(
            QStringLiteral("Вы действительно хотите очистить корзину")));
        QCOMPARE(BinRows(f.Catalogue), QStringList{});
        f.Undo();
        QCOMPARE(Snapshot(f.Catalogue), deleted);
        QVERIFY(f.Platform.Messages->Texts().last().contains(QStringLiteral("нет записи")));
    }

    // An ID another program took meanwhile refuses that entry with a message, restores the
    // others, and leaves the refused one in the bin; "Удалить навсегда" asks, and "Нет" keeps it.
    void refusalsAndDeleteForEver() {
        TUndoWindow f;
        f.Run(QStringLiteral("del Работа B C"));
        Exec(f.Catalogue, "Docs.db", "INSERT INTO Docs (ID, GroupID, Name) VALUES (3, 0, 'чужой')");
        QVERIFY(InBin(f, [&](QDialog* d) {
            BinList(d)->selectAll();
            Click(d, "BtnRestore");
            QCOMPARE(BinList(d)->topLevelItemCount(), 1);
            QCOMPARE(BinList(d)->topLevelItem(0)->text(0), QStringLiteral("C"));
        }));
        QCOMPARE(f.Platform.Messages->Texts().last(),
                 QStringLiteral("Ярлык «C» не восстановлен: номер 3 занят ярлыком «чужой»."));
        QCOMPARE(f.SelectedShortcuts(), QStringList{"B"});
        QCOMPARE(BinRows(f.Catalogue).size(), 2);

        f.Platform.Messages->Answers = {false, true};
        const auto removeAll = [&](QDialog* d) {
            BinList(d)->selectAll();
            Click(d, "BtnRemove");
        };
        QVERIFY(InBin(f, removeAll));
        QCOMPARE(BinRows(f.Catalogue).size(), 2);
        QVERIFY(InBin(f, removeAll));
        QCOMPARE(BinRows(f.Catalogue), QStringList{});
    }

    // A deletion outlives the run: the next window's bin still holds it and puts it back.
    void deletionSurvivesTheRun() {
        TUndoWindow f;
        const QStringList before = Snapshot(f.Catalogue);
        f.Run(QStringLiteral("del Дом D"));
        f.Window.reset();
        f.Open();
        f.W().show();
        // the window is active (its first activation reads the settings and purges the bin)
        QVERIFY(QTest::qWaitForWindowActive(&f.W(), TestWaitMs));
        QVERIFY(InBin(f, [&](QDialog* d) {
            BinList(d)->selectAll();
            Click(d, "BtnRestore");
        }));
        QCOMPARE(Snapshot(f.Catalogue), before);
        QCOMPARE(BinRows(f.Catalogue), QStringList{});
    }

    // The start deletes the entries older than the days kept (the settings file's BinKeepDays,
    // 30 unless set); the options dialog sets the days.
    void purgedAtTheStart_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("30 days unless set") << QByteArray() << QStringList{"B", "C"};
        QTest::newRow("4 days") << QByteArray("[Options]\nBinKeepDays=4\n") << QStringList{"C"};
        QTest::newRow("kept for ever")
            << QByteArray("[Options]\nBinKeepDays=0\n") << QStringList{"A", "B", "C"};
    }
    void purgedAtTheStart() {
        QFETCH(QByteArray, ini);
        QFETCH(QStringList, kept);
        TTestWindow f;
        const QString file = f.MakeFile(QStringLiteral("a.txt"));
        for (const char* name : {"A", "B", "C"})
            f.Catalogue.AddDoc(0, QString::fromLatin1(name), file);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const QString dir = f.Catalogue.DbDir();
        Bin::PutShortcuts(dir, {1}, now.addDays(-31));
        Bin::PutShortcuts(dir, {2}, now.addDays(-5));
        Bin::PutShortcuts(dir, {3}, now.addDays(-1));
        if (!ini.isEmpty())
            f.WriteIni(ini);
        QVERIFY(f.OpenShown());
        QStringList names;
        for (const Bin::TEntry& e : Bin::List(dir))
            names.prepend(e.Name);
        QCOMPARE(names, kept);

        TModalAnswer answer([](QDialog* d) {
            auto* days = d->findChild<QSpinBox*>(QStringLiteral("seBinKeepDays"));
            QVERIFY(days);
            days->setValue(7);
            SaveShots(QStringLiteral("options"), d);
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("bbOK")), Qt::LeftButton);
        });
        QVERIFY(TriggerAction(f.W(), "mmOptions"));
        QVERIFY(answer.Answered());
        QCOMPARE(f.W().Options().BinKeepDays, 7);
    }

    // The undo actions name the step; with none they are plain and still say so when used.
    void undoActionsNameTheStep() {
        TUndoWindow f;
        QAction* undo = Action(f, "actionUndo");
        QAction* redo = Action(f, "actionRedo");
        QCOMPARE(undo->text(), QStringLiteral("Отменить"));
        QVERIFY(undo->isEnabled() && redo->isEnabled());
        f.Run(QStringLiteral("del Работа A B C"));
        QCOMPARE(undo->text(), QStringLiteral("Отменить удаление 3 ярлыков"));
        QCOMPARE(redo->text(), QStringLiteral("Повторить"));
        f.Undo();
        QCOMPARE(undo->text(), QStringLiteral("Отменить"));
        QCOMPARE(redo->text(), QStringLiteral("Повторить удаление 3 ярлыков"));
        auto* history = f.W().findChild<QUndoStack*>(QStringLiteral("UndoHistory"));
        QVERIFY(history && history->isClean());
        f.Redo(false);
        QVERIFY(!history->isClean());
    }

    // What the status bar said of an undo goes when another command runs or the catalogue
    // changes; another command's own text stays.
    void undoTextLeavesTheStatusBar_data() {
        QTest::addColumn<QString>("then");
        QTest::newRow("a command that changes the catalogue") << "add Дом Новый";
        QTest::newRow("a command that changes nothing") << "reload";
        QTest::newRow("the bin restores") << "bin";
    }
    void undoTextLeavesTheStatusBar() {
        QFETCH(QString, then);
        TUndoWindow f;
        f.Run(QStringLiteral("del Работа A"));
        f.Run(QStringLiteral("del Работа B"));
        f.Undo();
        QCOMPARE(f.Status(), QStringLiteral("Отменено: удаление ярлыка «B»"));
        if (then == QLatin1String("reload"))
            QVERIFY(TriggerAction(f.W(), "actionReload"));
        else if (then == QLatin1String("bin"))
            QVERIFY(InBin(f, [&](QDialog* d) {
                BinList(d)->selectAll();
                Click(d, "BtnRestore");
            }));
        else
            f.Run(then);
        QCOMPARE(f.Status(), QString());
    }
};

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    TestBinWindow test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_BinWindow.moc"
