// SPDX-License-Identifier: GPL-3.0-or-later
// The typed catalogue over a real catalogue: the list's reads (which rows, in which order, which
// group the list's table shows afterwards, no read left open), rows found by ID, the dialogs'
// rows, typed stores and the batches, with rows another program deleted or changed meanwhile,
// and batches that fail half-way storing nothing. Built twice: over SQLite files (tst_Catalogue)
// and over tables on a PostgreSQL server the test starts (tst_ServerCatalogue).

#include "CatalogueFixture.h"
#include <QTest>
#include <SQLiteCpp/SQLiteCpp.h>

Q_DECLARE_METATYPE(TRowResult)

namespace {

// "ID:GroupID:Name:Notes:Path" of the rows a read handed over.
struct TCollected {
    QStringList Rows;
    TListShortcut Collect() {
        return [this](const TListedShortcut& s) {
            Rows << QStringLiteral("%1:%2:%3:%4:%5")
                        .arg(s.Id)
                        .arg(s.GroupId)
                        .arg(QString::fromUtf8(s.Name), QString::fromUtf8(s.Notes),
                             QString::fromUtf8(s.Path));
        };
    }
};

QString Text(const TShortcutRow& r) {
    return QStringLiteral("%1:%2:%3:%4:%5").arg(r.Id).arg(r.GroupId).arg(r.Name, r.Notes, r.Path);
}

TShownShortcut Shown(qint32 id, const char* name, std::optional<qint32> group = 1) {
    return {id, QString::fromLatin1(name), QStringLiteral("/") + QLatin1String(name), group};
}

enum class TMeddle { None, Delete, Rename };

// What another program does to a row of Docs (or Group) behind the window's back.
void Meddle(TStore& s, bool group, TMeddle meddle, int id) {
    const char* table = group ? "Group" : "Docs";
    if (meddle == TMeddle::Delete)
        s.Exec(table, QStringLiteral("DELETE FROM \"%1\" WHERE \"ID\" = %2")
                          .arg(QLatin1String(table))
                          .arg(id));
    else if (meddle == TMeddle::Rename)
        s.Exec(table, QStringLiteral("UPDATE \"%1\" SET \"Name\" = 'other' WHERE \"ID\" = %2")
                          .arg(QLatin1String(table))
                          .arg(id));
}

enum class TBatch { DeleteShown, MoveShown, DeleteIds, MoveIds, Repoint, Add };
enum class TDialog { AddShortcut, EditShown, EditById, AddGroup, EditGroup };

} // namespace

Q_DECLARE_METATYPE(TMeddle)
Q_DECLARE_METATYPE(TBatch)
Q_DECLARE_METATYPE(TDialog)

class CatalogueTest : public QObject {
    Q_OBJECT
#ifdef CATALOGUE_ON_SERVER
    TPgServer Pg;
    int FStores = 0;
    std::unique_ptr<TStore> Fresh() {
        return std::make_unique<TStore>(Pg, ++FStores);
    }
#else
    std::unique_ptr<TStore> Fresh() {
        return std::make_unique<TStore>();
    }
#endif

private Q_SLOTS:
#ifdef CATALOGUE_ON_SERVER
    void initTestCase() {
        QVERIFY2(Pg.Start(), qPrintable(Pg.Error));
    }
    void cleanupTestCase() {
        Pg.Stop();
    }
#endif

