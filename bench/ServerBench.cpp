// SPDX-License-Identifier: GPL-3.0-or-later
// ferlax-server-bench: the main window on one catalogue kept as SQLite files and on a
// PostgreSQL server (started by the benchmark itself in a temporary folder): the start (the
// window made, tree loaded, root list filled), a change of group, and the root list refilled.
// Prints "name: value unit" lines and the server/files ratios. "--smoke" runs it on a tiny
// catalogue (proves it works; the figures mean little); "--size DOCS GROUPS" picks another size.
// foreign_edit_1m: a window on the server with the root's list shown, and another program's
// edit of one shortcut: how long the window's round took, the interface thread's CPU time (the
// writer's own statement and the views' layout and paint after the round included, and until
// the round ended) and the bytes
// it read through read() (libpq takes the socket with recv(), which it does not count) until
// the round ended, and its memory's growth.

#include "app/LiveCatalogue.h"
#include "app/Main.h"
#include "catalog/store/Catalog.h"
#include "catalog/store/Session.h"
#include "catalog/store/Table.h"
#include "controls/Tree.h"
#include "testbed/PgServer.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSignalSpy>
#include <QTimer>
#include <SQLiteCpp/SQLiteCpp.h>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace {
// Takes its argument by value, so sorting leaves the caller's list alone. With an even count it
// returns the upper of the two middle values, 3 for {1, 2, 3, 4}, and with no values 0.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}
double TimeMs(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}
void Figure(const char* name, double value, const char* unit) {
    std::printf("%s: %.2f %s\n", name, value, unit);
    // Flushed at once so that each figure appears as it is printed even when the output goes to a
    // pipe.
    std::fflush(stdout);
}

// The same rows on both sides, from the same formulas: group g (1-based) under group
// (g % top) + 1 below the first `top` groups; shortcut d in group (d % groups) + 1.
void FillFiles(const QString& db, int groups, int docs) {
    Catalog::CreateTables(db);
    // A tenth of the groups, at least one, stay at the top level, and the rest hang directly below
    // them. With 50 groups top is 5, so group 7 goes under (7 % 5) + 1 = 3. Below 20 groups top is
    // 1 and all others land under group 1.
    const int top = std::max(1, groups / 10);
    SQLite::Database g((db + "/Group.db").toStdString(), SQLite::OPEN_READWRITE);
    SQLite::Transaction tg(g);
    SQLite::Statement ig(g, "INSERT INTO \"Group\"(Parent, Name) VALUES(?, ?)");
    for (int i = 1; i <= groups; ++i) {
        ig.bind(1, i <= top ? 0 : (i % top) + 1);
        ig.bind(2, "Группа " + std::to_string(i));
        ig.exec();
        ig.reset();
    }
    tg.commit();
    SQLite::Database d((db + "/Docs.db").toStdString(), SQLite::OPEN_READWRITE);
    SQLite::Transaction td(d);
    // Here id is the insert statement, not an identifier.
    SQLite::Statement id(d, "INSERT INTO Docs(GroupID, Name, Path, Notes) VALUES(?, ?, ?, '')");
    for (int i = 1; i <= docs; ++i) {
        // The modulo wraps round, so the groups fill evenly: with 50 groups, shortcut 49 goes to
        // group 50 and shortcut 50 to group 1.
        id.bind(1, (i % groups) + 1);
        id.bind(2, "Ярлык " + std::to_string(i));
        id.bind(3, "/srv/docs/" + std::to_string(i) + ".odt");
        id.exec();
        id.reset();
    }
    td.commit();
}
// Lets the server generate the rows in one INSERT per table instead of sending them one by one.
// Its formulas must stay equal to those in FillFiles, or the two sides would no longer be compared
// on the same data. QString::arg leaves a doubled percent sign alone, so replace() turns it into
// the SQL modulo afterwards. The chain stops at the first failing statement, and ANALYZE comes
// last so that the planner's statistics describe the filled tables.
bool FillServer(TPgServer& pg, const QString& connInfo, int groups, int docs) {
    Catalog::CreateServerTables(connInfo, "bench");
    const int top = std::max(1, groups / 10);
    return pg.Exec("ferlax_test",
                   QStringLiteral("INSERT INTO \"Group\"(\"Parent\", \"Name\") SELECT CASE WHEN "
                                  "i <= %1 THEN 0 ELSE (i %% %1) + 1 END, 'Группа ' || i FROM "
                                  "generate_series(1, %2) AS i")
                       .arg(top)
                       .arg(groups)
                       .replace("%%", "%")) &&
           pg.Exec(
               "ferlax_test",
               QStringLiteral("INSERT INTO \"Docs\"(\"GroupID\", \"Name\", \"Path\", \"Notes\") "
                              "SELECT (i %% %1) + 1, 'Ярлык ' || i, '/srv/docs/' || i || "
                              "'.odt', '' FROM generate_series(1, %2) AS i")
                   .arg(groups)
                   .arg(docs)
                   .replace("%%", "%")) &&
           pg.Exec("ferlax_test", "ANALYZE");
}

