// ferlax-bench: how fast the main window starts, refills the shortcut list, loads the group tree,
// follows a change of group, a collapse of the tree, an edit, a move and a drop, how long the
// list's interactions take and how much memory a big catalogue costs, on real catalogues built
// with the catalogue API. Each figure is set against a floor measured in the same run: the same
// rows read with the bare SQLite C API, their ICU sort keys made and sorted. Prints one
// "name: value unit" line per figure and a closing line of ratios.
//
// The default run lists 100,000 shortcuts; "--full" adds a catalogue of 1,000,000 (the ratios
// named "_1m" come from it; in the default run from the 100,000 one); "--smoke" runs the same on
// tiny catalogues and checks the results (proves it works; the figures mean little).

#include "app/Main.h"
#include "catalog/Catalog.h"
#include "catalog/Session.h"
#include "catalog/Table.h"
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
#include <unicode/ucol.h>
#include <unicode/ustring.h>
#include <vector>

namespace {

struct TSizes {
    int Docs = 100000;     // the catalogue of the list refill, the edit and the collapse
    int BigDocs = 100000;  // the catalogue of the start, the close, the interactions, the memory
    int SmallDocs = 10000; // the small catalogue of the switch
    int Groups = 10000;    // the small tree; the big one has twice as many
    int GroupShortcuts = 100;
    int Runs = 9;
    int Drop = 10000; // files in one drop from the file manager
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double TimeMs(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

void Figure(const QString& name, double value, const char* unit) {
    std::printf("%s: %.2f %s\n", qPrintable(name), value, unit);
    std::fflush(stdout);
}

long PeakRssKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// A main window over the catalogue in workDir; the working directory stays there while it lives.
std::unique_ptr<TfmMain> OpenWindow(const QString& workDir) {
    QDir::setCurrent(workDir);
    TSession::Default().Reset();
    auto window = std::make_unique<TfmMain>(TPlatformServices::Real());
    if (window->CatalogueFailed()) {
        std::fprintf(stderr, "cannot open the catalogue in %s\n", qPrintable(workDir));
        std::exit(2);
    }
    window->FShowIcon = true;
    window->show();
    QApplication::processEvents();
    QApplication::processEvents();
    return window;
}

std::string DbFile(const QString& workDir, const char* table) {
    return (workDir + QStringLiteral("/DB/") + QLatin1String(table)).toStdString();
}

// A demo catalogue of `docs` shortcuts, two groups among them with `perGroup` shortcuts each
// (the groups the switch goes between). Returns the two groups' IDs.
std::pair<int, int> MakeDocsCatalogue(const QString& workDir, int docs, int perGroup) {
    Catalog::TDemoOptions options;
    options.Groups = 40;
    options.Docs = std::max(0, docs - 2 * perGroup);
    options.Seed = 7;
    Catalog::CreateDemo(workDir, options);

    std::vector<std::string> paths;
    {
        SQLite::Database db(DbFile(workDir, "Docs.db"), SQLite::OPEN_READONLY);
        SQLite::Statement st(db, "SELECT Path FROM Docs ORDER BY ID LIMIT 40");
        while (st.executeStep())
            paths.push_back(st.getColumn(0).getString());
    }
    if (paths.empty())
        paths.push_back((workDir + QStringLiteral("/files/none.txt")).toStdString());

    int groupIds[2];
    {
        SQLite::Database db(DbFile(workDir, "Group.db"), SQLite::OPEN_READWRITE);
        SQLite::Statement st(db, "INSERT INTO \"Group\"(Parent, Name) VALUES(0, ?)");
        for (int g = 0; g < 2; ++g) {
            st.bind(1, g == 0 ? "Переключение A" : "Переключение B");
            st.exec();
            st.reset();
            groupIds[g] = int(db.getLastInsertRowid());
        }
    }
    SQLite::Database db(DbFile(workDir, "Docs.db"), SQLite::OPEN_READWRITE);
    SQLite::Transaction tx(db);
    SQLite::Statement st(db, "INSERT INTO Docs(GroupID, Name, Path, Notes) VALUES(?, ?, ?, '')");
    for (int g = 0; g < 2; ++g)
        for (int i = 0; i < perGroup; ++i) {
            st.bind(1, groupIds[g]);
            st.bind(2, "Документ " + std::to_string(i));
            st.bind(3, paths[size_t(i) % paths.size()]);
            st.exec();
            st.reset();
        }
    tx.commit();
    return {groupIds[0], groupIds[1]};
}

// `count` groups in trees four levels deep (ten children a node), their IDs shuffled so that a
// parent's row comes after its children's about half of the time.
void MakeGroupCatalogue(const QString& workDir, int count) {
    Catalog::CreateTables(workDir + QStringLiteral("/DB"));
    std::vector<int> parentOf; // node -> parent node, -1 at the top level
    std::function<void(int, int)> grow = [&](int parent, int depth) {
        if (int(parentOf.size()) >= count)
            return;
        parentOf.push_back(parent);
        const int self = int(parentOf.size()) - 1;
        if (depth < 4)
            for (int c = 0; c < 10; ++c)
                grow(self, depth + 1);
    };
    while (int(parentOf.size()) < count)
        grow(-1, 1);

    std::vector<int> idOf(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        idOf[size_t(i)] = i + 1;
    std::mt19937 random(11);
    std::shuffle(idOf.begin(), idOf.end(), random);
    std::vector<int> nodeOfId(static_cast<size_t>(count) + 1);
    for (int i = 0; i < count; ++i)
        nodeOfId[size_t(idOf[size_t(i)])] = i;

    SQLite::Database db(DbFile(workDir, "Group.db"), SQLite::OPEN_READWRITE);
    SQLite::Transaction tx(db);
    SQLite::Statement st(db, "INSERT INTO \"Group\"(ID, Parent, Name) VALUES(?, ?, ?)");
    for (int id = 1; id <= count; ++id) {
        const int node = nodeOfId[size_t(id)];
        const int parent = parentOf[size_t(node)];
        st.bind(1, id);
        st.bind(2, parent < 0 ? 0 : idOf[size_t(parent)]);
        st.bind(3, "Узел " + std::to_string(id));
        st.exec();
        st.reset();
    }
    tx.commit();
}

// The floor of a refill: the rows the list shows (ID, name, notes, path) read with one bare
// prepared statement of the SQLite C API into one block, the captions' ICU sort keys made and
// the rows sorted by them.
double FloorMs(const QString& workDir, const char* where = "") {
    return TimeMs([&] {
        sqlite3* db = nullptr;
        sqlite3_open_v2(DbFile(workDir, "Docs.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        const std::string sql =
            std::string("SELECT ID, Name, Notes, Path FROM Docs") + where + " ORDER BY ID";
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
        struct TRow {
            qint32 Id;
            quint32 Text, Name, Notes, Path;
        };
        std::vector<TRow> rows;
        std::string arena;
        while (sqlite3_step(st) == SQLITE_ROW) {
            TRow row{sqlite3_column_int(st, 0), quint32(arena.size()), 0, 0, 0};
            for (int c = 1; c <= 3; ++c) {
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
        ucol_setAttribute(collator, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
        std::vector<quint8> keys;
        std::vector<quint32> keyAt(rows.size() + 1);
        std::vector<UChar> utf16;
        for (size_t i = 0; i < rows.size(); ++i) {
            keyAt[i] = quint32(keys.size());
            utf16.resize(rows[i].Name + 1);
            int32_t length = 0;
            status = U_ZERO_ERROR;
            u_strFromUTF8(utf16.data(), int32_t(utf16.size()), &length, arena.data() + rows[i].Text,
                          int32_t(rows[i].Name), &status);
            const size_t at = keys.size();
            keys.resize(at + size_t(length) * 4 + 16);
            int32_t need = ucol_getSortKey(collator, utf16.data(), length, keys.data() + at,
                                           int32_t(keys.size() - at));
            if (size_t(need) > keys.size() - at) {
                keys.resize(at + size_t(need));
                need = ucol_getSortKey(collator, utf16.data(), length, keys.data() + at, need);
            }
            keys.resize(at + size_t(need));
        }
        keyAt[rows.size()] = quint32(keys.size());
        ucol_close(collator);
        std::vector<quint32> order(rows.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = quint32(i);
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
            QList<QStandardItem*> cells{new QStandardItem(row.Name), new QStandardItem(row.Notes),
                                        new QStandardItem(row.Path)};
            model.appendRow(cells);
        }
    });
}

QString Count(int n) {
    return n % 1000 == 0 ? QString::number(n / 1000) + QLatin1Char('k') : QString::number(n);
}

int ChildRss(const QString& workDir) {
    QDir::setCurrent(workDir);
    TSession::Default().Reset();
    {
        auto window = std::make_unique<TfmMain>(TPlatformServices::Real());
        window->FShowIcon = true;
        // As the user starts it: the window shows and fills its list once.
        window->show();
        QApplication::processEvents();
        std::printf("vmhwm_kb: %ld\n", PeakRssKb());
    }
    return 0;
}

double RssMiB(const QString& workDir) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--rss"), workDir});
    child.waitForFinished(-1);
    const QByteArray out = child.readAllStandardOutput();
    const qsizetype at = out.indexOf("vmhwm_kb: ");
    if (at < 0)
        return -1;
    return out.mid(at + 10).trimmed().split('\n').value(0).toDouble() / 1024.0;
}

// The list control of a window, as the window's own children name it.
TShortcutListView* ListOf(TfmMain& w) {
    return w.findChild<TShortcutListView*>(QStringLiteral("ListView"));
}

TGroupTreeView* TreeOf(TfmMain& w) {
    return w.findChild<TGroupTreeView*>(QStringLiteral("TreeView"));
}

TTreeNode* NodeOfGroup(TfmMain& w, int id) {
    TGroupTreeView* tree = TreeOf(w);
    for (int i = 0; i < tree->NodeCount(); ++i)
        if (tree->NodeAt(i)->StateIndex == id)
            return tree->NodeAt(i);
    return nullptr;
}

void Settle() {
    QApplication::processEvents();
    QApplication::processEvents();
}

bool CheckCount(const char* what, TfmMain& w, int expected) {
    const int count = ListOf(w)->Count();
    if (count == expected)
        return true;
    std::fprintf(stderr, "%s: %d shortcuts listed, %d expected\n", what, count, expected);
    return false;
}

void SendKey(QAbstractItemView* view, int key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(view, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(view, &release);
}

// Files for a drop: `count` real files of five types in dir/files.
QList<QUrl> MakeFiles(const QString& dir, int count) {
    QDir().mkpath(dir + QStringLiteral("/files"));
    static const char* const extensions[] = {".txt", ".pdf", ".odt", ".png", ".html"};
    QList<QUrl> urls;
    for (int i = 0; i < count; ++i) {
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
    const int first = int(db.getLastInsertRowid());
    db.exec("INSERT INTO \"Group\"(Parent, Name) VALUES(0, 'Перенос')");
    return {first, int(db.getLastInsertRowid())};
}

// The bare store of a drop: the same rows inserted with one prepared statement in one
// transaction, into a copy of the catalogue file.
double BareInsertMs(const QString& dir, const QList<QUrl>& urls, int groupId) {
    const QString copy = dir + QStringLiteral("/bare.db");
    QFile::remove(copy);
    QFile::copy(dir + QStringLiteral("/DB/Docs.db"), copy);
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

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args[1] == QStringLiteral("--rss"))
        return ChildRss(args[2]);

    TSizes sizes;
    const bool smoke = args.contains(QStringLiteral("--smoke"));
    if (smoke)
        sizes = TSizes{600, 600, 300, 100, 20, 3, 200};
    if (args.contains(QStringLiteral("--full")))
        sizes.BigDocs = 1000000;
    const bool bigApart = sizes.BigDocs != sizes.Docs;
    const QString home = QDir::currentPath();
    bool wrong = false;

    // Memory of an empty catalogue first, then build the catalogues.
    QTemporaryDir emptyDir, midDir, bigStore, smallDir, tree1Dir, tree2Dir;
    Catalog::CreateTables(emptyDir.path() + QStringLiteral("/DB"));
    const double rssEmpty = RssMiB(emptyDir.path());

    const auto [midA, midB] = MakeDocsCatalogue(midDir.path(), sizes.Docs, sizes.GroupShortcuts);
    std::pair<int, int> bigGroups = {midA, midB};
    if (bigApart)
        bigGroups = MakeDocsCatalogue(bigStore.path(), sizes.BigDocs, sizes.GroupShortcuts);
    const QString bigDir = bigApart ? bigStore.path() : midDir.path();
    const auto [smallA, smallB] =
        MakeDocsCatalogue(smallDir.path(), sizes.SmallDocs, sizes.GroupShortcuts);
    MakeGroupCatalogue(tree1Dir.path(), sizes.Groups);
    MakeGroupCatalogue(tree2Dir.path(), 2 * sizes.Groups);
    const int bigRuns = bigApart ? std::min(sizes.Runs, 3) : sizes.Runs;

    // Each pair of figures that a ratio compares is measured in alternating runs, so that a
    // change of the machine's load during the run falls on both alike.

    // The list refill with every shortcut (the root selected), icons on, against its floor and
    // the item-model reference. Each time includes the events the refill leaves (deferred
    // work, paint).
    double doclist = 0, floor = 0, itemModel = 0, collapse = 0, edit = 0, switchMid = 0;
    {
        auto w = OpenWindow(midDir.path());
        w->LoadDocList();
        Settle();
        wrong |= !CheckCount("doclist", *w, sizes.Docs);
        std::vector<double> runs, floors, models;
        for (int i = 0; i < sizes.Runs; ++i) {
            runs.push_back(TimeMs([&] {
                w->LoadDocList();
                QApplication::processEvents();
            }));
            floors.push_back(FloorMs(midDir.path()));
            if (i < 3)
                models.push_back(ItemModelMs(midDir.path()));
        }
        doclist = Median(runs);
        floor = Median(floors);
        itemModel = Median(models);

        // "Свернуть дерево" with the root selected: the selection stays, so the list is kept.
        std::vector<double> collapses;
        for (int i = 0; i < sizes.Runs; ++i) {
            w->sbFolderZoomInClick(nullptr);
            QApplication::processEvents();
            collapses.push_back(TimeMs([&] {
                w->sbFolderZoomOutClick(nullptr);
                QApplication::processEvents();
            }));
        }
        collapse = Median(collapses);

        // OK in the shortcut dialog with the root listing every shortcut, against a change
        // between two groups of the same catalogue.
        TShortcutListView* list = ListOf(*w);
        std::vector<double> edits, switches;
        TTreeNode* groups[2] = {NodeOfGroup(*w, midA), NodeOfGroup(*w, midB)};
        for (int i = 0; i < sizes.Runs; ++i) {
            list->ClearSelection();
            list->Item(i % list->Count())->SetSelected(true);
            QTimer::singleShot(0, [] {
                if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                    dialog->accept();
            });
            edits.push_back(TimeMs([&] {
                w->sbDocAddClick(w->sbDocEdit);
                QApplication::processEvents();
            }));
        }
        wrong |= !CheckCount("edit", *w, sizes.Docs);
        if (groups[0] && groups[1]) {
            TreeOf(*w)->Select(groups[1]);
            Settle();
            for (int i = 0; i < 2 * sizes.Runs + 1; ++i)
                switches.push_back(TimeMs([&] {
                    TreeOf(*w)->Select(groups[i % 2]);
                    QApplication::processEvents();
                }));
        }
        edit = Median(edits);
        switchMid = Median(switches);
    }

    // A change of group to one of a hundred shortcuts, in a big and a small catalogue; leaving
    // the root of the big one for a group.
    double switchBig = 0, switchSmall = 0, leaveRoot = 0;
    {
        struct TSwitch {
            std::unique_ptr<TfmMain> W;
            TTreeNode* Nodes[2];
            std::vector<double> Runs;
        };
        const auto open = [&](const QString& dir, std::pair<int, int> groups) {
            TSwitch s;
            s.W = OpenWindow(dir);
            s.W->sbFolderZoomInClick(nullptr);
            s.Nodes[0] = NodeOfGroup(*s.W, groups.first);
            s.Nodes[1] = NodeOfGroup(*s.W, groups.second);
            TreeOf(*s.W)->Select(s.Nodes[1]);
            QApplication::processEvents();
            return s;
        };
        TSwitch big = open(bigDir, bigGroups);
        TSwitch small = open(smallDir.path(), {smallA, smallB});
        for (int i = 0; i < 2 * sizes.Runs + 1; ++i)
            for (TSwitch* s : {&big, &small})
                s->Runs.push_back(TimeMs([&] {
                    TreeOf(*s->W)->Select(s->Nodes[i % 2]);
                    QApplication::processEvents();
                }));
        for (TSwitch* s : {&big, &small})
            wrong |= !CheckCount("switch", *s->W, sizes.GroupShortcuts);
        switchBig = Median(big.Runs);
        switchSmall = Median(small.Runs);
        std::vector<double> leaves;
        for (int i = 0; i < bigRuns; ++i) {
            TreeOf(*big.W)->Select(TreeOf(*big.W)->NodeAt(0));
            Settle();
            wrong |= !CheckCount("root", *big.W, sizes.BigDocs);
            leaves.push_back(TimeMs([&] {
                TreeOf(*big.W)->Select(big.Nodes[i % 2]);
                QApplication::processEvents();
            }));
        }
        leaveRoot = Median(leaves);
    }

    // The start on the big catalogue until the window shows the root's list, the list's
    // interactions there, and the close; the big refill against its floor.
    double start = 0, close = 0, doclistBig = 0, floorBig = 0;
    std::vector<std::pair<QString, double>> interactions;
    {
        std::vector<double> starts, closes, refills, floors;
        for (int i = 0; i < bigRuns; ++i) {
            std::unique_ptr<TfmMain> w;
            starts.push_back(TimeMs([&] {
                w = OpenWindow(bigDir);
                QApplication::processEvents();
            }));
            wrong |= !CheckCount("start", *w, sizes.BigDocs);
            floors.push_back(FloorMs(bigDir));
            refills.push_back(TimeMs([&] {
                w->LoadDocList();
                QApplication::processEvents();
            }));
            if (i == 0) {
                TShortcutListView* list = ListOf(*w);
                const auto measure = [&](const QString& name, const std::function<void()>& work) {
                    interactions.emplace_back(name, TimeMs([&] {
                                                  work();
                                                  QApplication::processEvents();
                                              }));
                };
                static const char* const styles[] = {"icon", "smallicon", "list", "report"};
                for (int style : {3, 1, 2, 0})
                    measure(QStringLiteral("style_") + QLatin1String(styles[style]),
                            [&] { list->SetViewStyle(TViewStyle(style)); });
                for (int style : {3, 0}) {
                    list->SetViewStyle(TViewStyle(style));
                    Settle();
                    QAbstractItemView* view = list->ActiveView();
                    const QString suffix = QLatin1Char('_') + QLatin1String(styles[style]);
                    measure(QStringLiteral("select_one") + suffix,
                            [&] { view->setCurrentIndex(view->model()->index(1, 0)); });
                    measure(QStringLiteral("shift_end") + suffix,
                            [&] { SendKey(view, Qt::Key_End, Qt::ShiftModifier); });
                    measure(QStringLiteral("select_all") + suffix, [&] { view->selectAll(); });
                    measure(QStringLiteral("drag_data") + suffix, [&] {
                        std::unique_ptr<QMimeData> dragged(
                            view->model()->mimeData(view->selectionModel()->selectedIndexes()));
                    });
                    measure(QStringLiteral("scroll") + suffix, [&] {
                        QScrollBar* bar = view->verticalScrollBar()->maximum() > 0
                                              ? view->verticalScrollBar()
                                              : view->horizontalScrollBar();
                        bar->setValue(bar->maximum() / 2);
                        view->viewport()->repaint();
                    });
                    list->ClearSelection();
                }
            }
            closes.push_back(TimeMs([&] {
                // what the close does after its question: the window goes, the list is freed
                w->hide();
                QApplication::processEvents();
                w.reset();
            }));
            QDir::setCurrent(home);
        }
        start = Median(starts);
        close = Median(closes);
        doclistBig = Median(refills);
        floorBig = Median(floors);
    }

    // The tree load, on a tree that holds the root alone as it does at start.
    double tree1 = 0, tree2 = 0;
    {
        auto w1 = OpenWindow(tree1Dir.path());
        auto w2 = OpenWindow(tree2Dir.path());
        const auto loadMs = [](TfmMain& w) {
            TGroupTreeView* tree = TreeOf(w);
            tree->hide();
            while (tree->topLevelItemCount() > 1)
                tree->DeleteNode(
                    static_cast<TTreeNode*>(tree->topLevelItem(tree->topLevelItemCount() - 1)));
            tree->show();
            QApplication::processEvents();
            return TimeMs([&] {
                w.LoadGroupTree();
                QApplication::processEvents();
            });
        };
        std::vector<double> runs1, runs2;
        for (int i = 0; i < sizes.Runs; ++i) {
            runs1.push_back(loadMs(*w1));
            runs2.push_back(loadMs(*w2));
        }
        tree1 = Median(runs1);
        tree2 = Median(runs2);
    }

    // A drop of many real files from the file manager onto a group of an empty catalogue (the
    // rows stored in one transaction and listed with their icons), then a move of them all to
    // another group; each against the bare store of the same rows. A fresh catalogue each run.
    double drop = 0, dropBare = 0, move = 0, moveBare = 0;
    {
        std::vector<double> drops, dropBares, moves, moveBares;
        for (int r = 0; r < std::min(sizes.Runs, 3); ++r) {
            QTemporaryDir dir;
            const auto [dropGroup, moveGroup] = MakeDropCatalogue(dir.path());
            QMimeData mime;
            mime.setUrls(MakeFiles(dir.path(), sizes.Drop));
            dropBares.push_back(BareInsertMs(dir.path(), mime.urls(), dropGroup));
            auto w = OpenWindow(dir.path());
            TreeOf(*w)->Select(NodeOfGroup(*w, dropGroup));
            QApplication::processEvents();
            drops.push_back(TimeMs([&] {
                w->WMDropFiles(&mime);
                QApplication::processEvents();
            }));
            wrong |= !CheckCount("drop", *w, sizes.Drop);
            moveBares.push_back(BareUpdateMs(dir.path(), dropGroup, moveGroup));
            ListOf(*w)->ActiveView()->selectAll();
            moves.push_back(TimeMs([&] {
                w->MoveSelectedShortcuts(moveGroup);
                w->LoadDocList();
                QApplication::processEvents();
            }));
            wrong |= !CheckCount("move", *w, 0);
            w.reset();
            QDir::setCurrent(home);
        }
        drop = Median(drops);
        dropBare = Median(dropBares);
        move = Median(moves);
        moveBare = Median(moveBares);
    }

    const double rssBig = RssMiB(bigDir);
    QDir::setCurrent(home);
    const double bytesPerDoc = (rssBig - rssEmpty) * 1024 * 1024 / sizes.BigDocs;

    Figure(QStringLiteral("doclist_") + Count(sizes.Docs), doclist, "ms");
    Figure(QStringLiteral("floor_") + Count(sizes.Docs), floor, "ms");
    Figure(QStringLiteral("itemmodel_reference_") + Count(sizes.Docs), itemModel, "ms");
    Figure(QStringLiteral("doclist_") + Count(sizes.BigDocs), doclistBig, "ms");
    Figure(QStringLiteral("floor_") + Count(sizes.BigDocs), floorBig, "ms");
    Figure(QStringLiteral("start_") + Count(sizes.BigDocs), start, "ms");
    Figure(QStringLiteral("close_") + Count(sizes.BigDocs), close, "ms");
    Figure(QStringLiteral("leave_root_") + Count(sizes.BigDocs), leaveRoot, "ms");
    Figure(QStringLiteral("collapse_") + Count(sizes.Docs), collapse, "ms");
    Figure(QStringLiteral("edit_") + Count(sizes.Docs), edit, "ms");
    Figure(QStringLiteral("tree_") + Count(sizes.Groups), tree1, "ms");
    Figure(QStringLiteral("tree_") + Count(2 * sizes.Groups), tree2, "ms");
    Figure(QStringLiteral("switch_") + Count(sizes.SmallDocs), switchSmall, "ms");
    Figure(QStringLiteral("switch_") + Count(sizes.Docs), switchMid, "ms");
    Figure(QStringLiteral("switch_") + Count(sizes.BigDocs) + QStringLiteral("_catalogue"),
           switchBig, "ms");
    Figure(QStringLiteral("drop_") + Count(sizes.Drop), drop, "ms");
    Figure(QStringLiteral("drop_bare_") + Count(sizes.Drop), dropBare, "ms");
    Figure(QStringLiteral("move_") + Count(sizes.Drop), move, "ms");
    Figure(QStringLiteral("move_bare_") + Count(sizes.Drop), moveBare, "ms");
    double slowest = 0;
    for (const auto& [name, ms] : interactions) {
        Figure(name + QLatin1Char('_') + Count(sizes.BigDocs), ms, "ms");
        slowest = std::max(slowest, ms);
    }
    Figure(QStringLiteral("interaction_max_") + Count(sizes.BigDocs), slowest, "ms");
    Figure(QStringLiteral("rss_empty"), rssEmpty, "MiB");
    Figure(QStringLiteral("rss_") + Count(sizes.BigDocs), rssBig, "MiB");
    std::printf("ratios: doclist_vs_floor=%.2f doclist_1m_vs_floor=%.2f "
                "start_1m_vs_doclist_1m=%.2f leave_root_1m_vs_switch=%.2f "
                "switch_1m_vs_10k=%.2f tree_20k_vs_10k=%.2f bytes_per_doc_1m=%.0f "
                "edit_100k_vs_switch=%.2f move_10k_vs_floor=%.2f drop_10k_vs_floor=%.2f "
                "collapse_100k_vs_switch=%.2f close_1m_vs_floor=%.2f\n",
                doclist / floor, doclistBig / floorBig, start / doclistBig, leaveRoot / switchBig,
                switchBig / switchSmall, tree2 / tree1, bytesPerDoc, edit / switchMid,
                move / moveBare, drop / dropBare, collapse / switchMid, close / floorBig);
    return wrong ? 1 : 0;
}
