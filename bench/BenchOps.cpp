// SPDX-License-Identifier: GPL-3.0-or-later
// What a user does next at the root of a big catalogue: F5, Enter, an undo and a redo of a big
// drop, the check of the listed files, and the memory all of it keeps.

#include "bench/BenchOps.h"
#include "app/FindController.h"
#include "app/Main.h"
#include "bench/BenchData.h"
#include "bench/BenchWindow.h"
#include "catalog/store/Catalog.h"
#include "catalog/store/Session.h"
#include "controls/ListView.h"
#include "controls/Tree.h"
#include "platform/Platform.h"
#include "testbed/Drops.h"
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <vector>

namespace Bench {
namespace {

// The desktop's shell, except that opening a document only counts it: the benchmark starts no
// programs.
class TCountingShell : public IShell {
public:
    // The real shell is kept for the icons, so the list asks for them as in normal use while
    // opening is answered here.
    explicit TCountingShell(std::shared_ptr<IShell> real) : FReal(std::move(real)) {}
    // Counts over the whole life of the window and is not reset between rounds; MeasureOps takes
    // the difference around one key press.
    int Opened = 0;
    // Answers success without starting a program, so the caller goes on as after a real opening.
    TOpenResult Open(const QString&, const QString&) override {
        ++Opened;
        return TOpenResult::Opened;
    }
    QIcon AssociatedIcon(const QString& path) override { return FReal->AssociatedIcon(path); }
    TOpenResult OpenUrl(const QString&) override { return TOpenResult::Opened; }

private:
    std::shared_ptr<IShell> FReal;
};

// Sends a press without a release. sendEvent returns once the press has been handled, so Timed
// around this call covers what the key sets off directly.
void Key(TfmMain& w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // to the focused control, as the keyboard sends it: an action's shortcut runs first, the
    // window's key preview sees the other keys
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QWidget* focus = QApplication::focusWidget();
    QApplication::sendEvent(focus ? focus : static_cast<QWidget*>(&w), &press);
}

// F5: the window's action of that key; false when the window has none.
bool Reload(TfmMain& w) {
    return Trigger(w, "actionReload");
}

// W is declared last and so destroyed first, while the shell is still held here for its counter.
struct TWindow {
    std::shared_ptr<TCountingShell> Shell;
    std::unique_ptr<TfmMain> W;
};

// The current directory and the default session belong to the whole process, so both are set
// before the window is built. A catalogue that fails to open ends the process with code 2, since
// no figure could follow.
TWindow Open(const QString& workDir) {
    QDir::setCurrent(workDir);
    TSession::Default().Reset();
    TPlatformServices services = TPlatformServices::Real();
    TWindow out;
    out.Shell = std::make_shared<TCountingShell>(services.Shell);
    // The counting shell must be in place before the window is constructed from the services.
    services.Shell = out.Shell;
    out.W = std::make_unique<TfmMain>(services);
    if (out.W->CatalogueFailed()) {
        std::fprintf(stderr, "cannot open the catalogue in %s\n", qPrintable(workDir));
        std::exit(2);
    }
    out.W->show();
    out.W->activateWindow();
    QApplication::processEvents();
    // The second pass serves what the first one posted.
    QApplication::processEvents();
    return out;
}

// One pass of events after the work is part of the time, so the updates a step posts count towards
// it. What comes later, such as the check of files, is waited for separately.
double Timed(const std::function<void()>& work) {
    return TimeMs([&] {
        work();
        QApplication::processEvents();
    });
}

// A drop of the files onto the group, then the root shown again; the step is the last one.
bool DropThenRoot(TfmMain& w, int group, const QMimeData& files) {
    // The drop is sent to the window at a fixed point and not to a node of the tree, so the group
    // has to be the selected one beforehand.
    TreeOf(w)->Select(NodeOfGroup(w, group));
    QApplication::processEvents();
    SendDrop(&w, &files, QPoint(10, 10));
    QApplication::processEvents();
    TreeOf(w)->Select(TreeOf(w)->FirstNode());
    QApplication::processEvents();
    return WaitChecked(w);
}

} // namespace

// User and system time of all the process's threads, so over a stretch of parallel work it can
// grow faster than the clock. 1 s and 250,000 us give 1250 ms. Callers use the difference of two
// readings.
double CpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (double(usage.ru_utime.tv_sec) + double(usage.ru_stime.tv_sec)) * 1e3 +
           (double(usage.ru_utime.tv_usec) + double(usage.ru_stime.tv_usec)) / 1e3;
}

