// ferlax-bench: how fast the main window refills the shortcut list, loads the group tree,
// follows a change of group and a collapse of the tree and finds shortcuts as they are typed, on
// real catalogues built with the catalogue API, and how much memory a big catalogue costs. Prints
// one "name: value unit" line per figure and a closing line of ratios. "--smoke" runs the same on
// tiny catalogues (proves it works; the figures mean little).

#include "app/Main.h"
#include "catalog/Catalog.h"
#include "catalog/Session.h"
#include "catalog/Table.h"
#include "controls/ListView.h"
#include "controls/Tree.h"
#include <QApplication>
#include <QCollator>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QUrl>
#include <SQLiteCpp/SQLiteCpp.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

struct TSizes {
    int Docs = 100000;     // the big catalogue of the list refill, the switch and the memory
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

// The floor of a refill: the same rows read with one bare prepared statement, the captions
// sorted by cached collation keys, and as many rows appended to a plain item model.
double FloorMs(const QString& workDir) {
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
        window->show();
        window->LoadDocList();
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

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args[1] == QStringLiteral("--rss"))
        return ChildRss(args[2]);

    TSizes sizes;
    if (args.contains(QStringLiteral("--smoke")))
        sizes = TSizes{600, 300, 100, 20, 3, 200};
    const QString home = QDir::currentPath();

    // Memory of an empty catalogue first, then build the big one.
    QTemporaryDir emptyDir, bigDir, smallDir, tree1Dir, tree2Dir;
    Catalog::CreateTables(emptyDir.path() + QStringLiteral("/DB"));
    const double rssEmpty = RssMiB(emptyDir.path());

    const auto [bigA, bigB] = MakeDocsCatalogue(bigDir.path(), sizes.Docs, sizes.GroupShortcuts);
    const auto [smallA, smallB] =
        MakeDocsCatalogue(smallDir.path(), sizes.SmallDocs, sizes.GroupShortcuts);
    MakeGroupCatalogue(tree1Dir.path(), sizes.Groups);
    MakeGroupCatalogue(tree2Dir.path(), 2 * sizes.Groups);

    // Each pair of figures that a ratio compares is measured in alternating runs, so that a
    // change of the machine's load during the run falls on both alike.

    // The list refill with every shortcut (the root selected), icons on, against its floor; a
    // first refill warms the icon cache. Each time includes the events the refill leaves
    // (deferred work, paint).
    double doclist = 0, floor = 0, collapse = 0;
    {
        auto w = OpenWindow(bigDir.path());
        w->LoadDocList();
        QApplication::processEvents();
        std::vector<double> runs, floors;
        for (int i = 0; i < sizes.Runs; ++i) {
            runs.push_back(TimeMs([&] {
                w->LoadDocList();
                QApplication::processEvents();
            }));
            floors.push_back(FloorMs(bigDir.path()));
        }
        doclist = Median(runs);
        floor = Median(floors);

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
    }