struct TFigures {
    double Start = 0, Switch = 0, Root = 0;
};

TFigures Measure(const QString& workDir, int runs) {
    QDir::setCurrent(workDir);
    TFigures f;
    std::vector<double> starts, switches, roots;
    for (int r = 0; r < runs; ++r) {
        std::unique_ptr<TfmMain> w;
        starts.push_back(TimeMs([&] {
            TSession::Default().Reset();
            w = std::make_unique<TfmMain>(TPlatformServices::Real());
            QApplication::processEvents();
        }));
        if (w->CatalogueFailed()) {
            std::fprintf(stderr, "cannot open the catalogue in %s\n", qPrintable(workDir));
            std::exit(2);
        }
        TGroupTreeView* tree = w->findChild<TGroupTreeView*>(QStringLiteral("TreeView"));
        const auto nodeOf = [tree](int id) -> TTreeNode* {
            for (int i = 0; i < tree->NodeCount(); ++i)
                if (tree->NodeAt(i)->StateIndex == id)
                    return tree->NodeAt(i);
            return nullptr;
        };
        TTreeNode* a = nodeOf(2);
        TTreeNode* b = nodeOf(3);
        switches.push_back(TimeMs([&] {
                               tree->Select(a);
                               QApplication::processEvents();
                               tree->Select(b);
                               QApplication::processEvents();
                           }) /
                           2);
        roots.push_back(TimeMs([&] {
            tree->Select(tree->FirstNode());
            QApplication::processEvents();
        }));
    }
    f.Start = Median(starts);
    f.Switch = Median(switches);
    f.Root = Median(roots);
    return f;
}
// A line "key: number" of a /proc/self file.
qint64 ProcValue(const char* file, const char* key) {
    QFile f(QString::fromLatin1(file));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(qstrlen(key))).trimmed().split(' ').first().toLongLong();
    return 0;
}
// The interface thread's CPU time: the background check of the listed files, which the
// first fill of a million rows starts, runs on threads of its own.
double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct TForeignEdit {
    double RoundMs = 0, CpuMs = 0, RoundCpuMs = 0, WriteCpuMs = 0, ReadKiB = 0, GrowthKiB = 0;
};
// Waits (running the event loop) until the spy has caught `count` signals.
bool WaitFor(QSignalSpy& spy, int count) {
    QElapsedTimer clock;
    clock.start();
    while (spy.count() < count && clock.elapsed() < 600000)
        spy.wait(1000);
    return spy.count() >= count;
}

// Runs the events for a second: the views lay out and paint what changed.
void Settle() {
    QEventLoop loop;
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    loop.exec();
}

TForeignEdit ForeignEdit(const QString& workDir, int docs, int runs) {
    QDir::setCurrent(workDir);
    TSession::Default().Reset();
    auto w = std::make_unique<TfmMain>(TPlatformServices::Real());
    auto* live = w->findChild<TLiveCatalogue*>();
    if (!live)
        std::exit(2);
    QSignalSpy rounds(live, &TLiveCatalogue::RoundShown);
    w->show();
    QApplication::processEvents();
    // the whole reload the listener's first answer makes
    if (!WaitFor(rounds, 1)) {
        std::fprintf(stderr, "the window does not listen\n");
        std::exit(2);
    }
    // the check of the listed files the fill started is over: its answers are no part of an edit
    while (w->CheckingTargets())
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    TTable other;
    other.DatabaseName = QStringLiteral("Ferlax");
    other.TableName = QStringLiteral("Docs.db");
    other.Open();
    std::vector<double> took, cpu, roundCpu, writeCpu, read, growth;
    double cpuAtRound = 0; // the CPU time when the round ended, before the views repaint
    QObject::connect(live, &TLiveCatalogue::RoundShown, live, [&] { cpuAtRound = CpuMs(); });
    for (int r = 0; r < runs; ++r) {
        const int id = docs / 2 + r;
        if (!other.Locate(QStringLiteral("ID"), id))
            std::exit(2);
        Settle();
        rounds.clear();
        const qint64 rssBefore = ProcValue("/proc/self/status", "VmRSS:");
        const qint64 readBefore = ProcValue("/proc/self/io", "rchar:");
        const double cpuBefore = CpuMs();
        other.Edit();
        other.FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("Правка %1").arg(r));
        other.Post();
        const double cpuAfterWrite = CpuMs();
        if (!WaitFor(rounds, 1))
            std::exit(2);
        // what the round left to the views (their layout, the paint) is part of the edit
        Settle();
        // the window's part: from the writer's statement on
        cpu.push_back(CpuMs() - cpuAfterWrite);
        roundCpu.push_back(cpuAtRound - cpuAfterWrite);
        writeCpu.push_back(cpuAfterWrite - cpuBefore);
        read.push_back(double(ProcValue("/proc/self/io", "rchar:") - readBefore) / 1024);
        growth.push_back(double(ProcValue("/proc/self/status", "VmRSS:") - rssBefore));
        took.push_back(double(rounds.first()[1].toLongLong()));
        if (rounds.first()[0].toBool()) {
            std::fprintf(stderr, "the edit reloaded the whole view\n");
            std::exit(2);
        }
    }
    return {Median(took),     Median(cpu),  Median(roundCpu),
            Median(writeCpu), Median(read), Median(growth)};
}
} // namespace