// The order matters: refills, F5 and Enter run at the root, then the switches, then the drop. The
// last step is a redo, so the dropped shortcuts and their files stay in workDir. A failed
// expectation sets Wrong and in most cases lets the run go on, so the figures are still printed.
TOpsFigures MeasureOps(const QString& workDir, std::pair<int, int> groups, int runs, int drop) {
    TOpsFigures out;
    TWindow opened = Open(workDir);
    TfmMain& w = *opened.W;
    TShortcutListView* list = ListOf(w);
    TGroupTreeView* tree = TreeOf(w);
    tree->Select(tree->FirstNode());
    QApplication::processEvents();
    WaitChecked(w);
    const int listed = list->Count();
    // shortcuts whose file is there (the others open the mending dialog), spread over the list
    const QList<int> ids = list->StateIndexes();
    std::vector<int> present;
    // With 1,000,000 rows the step is 10,309: rows 0, 10,309, 20,618 and so on are tried until ten
    // have their file. The lower bound of 1 keeps the loop moving in a list shorter than 97.
    // TargetMissing takes the entry of ids, while present keeps the row, which Item needs later.
    for (int r = 0; r < listed && present.size() < 10; r += std::max(1, listed / 97))
        if (!list->TargetMissing(ids[r]))
            present.push_back(r);
    if (present.size() < 10) {
        std::fprintf(stderr, "ops: too few shortcuts with their file\n");
        out.Wrong = true;
        return out;
    }
    // Key sends to the focused control, so Enter reaches the list only if the focus is there.
    list->ActiveView()->setFocus();
    QApplication::processEvents();
    if (!list->isAncestorOf(QApplication::focusWidget())) {
        std::fprintf(stderr, "ops: the list has no focus\n");
        out.Wrong = true;
    }

    std::vector<double> refills, refillCpus, checkCpus, f5s, ones, tens, switches;
    for (int i = 0; i < runs; ++i) {
        const double cpu0 = CpuMs();
        refills.push_back(Timed([&] { w.LoadDocList(); }));
        // Read before WaitChecked, so the refill's processor time ends here and that of the check
        // begins.
        const double cpu1 = CpuMs();
        if (!WaitChecked(w))
            out.Wrong = true;
        refillCpus.push_back(cpu1 - cpu0);
        checkCpus.push_back(CpuMs() - cpu1);
        f5s.push_back(Timed([&] {
            if (!Reload(w))
                out.Wrong = true;
        }));
        // the view lays a long list out in batches between events: Enter's time is its own
        WaitChecked(w);
        WaitLaidOut(list);
        for (const size_t count : {size_t(1), size_t(10)}) {
            list->ClearSelection();
            for (size_t k = 0; k < count; ++k)
                list->Item(present[k])->SetSelected(true);
            // Opened runs on: it stands at 1 and then 11 after the first run's two rounds, so the
            // count before the key is subtracted.
            const int before = opened.Shell->Opened;
            (count == 1 ? ones : tens).push_back(Timed([&] { Key(w, Qt::Key_Return); }));
            if (opened.Shell->Opened - before != int(count)) {
                std::fprintf(stderr, "ops: Enter opened %d of %d\n", opened.Shell->Opened - before,
                             int(count));
                out.Wrong = true;
            }
        }
        list->ClearSelection();
    }
    if (list->Count() != listed) {
        std::fprintf(stderr, "ops: F5 listed %d of %d\n", list->Count(), listed);
        out.Wrong = true;
    }

    TTreeNode* nodes[2] = {NodeOfGroup(w, groups.first), NodeOfGroup(w, groups.second)};
    tree->Select(nodes[1]);
    QApplication::processEvents();
    // The second group is selected before the loop, so even the first pass is a real change. Three
    // runs give seven switches, an odd number.
    for (int i = 0; i < 2 * runs + 1; ++i)
        switches.push_back(Timed([&] { tree->Select(nodes[i % 2]); }));

    // a drop onto the first group, undone and redone at the root
    QMimeData files;
    files.setUrls(MakeFiles(workDir + QStringLiteral("/dropped"), drop));
    std::vector<double> undos, redos;
    if (!DropThenRoot(w, groups.first, files))
        out.Wrong = true;
    for (int i = 0; i < std::min(runs, 3); ++i) {
        // This count already includes the drop. From a root of 1,000,000 and a drop of 10,000 it
        // is 1,010,000; undo must bring 1,000,000, and redo 1,010,000 again with the 10,000
        // selected. Each pass thus ends where it began.
        const int before = list->Count();
        undos.push_back(Timed([&] { Trigger(w, "actionUndo"); }));
        WaitChecked(w);
        const int undone = list->Count();
        redos.push_back(Timed([&] { Trigger(w, "actionRedo"); }));
        WaitChecked(w);
        if (before - undone != drop || list->Count() != before || list->SelCount() != drop) {
            std::fprintf(stderr, "ops: undo listed %d of %d, redo %d with %d selected\n", undone,
                         before - drop, list->Count(), list->SelCount());
            out.Wrong = true;
        }
    }
    out.Refill = Median(refills);
    out.RefillCpu = Median(refillCpus);
    // the first check of a run is every listed file's; the later ones are what this measures
    checkCpus.erase(checkCpus.begin());
    // One value fewer than in the other lists: of three runs, two are left.
    out.CheckCpu = Median(checkCpus);
    out.F5 = Median(f5s);
    out.EnterOne = Median(ones);
    out.EnterTen = Median(tens);
    out.Switch = Median(switches);
    out.Undo = Median(undos);
    out.Redo = Median(redos);
    out.DropCount = drop;
    w.hide();
    QApplication::processEvents();
    return out;
}

