// SPDX-License-Identifier: GPL-3.0-or-later
// The record of use through the real window over a real catalogue folder: opens and adds are
// noted in DB/Usage.db and kept across runs, the table view's columns "Открыт" and "Добавлен",
// "Недавние" above the tree and in the tray, "Показать в группе", and the small things around
// them (the notes' last line, the group column's room, the tray's "Ещё… (N)", a move).
#include "app/Main.h"
#include "app/RecentController.h"
#include "catalog/history/Bin.h"
#include "catalog/history/Usage.h"
#include "controls/ElidedLabel.h"
#include "controls/ListView.h"
#include "controls/Tree.h"
#include "support/ModalAnswer.h"
#include "support/TestWindow.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPalette>
#include <QScrollBar>
#include <QTreeView>
#include <QtTest>

namespace {
QTreeView* Table(const TTestWindow& t) {
    return t.Find<QTreeView>(QStringLiteral("ListViewReport"));
}
QString DbDir(const TTestWindow& t) {
    return t.Catalogue.Path() + QStringLiteral("/DB");
}
// The column of this title in the table view; -1 when none.
int ColumnOf(const TTestWindow& t, const QString& title) {
    const QAbstractItemModel* model = Table(t)->model();
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal).toString() == title)
            return c;
    return -1;
}
QString Cell(const TTestWindow& t, const QString& caption, const QString& title) {
    const QAbstractItemModel* model = Table(t)->model();
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->index(r, 0).data().toString() == caption)
            return model->index(r, ColumnOf(t, title)).data().toString();
    return QStringLiteral("(no row)");
}
// A dark desktop palette, as dark GTK themes give it.
QPalette DarkPalette() {
    QPalette p;
    const std::pair<QPalette::ColorRole, const char*> colours[] = {
        {QPalette::Window, "#353535"},         {QPalette::WindowText, "#eeeeec"},
        {QPalette::Base, "#2d2d2d"},           {QPalette::AlternateBase, "#353535"},
        {QPalette::Text, "#eeeeec"},           {QPalette::Button, "#353535"},
        {QPalette::ButtonText, "#eeeeec"},     {QPalette::Light, "#4a4a4a"},
        {QPalette::Midlight, "#404040"},       {QPalette::Mid, "#2a2a2a"},
        {QPalette::Dark, "#1e1e1e"},           {QPalette::Highlight, "#15539e"},
        {QPalette::HighlightedText, "#ffffff"}};
    for (const auto& [role, colour] : colours)
        p.setColor(role, QColor(QLatin1String(colour)));
    return p;
}

