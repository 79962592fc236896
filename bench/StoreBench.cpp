// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/StoreBench.h"
#include "bench/BenchData.h"
#include "catalog/history/Bin.h"
#include "catalog/history/Usage.h"
#include "catalog/store/Catalog.h"
#include "catalog/store/Session.h"
#include "catalog/store/Table.h"
#include "core/Catalogue.h"
#include "core/ListRows.h"
#include <QDir>
#include <QTemporaryDir>
#include <SQLiteCpp/SQLiteCpp.h>
#include <algorithm>
#include <cstdio>
#include <numeric>
#include <vector>

namespace Bench {
namespace {
void Figure(const QString& name, double value, const char* unit) {
    std::printf("%s: %.3f %s\n", qPrintable(name), value, unit);
    // Flushed line by line, so that the figures so far are seen while a long step runs, even
    // through a pipe.
    std::fflush(stdout);
}

// Runs the work again each time, so it must be repeatable; what changes the catalogue for good is
// timed once with TimeMs instead. At least one run is needed, and an odd count gives a true
// middle: 21 runs take the sorted v[10].
double MedianOf(int runs, const std::function<void()>& work) {
    std::vector<double> v;
    for (int i = 0; i < runs; ++i)
        v.push_back(TimeMs(work));
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The size as a suffix of the figures' names: 1000000 gives "1m", 250000 "250k", 1500000 "1500k"
// and 1234 stays "1234".
QString Size(int n) {
    return n % 1000000 == 0 ? QString::number(n / 1000000) + QLatin1Char('m')
           : n % 1000 == 0  ? QString::number(n / 1000) + QLatin1Char('k')
                            : QString::number(n);
}

// `docs` shortcuts in 1,000 groups (100 top-level groups of 9 each), made with bare SQL.
void Make(const QString& dbDir, int docs) {
    // The tables come first: the connections below open with OPEN_READWRITE alone, which does not
    // create a missing file.
    Catalog::CreateTables(dbDir);
    SQLite::Database g((dbDir + QStringLiteral("/Group.db")).toStdString(), SQLite::OPEN_READWRITE);
    // One transaction for all the rows; without it SQLite would commit each insert by itself.
    SQLite::Transaction gt(g);
    SQLite::Statement group(g, "INSERT INTO \"Group\" (ID, Parent, Name) VALUES (?1, ?2, ?3)");
    for (int i = 1; i <= 1000; ++i) {
        group.bind(1, i);
        // Groups 1 to 100 are at the top; 101, 201 and so on to 901 go under group 1, and 1000
        // under group 100.
        group.bind(2, i <= 100 ? 0 : (i - 1) % 100 + 1);
        group.bind(3, "Группа " + std::to_string(i));
        group.exec();
        // A statement that has run must be reset before new values can be bound to it.
        group.reset();
    }
    gt.commit();
    SQLite::Database d((dbDir + QStringLiteral("/Docs.db")).toStdString(), SQLite::OPEN_READWRITE);
    SQLite::Transaction dt(d);
    // No ID is given here; the steps below count on the shortcuts having the IDs 1 to docs in this
    // order.
    SQLite::Statement doc(d, "INSERT INTO Docs (GroupID, Name, Path, Notes) VALUES (?1, ?2, ?3, "
                             "'')");
    for (int i = 0; i < docs; ++i) {
        // Deals the shortcuts out evenly: the first goes to group 1, the thousandth to group 1000,
        // the next to group 1 again.
        doc.bind(1, i % 1000 + 1);
        doc.bind(2, "Документ " + std::to_string(i));
        doc.bind(3, "/home/u/Документы/" + std::to_string(i) + ".odt");
        doc.exec();
        doc.reset();
    }
    dt.commit();
}
} // namespace

// The steps build on each other: the record of use is filled before it is queried, and the
// deletion comes after the checks that need every shortcut. A wrong result only sets the flag, so
// the remaining figures are still printed.
int StoreBench(int docs) {
    QTemporaryDir dir;
    const QString db = dir.path() + QStringLiteral("/DB");
    Make(db, docs);
    TSession::Default().Reset();
    TSession::Default().Start(400);
    const QString n = Size(docs);
    bool wrong = false;

    // the list's read of every shortcut into its compact rows, as a refill of the root makes
    // them: through the typed catalogue, against the table's own scan it stands on (runs taken
    // in turn, so that both meet the same machine)
    {
        TSession::Default().AddAlias(QStringLiteral("Bench"), QStringLiteral("SQLITE"),
                                     {QStringLiteral("PATH=") + db});
        TTable groups, shortcuts;
        for (TTable* table : {&groups, &shortcuts}) {
            table->DatabaseName = QStringLiteral("Bench");
            table->TableName =
                table == &groups ? QStringLiteral("Group.db") : QStringLiteral("Docs.db");
            table->Open();
        }
        TCatalogue catalogue(groups, shortcuts);
        // This order decides what values[0], values[1] and values[2] hold below; it matches the
        // name, notes and path passed to Append in the catalogue's read, so both fill the same
        // kind of rows.
        const QStringList columns{QStringLiteral("Name"), QStringLiteral("Notes"),
                                  QStringLiteral("Path")};
        std::vector<double> viaTable, viaCatalogue;
        for (int run = 0; run < 11; ++run) {
            viaTable.push_back(TimeMs([&] {
                TListRows rows;
                shortcuts.ScanRows(columns, [&](std::optional<qint32> id,
                                                const QByteArrayView* values) {
                    // A row without an ID is still appended, under UnaddressableId, so the count
                    // can equal docs.
                    rows.Append(id.value_or(UnaddressableId), 0, values[0], values[1], values[2]);
                });
                wrong |= rows.Size() != docs;
            }));
            viaCatalogue.push_back(TimeMs([&] {
                TListRows rows;
                catalogue.ShortcutsOf(RootGroupId, [&](const TListedShortcut& row) {
                    rows.Append(row.Id, 0, row.Name, row.Notes, row.Path);
                });
                wrong |= rows.Size() != docs;
            }));
        }
        std::sort(viaTable.begin(), viaTable.end());
        std::sort(viaCatalogue.begin(), viaCatalogue.end());
        // Of 11 sorted times, index 5 is the median.
        Figure(QStringLiteral("list_read_table_") + n, viaTable[5], "ms");
        Figure(QStringLiteral("list_read_catalogue_") + n, viaCatalogue[5], "ms");
        std::printf("ratios: list_read_catalogue_vs_table=%.2f\n", viaCatalogue[5] / viaTable[5]);
    }

    // every shortcut known as added, as after a long life of the catalogue; then 100,000 of
    // them opened once each at times of their own
    TUsage usage(db);
    QVector<qint32> all(docs);
    std::iota(all.begin(), all.end(), 1);
    // Timed once: a second call would meet a record that already has these shortcuts.
    Figure(QStringLiteral("usage_note_added_all_") + n,
           TimeMs([&] { usage.NoteAdded(all, QDateTime::currentDateTimeUtc().addDays(-1)); }),
           "ms");
    const int opened = std::min(docs, 100000);
    {
        SQLite::Database u(TUsage::FileName(db).toStdString(), SQLite::OPEN_READWRITE);
        SQLite::Transaction t(u);
        // UPDATE touches existing rows only, so every shortcut must have been noted as added
        // before.
        SQLite::Statement st(u, "UPDATE Usage SET Opened = ?1, Opens = ?2 WHERE DocID = ?3");
        for (int i = 1; i <= opened; ++i) {
            // The times rise by 1000 per ID, so a higher ID counts as opened later. The LL
            // suffixes keep the sum in 64 bits, which it needs.
            st.bind(1, static_cast<int64_t>(1700000000000LL + i * 1000LL));
            // The number of openings cycles through 1 to 7: ID 6 gets 7, ID 7 gets 1.
            st.bind(2, i % 7 + 1);
            st.bind(3, i);
            st.exec();
            st.reset();
        }
        t.commit();
    }
    // one opening: one committed transaction, on disk before it returns (as a saved row)
    Figure(QStringLiteral("usage_note_open_") + n,
           MedianOf(21, [&] { usage.NoteOpened({qint32(docs / 2)}); }), "ms");
    QVector<qint32> last;
    Figure(QStringLiteral("usage_last_50_") + n, MedianOf(21, [&] { last = usage.LastOpened(50); }),
           "ms");
    // The shortcut docs / 2 was opened by the step just before, later than the times written
    // above, so it must come first.
    wrong |= last.size() != 50 || last.first() != docs / 2;
    QVector<qint32> page;
    // IDs spread evenly over the catalogue: with a million shortcuts 1, 2001, 4001 up to 998001.
    // Of these the first 50 have been opened and the other 450 only added, so the ranking meets
    // both kinds.
    for (int i = 0; i < 500; ++i)
        page << qint32(i * (docs / 500) + 1);
    QVector<int> order;
    Figure(QStringLiteral("usage_rank_500_") + n,
           MedianOf(21, [&] { order = usage.RankOrder(page); }), "ms");
    wrong |= order.size() != 500;
    QHash<qint32, TUsage::TRecord> every;
    Figure(QStringLiteral("usage_all_records_") + n, TimeMs([&] { every = usage.AllRecords(); }),
           "ms");
    wrong |= every.size() != docs;
    // the bare floor of a page: a lookup by key each
    {
        SQLite::Database u(TUsage::FileName(db).toStdString(), SQLite::OPEN_READONLY);
        // Prepared outside the timed part: the floor holds the lookups, not the parsing of the
        // SQL.
        SQLite::Statement st(u, "SELECT Added, Opened, Opens FROM Usage WHERE DocID = ?1");
        Figure(QStringLiteral("usage_rank_500_floor_") + n,
               MedianOf(21,
                        [&] {
                            for (qint32 id : page) {
                                st.bind(1, id);
                                // One step fetches the single row of the key; the columns are not
                                // read.
                                st.executeStep();
                                st.reset();
                            }
                        }),
               "ms");
    }
    // a thousand shortcuts deleted behind the record's back
    {
        SQLite::Database d((db + QStringLiteral("/Docs.db")).toStdString(), SQLite::OPEN_READWRITE);
        // Removes the IDs 7, 1007, 2007 and so on, one in each thousand, hence the docs / 1000
        // expected below. The record of use is not told, so their entries stay until Forget
        // compares it with the table.
        d.exec("DELETE FROM Docs WHERE ID % 1000 = 7");
    }
    int forgotten = 0;
    Figure(QStringLiteral("usage_forget_") + n, TimeMs([&] { forgotten = usage.Forget(); }), "ms");
    wrong |= forgotten != docs / 1000;

    // the bin: 100 shortcuts put, then restored; a group with its content (its 9 children
    // and their shortcuts, a hundredth of the catalogue)
    QVector<qint32> hundred;
    // The IDs 2, 5, 8 up to 299. None of them is among the rows deleted above: below 1000 that was
    // only ID 7, which this series skips.
    for (int i = 0; i < 100; ++i)
        hundred << qint32(i * 3 + 2);
    // Kept outside the timed calls because a restore needs the entries that the put returned.
    Bin::TPutResult put;
    Figure(QStringLiteral("bin_put_100_") + n,
           TimeMs([&] { put = Bin::PutShortcuts(db, hundred); }), "ms");
    Bin::TRestoreResult back;
    Figure(QStringLiteral("bin_restore_100_") + n,
           TimeMs([&] { back = Bin::Restore(db, put.Entries); }), "ms");
    // Checked before the next put, which overwrites put, and the next restore, which overwrites
    // back.
    wrong |= put.Entries.size() != 100 || back.Restored.size() != 100;
    // Group 5 has the children 105, 205 up to 905: ten groups of docs / 1000 shortcuts each.
    Figure(QStringLiteral("bin_put_group_") + n, TimeMs([&] { put = Bin::PutGroup(db, 5); }), "ms");
    // A group put with all its content is one entry, and the hundred restored before have left the
    // bin, so exactly one is listed.
    Figure(QStringLiteral("bin_list_") + n, TimeMs([&] { wrong |= Bin::List(db).size() != 1; }),
           "ms");
    Figure(QStringLiteral("bin_restore_group_") + n,
           TimeMs([&] { back = Bin::Restore(db, put.Entries); }), "ms");
    wrong |= back.Restored.size() != 1;
    // the bare floor of a put: the same 100 rows deleted in one transaction of the table alone
    {
        SQLite::Database d((db + QStringLiteral("/Docs.db")).toStdString(), SQLite::OPEN_READWRITE);
        // The setting belongs to this connection and cannot change inside a transaction, so it is
        // made before the timed part. With FULL the commit waits for the disk.
        d.exec("PRAGMA synchronous = FULL");
        Figure(QStringLiteral("bin_put_100_floor_") + n, TimeMs([&] {
                   // The transaction, the preparing and the commit are all inside the timing,
                   // unlike in the lookup floor above.
                   SQLite::Transaction t(d);
                   SQLite::Statement st(d, "DELETE FROM Docs WHERE ID = ?1");
                   for (qint32 id : hundred) {
                       st.bind(1, id);
                       st.exec();
                       st.reset();
                   }
                   t.commit();
               }),
               "ms");
    }
    return wrong ? 1 : 0;
}
} // namespace Bench