TFirstEdit FirstEdit(const QString& workDir, int runs) {
    TFirstEdit out;
    // Started before the window opens, so opening and checking count towards the three seconds: if
    // they take 1.2 s, the idle loop below lasts 1.8 s.
    QElapsedTimer looked;
    looked.start();
    TWindow opened = Open(workDir);
    TfmMain& w = *opened.W;
    TreeOf(w)->Select(TreeOf(w)->FirstNode());
    WaitChecked(w);
    if (looked.elapsed() < 3000) {
        // A running event loop, not a sleep, so the window can go on with its own work meanwhile.
        QEventLoop idle;
        QTimer::singleShot(int(3000 - looked.elapsed()), &idle, &QEventLoop::quit);
        idle.exec();
    }
    // One edit more than asked for: with runs at 5, the first of six is First and the median of
    // the other five is Later.
    const TEditRuns edits = EditsAndSwitches(w, {0, 0}, runs + 1);
    if (edits.Edits.size() < 2)
        return out;
    out.First = edits.Edits.front();
    out.Later = Median(std::vector<double>(edits.Edits.begin() + 1, edits.Edits.end()));
    w.hide();
    QApplication::processEvents();
    return out;
}

namespace {
// The process's memory now and at its peak, in KiB, from /proc/self/status.
std::pair<long, long> RssAndPeakKb() {
    // -1 stays where the file can't be read or has no such line.
    std::pair<long, long> out{-1, -1};
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n')) {
            // Both wanted labels are six characters long. "VmRSS:  123456 kB" leaves "123456 kB",
            // and the part before the space is the number. For other lines the result is dropped.
            const long kb = line.mid(6).trimmed().split(' ').value(0).toLong();
            if (line.startsWith("VmRSS:"))
                out.first = kb;
            else if (line.startsWith("VmHWM:"))
                out.second = kb;
        }
    return out;
}