    // The list's read: a group's rows, or every row for the root, in ID order; the list's
    // table then shows them and stands on the last one. The reads apart from the list change
    // neither.
    void shortcutsOf_data() {
        QTest::addColumn<int>("group");
        QTest::addColumn<qint64>("after");
        QTest::addColumn<bool>("readGroup");
        QTest::addColumn<QStringList>("rows");
        const qint64 all = std::numeric_limits<qint64>::min();
        QTest::newRow("group") << 1 << all << false << QStringList{"1:1:x:nx:/x", "2:1:y:ny:/y"};
        QTest::newRow("empty group") << 2 << all << false << QStringList{};
        QTest::newRow("after an ID") << 1 << qint64(1) << false << QStringList{"2:1:y:ny:/y"};
        QTest::newRow("root: every shortcut, with its group")
            << int(RootGroupId) << all << true
            << QStringList{"1:1:x:nx:/x", "2:1:y:ny:/y", "3:3:z::/z", "4:-1:r:nr:/r"};
        QTest::newRow("root without the group column")
            << int(RootGroupId) << qint64(2) << false << QStringList{"3:0:z::/z", "4:0:r:nr:/r"};
    }
    void shortcutsOf() {
        QFETCH(int, group);
        QFETCH(qint64, after);
        QFETCH(bool, readGroup);
        QFETCH(QStringList, rows);
        auto s = Fresh();
        TCatalogue& c = s->Catalogue();
        TCollected got;
        c.ShortcutsOf(group, got.Collect(), after,
                      readGroup ? TGroupColumn::Read : TGroupColumn::Skip);
        QCOMPARE(got.Rows, rows);
        QCOMPARE(c.ListedGroup(), group);
        const std::optional<TShortcutRow> current = c.CurrentShortcut();
        const std::optional<qint32> lastId =
            rows.isEmpty() ? std::nullopt : std::optional(rows.last().section(':', 0, 0).toInt());
        QCOMPARE(current ? std::optional(current->Id) : std::nullopt, lastId);

        // apart from the list: the whole catalogue, and the first rows of one group
        TCollected every;
        c.EveryShortcut(every.Collect());
        QCOMPARE(every.Rows.size(), 4);
        QCOMPARE(every.Rows.last(), QStringLiteral("4:-1:r:nr:/r"));
        // the same through a table of its own, in one block and in blocks that end on a row
        for (const int block : {50000, 1, 3}) {
            TCollected apart;
            TCatalogue::EveryShortcutApart(c.ShortcutStore(), apart.Collect(), block);
            QCOMPARE(apart.Rows, every.Rows);
        }
        const TFirstShortcuts first = c.FirstShortcutsIn(1, 1);
        QCOMPARE(first.Total, 2);
        QCOMPARE(first.Rows.size(), 1);
        QCOMPARE(Text(first.Rows[0]), QStringLiteral("1:1:x:nx:/x"));
        QCOMPARE(Text(c.FirstShortcutsIn(RootGroupId, 5).Rows.value(0)),
                 QStringLiteral("4:-1:r:nr:/r"));
        QCOMPARE(c.ListedGroup(), group);
        const std::optional<TShortcutRow> still = c.CurrentShortcut();
        QCOMPARE(still ? std::optional(still->Id) : std::nullopt, lastId);

        // the rows of the listed group are the ones a lookup by ID sees
        QCOMPARE(c.LocateShortcut(3).Result,
                 group == 1 || group == 2 ? TRowResult::Gone : TRowResult::Done);
        c.ListGroup(3);
        QCOMPARE(c.ListedGroup(), 3);
        QCOMPARE(Text(c.LocateShortcut(3).Row), QStringLiteral("3:3:z::/z"));
    }

#ifndef CATALOGUE_ON_SERVER
    // A read that fails (another program holds the table) leaves the list's table showing the
    // group it showed; no call leaves a read open that would keep other programs from writing.
    void readsFailAndRelease() {
        auto s = Fresh();
        TCatalogue& c = s->Catalogue();
        c.ShortcutsOf(1, {});
        {
            SQLite::Database other(s->File("Docs"), SQLite::OPEN_READWRITE);
            other.exec("BEGIN EXCLUSIVE");
            QVERIFY_THROWS_EXCEPTION(EDatabaseError, c.ShortcutsOf(3, {}));
            other.exec("ROLLBACK");
        }
        QCOMPARE(c.ListedGroup(), 1);
        const std::function<void()> reads[] = {
            [&] { c.ShortcutsOf(RootGroupId, {}); },
            [&] { c.FirstShortcutsIn(1, 1); },
            [&] { c.EveryShortcut({}); },
            [&] { c.GroupHoldsShortcuts(1); },
            [&] { c.LocateShortcut(2); },
            [&] { c.GroupRows(); },
        };
        for (size_t i = 0; i < std::size(reads); ++i) {
            reads[i]();
            for (const char* table : {"Docs", "Group"}) {
                SQLite::Database other(s->File(table), SQLite::OPEN_READWRITE);
                other.exec("PRAGMA busy_timeout = 0");
                // fails while a read is open
                QVERIFY2(
                    other.tryExec("BEGIN EXCLUSIVE") == 0,
                    qPrintable(
                        QStringLiteral("read %1 left %2 held").arg(i).arg(QLatin1String(table))));
                other.exec("ROLLBACK");
            }
        }
    }