// The widget's picture in the light and the dark palette, for a look at it, where
// FERLAX_SHOTS names a folder.
void SaveShot(const QString& name, QWidget* widget) {
    const QString dir = qEnvironmentVariable("FERLAX_SHOTS");
    if (dir.isEmpty())
        return;
    const QPalette light = QApplication::palette();
    for (const bool dark : {false, true}) {
        if (dark)
            QApplication::setPalette(DarkPalette());
        QCoreApplication::processEvents();
        if (qobject_cast<QMenu*>(widget))
            widget->adjustSize();
        widget->grab().save(dir + QLatin1Char('/') + name +
                            (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png")));
    }
    QApplication::setPalette(light);
    QCoreApplication::processEvents();
}
} // namespace

class TRecentTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Enter and a double click note the opening, in the record's own file; the table view's
    // columns show the times, unknown empty and last in either direction; a second run of the
    // window over the folder lists the same "Недавние", newest first.
    void opensAreKeptAcrossRuns() {
        TTestWindow first;
        const int work = first.Catalogue.AddGroup(0, QStringLiteral("Работа"));
        first.Catalogue.AddDoc(work, "Акт", "/docs/act.txt");
        first.Catalogue.AddDoc(work, "Бланк", "/docs/form.txt");
        first.Catalogue.AddDoc(work, "Вед", "/docs/list.txt");
        const QByteArray docsBefore = [&] {
            QFile f(DbDir(first) + "/Docs.db");
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        QVERIFY(first.OpenShown());
        first.SelectGroup(work);
        first.SelectItems({QStringLiteral("Вед")});
        QVERIFY(TriggerAction(first.W(), "actionOpenShortcut"));
        // one moment's openings share their time: the next is a moment later
        QCOMPARE(first.W()
                     .findChild<TRecentController*>(QStringLiteral("RecentController"))
                     ->LastOpened(5)
                     .size(),
                 1); // written
        const QDateTime opened = [&] {
            TUsage usage(DbDir(first));
            const QHash<qint32, TUsage::TRecord> all = usage.AllRecords();
            return all.isEmpty() ? QDateTime() : all.begin()->Opened;
        }();
        QVERIFY(opened.isValid());
        QTRY_VERIFY(QDateTime::currentDateTimeUtc() > opened);
        first.SelectItems({QStringLiteral("Акт")});
        QVERIFY(TriggerAction(first.W(), "actionOpenShortcut"));
        QCOMPARE(first.Platform.Shell->Opened,
                 QStringList({QStringLiteral("/docs/list.txt"), QStringLiteral("/docs/act.txt")}));
        QTRY_VERIFY(QFileInfo::exists(TUsage::FileName(DbDir(first))));
        // the tables hold no record of it
        first.Window.reset();
        {
            QFile f(DbDir(first) + "/Docs.db");
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), docsBefore);
        }

        // a second run over the same folder
        QVERIFY(first.OpenShown());
        TTestWindow& t = first;
        t.SelectGroup(work);
        QVERIFY(TriggerAction(t.W(), "actionViewTable"));
        QVERIFY(ColumnOf(t, QStringLiteral("Открыт")) == 3);
        QVERIFY(ColumnOf(t, QStringLiteral("Добавлен")) == 4);
        QVERIFY(!Cell(t, QStringLiteral("Акт"), QStringLiteral("Открыт")).isEmpty());
        QCOMPARE(Cell(t, QStringLiteral("Бланк"), QStringLiteral("Открыт")), QString());
        // the fixture's rows were added before the record: unknown
        QCOMPARE(Cell(t, QStringLiteral("Акт"), QStringLiteral("Добавлен")), QString());
        t.List()->SortBy(3, Qt::DescendingOrder);
        Table(t)->horizontalScrollBar()->setValue(Table(t)->horizontalScrollBar()->maximum());
        SaveShot(QStringLiteral("table-columns"), t.Window.get());
        QCOMPARE(t.Captions(), QStringList({"Акт", "Вед", "Бланк"}));
        t.List()->SortBy(3, Qt::AscendingOrder);
        QCOMPARE(t.Captions(), QStringList({"Вед", "Акт", "Бланк"})); // unknown still last

        ChildOf<QListWidget>(t.W(), "lbRecent")->setCurrentRow(0);
        QVERIFY(t.W().findChild<QListWidget*>("lbRecent")->currentRow() == 0);
        QVERIFY(!t.Tree()->Selected());
        QCOMPARE(t.Captions(), QStringList({"Акт", "Вед"}));
        QCOMPARE(Cell(t, QStringLiteral("Акт"), QStringLiteral("Узел")), QStringLiteral("Работа"));
        Table(t)->horizontalScrollBar()->setValue(0);
        SaveShot(QStringLiteral("recent-list"), t.Window.get());
    }

    // Every way of opening a shortcut notes it once its document opened, and only then.
    void everyOpeningIsNoted_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("opens");
        QTest::newRow("Enter") << "enter" << true;
        QTest::newRow("double click") << "double click" << true;
        QTest::newRow("the tray") << "tray" << true;
        QTest::newRow("a document that does not open") << "enter" << false;
    }
    void everyOpeningIsNoted() {
        QFETCH(QString, how);
        QFETCH(bool, opens);
        TTestWindow t;
        const int id = t.Catalogue.AddDoc(-1, "Акт", "/docs/act.txt");
        if (!opens)
            t.Platform.Shell->Result = TOpenResult::NoAssociation;
        QVERIFY(t.OpenShown());
        t.SelectItems({QStringLiteral("Акт")});
        if (how == QStringLiteral("enter")) {
            QVERIFY(TriggerAction(t.W(), "actionOpenShortcut"));
        } else if (how == QStringLiteral("double click")) {
            QAbstractItemView* view = t.List()->ActiveView();
            const QPoint at = view->visualRect(view->model()->index(0, 0)).center();
            // the press of the double click's first click, then its second
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        } else {
            auto* tray = ChildOf<QMenu>(t.W(), "pmTrayShortcuts");
            Q_EMIT tray->aboutToShow();
            QAction* item = nullptr;
            for (QAction* a : tray->actions())
                if (a->text() == QStringLiteral("Акт"))
                    item = a;
            QVERIFY(item);
            item->trigger();
        }
        QCOMPARE(t.Platform.Shell->Opened, QStringList{QStringLiteral("/docs/act.txt")});
        // written on the writer's thread: the window's own read waits for it
        auto* recent = t.W().findChild<TRecentController*>(QStringLiteral("RecentController"));
        QVERIFY(recent);
        QCOMPARE(recent->LastOpened(5).size(), opens ? 1 : 0);
        TUsage usage(DbDir(t));
        QCOMPARE(usage.LastOpened(5), opens ? QVector<qint32>{id} : QVector<qint32>{});
        QCOMPARE(usage.Records({id}).value(id).Opens, opens ? 1 : 0);
    }

    // Once a run the record forgets the shortcuts deleted for good, and keeps those in the
    // table or in the recycle bin (restored, they have their record again).
    void forgetsShortcutsGoneForGood() {
        TTestWindow t;
        const int work = t.Catalogue.AddGroup(0, QStringLiteral("Работа"));
        const qint32 kept = t.Catalogue.AddDoc(work, "Акт", "/docs/act.txt");
        const qint32 binned = t.Catalogue.AddDoc(work, "План", "/docs/plan.txt");
        const qint32 gone = t.Catalogue.AddDoc(work, "Счёт", "/docs/bill.txt");
        {
            TUsage usage(DbDir(t));
            usage.NoteAdded({kept, binned, gone});
            usage.NoteOpened({gone});
        }
        Bin::PutShortcuts(DbDir(t), {binned}, QDateTime::currentDateTimeUtc());
        SQLite::Database(t.Catalogue.File("Docs.db"), SQLite::OPEN_READWRITE)
            .exec("DELETE FROM Docs WHERE ID = " + std::to_string(gone));
        QVERIFY(t.OpenShown());
        // the record is cleaned beside the window's work: wait until it is
        QTRY_VERIFY_WITH_TIMEOUT(!TUsage(DbDir(t)).Records({gone}).contains(gone), TestWaitMs);
        const QHash<qint32, TUsage::TRecord> records = TUsage(DbDir(t)).Records({kept, binned});
        QVERIFY(records.contains(kept));
        QVERIFY(records.contains(binned));
    }

    // A shortcut added through the dialog, a drop and a copy get their time of adding; one
    // added while "Недавние" is shown is refused with a message and nothing is stored.
    void addsAreNoted() {
        TTestWindow t;
        const int work = t.Catalogue.AddGroup(0, QStringLiteral("Работа"));
        t.Catalogue.AddDoc(work, "Акт", "/docs/act.txt");
        QVERIFY(t.OpenShown());
        t.SelectGroup(work);
        t.SelectItems({QStringLiteral("Акт")});
        QVERIFY(TriggerAction(t.W(), "actionDuplicateShortcut"));
        QVERIFY(TriggerAction(t.W(), "actionViewTable"));
        QVERIFY(!Cell(t, QStringLiteral("Акт (копия)"), QStringLiteral("Добавлен")).isEmpty());
        QCOMPARE(Cell(t, QStringLiteral("Акт"), QStringLiteral("Добавлен")), QString());

        ChildOf<QListWidget>(t.W(), "lbRecent")->setCurrentRow(0);
        const int before = t.Catalogue.Docs().size();
        QVERIFY(TriggerAction(t.W(), "actionAddShortcut"));
        QVERIFY(t.Platform.Messages->Texts().join('\n').contains(QStringLiteral("не группа")));
        QCOMPARE(int(t.Catalogue.Docs().size()), before);
        // Up from the tree's first node reaches it, Down goes back to the root
        t.SelectRoot();
        t.Tree()->setFocus();
        QTest::keyClick(t.Tree(), Qt::Key_Up);
        QVERIFY(!t.Tree()->Selected());
        QCOMPARE(ChildOf<QListWidget>(t.W(), "lbRecent")->currentRow(), 0);
        QTest::keyClick(ChildOf<QListWidget>(t.W(), "lbRecent"), Qt::Key_Down);
        QCOMPARE(t.Tree()->Selected(), t.Tree()->FirstNode());
        QTest::keyClick(t.Tree(), Qt::Key_Up);
        QVERIFY(!t.Tree()->Selected());
        // the tree's nodes are the groups' alone; the commands on a group have none to act on
        QCOMPARE(t.NodeTexts(), QStringList({"Все документы", "Работа"}));
        for (const char* name : {"actionEditGroup", "actionDeleteGroup", "actionMoveGroup"})
            QVERIFY2(!ChildOf<QAction>(t.W(), name)->isEnabled(), name);
        t.SelectGroup(work);
        QVERIFY(ChildOf<QAction>(t.W(), "actionEditGroup")->isEnabled());
        QCOMPARE(ChildOf<QListWidget>(t.W(), "lbRecent")->selectedItems().size(), 0);
        QCOMPARE(t.Captions(), QStringList({"Акт", "Акт (копия)"}));
    }

    // "Показать в группе" (Ctrl+G) takes a find's match to its group: finding ends, the
    // shortcut alone selected, in sight and focused; the information strip names the group's
    // whole path.
    void showInGroup() {
        TTestWindow t;
        const int work = t.Catalogue.AddGroup(0, QStringLiteral("Работа"));
        const int letters = t.Catalogue.AddGroup(work, QStringLiteral("Письма"));
        for (int i = 0; i < 120; ++i)
            t.Catalogue.AddDoc(letters, QStringLiteral("Письмо %1").arg(i, 3, 10, QChar('0')),
                               QStringLiteral("/docs/l%1.txt").arg(i));
        t.Catalogue.AddDoc(letters, "Ответ налоговой", "/docs/tax.txt");
        QVERIFY(t.OpenShown());
        QVERIFY(TriggerAction(t.W(), "actionFind"));
        auto* field = t.Find<QLineEdit>(QStringLiteral("edFind"));
        field->setText(QStringLiteral("налоговой"));
        QTRY_COMPARE(t.List()->Count(), 1);
        t.SelectItems({QStringLiteral("Ответ налоговой")});
        QCOMPARE(t.Find<QLabel>(QStringLiteral("Panel6"))->text(),
                 QStringLiteral("Информация — узел: Работа / Письма"));
        QTest::keyClick(t.List()->ActiveView(), Qt::Key_G, Qt::ControlModifier);
        QVERIFY(!field->isVisible());
        QVERIFY(t.Tree()->Selected());
        QCOMPARE(t.Tree()->Selected()->StateIndex, letters);
        QCOMPARE(t.List()->Count(), 121);
        QCOMPARE(t.List()->SelCount(), 1);
        QCOMPARE(t.List()->Selected()->Caption(), QStringLiteral("Ответ налоговой"));
        QAbstractItemView* view = t.List()->ActiveView();
        QTRY_VERIFY(view->hasFocus());
        const QModelIndex at = view->currentIndex();
        QVERIFY(view->viewport()->rect().intersects(view->visualRect(at)));
    }

    // Notes longer than the information panel's lines end the last one shown with "…", and
    // its tooltip holds them whole.
    void notesEndWithEllipsis() {
        TTestWindow t;
        const QString notes = QStringLiteral("Первая строка примечаний к договору аренды, ") +
                              QStringLiteral("вторая строка, которая продолжает их, ").repeated(6) +
                              QStringLiteral("и последняя.");
        t.Catalogue.AddDoc(-1, "Договор", "/docs/contract.txt", notes);
        QVERIFY(t.OpenShown());
        t.SelectItems({QStringLiteral("Договор")});
        auto* label = t.Find<QLabel>(QStringLiteral("lblNotes"));
        QCOMPARE(label->text(), notes);
        QCOMPARE(label->toolTip().contains(QStringLiteral("и последняя.")), true);
        auto* shown = qobject_cast<TWrappedElidedLabel*>(label);
        QVERIFY2(shown, "the notes are drawn as the label's own lines, cut without a mark");
        const QStringList lines = shown->ShownLines();
        QCOMPARE(lines.size(), label->height() / label->fontMetrics().height());
        QVERIFY(lines.last().endsWith(QChar(0x2026)));
        for (const QString& line : lines)
            QVERIFY(label->fontMetrics().horizontalAdvance(line) <= label->contentsRect().width());
    }

    // In a window 790 pixels wide the table's column "Узел" of a find's matches ends inside
    // the view; once finding ends, the columns have their widths again.
    void groupColumnFitsTheWindow() {
        TTestWindow t;
        t.Catalogue.AddDoc(-1, "Договор", "/docs/contract.txt");
        QVERIFY(t.OpenShown());
        t.W().resize(790, t.W().height());
        QTRY_COMPARE(t.W().width(), 790);
        QVERIFY(TriggerAction(t.W(), "actionViewTable"));
        QTreeView* table = Table(t);
        QTRY_VERIFY(table->isVisible());
        const int notes = table->header()->sectionSize(1), path = table->header()->sectionSize(2);
        QVERIFY(TriggerAction(t.W(), "actionFind"));
        t.Find<QLineEdit>(QStringLiteral("edFind"))->setText(QStringLiteral("Договор"));
        QTRY_COMPARE(t.List()->Count(), 1);
        QCOMPARE(ColumnOf(t, QStringLiteral("Узел")), 3);
        QHeaderView* header = table->header();
        QVERIFY2(header->sectionViewportPosition(3) + header->sectionSize(3) <=
                     table->viewport()->width(),
                 "Узел is past the view's right edge");
        SaveShot(QStringLiteral("find-790"), t.Window.get());
        QVERIFY(TriggerAction(t.W(), "actionEndFind"));
        QCOMPARE(header->sectionSize(1), notes);
        QCOMPARE(header->sectionSize(2), path);
    }

    // "Ещё… (N)" of a group's tray submenu shows the group at the first shortcut the menu left
    // out (the 51st), selected and in sight.
    void trayMoreShowsTheNextShortcut() {
        TTestWindow t;
        const int work = t.Catalogue.AddGroup(0, QStringLiteral("Работа"));
        int next = 0;
        for (int i = 1; i <= 80; ++i) {
            const int id = t.Catalogue.AddDoc(
                work, QStringLiteral("Ярлык %1").arg(i, 2, 10, QLatin1Char('0')), "/docs/x.txt");
            if (i == 51)
                next = id;
        }
        QVERIFY(t.OpenShown());
        auto* tray = ChildOf<QMenu>(t.W(), "pmTrayShortcuts");
        Q_EMIT tray->aboutToShow();
        QMenu* group = nullptr;
        for (QAction* a : tray->actions())
            if (a->menu() && a->text() == QStringLiteral("Работа"))
                group = a->menu();
        QVERIFY(group);
        Q_EMIT group->aboutToShow();
        QAction* more = nullptr;
        for (QAction* a : group->actions())
            if (a->objectName() == QStringLiteral("pmTrayMore"))
                more = a;
        QVERIFY(more);
        more->trigger();
        QCOMPARE(t.Tree()->Selected()->StateIndex, work);
        QCOMPARE(t.List()->SelCount(), 1);
        QCOMPARE(t.List()->Selected()->StateIndex, next);
        QAbstractItemView* view = t.List()->ActiveView();
        QVERIFY(view->viewport()->rect().intersects(view->visualRect(view->currentIndex())));
    }

    // The tray's "Недавние": the last shortcuts opened, newest first; one opens as the tray's
    // shortcuts do, and that opening is noted too.
    void trayRecent() {
        TTestWindow t;
        const int a = t.Catalogue.AddDoc(-1, "Акт", "/docs/act.txt");
        const int b = t.Catalogue.AddDoc(-1, "Бланк", "/docs/form.txt");
        {
            TUsage usage(DbDir(t));
            usage.NoteOpened({a}, QDateTime::currentDateTimeUtc().addSecs(-60));
            usage.NoteOpened({b}, QDateTime::currentDateTimeUtc().addSecs(-30));
        }
        QVERIFY(t.OpenShown());
        auto* recent = ChildOf<QMenu>(t.W(), "pmTrayRecent");
        QVERIFY(recent);
        Q_EMIT recent->aboutToShow();
        QStringList texts;
        for (const QAction* item : recent->actions())
            texts << item->text();
        QCOMPARE(texts, QStringList({"Бланк", "Акт"}));
        SaveShot(QStringLiteral("tray-recent"), recent);
        SaveShot(QStringLiteral("tray-menu"), ChildOf<QMenu>(t.W(), "PopupMenuTray"));
        recent->actions().last()->trigger();
        QCOMPARE(t.Platform.Shell->Opened, QStringList{QStringLiteral("/docs/act.txt")});
        Q_EMIT recent->aboutToShow();
        QCOMPARE(recent->actions().first()->text(), QStringLiteral("Акт"));
    }
};

QTEST_MAIN(TRecentTest)
#include "tst_Recent.moc"