// Said on stderr: where the memory stands after one step of the run.
void SayRss(const char* after) {
    // Goes to stderr because OpsRssMiB reads the child's stdout for the figure.
    const auto [rss, peak] = RssAndPeakKb();
    std::fprintf(stderr, "rss-ops: after %-14s rss %7.1f MiB, peak %7.1f MiB\n", after,
                 double(rss) / 1024, double(peak) / 1024);
}
} // namespace

// Meant for a process of its own: the peak never falls, so earlier work in the same process would
// be part of it. The steps check no counts; they are there for the memory they take.
int OpsRssChild(const QString& workDir, int group, int drop) {
    {
        TWindow opened = Open(workDir);
        TfmMain& w = *opened.W;
        WaitChecked(w);
        SayRss("the start");
        for (int i = 0; i < 10; ++i) {
            w.LoadDocList();
            QApplication::processEvents();
            WaitChecked(w);
        }
        SayRss("ten refills");
        // a find of a word many shortcuts hold, then Esc
        if (Trigger(w, "actionFind")) {
            if (auto* field = w.findChild<QLineEdit*>(QStringLiteral("edFind"))) {
                auto* find = w.findChild<TFindController*>();
                field->setText(QStringLiteral("отчет"));
                // The search may go on after this call, so events are served until it is over; Esc
                // then leaves a finished find.
                find->RunFind();
                do
                    QApplication::processEvents();
                while (find->Searching());
                Key(w, Qt::Key_Escape);
                QApplication::processEvents();
                WaitChecked(w);
            }
        }
        SayRss("find and Esc");
        Reload(w);
        QApplication::processEvents();
        WaitChecked(w);
        SayRss("F5");
        QMimeData files;
        files.setUrls(MakeFiles(workDir + QStringLiteral("/dropped-rss"), drop));
        DropThenRoot(w, group, files);
        Trigger(w, "actionUndo");
        QApplication::processEvents();
        WaitChecked(w);
        SayRss("a drop's undo");
        // Printed while the window is still open; the peak covers all the steps above.
        std::printf("vmhwm_kb: %ld\n", RssAndPeakKb().second);
    }
    return 0;
}

int MemoryBench(int docs, int drop) {
    QTemporaryDir emptyDir, dir;
    Catalog::CreateTables(emptyDir.path() + QStringLiteral("/DB"));
    const double empty = RssMiB(emptyDir.path());
    const std::pair<int, int> groups = MakeRealCatalogue(dir.path(), docs, 100);
    // Taken before the operations, which change the catalogue in this folder.
    const double start = RssMiB(dir.path());
    const double ops = OpsRssMiB(dir.path(), groups.first, drop);
    const QString size = Count(docs);
    Figure(QStringLiteral("rss_empty"), empty, "MiB");
    Figure(QStringLiteral("rss_") + size, start, "MiB");
    Figure(QStringLiteral("rss_") + size + QStringLiteral("_after_ops"), ops, "MiB");
    // The empty catalogue's figure is subtracted, so the program's own memory doesn't count. With
    // 1,000,000 shortcuts, 300 MiB against 100 MiB gives 210 bytes each.
    std::printf("ratios: bytes_per_doc=%.0f bytes_per_doc_after_ops=%.0f\n",
                (start - empty) * 1024 * 1024 / docs, (ops - empty) * 1024 * 1024 / docs);
    return start < 0 || ops < 0 ? 1 : 0;
}

// Starts this program again and waits without a time limit. The child's stderr passes through, so
// its step lines are seen as they come.
double OpsRssMiB(const QString& workDir, int group, int drop) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--rss-ops"), workDir, QString::number(group), QString::number(drop)});
    child.waitForFinished(-1);
    const QByteArray out = child.readAllStandardOutput();
    // The mark is ten characters long, hence the offset below: "vmhwm_kb: 512000" gives 500 MiB.
    // Without the mark, as when the child can't open the catalogue, the answer is -1, which
    // MemoryBench turns into exit code 1.
    const qsizetype at = out.indexOf("vmhwm_kb: ");
    if (at < 0)
        return -1;
    return out.mid(at + 10).trimmed().split('\n').value(0).toDouble() / 1024.0;
}

} // namespace Bench