    void missingColumn() {
        auto s = Fresh();
        s->Table(false).Close();
        s->Exec("Docs", "ALTER TABLE Docs DROP COLUMN Notes");
        s->Table(false).Open();
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, s->Catalogue().CheckColumns());
    }
#endif

    // Rows by ID, compared with what was shown: another program's delete answers Gone, its
    // change Changed; an ID that is no 32-bit integer Unaddressable.
    void locate_data() {
        QTest::addColumn<bool>("group");
        QTest::addColumn<bool>("asShown");
        QTest::addColumn<int>("id");
        QTest::addColumn<TMeddle>("meddle");
        QTest::addColumn<TRowResult>("result");
        QTest::addColumn<QString>("row");
        for (bool asShown : {false, true}) {
            const QByteArray how = asShown ? " as shown" : "";
            QTest::newRow("shortcut" + how)
                << false << asShown << 2 << TMeddle::None << TRowResult::Done << "2:1:y:ny:/y";
            QTest::newRow("shortcut deleted" + how)
                << false << asShown << 2 << TMeddle::Delete << TRowResult::Gone << "";
            QTest::newRow("group" + how)
                << true << asShown << 2 << TMeddle::None << TRowResult::Done << "2:1:b";
            QTest::newRow("group deleted" + how)
                << true << asShown << 2 << TMeddle::Delete << TRowResult::Gone << "";
        }
        QTest::newRow("shortcut changed")
            << false << false << 2 << TMeddle::Rename << TRowResult::Done << "2:1:other:ny:/y";
        QTest::newRow("shortcut changed, as shown")
            << false << true << 2 << TMeddle::Rename << TRowResult::Changed << "";
        QTest::newRow("group changed, as shown")
            << true << true << 2 << TMeddle::Rename << TRowResult::Changed << "";
        QTest::newRow("shortcut unaddressable") << false << false << UnaddressableId
                                                << TMeddle::None << TRowResult::Unaddressable << "";
        QTest::newRow("group unaddressable")
            << true << false << UnaddressableId << TMeddle::None << TRowResult::Unaddressable << "";
    }
    void locate() {
        QFETCH(bool, group);
        QFETCH(bool, asShown);
        QFETCH(int, id);
        QFETCH(TMeddle, meddle);
        QFETCH(TRowResult, result);
        QFETCH(QString, row);
        auto s = Fresh();
        TCatalogue& c = s->Catalogue();
        c.ShortcutsOf(1, {});
        Meddle(*s, group, meddle, id);
        QString got;
        if (group) {
            const TLocated<TGroupRow> found =
                asShown ? c.LocateGroup(id, QStringLiteral("b")) : c.LocateGroup(id);
            QCOMPARE(found.Result, result);
            if (found)
                got = QStringLiteral("%1:%2:%3")
                          .arg(found.Row.ID)
                          .arg(found.Row.Parent)
                          .arg(found.Row.Name);
        } else {
            const TLocated<TShortcutRow> found =
                asShown ? c.LocateShortcut(Shown(id, "y")) : c.LocateShortcut(id);
            QCOMPARE(found.Result, result);
            if (found)
                got = Text(found.Row);
        }
        QCOMPARE(got, row);
        QCOMPARE(c.GroupIsThere(id),
                 id != UnaddressableId && !(group && meddle == TMeddle::Delete));
    }

    // The dialogs' rows: put into editing when still what was shown, stored, or dropped; a row
    // deleted while the dialog is open is Gone, and nothing stays in editing either way.
    void dialogs_data() {
        QTest::addColumn<TDialog>("dialog");
        QTest::addColumn<TMeddle>("before"); // before the command looks for the row
        QTest::addColumn<bool>("deleteWhileOpen");
        QTest::addColumn<TRowResult>("found");
        QTest::addColumn<TRowResult>("stored");
        QTest::addColumn<QStringList>("rows"); // Docs() or Groups() after
        const QStringList docs{"1:1:x:/x", "2:1:y:/y", "3:3:z:/z", "4:-1:r:/r"};
        const QStringList groups{"1:0:a", "2:1:b", "3:0:c"};
        QTest::newRow("add shortcut")
            << TDialog::AddShortcut << TMeddle::None << false << TRowResult::Done
            << TRowResult::Done << docs + QStringList{"5:2:new:/new"};
        QTest::newRow("add shortcut, group gone")
            << TDialog::AddShortcut << TMeddle::Delete << false << TRowResult::Gone
            << TRowResult::Gone << docs;
        QTest::newRow("edit shortcut")
            << TDialog::EditShown << TMeddle::None << false << TRowResult::Done << TRowResult::Done
            << QStringList{"1:1:x:/x", "2:1:new:/new", "3:3:z:/z", "4:-1:r:/r"};
        QTest::newRow("edit shortcut changed before")
            << TDialog::EditShown << TMeddle::Rename << false << TRowResult::Changed
            << TRowResult::Changed
            << QStringList{"1:1:x:/x", "2:1:other:/y", "3:3:z:/z", "4:-1:r:/r"};
        QTest::newRow("edit shortcut deleted while open")
            << TDialog::EditShown << TMeddle::None << true << TRowResult::Done << TRowResult::Gone
            << QStringList{"1:1:x:/x", "3:3:z:/z", "4:-1:r:/r"};
        QTest::newRow("edit shortcut by ID, deleted before")
            << TDialog::EditById << TMeddle::Delete << false << TRowResult::Gone << TRowResult::Gone
            << QStringList{"1:1:x:/x", "3:3:z:/z", "4:-1:r:/r"};
        QTest::newRow("add group")
            << TDialog::AddGroup << TMeddle::None << false << TRowResult::Done << TRowResult::Done
            << groups + QStringList{"4:2:new"};
        QTest::newRow("add group, parent changed")
            << TDialog::AddGroup << TMeddle::Rename << false << TRowResult::Changed
            << TRowResult::Changed << QStringList{"1:0:a", "2:1:other", "3:0:c"};
        QTest::newRow("rename group")
            << TDialog::EditGroup << TMeddle::None << false << TRowResult::Done << TRowResult::Done
            << QStringList{"1:0:a", "2:1:new", "3:0:c"};
        QTest::newRow("rename group deleted while open")
            << TDialog::EditGroup << TMeddle::None << true << TRowResult::Done << TRowResult::Gone
            << QStringList{"1:0:a", "3:0:c"};
    }
    void dialogs() {
        QFETCH(TDialog, dialog);
        QFETCH(TMeddle, before);
        QFETCH(bool, deleteWhileOpen);
        QFETCH(TRowResult, found);
        QFETCH(TRowResult, stored);
        QFETCH(QStringList, rows);
        const bool group = dialog == TDialog::AddGroup || dialog == TDialog::EditGroup ||
                           dialog == TDialog::AddShortcut;
        auto s = Fresh();
        TCatalogue& c = s->Catalogue();
        c.ShortcutsOf(1, {});
        Meddle(*s, group, before, 2);
        TTable& table = s->Table(dialog == TDialog::AddGroup || dialog == TDialog::EditGroup);
        const auto name = [&](TDataSource* source) {
            QCOMPARE(source->DataSet(), &table);
            table
                .FieldByName(dialog == TDialog::AddGroup || dialog == TDialog::EditGroup
                                 ? c.GroupFields().Name.Field
                                 : c.ShortcutFields().Name.Field)
                .SetAsString(QStringLiteral("new"));
        };
        const auto deleteMeanwhile = [&](int id, bool groups) {
            if (deleteWhileOpen)
                Meddle(*s, groups, TMeddle::Delete, id);
        };
        TRowResult result;
        if (dialog == TDialog::AddGroup || dialog == TDialog::EditGroup) {
            const auto edit = dialog == TDialog::AddGroup ? c.EditNewGroup(2, QStringLiteral("b"))
                                                          : c.EditGroup(2, QStringLiteral("b"));
            QCOMPARE(edit->Found(), found);
            QCOMPARE(c.Editing(), found == TRowResult::Done);
            if (*edit)
                name(edit->Source());
            deleteMeanwhile(2, true);
            result = edit->Store();
            if (result == TRowResult::Done)
                QCOMPARE(edit->Stored().Name, QStringLiteral("new"));
        } else {
            const auto edit = dialog == TDialog::AddShortcut ? c.EditNewShortcut(2)
                              : dialog == TDialog::EditShown ? c.EditShortcut(Shown(2, "y"))
                                                             : c.EditShortcut(2);
            QCOMPARE(edit->Found(), found);
            QCOMPARE(c.Editing(), found == TRowResult::Done);
            if (*edit) {
                QCOMPARE(edit->StoredPath(),
                         dialog == TDialog::AddShortcut ? QString() : QStringLiteral("/y"));
                name(edit->Source());
            }
            deleteMeanwhile(2, false);
            result = edit->Store(QStringLiteral("/new"));
            if (result == TRowResult::Done)
                QCOMPARE(edit->Stored().Path, QStringLiteral("/new"));
        }
        QCOMPARE(result, stored);
        QCOMPARE(table.State(), TDataSetState::Browse);
        QCOMPARE(dialog == TDialog::AddGroup || dialog == TDialog::EditGroup ? s->Groups()
                                                                             : s->Docs(),
                 rows);

        // a dialog cancelled, or its row left behind, stores nothing
        const QStringList docs = s->Docs();
        {
            const auto edit = c.EditShortcut(1);
            QVERIFY(*edit);
            s->Table(false).FieldByName(c.ShortcutFields().Notes.Field).SetAsString("n");
        }
        QCOMPARE(s->Table(false).State(), TDataSetState::Browse);
        QCOMPARE(s->Rows("Docs", "SELECT \"Notes\" FROM \"Docs\" WHERE \"ID\" = 1"),
                 QStringList{"nx"});
        QCOMPARE(s->Docs(), docs);
        // a changed row left in editing is stored before a command reads the files
        const auto left = c.EditShortcut(1);
        s->Table(false).FieldByName(c.ShortcutFields().Notes.Field).SetAsString("n");
        c.StoreRowsInEditing();
        QVERIFY(!c.Editing());
        QCOMPARE(s->Rows("Docs", "SELECT \"Notes\" FROM \"Docs\" WHERE \"ID\" = 1"),
                 QStringList{"n"});
    }

    // Typed writes without a dialog: a new shortcut from a row (as a duplicate is made), and a
    // stored one changed when still what was shown.
    void typedWrites() {
        auto s = Fresh();
        TCatalogue& c = s->Catalogue();
        c.ShortcutsOf(1, {});
        const TLocated<TShortcutRow> x = c.LocateShortcut(1);
        QVERIFY(x);
        const TShortcutRow copy = c.AddShortcut(x.Row);
        QCOMPARE(Text(copy), QStringLiteral("5:1:x:nx:/x"));
        TShortcutRow changed = x.Row;
        changed.Name = QStringLiteral("x2");
        changed.GroupId = 3;
        QCOMPARE(c.StoreShortcut(Shown(1, "x"), changed), TRowResult::Done);
        QCOMPARE(c.StoreShortcut(Shown(2, "Y"), changed), TRowResult::Changed);
        QCOMPARE(c.StoreShortcut(Shown(9, "x"), changed), TRowResult::Gone);
        QCOMPARE(s->Docs(),
                 (QStringList{"1:3:x2:/x", "2:1:y:/y", "3:3:z:/z", "4:-1:r:/r", "5:1:x:/x"}));
        QCOMPARE(s->Table(false).State(), TDataSetState::Browse);
    }

    // Batches while the list shows group a: rows another program deleted or changed are told
    // by their place and left alone, the rest stored, a step each; rows by ID are found
    // wherever they are stored.
    void batches_data() {
        QTest::addColumn<TBatch>("batch");
        QTest::addColumn<QVector<int>>("gone");
        QTest::addColumn<QVector<int>>("changed");
        QTest::addColumn<int>("steps");
        QTest::addColumn<QStringList>("docs");
        // shown: x (1), y (2, renamed by another program), 9 (gone); IDs: 1, 3 (in group c), 9
        QTest::newRow("delete shown") << TBatch::DeleteShown << QVector<int>{2} << QVector<int>{1}
                                      << 1 << QStringList{"2:1:other:/y", "3:3:z:/z", "4:-1:r:/r"};
        QTest::newRow("move shown")
            << TBatch::MoveShown << QVector<int>{2} << QVector<int>{1} << 1
            << QStringList{"1:2:x:/x", "2:1:other:/y", "3:3:z:/z", "4:-1:r:/r"};
        QTest::newRow("delete by ID") << TBatch::DeleteIds << QVector<int>{2} << QVector<int>{} << 3
                                      << QStringList{"2:1:other:/y", "4:-1:r:/r"};
        QTest::newRow("move by ID")
            << TBatch::MoveIds << QVector<int>{2} << QVector<int>{} << 2
            << QStringList{"1:2:x:/x", "2:1:other:/y", "3:2:z:/z", "4:-1:r:/r"};
        QTest::newRow("repoint by ID")
            << TBatch::Repoint << QVector<int>{2} << QVector<int>{} << 2
            << QStringList{"1:1:x:/p1", "2:1:other:/y", "3:3:z:/p3", "4:-1:r:/r"};
        QTest::newRow("add") << TBatch::Add << QVector<int>{} << QVector<int>{} << 2
                             << QStringList{"1:1:x:/x",  "2:1:other:/y", "3:3:z:/z",
                                            "4:-1:r:/r", "5:2:p1:/d/p1", "6:2:p3:/d/p3"};
    }
    void batches() {
        QFETCH(TBatch, batch);
        QFETCH(QVector<int>, gone);
        QFETCH(QVector<int>, changed);
        QFETCH(int, steps);
        QFETCH(QStringList, docs);
        auto s = Fresh();
        TCatalogue& c = s->Catalogue();
        c.ShortcutsOf(1, {});
        Meddle(*s, false, TMeddle::Rename, 2);
        int stepped = 0;
        const TBatchStep step = [&] { ++stepped; };
        const QVector<TShownShortcut> shown{Shown(1, "x"), Shown(2, "y"), Shown(9, "q")};
        const QVector<qint32> ids{1, 3, 9};
        const QStringList paths{"/p1", "/p3", "/p9"};
        TBatchResult got;
        switch (batch) {
        case TBatch::DeleteShown:
            got = c.DeleteShortcuts(shown, step);
            break;
        case TBatch::MoveShown:
            got = c.MoveShortcuts(shown, 2, step);
            break;
        case TBatch::DeleteIds:
            got = c.DeleteShortcuts(ids, step);
            break;
        case TBatch::MoveIds:
            got = c.MoveShortcuts(ids, 2, step);
            break;
        case TBatch::Repoint:
            got = c.RepointShortcuts(ids, paths, step);
            break;
        case TBatch::Add:
            QCOMPARE(
                c.AddShortcuts({{"/d/p1", true}, {"/d/\uFFFD", false}, {"/d/p3", true}}, 2, step),
                QStringList{"/d/\uFFFD"});
            break;
        }
        QCOMPARE(got.Result, TRowResult::Done);
        QCOMPARE(got.Gone, gone);
        QCOMPARE(got.Changed, changed);
        QCOMPARE(stepped, steps);
        QCOMPARE(s->Docs(), docs);
        QCOMPARE(c.ListedGroup(), 1);
        QVERIFY(!s->Table(false).InTransaction());
    }

    // A batch whose second row the store refuses (a unique index another tool put on the
    // table) stores none of its rows, and leaves no batch open and no row in editing.
    void batchRollsBack_data() {
        QTest::addColumn<TBatch>("batch");
        QTest::newRow("move shown") << TBatch::MoveShown;
        QTest::newRow("move by ID") << TBatch::MoveIds;
        QTest::newRow("repoint") << TBatch::Repoint;
        QTest::newRow("add") << TBatch::Add;
    }
    void batchRollsBack() {
        QFETCH(TBatch, batch);
        auto s = Fresh();
        TCatalogue& c = s->Catalogue();
        c.ShortcutsOf(1, {});
        // group b already holds a "y", and a shortcut of "/y"
        s->Exec("Docs", "INSERT INTO \"Docs\"(\"GroupID\", \"Name\", \"Path\") VALUES (2, 'y', "
                        "'/y2')");
        s->Exec("Docs", "CREATE UNIQUE INDEX once ON \"Docs\"(\"GroupID\", \"Name\")");
        s->Exec("Docs", "CREATE UNIQUE INDEX onePath ON \"Docs\"(\"Path\")");
        const QStringList before = s->Docs();
        int stepped = 0;
        const TBatchStep step = [&] { ++stepped; };
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, [&] {
            switch (batch) {
            case TBatch::MoveShown:
                c.MoveShortcuts({Shown(1, "x"), Shown(2, "y")}, 2, step);
                break;
            case TBatch::MoveIds:
                c.MoveShortcuts(QVector<qint32>{1, 2}, 2, step);
                break;
            case TBatch::Repoint:
                c.RepointShortcuts({3, 1}, {"/new", "/y"}, step);
                break;
            case TBatch::Add:
            default:
                c.AddShortcuts({{"/new", true}, {"/y2", true}}, 1, step);
                break;
            }
        }());
        QCOMPARE(stepped, 1); // the first row was stored in the batch before the second failed
        QCOMPARE(s->Docs(), before);
        QVERIFY(!s->Table(false).InTransaction());
        QCOMPARE(s->Table(false).State(), TDataSetState::Browse);
        QCOMPARE(c.ListedGroup(), 1);
    }

    // The group commands: the emptiness a delete asks about, the delete and the move, each
    // refusing a group that is no longer what the tree showed.
    void groups() {
        auto s = Fresh();
        TCatalogue& c = s->Catalogue();
        c.ShortcutsOf(3, {});
        QVERIFY(c.GroupHoldsShortcuts(1));
        QVERIFY(!c.GroupHoldsShortcuts(2));
        QVERIFY(c.GroupHoldsShortcuts(RootGroupId)); // r is kept at the root
        QCOMPARE(c.ListedGroup(), 3);
        QCOMPARE(c.GroupRows().size(), 3);
        const QHash<qint32, qint32> after{{1, 0}, {2, 3}, {3, 0}};
        QCOMPARE(c.MoveGroup(2, 3, after, {QStringLiteral("B"), QStringLiteral("c")}),
                 TGroupMoveResult::GroupChanged);
        QCOMPARE(c.MoveGroup(2, 3, after, {QStringLiteral("b"), QStringLiteral("c")}),
                 TGroupMoveResult::Done);
        QCOMPARE(c.DeleteGroup(2, QStringLiteral("B")), TRowResult::Changed);
        QCOMPARE(s->Groups(), (QStringList{"1:0:a", "2:3:b", "3:0:c"}));
        QCOMPARE(c.DeleteGroup(2, QStringLiteral("b")), TRowResult::Done);
        QCOMPARE(c.DeleteGroup(2, QStringLiteral("b")), TRowResult::Gone);
        QCOMPARE(s->Groups(), (QStringList{"1:0:a", "3:0:c"}));
    }
};

QTEST_GUILESS_MAIN(CatalogueTest)
#include "tst_Catalogue.moc"