    // A change of group to one of a hundred shortcuts, in a big and a small catalogue.
    double switchBig = 0, switchSmall = 0;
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
            TGroupTreeView* tree = s.W->TreeView;
            for (int i = 0; i < tree->NodeCount(); ++i) {
                if (tree->NodeAt(i)->StateIndex == groups.first)
                    s.Nodes[0] = tree->NodeAt(i);
                if (tree->NodeAt(i)->StateIndex == groups.second)
                    s.Nodes[1] = tree->NodeAt(i);
            }
            tree->Select(s.Nodes[1]);
            QApplication::processEvents();
            return s;
        };
        TSwitch big = open(bigDir.path(), {bigA, bigB});
        TSwitch small = open(smallDir.path(), {smallA, smallB});
        for (int i = 0; i < 2 * sizes.Runs + 1; ++i)
            for (TSwitch* s : {&big, &small})
                s->Runs.push_back(TimeMs([&] {
                    s->W->TreeView->Select(s->Nodes[i % 2]);
                    QApplication::processEvents();
                }));
        for (TSwitch* s : {&big, &small})
            if (s->W->ListView->Count() != sizes.GroupShortcuts)
                std::fprintf(stderr, "switch: %d shortcuts listed, %d expected\n",
                             s->W->ListView->Count(), sizes.GroupShortcuts);
        switchBig = Median(big.Runs);
        switchSmall = Median(small.Runs);
    }

    // The tree load, on a tree that holds the root alone as it does at start.
    double tree1 = 0, tree2 = 0;
    {
        auto w1 = OpenWindow(tree1Dir.path());
        auto w2 = OpenWindow(tree2Dir.path());
        const auto loadMs = [](TfmMain& w) {
            w.TreeView->hide();
            while (w.TreeView->topLevelItemCount() > 1)
                w.TreeView->DeleteNode(static_cast<TTreeNode*>(
                    w.TreeView->topLevelItem(w.TreeView->topLevelItemCount() - 1)));
            w.TreeView->show();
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

    // A drop of many real files from the file manager onto a group of an empty catalogue: the
    // rows stored (one transaction) and the list refilled with their icons, each run on a fresh
    // catalogue.
    double drop = 0;
    bool dropCountWrong = false;
    {
        std::vector<double> runs;
        for (int r = 0; r < std::min(sizes.Runs, 3); ++r) {
            QTemporaryDir dir;
            Catalog::CreateTables(dir.path() + QStringLiteral("/DB"));
            {
                SQLite::Database db(DbFile(dir.path(), "Group.db"), SQLite::OPEN_READWRITE);
                db.exec("INSERT INTO \"Group\"(Parent, Name) VALUES(0, 'Сброс')");
            }
            QDir().mkpath(dir.path() + QStringLiteral("/files"));
            static const char* const extensions[] = {".txt", ".pdf", ".odt", ".png", ".html"};
            QList<QUrl> urls;
            for (int i = 0; i < sizes.Drop; ++i) {
                const QString path = dir.path() + QStringLiteral("/files/Файл %1").arg(i) +
                                     QLatin1String(extensions[i % 5]);
                QFile file(path);
                if (file.open(QIODevice::WriteOnly))
                    file.write("x");
                urls << QUrl::fromLocalFile(path);
            }
            QMimeData data;
            data.setUrls(urls);
            {
                auto w = OpenWindow(dir.path());
                w->TreeView->Select(w->TreeView->NodeAt(1));
                QApplication::processEvents();
                runs.push_back(TimeMs([&] {
                    w->WMDropFiles(&data);
                    QApplication::processEvents();
                }));
                if (w->ListView->Count() != sizes.Drop) {
                    std::fprintf(stderr, "drop: %d shortcuts listed, %d expected\n",
                                 w->ListView->Count(), sizes.Drop);
                    dropCountWrong = true;
                }
            }
            QDir::setCurrent(home);
        }
        drop = Median(runs);
    }

    const double rssBig = RssMiB(bigDir.path());
    QDir::setCurrent(home);

    // Finding in the big catalogue: the slowest keystroke of typed queries, each keystroke the
    // search and the list of its matches with the events they leave.
    double search = 0;
    {
        auto w = OpenWindow(bigDir.path());
        w->StartFind();
        QApplication::processEvents();
        const QStringList queries{QStringLiteral("документ 12"), QStringLiteral("отчет"),
                                  QStringLiteral("files txt"), QStringLiteral("xyz")};
        std::vector<double> slowest;
        for (int run = 0; run < sizes.Runs; ++run) {
            double worst = 0;
            for (const QString& query : queries) {
                w->edFind->clear();
                QApplication::processEvents();
                for (qsizetype n = 1; n <= query.size(); ++n)
                    worst = std::max(worst, TimeMs([&] {
                                         w->edFind->setText(query.left(n));
                                         w->RunFind();
                                         QApplication::processEvents();
                                     }));
            }
            slowest.push_back(worst);
        }
        search = Median(slowest);
    }

    Figure(QStringLiteral("doclist_") + Count(sizes.Docs), doclist, "ms");
    Figure(QStringLiteral("floor_") + Count(sizes.Docs), floor, "ms");
    Figure(QStringLiteral("collapse_") + Count(sizes.Docs), collapse, "ms");
    Figure(QStringLiteral("tree_") + Count(sizes.Groups), tree1, "ms");
    Figure(QStringLiteral("tree_") + Count(2 * sizes.Groups), tree2, "ms");
    Figure(QStringLiteral("switch_") + Count(sizes.SmallDocs), switchSmall, "ms");
    Figure(QStringLiteral("switch_") + Count(sizes.Docs), switchBig, "ms");
    Figure(QStringLiteral("drop_") + Count(sizes.Drop), drop, "ms");
    Figure(QStringLiteral("search_") + Count(sizes.Docs), search, "ms");
    Figure(QStringLiteral("rss_empty"), rssEmpty, "MiB");
    Figure(QStringLiteral("rss_") + Count(sizes.Docs), rssBig, "MiB");
    std::printf("ratios: doclist_vs_floor=%.2f tree_20k_vs_10k=%.2f switch_100k_vs_10k=%.2f\n",
                doclist / floor, tree2 / tree1, switchBig / switchSmall);
    return dropCountWrong ? 1 : 0;
}