static void PrintFigures(const TFigures& onFiles, const TFigures& onServer);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool smoke = app.arguments().contains(QStringLiteral("--smoke"));
    // "--foreign": only another program's edit (the server alone)
    const bool foreignOnly = app.arguments().contains(QStringLiteral("--foreign"));
    int groups = smoke ? 50 : 50000, docs = smoke ? 1000 : 1000000;
    const int runs = smoke ? 1 : 3;
    // "--size DOCS GROUPS": another size of catalogue
    const qsizetype at = app.arguments().indexOf(QStringLiteral("--size"));
    if (at > 0 && at + 2 < app.arguments().size()) {
        docs = std::max(1, app.arguments()[at + 1].toInt());
        groups = std::max(3, app.arguments()[at + 2].toInt());
    }

    TPgServer pg;
    if (!pg.Start()) {
        std::fprintf(stderr, "the PostgreSQL server cannot start: %s\n", qPrintable(pg.Error));
        return 2;
    }
    QTemporaryDir files, server;
    if (!foreignOnly)
        FillFiles(files.path() + "/DB", groups, docs);
    if (!FillServer(pg, pg.ConnInfo(), groups, docs)) {
        std::fprintf(stderr, "cannot fill the server: %s\n", qPrintable(pg.Error));
        return 2;
    }
    std::printf("catalogue: %d groups, %d shortcuts\n", groups, docs);
    const QString configHome = server.path() + "/config";
    if (!foreignOnly) {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(files.path() + "/config"));
        const TFigures onFiles = Measure(files.path(), runs);
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome));
        TSession::SavePersistentServerAlias("Ferlax", pg.ConnInfo());
        const TFigures onServer = Measure(server.path(), runs);
        PrintFigures(onFiles, onServer);
    } else {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome));
        TSession::SavePersistentServerAlias("Ferlax", pg.ConnInfo());
    }
    // another program's edit of one shortcut, the root's list shown (the goals are for 1M:
    // at most 50 ms and 1 MiB)
    const TForeignEdit edit = ForeignEdit(server.path(), docs, smoke ? 2 : 5);
    Figure("foreign_edit_1m round", edit.RoundMs, "ms");
    Figure("foreign_edit_1m cpu", edit.CpuMs, "ms");
    Figure("foreign_edit_1m cpu until the round ended", edit.RoundCpuMs, "ms");
    Figure("foreign_edit_1m cpu of the writer's statement", edit.WriteCpuMs, "ms");
    Figure("foreign_edit_1m read", edit.ReadKiB, "KiB");
    Figure("foreign_edit_1m memory growth", edit.GrowthKiB, "KiB");
    return 0;
}

static void PrintFigures(const TFigures& onFiles, const TFigures& onServer) {
    Figure("files start", onFiles.Start, "ms");
    Figure("server start", onServer.Start, "ms");
    Figure("files group switch", onFiles.Switch, "ms");
    Figure("server group switch", onServer.Switch, "ms");
    Figure("files root list", onFiles.Root, "ms");
    Figure("server root list", onServer.Root, "ms");
    std::printf("ratios server/files: start %.2f, group switch %.2f, root list %.2f\n",
                onServer.Start / onFiles.Start, onServer.Switch / onFiles.Switch,
                onServer.Root / onFiles.Root);
}
