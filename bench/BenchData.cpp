// SPDX-License-Identifier: GPL-3.0-or-later
// The benchmark's catalogues and floors.

#include "bench/BenchData.h"
#include "app/Main.h"
#include "catalog/store/Catalog.h"
#include "catalog/store/Session.h"
#include "catalog/store/Table.h"
#include "controls/ListView.h"
#include "controls/Tree.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QCollator>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QProcess>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <SQLiteCpp/SQLiteCpp.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unicode/ucol.h>
#include <unicode/ustring.h>
#include <unistd.h>
#include <vector>

namespace Bench {

// Returns wall-clock milliseconds with a fraction: 2,500,000 ns gives 2.5. The clock is read only
// after `work` has returned, so freeing whatever the callable declared locally (rows, keys, a
// model, a database handle) counts in the figure.
double TimeMs(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

// `table` is the file's name with its extension: for "/tmp/a" and "Docs.db" the result is
// "/tmp/a/DB/Docs.db". The DB folder is the one the catalogue makers here pass to CreateTables, so
// they call that first.
std::string DbFile(const QString& workDir, const char* table) {
    return (workDir + QStringLiteral("/DB/") + QLatin1String(table)).toStdString();
}

// `count` groups in trees four levels deep (ten children a node), their IDs shuffled so that a
// parent's row comes after its children's about half of the time.
void MakeGroupCatalogue(const QString& workDir, int count) {
    Catalog::CreateTables(workDir + QStringLiteral("/DB"));
    std::vector<int> parentOf; // node -> parent node, -1 at the top level
    // Depth-first growth: a node's number is its place in parentOf, so a parent always has a lower
    // number than its children. The size check at each entry stops every pending branch once
    // `count` nodes exist, so the count is met exactly.
    std::function<void(int, int)> grow = [&](int parent, int depth) {
        if (int(parentOf.size()) >= count)
            return;
        parentOf.push_back(parent);
        const int self = int(parentOf.size()) - 1;
        if (depth < 4)
            for (int c = 0; c < 10; ++c)
                grow(self, depth + 1);
    };
    // A full tree holds 1 + 10 + 100 + 1000 = 1111 nodes, so a single call may not be enough. For
    // a count of 2000 the second tree is cut off after 889 nodes.
    while (int(parentOf.size()) < count)
        grow(-1, 1);

    std::vector<int> idOf(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        idOf[size_t(i)] = i + 1;
    // The fixed seed gives the same shuffle on each run, so figures of different runs are taken on
    // the same tree.
    std::mt19937 random(11);
    std::shuffle(idOf.begin(), idOf.end(), random);
    // The inverse of idOf, with slot 0 unused because IDs start at 1. It lets the rows be inserted
    // in rising ID order while their parents lie on either side of them.
    std::vector<int> nodeOfId(static_cast<size_t>(count) + 1);
    for (int i = 0; i < count; ++i)
        nodeOfId[size_t(idOf[size_t(i)])] = i;

    SQLite::Database db(DbFile(workDir, "Group.db"), SQLite::OPEN_READWRITE);
    // One transaction for all rows; otherwise SQLite would commit each INSERT by itself, which is
    // far slower. Leaving the function before the commit rolls everything back.
    SQLite::Transaction tx(db);
    SQLite::Statement st(db, "INSERT INTO \"Group\"(ID, Parent, Name) VALUES(?, ?, ?)");
    for (int id = 1; id <= count; ++id) {
        const int node = nodeOfId[size_t(id)];
        const int parent = parentOf[size_t(node)];
        st.bind(1, id);
        // A parent of -1 is stored as 0, the value for the top level; any other node number is
        // translated into the shuffled ID.
        st.bind(2, parent < 0 ? 0 : idOf[size_t(parent)]);
        st.bind(3, "Узел " + std::to_string(id));
        st.exec();
        // SQLite refuses new bindings on a statement that has been stepped and not reset, so each
        // round ends with a reset.
        st.reset();
    }
    tx.commit();
}

// The floor of a refill: the rows the list shows (ID, name, notes, path) read with one bare
// prepared statement of the SQLite C API into one block, the captions' ICU sort keys made and
// the rows sorted by them.
double FloorMs(const QString& workDir, const char* where) {
    // Reading, key making, sorting and the freeing of the buffers are all timed. The sorted order
    // itself is thrown away; only the time is returned.
    return TimeMs([&] {
        sqlite3* db = nullptr;
        sqlite3_open_v2(DbFile(workDir, "Docs.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        // `where` is pasted in as it is, so a filter needs its own leading space, as in " WHERE
        // GroupID = 5".
        const std::string sql =
            std::string("SELECT ID, Name, Notes, Path FROM Docs") + where + " ORDER BY ID";
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
        // Text is the offset of the row's name in the arena; Name, Notes and Path are byte lengths
        // of three texts lying one after another from there. Offsets stay valid when the arena
        // reallocates, where pointers would not. Being 32-bit, they limit the arena to 4 GiB.
        struct TRow {
            qint32 Id;
            quint32 Text, Name, Notes, Path;
        };
        std::vector<TRow> rows;
        std::string arena;
        while (sqlite3_step(st) == SQLITE_ROW) {
            TRow row{sqlite3_column_int(st, 0), quint32(arena.size()), 0, 0, 0};
            for (int c = 1; c <= 3; ++c) {
                // The text is fetched before its byte count, because fetching may convert the
                // value and the count must describe the converted form. A NULL column gives a null
                // pointer and 0 bytes, and so adds nothing to the arena.
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                const int bytes = sqlite3_column_bytes(st, c);
                arena.append(text ? text : "", size_t(bytes));
                (c == 1 ? row.Name : c == 2 ? row.Notes : row.Path) = quint32(bytes);
            }
            rows.push_back(row);
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        UErrorCode status = U_ZERO_ERROR;
        UCollator* collator = ucol_open("ru_RU", &status);
        // Digits compare by value, so "Файл 2" sorts before "Файл 10".
        ucol_setAttribute(collator, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
        std::vector<quint8> keys;
        // One entry more than there are rows: key i runs from keyAt[i] to keyAt[i + 1], and the
        // extra entry closes the last key.
        std::vector<quint32> keyAt(rows.size() + 1);
        std::vector<UChar> utf16;
        for (size_t i = 0; i < rows.size(); ++i) {
            keyAt[i] = quint32(keys.size());
            // UTF-16 never needs more units than UTF-8 needs bytes, so the byte length is always
            // enough, with one unit to spare for the terminator. "акт" is 6 bytes and 3 units, in
            // a buffer of 7.
            utf16.resize(rows[i].Name + 1);
            int32_t length = 0;
            // ICU calls return at once when the status passed in already holds an error, so
            // without this reset one failed name would make the conversion of all later ones fail
            // too.
            status = U_ZERO_ERROR;
            u_strFromUTF8(utf16.data(), int32_t(utf16.size()), &length, arena.data() + rows[i].Text,
                          int32_t(rows[i].Name), &status);
            const size_t at = keys.size();
            // A first guess at the key's size that usually saves a second call: a name of 12 units
            // gets 12 * 4 + 16 = 64 bytes.
            keys.resize(at + size_t(length) * 4 + 16);
            int32_t need = ucol_getSortKey(collator, utf16.data(), length, keys.data() + at,
                                           int32_t(keys.size() - at));
            // ucol_getSortKey returns the size the key needs even when the buffer is too small, so
            // the second call, with exactly that size, fits.
            if (size_t(need) > keys.size() - at) {
                keys.resize(at + size_t(need));
                need = ucol_getSortKey(collator, utf16.data(), length, keys.data() + at, need);
            }
            // Cuts off the unused part of the guess, so that the next key starts right behind this
            // one and the keyAt differences are true key lengths.
            keys.resize(at + size_t(need));
        }
        keyAt[rows.size()] = quint32(keys.size());
        ucol_close(collator);
        std::vector<quint32> order(rows.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = quint32(i);
        // Sorts row indexes rather than rows. Bytes are compared over the shorter length, and on a
        // tie the shorter key comes first. Rows with equal keys stay in ID order, because the
        // query read them in that order and the sort is stable.
        std::stable_sort(order.begin(), order.end(), [&](quint32 a, quint32 b) {
            const size_t la = keyAt[a + 1] - keyAt[a], lb = keyAt[b + 1] - keyAt[b];
            const int c =
                std::memcmp(keys.data() + keyAt[a], keys.data() + keyAt[b], std::min(la, lb));
            return c != 0 ? c < 0 : la < lb;
        });
    });
}

// A second reference, not a floor: the same rows as QStrings, sorted by Qt's collation keys and
// appended to a plain item model of three items a row.
double ItemModelMs(const QString& workDir) {
    return TimeMs([&] {
        struct TRow {
            int ID;
            QString Name, Path, Notes;
        };
        std::vector<TRow> rows;
        SQLite::Database db(DbFile(workDir, "Docs.db"), SQLite::OPEN_READONLY);
        SQLite::Statement st(db, "SELECT ID, Name, Path, Notes FROM Docs ORDER BY ID");
        while (st.executeStep())
            rows.push_back({st.getColumn(0).getInt(), QString::fromUtf8(st.getColumn(1).getText()),
                            QString::fromUtf8(st.getColumn(2).getText()),
                            QString::fromUtf8(st.getColumn(3).getText())});
        QCollator collator(QLocale(QLocale::Russian, QLocale::Russia));
        collator.setCaseSensitivity(Qt::CaseSensitive);
        // QCollatorSortKey has no default constructor, so the keys are reserved and pushed instead
        // of the vector being sized up front.
        std::vector<QCollatorSortKey> keys;
        keys.reserve(rows.size());
        for (const TRow& row : rows)
            keys.push_back(collator.sortKey(row.Name));
        std::vector<int> order(rows.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = int(i);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return keys[size_t(a)].compare(keys[size_t(b)]) < 0;
        });
        QStandardItemModel model;
        for (int i : order) {
            const TRow& row = rows[size_t(i)];
            // appendRow hands the items to the model, which deletes them when it goes at the end
            // of the timed callable, so that cost is in the figure as well.
            QList<QStandardItem*> cells{new QStandardItem(row.Name), new QStandardItem(row.Notes),
                                        new QStandardItem(row.Path)};
            model.appendRow(cells);
        }
    });
}

// Files for a drop: `count` real files of five types in dir/files.
QList<QUrl> MakeFiles(const QString& dir, int count) {
    QDir().mkpath(dir + QStringLiteral("/files"));
    static const char* const extensions[] = {".txt", ".pdf", ".odt", ".png", ".html"};
    QList<QUrl> urls;
    for (int i = 0; i < count; ++i) {
        // The number keeps the names unique while the type goes round in fives: "Файл 0.txt",
        // "Файл 1.pdf", up to "Файл 5.txt" again.
        const QString path =
            dir + QStringLiteral("/files/Файл %1").arg(i) + QLatin1String(extensions[i % 5]);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("x");
        urls << QUrl::fromLocalFile(path);
    }
    return urls;
}

// An empty catalogue with two groups; returns their IDs.
std::pair<int, int> MakeDropCatalogue(const QString& dir) {
    Catalog::CreateTables(dir + QStringLiteral("/DB"));
    SQLite::Database db(DbFile(dir, "Group.db"), SQLite::OPEN_READWRITE);
    db.exec("INSERT INTO \"Group\"(Parent, Name) VALUES(0, 'Сброс')");
    // Must be read before the next INSERT, which replaces the connection's last row ID.
    const int first = int(db.getLastInsertRowid());
    db.exec("INSERT INTO \"Group\"(Parent, Name) VALUES(0, 'Перенос')");
    return {first, int(db.getLastInsertRowid())};
}

// The bare store of a drop: the same rows inserted with one prepared statement in one
// transaction, into a copy of the catalogue file.
double BareInsertMs(const QString& dir, const QList<QUrl>& urls, int groupId) {
    const QString copy = dir + QStringLiteral("/bare.db");
    // QFile::copy does not overwrite, so a copy left by an earlier call has to go first.
    // BareUpdateMs uses the same file name, so the two must not run at once on one directory.
    QFile::remove(copy);
    QFile::copy(dir + QStringLiteral("/DB/Docs.db"), copy);
    // Paths and names are converted before the clock starts, so the figure holds database work
    // only: opening the copy, the inserts, the commit and the close.
    std::vector<std::string> paths, names;
    for (const QUrl& url : urls) {
        paths.push_back(url.toLocalFile().toStdString());
        names.push_back(QFileInfo(url.toLocalFile()).fileName().toStdString());
    }
    return TimeMs([&] {
        SQLite::Database db(copy.toStdString(), SQLite::OPEN_READWRITE);
        SQLite::Transaction tx(db);
        SQLite::Statement st(db, "INSERT INTO Docs(GroupID, Name, Path) VALUES(?, ?, ?)");
        for (size_t i = 0; i < paths.size(); ++i) {
            st.bind(1, groupId);
            st.bind(2, names[i]);
            st.bind(3, paths[i]);
            st.exec();
            st.reset();
        }
        tx.commit();
    });
}

// The bare store of a move: every row of one group given another group, one UPDATE a row by
// ID in one transaction, into a copy of the catalogue file.
double BareUpdateMs(const QString& dir, int fromGroup, int toGroup) {
    const QString copy = dir + QStringLiteral("/bare.db");
    QFile::remove(copy);
    QFile::copy(dir + QStringLiteral("/DB/Docs.db"), copy);
    SQLite::Database db(copy.toStdString(), SQLite::OPEN_READWRITE);
    // The IDs are collected before the timing, and the inner block finishes the SELECT before the
    // transaction begins. Call this before the real move: once the shortcuts have left fromGroup,
    // the list is empty and only an empty transaction is timed.
    std::vector<int> ids;
    {
        SQLite::Statement st(db, "SELECT ID FROM Docs WHERE GroupID = ?");
        st.bind(1, fromGroup);
        while (st.executeStep())
            ids.push_back(st.getColumn(0).getInt());
    }
    return TimeMs([&] {
        SQLite::Transaction tx(db);
        SQLite::Statement st(db, "UPDATE Docs SET GroupID = ? WHERE ID = ?");
        for (int id : ids) {
            st.bind(1, toGroup);
            st.bind(2, id);
            st.exec();
            st.reset();
        }
        tx.commit();
    });
}

} // namespace Bench

namespace Bench {

// Makes max(2, docs / 20) ordinary groups and two extra ones of exactly `perGroup` shortcuts each,
// and returns the IDs of the extra two. The files behind the shortcuts are hard links to a few
// one-byte sources, so a big catalogue needs no file contents of its own.
std::pair<int, int> MakeRealCatalogue(const QString& workDir, int docs, int perGroup) {
    Catalog::CreateTables(workDir + QStringLiteral("/DB"));
    // Absolute, because these paths are stored in the rows and must still hold after the current
    // directory changes.
    const std::string files = QDir(workDir).absoluteFilePath(QStringLiteral("files")).toStdString();
    QDir().mkpath(QString::fromStdString(files));
    // a file takes at most some tens of thousands of links: one file for each 50,000
    std::string source;
    // Expects i to rise from 0 without gaps, since a source is created only at a multiple of
    // 50,000. For i = 120,000 the name is "source2", the file made at i = 100,000.
    const auto sourceFor = [&](int i) {
        source = files + "/source" + std::to_string(i / 50000);
        if (i % 50000 == 0) {
            QFile file(QString::fromStdString(source));
            if (file.open(QIODevice::WriteOnly))
                file.write("x");
        }
    };
    static const char* const words[] = {
        "Отчёт",    "договор", "Счёт",    "акт",      "Письмо",    "план",    "смета",
        "протокол", "Заявка",  "справка", "приказ",   "Ведомость", "фото",    "скан",
        "invoice",  "Report",  "draft",   "contract", "Notes",     "budget",  "Summary",
        "квартал",  "проект",  "Анализ",  "расчёт",   "Schedule",  "minutes", "поставка"};
    static const char* const extensions[] = {".pdf", ".odt", ".docx", ".xlsx",
                                             ".txt", ".png", ".jpg",  ".html"};
    static const char* const notes[] = {
        "Проверить до конца месяца", "Оригинал у бухгалтера, копия в архиве",
        "см. также письмо от поставщика", "Signed copy, second page missing",
        "Черновик: согласовать с отделом"};
    // Names, groups, notes and missing files all draw from this one seeded sequence, so a rebuilt
    // catalogue has the same make-up. One draw added or removed shifts everything drawn after it.
    std::mt19937 random(23);
    // `n` must be above 0. The literal bounds used below, 28, 8 and 5, are the lengths of words,
    // extensions and notes and have to change with those arrays.
    const auto pick = [&](int n) { return int(random() % unsigned(n)); };
    const int groupCount = std::max(2, docs / 20);
    std::vector<int> groupIds;
    groupIds.reserve(size_t(groupCount) + 2);
    {
        SQLite::Database db(DbFile(workDir, "Group.db"), SQLite::OPEN_READWRITE);
        SQLite::Transaction tx(db);
        SQLite::Statement st(db, "INSERT INTO \"Group\"(Parent, Name) VALUES(?, ?)");
        std::vector<int> depth;
        for (int g = 0; g < groupCount + 2; ++g) {
            // a hundredth of the groups at the top level, the rest below an earlier one
            int parent = 0, level = 1;
            // With 5000 groups, numbers 0 to 50 are top-level. A later one picks any earlier
            // group, so its parent's ID is already known; if that group is on level 4, the new one
            // stays at the top level instead, which keeps the tree four deep. The two extra groups
            // fail the second test and are top-level too.
            if (g >= groupCount / 100 + 1 && g < groupCount) {
                const int under = pick(g);
                if (depth[size_t(under)] < 4) {
                    parent = groupIds[size_t(under)];
                    level = depth[size_t(under)] + 1;
                }
            }
            st.bind(1, parent);
            st.bind(2, g >= groupCount
                           ? std::string(g == groupCount ? "Переключение A" : "Переключение B")
                           : std::string(words[pick(28)]) + " " + std::to_string(g));
            st.exec();
            st.reset();
            groupIds.push_back(int(db.getLastInsertRowid()));
            depth.push_back(level);
        }
        tx.commit();
    }
    SQLite::Database db(DbFile(workDir, "Docs.db"), SQLite::OPEN_READWRITE);
    SQLite::Transaction tx(db);
    SQLite::Statement st(db, "INSERT INTO Docs(GroupID, Name, Path, Notes) VALUES(?, ?, ?, ?)");
    std::vector<bool> folderMade(groupIds.size());
    // What is left for the ordinary groups once both extra groups are filled. When docs is below 2
    // * perGroup this is 0 and the catalogue gets 2 * perGroup rows, more than asked for.
    const int spread = std::max(0, docs - 2 * perGroup);
    for (int i = 0; i < spread + 2 * perGroup; ++i) {
        sourceFor(i);
        // With 100,000 docs and 100 a group, spread is 99,800: rows below that go to random
        // ordinary groups, 99,800 to 99,899 to the first extra group and 99,900 to 99,999 to the
        // second. The max only guards the division against a perGroup of 0.
        const size_t group = i < spread ? size_t(pick(groupCount))
                                        : size_t(groupCount + (i - spread) / std::max(1, perGroup));
        std::string name = std::string(words[pick(28)]) + ' ' + words[pick(28)];
        if (pick(2))
            name += ' ' + std::to_string(pick(10000));
        const std::string folder = files + "/g" + std::to_string(groupIds[group]);
        // Each group has one folder, made when its first shortcut comes up; a group that gets none
        // has no folder.
        if (!folderMade[group]) {
            ::mkdir(folder.c_str(), 0755);
            folderMade[group] = true;
        }
        // The row number keeps paths apart when two shortcuts draw the same name; link() fails on
        // a path that already exists.
        std::string path = folder + '/' + name + '_' + std::to_string(i) + extensions[pick(8)];
        // three in a hundred files are missing
        if (pick(100) >= 3)
            ::link(source.c_str(), path.c_str());
        st.bind(1, groupIds[group]);
        st.bind(2, name);
        st.bind(3, path);
        // About three rows in ten get a note, the others an empty string.
        st.bind(4, pick(10) < 3 ? notes[pick(5)] : "");
        st.exec();
        st.reset();
    }
    tx.commit();
    return {groupIds[size_t(groupCount)], groupIds[size_t(groupCount) + 1]};
}

// Runs this same program with "--floor", whose main prints FloorMs of the directory, so the
// measurement has a heap of its own, apart from the window's. The child times itself, so its
// start-up is not in the figure.
double FloorApartMs(const QString& workDir) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--floor"), workDir});
    // -1 means no time limit, as a big catalogue may take longer than the default 30 seconds.
    child.waitForFinished(-1);
    const QByteArray out = child.readAllStandardOutput();
    const qsizetype at = out.indexOf("floor_ms: ");
    // No marker in the output, as when the child could not start, gives -1, which no real time can
    // be.
    if (at < 0)
        return -1;
    // Skips the 10 characters of the marker and reads the rest of that line: "floor_ms: 41.250"
    // gives 41.25.
    return out.mid(at + 10).trimmed().split('\n').value(0).toDouble();
}

} // namespace Bench
