// SPDX-License-Identifier: GPL-3.0-or-later
// The table store over real SQLite files, or (built with FERLAX_STORE_ON_SERVER) over a real
// PostgreSQL server that the program starts itself: visiting, filters, locate, editing, the move
// rule, widths and errors.

#include "catalog/store/Journal.h"
#include "support/StoreErrors.h"
#include "support/StoreFixture.h"
#include <QFileInfo>
#include <QTest>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using IdList = QList<int>;

// The journal entries a table hands over, kept in order.
struct TRecorder : TJournal {
    // Each call adds its batch at the end, so index 0 is the first write handed over. Nothing is
    // ever taken out, which lets a test prove from an empty list that a rolled back write was
    // never handed over.
    QVector<TJournalEntry> Entries;
    void Record(const QVector<TJournalEntry>& entries) override { Entries += entries; }
};

// Each test builds its own TStoreFixture, so IDs start from 1 again and no test depends on the
// rows of another. A slot whose name ends in _data supplies rows for the slot of the same name
// without that ending, and Qt Test runs the latter once for each row. Column names and types there
// must match the QFETCH lines.
class TableTest : public QObject {
    Q_OBJECT
private:
    // Docs: IDs 1..6 in groups 1,2,1,-1,1,3.
    static void FillDocs(TStoreFixture& f) {
        // The pairs are group and name. The ID is not given but follows from the place in the
        // list, so {-1, "d"}, the fourth pair, becomes row 4. Adding or reordering pairs shifts
        // the IDs expected throughout the tests.
        f.AddDocs({{1, "a"}, {2, "b"}, {1, "c"}, {-1, "d"}, {1, "e"}, {3, "f"}});
    }
    // The filled Docs with the filter "GroupID = 1" (rows 1, 3, 5), in force when filtered.
    static std::unique_ptr<TTable> OpenGroupOne(TStoreFixture& f, bool filtered) {
        // The rows are stored before the table is opened. Callers declare the fixture before the
        // table they get back, so the table is destroyed first.
        FillDocs(f);
        auto t = f.Open("Docs.db");
        t->SetFilter("GroupID = 1");
        // With false the text is still set but hides nothing, so the same helper serves tests over
        // all six rows and over the three of group 1.
        t->SetFiltered(filtered);
        return t;
    }

#ifdef FERLAX_STORE_ON_SERVER
    // One server serves all the tests of the run. Starting it for each test would repeat the
    // slowest step.
    TPgServer Pg;
#endif

private Q_SLOTS:
#ifdef FERLAX_STORE_ON_SERVER
    // Qt Test calls this before the first test. A failed check returns at once, so the fixture is
    // given the server only after it has started, and Qt Test then runs none of the tests.
    void initTestCase() {
        QVERIFY2(Pg.Start(), qPrintable(Pg.Error));
        TStoreFixture::Server() = &Pg;
    }
    // Qt Test calls this after the last test. The fixture's pointer is cleared first, so it never
    // points at a stopped server.
    void cleanupTestCase() {
        TStoreFixture::Server() = nullptr;
        Pg.Stop();
    }
#endif
    void visitThroughFilter_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("filtered");
        QTest::addColumn<IdList>("ids");
        QTest::newRow("unfiltered") << "" << false << IdList{1, 2, 3, 4, 5, 6};
        // The filter text and the switch are independent: text alone hides nothing until
        // SetFiltered(true) puts it in force.
        QTest::newRow("filter text but filtering off")
            << "GroupID = 1" << false << IdList{1, 2, 3, 4, 5, 6};
        QTest::newRow("group 1") << "GroupID = 1" << true << IdList{1, 3, 5};
        QTest::newRow("root only") << "GroupID = -1" << true << IdList{4};
        QTest::newRow("no such group") << "GroupID = 77" << true << IdList{};
        QTest::newRow("empty filter shows all") << "" << true << IdList{1, 2, 3, 4, 5, 6};
    }
    void visitThroughFilter() {
        QFETCH(QString, filter);
        QFETCH(bool, filtered);
        QFETCH(IdList, ids);
        TStoreFixture f;
        FillDocs(f);
        auto t = f.Open("Docs.db");
        t->SetFilter(filter);
        t->SetFiltered(filtered);
        // Either change makes the first visible row current.
        QCOMPARE(t->Eof(), ids.isEmpty());
        // The guard is needed because first() must not be called on an empty list, which the "no
        // such group" row supplies.
        if (!ids.isEmpty())
            QCOMPARE(CurrentId(*t), ids.first());
        // VisitIds walks the table to its end and leaves it there, which the Eof check and the
        // extra Next below rely on.
        QCOMPARE(VisitIds(*t), ids);
        QVERIFY(t->Eof());
        // The count is of visible rows, not stored ones: with "GroupID = 1" in force it is 3,
        // though the file holds 6.
        QCOMPARE(t->RecordCount(), ids.size());
        // Next at the end stays at the end, on the last row.
        t->Next();
        QVERIFY(t->Eof());
        if (!ids.isEmpty())
            QCOMPARE(CurrentId(*t), ids.last());
    }

    // A filter not of the form "Field = number" is refused by the name of its table, and the
    // table keeps the filter it had; a restored filter must name a field of the table too.
    void badFilterChangesNothing_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("restore");
        QTest::addColumn<QString>("message");
        // The text begins with a colon because the name of the table stands before it in the full
        // message. The test compares only the end, so that name stays free.
        const QString form =
            QStringLiteral(": filter \"%1\" is not of the form \"Field = number\"");
        for (bool restore : {false, true}) {
            const char* how = restore ? "restored" : "set";
            // Each text breaks the form in its own way: no equals sign, a word for the number, a
            // number of twenty digits that is too big even for a 64-bit integer, and a number
            // where the field name belongs. Two ways of setting times four texts gives eight rows.
            for (const char* filter :
                 {"GroupID 1", "GroupID = x", "GroupID = 99999999999999999999", "1 = 1"})
                QTest::addRow("%s %s", how, filter)
                    << QString::fromUtf8(filter) << restore << form.arg(QString::fromUtf8(filter));
        }
        // The form is right here and only the field is unknown. SetFilter then names the missing
        // field, while RestoreFilter answers with the message about the form, so the two rows
        // expect different texts.
        QTest::newRow("set, no such field")
            << "NoSuch = 1" << false << QStringLiteral(": Field 'NoSuch' not found");
        QTest::newRow("restored, no such field")
            << "NoSuch = 1" << true << form.arg(QStringLiteral("NoSuch = 1"));
    }
    void badFilterChangesNothing() {
        QFETCH(QString, filter);
        QFETCH(bool, restore);
        QFETCH(QString, message);
        TStoreFixture f;
        FillDocs(f);
        auto t = f.Open("Docs.db");
        t->SetFilter("GroupID = 1");
        t->SetFiltered(true);
        // RestoreFilter is also passed false, yet Filtered() must still be true afterwards. A
        // refusal therefore has to come before any part of the table's filter state is changed.
        try {
            if (restore)
                t->RestoreFilter(filter, false);
            else
                t->SetFilter(filter);
            // QFAIL leaves the test here, so the checks after the try block run only when the
            // exception was thrown.
            QFAIL("the filter was taken");
        } catch (const EDatabaseError& e) {
            QVERIFY2(e.Message().endsWith(message), qPrintable(e.Message()));
        }
        QCOMPARE(t->Filter(), QStringLiteral("GroupID = 1"));
        QVERIFY(t->Filtered());
        QCOMPARE(VisitIds(*t), (IdList{1, 3, 5}));
    }

    void emptyTableAndEmptyValues() {
        TStoreFixture f;
        auto t = f.Open("Group.db");
        QVERIFY(t->Eof());
        QCOMPARE(t->RecordCount(), 0);
        // Without a current row a field reads as an empty string or 0 and does not throw.
        QCOMPARE(t->FieldByName("Name").AsString(), QString());
        QCOMPARE(t->FieldByName("Parent").AsInteger(), 0);
        t->Append();
        t->Post(); // a row with nothing written
        QVERIFY(!t->Eof());
        QCOMPARE(t->FieldByName("parent").AsInteger(), 0); // field names ignore case
        QCOMPARE(t->FieldByName("Name").AsString(), QString());
        // AsString gives the same empty text for a null and for an empty string, so IsNull is the
        // way to tell that nothing was written.
        QVERIFY(t->FieldByName("Name").IsNull());
        // Size is the width of a text field in characters. A number has no such width and reports
        // 0.
        QCOMPARE(t->FieldByName("Name").Size(), 30);
        QCOMPARE(t->FieldByName("ID").Size(), 0);
    }

    void locateAmongVisibleRows_data() {
        QTest::addColumn<bool>("filtered");
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("found");
        QTest::newRow("unfiltered") << false << 2 << true;
        QTest::newRow("visible in group") << true << 5 << true;
        // Row 2 is stored but belongs to group 2, so with the filter in force Locate must miss it
        // just as it misses an ID that does not exist.
        QTest::newRow("hidden by filter") << true << 2 << false;
        QTest::newRow("no such row") << false << 99 << false;
    }
    void locateAmongVisibleRows() {
        QFETCH(bool, filtered);
        QFETCH(int, id);
        QFETCH(bool, found);
        TStoreFixture f;
        auto t = OpenGroupOne(f, filtered);
        // This is row 3 with the filter and row 2 without it. Moving off the first row lets the
        // test tell a cursor that stayed put from one that was reset to the start.
        t->Next(); // current: the second visible row
        const int before = CurrentId(*t);
        QCOMPARE(t->Locate("ID", id), found);
        // A failed Locate must leave the cursor alone: looking for the hidden row 2 from row 3
        // ends on row 3.
        QCOMPARE(CurrentId(*t), found ? id : before);
        // Visiting goes on from the located row.
        if (found) {
            t->Next();
            // Rows come in order of ID. From row 2 unfiltered the next is 3, while from row 5 in
            // group 1 there is nothing left and Eof is right.
            QVERIFY(t->Eof() || CurrentId(*t) > id);
        }
    }

    void appendPostKeepsNewRowCurrent() {
        TStoreFixture f;
        auto t = OpenGroupOne(f, true);
        // The append starts from a middle row, so finding row 7 current after the post shows that
        // the cursor moved to the new row and did not return to where it was.
        t->Locate("ID", 3);
        t->Append();
        QCOMPARE(t->State(), TDataSetState::Insert);
        QCOMPARE(t->FieldByName("ID").AsInteger(), 0); // no ID before the post
        t->FieldByName("GroupID").SetAsInteger(1);
        t->FieldByName("Name").SetAsString("new");
        t->Post();
        QCOMPARE(t->State(), TDataSetState::Browse);
        QCOMPARE(CurrentId(*t), 7);
        QCOMPARE(t->FieldByName("Name").AsString(), QString("new"));
        // StoredDocs gives each stored row as ID, group and name joined by colons, so this also
        // checks the group written.
        QCOMPARE(f.StoredDocs().last(), QString("7:1:new")); // committed, seen by others
        t->Next();
        QVERIFY(t->Eof());
        QCOMPARE(VisitIds(*t), (IdList{1, 3, 5, 7}));
        QCOMPARE(t->RecordCount(), 4);

        // IDs are never reused, even after the newest row is deleted.
        t->Locate("ID", 7);
        t->Delete();
        // Row 7 held the highest ID and is gone, so an ID taken as highest plus one would be 7
        // again. The expected 8 shows that used numbers are remembered.
        t->Append();
        t->FieldByName("GroupID").SetAsInteger(1);
        t->Post();
        QCOMPARE(CurrentId(*t), 8);
    }

    void cancelDropsPendingChanges() {
        TStoreFixture f;
        FillDocs(f);
        auto t = f.Open("Docs.db");
        // A row other than the first is chosen, so a Cancel that merely went back to the start
        // would be noticed.
        t->Locate("ID", 4);
        t->Append();
        t->FieldByName("Name").SetAsString("dropped");
        t->Cancel();
        QCOMPARE(t->State(), TDataSetState::Browse);
        QCOMPARE(CurrentId(*t), 4); // back on the row current before the append

        t->Edit();
        t->FieldByName("Name").SetAsString("changed");
        t->FieldByName("GroupID").SetAsInteger(9);
        t->Cancel();
        QCOMPARE(CurrentId(*t), 4);
        QCOMPARE(t->FieldByName("Name").AsString(), QString("d"));
        QCOMPARE(t->FieldByName("GroupID").AsInteger(), -1);
        // Six rows show that the dropped append never reached the store. Index 3 in the next check
        // is row 4, since the list starts at 0.
        QCOMPARE(f.StoredDocs().size(), 6);
        QCOMPARE(f.StoredDocs().at(3), QString("4:-1:d"));
    }

    void editPostStoresRow() {
        TStoreFixture f;
        auto t = OpenGroupOne(f, true);
        t->Locate("ID", 3);
        t->Edit();
        t->FieldByName("GroupID").SetAsInteger(2); // moved out of the visible group
        t->Post();
        QCOMPARE(CurrentId(*t), 3); // the stored row stays current
        QCOMPARE(f.StoredDocs().at(2), QString("3:2:c"));
        // Row 3 no longer passes the filter but still marks the position, so Next goes to the next
        // visible ID after 3, which is 5, and does not start over.
        t->Next();
        QCOMPARE(CurrentId(*t), 5);
        QCOMPARE(VisitIds(*t), (IdList{1, 5}));
    }

    void appendedRowJournal_data() {
        QTest::addColumn<QString>("columns");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QVariantList>("values");
        // The columns cover SQLite's kinds of affinity, and B has no type at all, so it keeps a
        // value in whatever type it is given.
        const QString plain =
            QStringLiteral("I INTEGER, T VARCHAR(20), N NUMERIC, R REAL, B, L TEXT");
        QTest::newRow("as declared")
            << plain << QStringList{"I", "T"} << QVariantList{5, QStringLiteral("abc")};
        // Here the file holds other types than those given: text "12" becomes the integer 12 in I,
        // 42 becomes text in T, "3.5" becomes a real number in N and 2 becomes 2.0 in R. Text "x"
        // stays text in B.
        QTest::newRow("text and a number in every kind of column")
            << plain << QStringList{"I", "T", "N", "R", "B"}
            << QVariantList{QStringLiteral("12"), 42, QStringLiteral("3.5"), 2,
                            QStringLiteral("x")};
        // An empty string and a null are different values in the file, and the journal entry must
        // keep them apart.
        QTest::newRow("unicode, empty and none")
            << plain << QStringList{"T", "L", "B"}
            << QVariantList{QStringLiteral("Ёлка 🎄"), QString(""), QVariant()};
        // The value of D comes from the engine and is not among those passed in, so an entry built
        // only from the arguments would lack it.
        QTest::newRow("left-out column with a default")
            << plain + QStringLiteral(", D TEXT DEFAULT 'по умолчанию'") << QStringList{"I"}
            << QVariantList{7};
        QTest::newRow("nothing given") << plain << QStringList{} << QVariantList{};
    }
    // The journal keeps the appended row exactly as the file holds it (what undo and redo
    // write back), whatever the column types do to the values.
    void appendedRowJournal() {
        FILES_ONLY();
        QFETCH(QString, columns);
        QFETCH(QStringList, fields);
        QFETCH(QVariantList, values);
        TStoreFixture f;
        {
            // The inner block closes this connection before the table opens the same file.
            SQLite::Database db(f.File("Odd.db"), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            db.exec(("CREATE TABLE Odd (ID INTEGER PRIMARY KEY AUTOINCREMENT, " + columns + ")")
                        .toStdString());
        }
        TRecorder journal;
        auto t = f.Open("Odd.db");
        t->SetJournal(&journal);
        const qint64 id = t->AppendValues(fields, values);
        // No transaction was started by the test, so the append is handed to the journal as soon
        // as it is done.
        QCOMPARE(journal.Entries.size(), 1);
        const TJournalEntry& entry = journal.Entries[0];
        QCOMPARE(entry.Id, id);
        QVERIFY(!entry.Before);
        QVERIFY(entry.After);
        SQLite::Database db(f.File("Odd.db"), SQLite::OPEN_READONLY);
        // The star returns the columns in declared order with ID first. The entry is compared by
        // position, so its image must have the same order and include the ID.
        SQLite::Statement row(db, "SELECT * FROM Odd WHERE ID = ?");
        // qint64 and int64_t can be different types of the same size, and the cast picks one
        // overload of bind without ambiguity.
        row.bind(1, static_cast<int64_t>(id));
        QVERIFY(row.executeStep());
        QCOMPARE(entry.After->size(), row.getColumnCount());
        for (int i = 0; i < row.getColumnCount(); ++i) {
            const SQLite::Column c = row.getColumn(i);
            // For a null none of the branches below applies and this stays an invalid QVariant,
            // which is what the journal must hold as well.
            QVariant stored;
            // SQLite keeps a type with each value, not just with each column, so the type is asked
            // of the value that was read.
            if (c.isInteger())
                stored = QVariant(qint64(c.getInt64()));
            else if (c.isFloat())
                stored = QVariant(c.getDouble());
            else if (c.isText())
                stored = QVariant(QString::fromUtf8(c.getText()));
            const QVariant& kept = entry.After->at(i);
            // The types are compared too, because QVariant treats an integer 2 and a real 2.0 as
            // equal. Undo would then write back a value of another type unnoticed.
            QVERIFY2(kept.typeId() == stored.typeId() && kept == stored,
                     qPrintable(QStringLiteral("%1: %2 kept, %3 stored")
                                    .arg(QString::fromUtf8(c.getName()), kept.toString(),
                                         stored.toString())));
        }
    }

    // The by-ID writes of a long batch: only visible rows are written, the values are stored as
    // the setters store them, the journal gets the rows' images as a post and a delete hand
    // them, and a rollback drops them all.
    void batchWritesById_data() {
        QTest::addColumn<bool>("commit");
        QTest::newRow("committed") << true;
        QTest::newRow("rolled back") << false;
    }
    void batchWritesById() {
        QFETCH(bool, commit);
        TRecorder journal;
        TStoreFixture f;
        FillDocs(f);
        const QStringList before = f.StoredDocs();
        auto t = f.Open("Docs.db");
        t->SetJournal(&journal);
        t->SetFilter("GroupID = 1");
        t->SetFiltered(true);
        t->StartTransaction();
        // The result tells whether a visible row was written. This write also moves row 1 out of
        // the filter, so it is missing from the visit after the commit.
        QVERIFY(t->SetIntegerById(1, "GroupID", 7));
        QVERIFY(!t->SetIntegerById(2, "GroupID", 7)); // in group 2: not visible
        // A missing row gives false, not an exception, the same answer as for a hidden one.
        QVERIFY(!t->SetIntegerById(99, "GroupID", 7));
        QVERIFY(t->DeleteById(3));
        QVERIFY(!t->DeleteById(4));
        // Name is 30 characters wide, so the last of the 31 is cut off, just as SetAsString would
        // do.
        const qint64 added = t->AppendValues({"GroupID", "Name"}, {1, QString(31, 'x')});
        QVERIFY(added > 6);
        // These two calls throw in the middle of the transaction but do not end it. The writes
        // made before them can still be committed or rolled back, and the refused append leaves no
        // row.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, t->AppendValues({"GroupID"}, {"один"}));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, t->SetIntegerById(5, "ID", 8));
        if (!commit) {
            t->Rollback();
            QCOMPARE(f.StoredDocs(), before);
            // The recorder cannot forget an entry, so an empty list means that entries are held
            // back until the commit.
            QVERIFY(journal.Entries.isEmpty());
            return;
        }
        t->Commit();
        // Row 1 is now in group 7, row 3 is gone, and row 5 is as it was because the write to its
        // ID was refused. The new row carries the cut name.
        QCOMPARE(f.StoredDocs(),
                 (QStringList{"1:7:a", "2:2:b", "4:-1:d", "5:1:e", "6:3:f",
                              QString("%1:1:%2").arg(added).arg(QString(30, 'x'))}));
        QCOMPARE(VisitIds(*t), (IdList{5, int(added)}));
        if (TStoreFixture::Server())
            return; // a table on a server keeps no journal of undo
        // Only the three writes that succeeded are here, in the order they were made. The calls
        // that returned false or threw add nothing.
        QCOMPARE(journal.Entries.size(), 3);
        const TJournalEntry& moved = journal.Entries[0];
        QCOMPARE(moved.Id, 1);
        QCOMPARE(moved.Value(moved.Before, "GroupID"), QVariant(qint64(1)));
        QCOMPARE(moved.Value(moved.After, "GroupID"), QVariant(qint64(7)));
        // Only GroupID was written, but the image holds the whole row, so the untouched name can
        // be read from it too.
        QCOMPARE(moved.Value(moved.After, "Name"), QVariant(QString("a")));
        const TJournalEntry& deleted = journal.Entries[1];
        QCOMPARE(deleted.Id, 3);
        QCOMPARE(deleted.Value(deleted.Before, "Name"), QVariant(QString("c")));
        QVERIFY(!deleted.After);
        const TJournalEntry& appended = journal.Entries[2];
        QCOMPARE(appended.Id, added);
        QVERIFY(!appended.Before);
        QCOMPARE(appended.Value(appended.After, "Name"), QVariant(QString(30, 'x')));
        QCOMPARE(appended.Value(appended.After, "GroupID"), QVariant(qint64(1)));
    }

    void deleteMakesNeighbourCurrent_data() {
        QTest::addColumn<bool>("filtered");
        QTest::addColumn<int>("victim");
        QTest::addColumn<int>("current"); // 0: no row left
        QTest::addColumn<IdList>("left");
        QTest::newRow("middle: the next row") << false << 3 << 4 << IdList{1, 2, 4, 5, 6};
        QTest::newRow("last: the previous row") << false << 6 << 5 << IdList{1, 2, 3, 4, 5};
        // Row 4 follows row 3 in the file but is hidden, so the cursor must pass over it to row 5.
        QTest::newRow("filtered: next visible") << true << 3 << 5 << IdList{1, 5};
        QTest::newRow("filtered last: previous visible") << true << 5 << 3 << IdList{1, 3};
    }
    void deleteMakesNeighbourCurrent() {
        QFETCH(bool, filtered);
        QFETCH(int, victim);
        QFETCH(int, current);
        QFETCH(IdList, left);
        TStoreFixture f;
        auto t = OpenGroupOne(f, filtered);
        QVERIFY(t->Locate("ID", victim));
        t->Delete();
        QCOMPARE(CurrentId(*t), current);
        // Even when the last row is deleted the table is not at its end, because the cursor steps
        // back onto a row that exists: deleting 5 in group 1 leaves 3 current.
        QVERIFY(!t->Eof());
        QCOMPARE(f.StoredDocs().size(), 5);
        QCOMPARE(VisitIds(*t), left);
    }

    void deleteEveryRowWhileVisiting() {
        TStoreFixture f;
        auto t = OpenGroupOne(f, true);
        // The usual loop: delete the matching rows, step over the others.
        t->First();
        // Delete already makes a neighbour current, so a Next after it would skip a row. Row 1 is
        // deleted and 3 becomes current, Next leads to 5, and deleting 5 steps back to 3. Row 3 is
        // then kept a second time and Next reaches the end.
        while (!t->Eof()) {
            if (t->FieldByName("Name").AsString() != "c")
                t->Delete();
            else
                t->Next();
        }
        QCOMPARE(VisitIds(*t), IdList{3});
        t->First();
        t->Delete();
        QVERIFY(t->Eof());
        QCOMPARE(t->RecordCount(), 0);
        // With no row left there is nothing to delete, and that is an error, not a silent success.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, t->Delete());
        // The rows outside the filter were never touched by the loop.
        QCOMPARE(f.StoredDocs(), (QStringList{"2:2:b", "4:-1:d", "6:3:f"}));
    }

    // A move to another row stores a changed row in editing and drops an unchanged one.
    void moveRule_data() {
        QTest::addColumn<QString>("move");
        QTest::addColumn<bool>("append");
        QTest::addColumn<bool>("change");
        // Five moves, each with an append or an edit, changed or not, make twenty rows.
        for (const char* move : {"First", "Next", "Locate", "SetFilter", "SetFiltered"})
            for (bool append : {false, true})
                for (bool change : {false, true})
                    QTest::addRow("%s %s %s", move, append ? "append" : "edit",
                                  change ? "changed" : "unchanged")
                        << QString::fromLatin1(move) << append << change;
    }
    void moveRule() {
        QFETCH(QString, move);
        QFETCH(bool, append);
        QFETCH(bool, change);
        TStoreFixture f;
        FillDocs(f);
        auto t = f.Open("Docs.db");
        t->Locate("ID", 2);
        // Row 2 is current here, and the edit applies to it. An append that is stored becomes row
        // 7.
        append ? t->Append() : t->Edit();
        if (change) {
            t->FieldByName("GroupID").SetAsInteger(1);
            t->FieldByName("Name").SetAsString("moved");
        }
        if (move == "First")
            t->First();
        else if (move == "Next")
            t->Next();
        else if (move == "Locate")
            QVERIFY(t->Locate("ID", 5));
        else if (move == "SetFilter")
            t->SetFilter("GroupID = 1");
        else
            t->SetFiltered(true);
        QCOMPARE(t->State(), TDataSetState::Browse);
        // An unchanged row leaves this list as it is. That matters most for the append, where a
        // move must not store an empty row 7.
        QStringList expected{"1:1:a", "2:2:b", "3:1:c", "4:-1:d", "5:1:e", "6:3:f"};
        if (change && append)
            expected << "7:1:moved";
        else if (change)
            expected[1] = "2:1:moved";
        QCOMPARE(f.StoredDocs(), expected);
    }

    void textIsCutToWidth_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        // Each of these letters takes two bytes in UTF-8, so 30 of them fit only if the width
        // counts characters and not bytes.
        const QString cyr30 = QString(30, QChar(0x044F));
        QTest::newRow("30 fits") << "Name" << cyr30 << cyr30;
        QTest::newRow("31 cut") << "Name" << cyr30 + "x" << cyr30;
        const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80"); // a surrogate pair
        // Twenty-nine letters and the pair are 30 characters but 31 QChars. A cut after 30 QChars
        // would leave half a pair at the end.
        QTest::newRow("pair at the end kept whole")
            << "Name" << QString(29, 'a') + smile + "b" << QString(29, 'a') + smile;
        // Thirty-one pairs are 62 QChars. Counted as characters they are one too many, so 30 pairs
        // remain.
        QTest::newRow("pairs count as one") << "Name" << smile.repeated(31) << smile.repeated(30);
        const QString longPath = "/" + QString(5000, 'p');
        QTest::newRow("path 4096") << "Path" << longPath << longPath.left(4096);
        const QString longNotes = QString(20000, 'n');
        QTest::newRow("notes unlimited") << "Notes" << longNotes << longNotes;
    }
    void textIsCutToWidth() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, stored);
        TStoreFixture f;
        auto t = f.Open("Docs.db");
        t->Append();
        t->FieldByName(field).SetAsString(text);
        // The text is cut when it is set, so the field already reads as it will be stored, before
        // any post.
        QCOMPARE(t->FieldByName(field).AsString(), stored);
        t->Post();
        t->Close();
        // Reopening makes the only row current again and reads it from the store, not from the
        // values held during editing.
        t->Open();
        QCOMPARE(t->FieldByName(field).AsString(), stored);
    }

    void fieldErrors() {
        TStoreFixture f;
        FillDocs(f);
        auto t = f.Open("Docs.db");
        // FindField answers null for an unknown name, while FieldByName throws, so only the result
        // of the first needs a check.
        QVERIFY(t->FindField("Missing") == nullptr);
        const QString refusal = RefusalOf([&] { t->FieldByName("Missing"); });
        QVERIFY2(refusal.contains("Field 'Missing' not found"), qPrintable(refusal));
        // Writing outside editing, and writing the store's own ID, are refused.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, t->FieldByName("Name").SetAsString("x"));
        t->Edit();
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, t->FieldByName("ID").SetAsInteger(5));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, t->FieldByName("GroupID").SetAsString("abc"));
        // Spaces around a number are accepted, though text that is not a number was refused just
        // above. The refusals do not end the editing.
        t->FieldByName("GroupID").SetAsString(" 12 ");
        QCOMPARE(t->FieldByName("GroupID").AsInteger(), 12);
        t->Cancel();
        QCOMPARE(f.StoredDocs().first(), QString("1:1:a"));
    }

    void filterOfAnotherFormIsRefused_data() {
        QTest::addColumn<QString>("filter");
        // This text and the next begin like an accepted filter, so they are refused only if the
        // whole text must match the form and not just its start.
        QTest::newRow("or") << "GroupID = 1 OR 1 = 1";
        QTest::newRow("statement") << "GroupID = 1; DELETE FROM Docs";
        QTest::newRow("text value") << "Name = 'a'";
        QTest::newRow("not a number") << "GroupID = abc";
        QTest::newRow("comparison") << "GroupID > 0";
        QTest::newRow("unknown field") << "Nothing = 1";
        QTest::newRow("too big") << "GroupID = 99999999999999999999999";
    }
    void filterOfAnotherFormIsRefused() {
        QFETCH(QString, filter);
        TStoreFixture f;
        auto t = OpenGroupOne(f, true);
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, t->SetFilter(filter));
        // The filter in force is unchanged and no row was touched.
        QCOMPARE(t->Filter(), QString("GroupID = 1"));
        // The same three rows show that the old filter is still applied, not only that its text is
        // still reported.
        QCOMPARE(VisitIds(*t), (IdList{1, 3, 5}));
        QCOMPARE(f.StoredDocs().size(), 6);
    }

    void engineFailureCarriesSqliteMessage() {
        FILES_ONLY();
        TStoreFixture f;
        {
            SQLite::Database db(f.File("strict.db"), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            db.exec("CREATE TABLE strict (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                    "Name VARCHAR(10) NOT NULL)");
        }
        auto t = f.Open("strict.db");
        t->Append();
        // Name was never set, so the engine itself rejects the row. Its own wording must survive
        // in the exception, since it is what tells the user which rule was broken.
        const QString refusal = RefusalOf([&] { t->Post(); });
        QVERIFY2(refusal.contains("NOT NULL constraint failed"), qPrintable(refusal));
        // The failed row is still in editing and can be mended and stored.
        QCOMPARE(t->State(), TDataSetState::Insert);
        t->FieldByName("Name").SetAsString("ok");
        t->Post();
        // One row shows that the refused attempt left nothing behind and that the second Post
        // stored the row once.
        QCOMPARE(t->RecordCount(), 1);
    }

    // Opening never creates or changes a file; a bad table file is an error.
    void openBadTableFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << "missing"
                                 << "does not exist";
        QTest::newRow("folder") << "folder"
                                << "not a table file";
        QTest::newRow("not SQLite") << "text"
                                    << "file is not a database";
        // SQLite takes a file of length zero for a valid, empty database, so the complaint is
        // about the missing table and not about the format.
        QTest::newRow("empty file") << "empty"
                                    << "no table";
        QTest::newRow("other table") << "other"
                                     << "no table";
        QTest::newRow("no ID key") << "noid"
                                   << "INTEGER PRIMARY KEY";
        QTest::newRow("dangling link") << "link"
                                       << "does not exist";
        QTest::newRow("FIFO") << "fifo"
                              << "not a table file (a FIFO";
        // The link has to be followed to judge what it leads to. This device yields zeros without
        // end, so it must be refused by its kind and not by its contents.
        QTest::newRow("link to a device") << "device"
                                          << "not a table file (a device";
    }
    void openBadTableFile() {
        FILES_ONLY();
        QFETCH(QString, kind);
        QFETCH(QString, message);
        TStoreFixture f;
        // The expected table is called T, after the file. That is why a file holding only table X
        // counts as having no table.
        const QString file = f.Dir.path() + "/T.db";
        if (kind == "folder")
            QDir().mkdir(file);
        else if (kind == "text" || kind == "empty") {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            // The text is 24 bytes long and repeated 200 times, so there are enough bytes for
            // SQLite to read a full header and reject it.
            if (kind == "text")
                out.write(QByteArray("this is not a catalogue\n").repeated(200));
        } else if (kind == "other" || kind == "noid") {
            SQLite::Database db(file.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            db.exec(kind == "other" ? "CREATE TABLE X (ID INTEGER PRIMARY KEY)"
                                    : "CREATE TABLE T (ID TEXT, Name TEXT)");
        } else if (kind == "link")
            QVERIFY(QFile::link(f.Dir.path() + "/nowhere.db", file));
        else if (kind == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        else if (kind == "device")
            QVERIFY(QFile::link("/dev/zero", file));
        // Name, size and time of change are taken for each entry, so a new, grown or merely
        // touched file shows up as a difference. QDir::System is needed to list the FIFO and the
        // dangling link.
        auto listing = [&] {
            QStringList out;
            for (const QFileInfo& i : QDir(f.Dir.path())
                                          .entryInfoList(QDir::AllEntries | QDir::System |
                                                         QDir::Hidden | QDir::NoDotAndDotDot))
                out << i.fileName() + "/" + QString::number(i.size()) + "/" +
                           QString::number(i.lastModified().toMSecsSinceEpoch());
            return out;
        };
        const QStringList before = listing();
        // The table is set up by hand so that the object still exists after the failed Open and
        // can be asked whether it is active.
        TTable t;
        t.DatabaseName = "Store";
        t.TableName = "T.db";
        const QString refusal = RefusalOf([&] { t.Open(); }, "opened");
        QVERIFY2(refusal.contains(message), qPrintable(refusal));
        QVERIFY(!t.Active());
        QCOMPARE(listing(), before);
    }

    void unknownAliasIsAnError() {
        TStoreFixture f;
        TTable t;
        t.DatabaseName = "Nowhere";
        t.TableName = "Group.db";
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, t.Open());
        // After the failed Open the table is closed, and moving in a closed table is an error as
        // well.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, t.First());
    }

    // A committed row survives the death of the process that stored it.
    void postedRowSurvivesKilledProcess() {
        FILES_ONLY();
        TStoreFixture f;
        // The child opens the table itself after the fork, because an SQLite connection must not
        // be carried from one process into another.
        const pid_t child = fork();
        if (child == 0) {
            auto t = f.Open("Docs.db");
            t->Append();
            t->FieldByName("Name").SetAsString("survivor");
            t->Post();
            // This second row is never posted and must not be found later. SIGKILL cannot be
            // caught, so no destructor runs in the child and neither the table nor the fixture
            // gets to tidy up.
            t->Append();
            t->FieldByName("Name").SetAsString("pending");
            ::kill(::getpid(), SIGKILL);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        // This tells a child that was killed as planned from one that ended on its own after an
        // error.
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(f.StoredDocs(), QStringList{"1:0:survivor"});
        QVERIFY(!QFileInfo::exists(f.Dir.path() + "/Docs.db-journal"));
        QVERIFY(Catalog::Check(f.Dir.path()).isEmpty());
    }

    // A write refused because another connection holds the file (an exclusive lock, or a
    // reader that keeps the writer from committing) leaves no transaction open behind it: the
    // writes after the lock is gone are committed, seen by other connections and after a
    // reopen, and the file is free for others at once.
    void failedWriteLeavesNoOpenTransaction_data() {
        QTest::addColumn<QString>("lock");
        QTest::addColumn<bool>("remove");
        // The two locks stop a write at different points: the exclusive one before it can begin,
        // the reader only at the commit, when the change is already under way. Both must end with
        // the transaction closed.
        QTest::newRow("post, exclusive lock") << "BEGIN EXCLUSIVE" << false;
        QTest::newRow("post, reader holds the file") << "BEGIN" << false;
        QTest::newRow("delete, exclusive lock") << "BEGIN EXCLUSIVE" << true;
        QTest::newRow("delete, reader holds the file") << "BEGIN" << true;
    }
    void failedWriteLeavesNoOpenTransaction() {
        FILES_ONLY();
        QFETCH(QString, lock);
        QFETCH(bool, remove);
        TStoreFixture f;
        f.AddDocs({{1, "a"}, {1, "b"}, {2, "c"}});
        auto t = f.Open("Docs.db");
        QCOMPARE(VisitIds(*t), (IdList{1, 2, 3})); // the visit's read ends with it
        // The row is located before the lock is taken, because an exclusive lock keeps other
        // connections from reading too.
        if (remove)
            QVERIFY(t->Locate("ID", 2));
        auto holder = std::make_unique<SQLite::Database>(f.File("Docs.db"), SQLite::OPEN_READWRITE);
        holder->exec(lock.toStdString());
        // A reader's shared lock is taken by its first read.
        QCOMPARE(holder->execAndGet("SELECT COUNT(*) FROM Docs").getInt(), 3);

        if (remove) {
            QVERIFY_THROWS_EXCEPTION(EDatabaseError, t->Delete());
        } else {
            t->Append();
            t->FieldByName("GroupID").SetAsInteger(7);
            t->FieldByName("Name").SetAsString("refused");
            QVERIFY_THROWS_EXCEPTION(EDatabaseError, t->Post());
            QCOMPARE(t->State(), TDataSetState::Insert); // still in editing, to try again
        }
        // The holder has only read, so its rollback changes no rows and merely releases the lock.
        holder->exec("ROLLBACK");
        const QStringList before{"1:1:a", "2:1:b", "3:2:c"};
        QCOMPARE(f.StoredDocs(), before);

        // The writes that follow are each committed on their own.
        QStringList expected = before;
        if (remove) {
            QVERIFY(t->Locate("ID", 2));
            t->Delete();
            expected.removeAll("2:1:b");
            // The rows are read back after each write. A write caught in a transaction left open
            // would not be seen by other connections.
            QCOMPARE(f.StoredDocs(), expected);
            QVERIFY(t->Locate("ID", 3));
            t->Delete();
            expected.removeAll("3:2:c");
        } else {
            // No field is set again, so the values typed before the refusal must have been kept.
            t->Post(); // the refused row, once
            const int retried = CurrentId(*t);
            // Only the order is checked, not the exact number: three rows exist, so the new ID
            // must be above 3.
            QVERIFY(retried > 3);
            expected << QStringLiteral("%1:7:refused").arg(retried);
            QCOMPARE(f.StoredDocs(), expected);
            t->Append();
            t->FieldByName("GroupID").SetAsInteger(7);
            t->FieldByName("Name").SetAsString("after");
            t->Post();
            QVERIFY(CurrentId(*t) > retried);
            expected << QStringLiteral("%1:7:after").arg(CurrentId(*t));
            QCOMPARE(f.StoredDocs(), expected);
            QVERIFY(t->Locate("ID", 1));
            t->Edit();
            t->FieldByName("Name").SetAsString("a2");
            t->Post();
            expected[0] = "1:1:a2";
        }
        QCOMPARE(f.StoredDocs(), expected);
        // Nothing of the store's is still open in the file: another writer gets it at once.
        holder->setBusyTimeout(0);
        // With no waiting time this throws at once if any other connection still holds a lock on
        // the file, even one for reading.
        holder->exec("BEGIN EXCLUSIVE");
        holder->exec("ROLLBACK");
        holder.reset();

        t->Close();
        t->Open();
        // The rows are put in the form StoredDocs uses, so the same list can be compared, this
        // time as read through the reopened table.
        QStringList reopened;
        for (t->First(); !t->Eof(); t->Next())
            reopened << QStringLiteral("%1:%2:%3")
                            .arg(CurrentId(*t))
                            .arg(t->FieldByName("GroupID").AsInteger())
                            .arg(t->FieldByName("Name").AsString());
        QCOMPARE(reopened, expected);
        // The table is destroyed first, so the checks below look at the folder as the store leaves
        // it.
        t.reset();
        QVERIFY(!QFileInfo::exists(f.Dir.path() + "/Docs.db-journal"));
        QVERIFY(Catalog::Check(f.Dir.path()).isEmpty());
    }
};

// The tests need an event loop object but no display, so this main creates a QCoreApplication. The
// moc file is included below because the Q_OBJECT class is defined in this source file and not in
// a header.
QTEST_GUILESS_MAIN(TableTest)
#include "tst_Table.moc"
