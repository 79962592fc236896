// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PathCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

std::mutex StatLock;
// An empty function stands for the system's stat. Read or replace it only with StatLock held.
TPathChecker::TStatFunction& StatFunction() {
    static TPathChecker::TStatFunction stat;
    return stat;
}

int SystemStat(const QByteArray& path) {
    struct stat info;
    return ::stat(path.constData(), &info) == 0 ? 0 : errno;
}

// ENOTDIR means that a parent in the path is a plain file, so nothing can exist there. Other
// errors, such as EACCES, do not tell whether the target exists, so they count as no answer rather
// than as missing.
TTargetState StateOf(int error) {
    if (error == 0)
        return TTargetState::Exists;
    if (error == ENOENT || error == ENOTDIR)
        return TTargetState::Missing;
    return TTargetState::Unanswered;
}

// The most workers left waiting on paths that do not answer; past it the checker makes no new
// ones, and the paths left once every worker waits count as unanswered.
constexpr int MostAbandoned = 16;

QString FolderOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash > 0 ? path.left(slash) : QString();
}

} // namespace

void TPathChecker::SetStatFunction(TStatFunction stat) {
    const std::lock_guard<std::mutex> lock(StatLock);
    StatFunction() = std::move(stat);
}

// Copies the function under the lock and calls it after releasing it, so a call that hangs blocks
// neither other workers nor SetStatFunction.
int TPathChecker::Stat(const QByteArray& path) {
    TStatFunction stat;
    {
        const std::lock_guard<std::mutex> lock(StatLock);
        stat = StatFunction();
    }
    return stat ? stat(path) : SystemStat(path);
}

// Generation and Key are not interpreted here; they travel unchanged into the result, so the
// receiver can match it to its request.
struct TJob {
    quint64 Generation = 0;
    int Key = 0;
    QString Path;
};

// Shared by one worker and the watch, and guarded by M. Job and Since describe the current path
// only while Busy is set.
struct TWorkerSlot {
    bool Busy = false;
    bool Abandoned = false;
    TJob Job;
    TClock::time_point Since;
};

// State common to the checker and its workers, with every field guarded by M once workers run.
// Each worker holds a shared_ptr to it, so a thread stuck in stat can still return to valid memory
// after the checker is destroyed.
struct TPathChecker::TShared {
    std::mutex M;
    std::condition_variable Wake;
    std::deque<TJob> Queue;
    std::vector<std::shared_ptr<TWorkerSlot>> Slots; // the workers still taking paths
    int Abandoned = 0;                               // workers still waiting on a path
    QStringList StuckFolders; // folders of the paths abandoned workers still wait on
    std::vector<TTargetResult> Results;
    bool FlushPosted = false;
    bool Stopping = false;
    TPathChecker* Receiver = nullptr;

    // With M held: the results go to the checker's thread at its next event.
    void Post(TTargetResult result) {
        Results.push_back(std::move(result));
        if (FlushPosted || !Receiver)
            return;
        FlushPosted = true;
        // Queued, since the caller may be a worker thread and holds M, which Flush locks again.
        // Results that arrive before Flush runs share this one event.
        QMetaObject::invokeMethod(Receiver, &TPathChecker::Flush, Qt::QueuedConnection);
    }
    // The slash test keeps to whole folder names: with "/mnt/nas" stuck, "/mnt/nas/a" matches but
    // "/mnt/nas2/a" does not.
    bool UnderStuckFolder(const QString& path) const {
        for (const QString& folder : StuckFolders)
            if (path.startsWith(folder) && path.size() > folder.size() &&
                path.at(folder.size()) == QLatin1Char('/'))
                return true;
        return false;
    }
    static void Run(std::shared_ptr<TShared> shared, std::shared_ptr<TWorkerSlot> slot);
    void Spawn(const std::shared_ptr<TShared>& self) {
        auto slot = std::make_shared<TWorkerSlot>();
        Slots.push_back(slot);
        // Detached because joining a thread stuck in stat would block the caller just as long.
        std::thread(&TShared::Run, self, slot).detach();
    }
};

void TPathChecker::TShared::Run(std::shared_ptr<TShared> shared,
                                std::shared_ptr<TWorkerSlot> slot) {
    std::unique_lock<std::mutex> lock(shared->M);
    for (;;) {
        shared->Wake.wait(lock, [&] { return shared->Stopping || !shared->Queue.empty(); });
        if (shared->Stopping)
            return;
        TJob job = std::move(shared->Queue.front());
        shared->Queue.pop_front();
        // Tested when the path is taken, not when it is queued, because the folder may have got
        // stuck in between.
        if (shared->UnderStuckFolder(job.Path)) {
            // its folder already holds a path that does not answer: the same mount
            shared->Post({job.Generation, job.Key, job.Path, TTargetState::Unanswered});
            continue;
        }
        slot->Busy = true;
        slot->Job = job;
        slot->Since = TClock::now();
        // M is free during stat; otherwise one dead mount would also block Check, Pending and
        // Watch on the checker's thread.
        lock.unlock();
        const int error = Stat(QFile::encodeName(job.Path));
        lock.lock();
        slot->Busy = false;
        if (slot->Abandoned) {
            // the watch has answered for this path and put another worker in this one's place
            --shared->Abandoned;
            // The list holds one entry per abandoned worker, so the folder stays stuck while
            // another worker still waits in it. This late result is dropped, or the path would be
            // answered twice.
            shared->StuckFolders.removeOne(FolderOf(job.Path));
            return;
        }
        shared->Post({job.Generation, job.Key, job.Path, StateOf(error)});
    }
}

TPathChecker::TPathChecker(QObject* parent, int workers, int timeoutMs)
    : QObject(parent), FShared(std::make_shared<TShared>()), FTimeoutMs(timeoutMs) {
    FShared->Receiver = this;
    {
        const std::lock_guard<std::mutex> lock(FShared->M);
        for (int i = 0; i < qMax(1, workers); ++i)
            FShared->Spawn(FShared);
    }
    // A quarter of the limit bounds the delay: with 2000 ms the watch runs every 500 ms, so a hung
    // path is reported after roughly 2000 to 2500 ms.
    FWatch.setInterval(qMax(10, timeoutMs / 4));
    connect(&FWatch, &QTimer::timeout, this, &TPathChecker::Watch);
}

// Does not wait for the workers. Post uses Receiver only under M, so once it is cleared here no
// worker can reach the destroyed checker.
TPathChecker::~TPathChecker() {
    const std::lock_guard<std::mutex> lock(FShared->M);
    FShared->Stopping = true;
    FShared->Receiver = nullptr;
    FShared->Queue.clear();
    FShared->Wake.notify_all();
}

// Call it on the checker's thread, because it starts FWatch, a timer of that thread.
void TPathChecker::Check(quint64 generation, const QVector<QPair<int, QString>>& paths) {
    if (paths.isEmpty())
        return;
    {
        const std::lock_guard<std::mutex> lock(FShared->M);
        for (const auto& [key, path] : paths)
            FShared->Queue.push_back({generation, key, path});
    }
    FShared->Wake.notify_all();
    if (!FWatch.isActive())
        FWatch.start();
}

// Dropped paths get no result. Paths already being asked about, and results awaiting Flush, are
// still delivered.
void TPathChecker::CancelQueued() {
    const std::lock_guard<std::mutex> lock(FShared->M);
    FShared->Queue.clear();
}

int TPathChecker::Pending() const {
    const std::lock_guard<std::mutex> lock(FShared->M);
    int busy = 0;
    for (const auto& slot : FShared->Slots)
        busy += slot->Busy ? 1 : 0;
    return int(FShared->Queue.size()) + busy;
}

// Emits after releasing M, so a slot connected to Checked may call Check or CancelQueued without a
// deadlock.
void TPathChecker::Flush() {
    std::vector<TTargetResult> results;
    {
        const std::lock_guard<std::mutex> lock(FShared->M);
        results.swap(FShared->Results);
        FShared->FlushPosted = false;
    }
    if (!results.empty())
        Q_EMIT Checked(QVector<TTargetResult>(results.begin(), results.end()));
}

void TPathChecker::Watch() {
    const std::lock_guard<std::mutex> lock(FShared->M);
    const TClock::time_point now = TClock::now();
    const auto limit = std::chrono::milliseconds(FTimeoutMs);
    bool busy = false;
    for (size_t i = 0; i < FShared->Slots.size();) {
        // A copy of the pointer, since the erase and Spawn below change Slots while the slot is
        // still in use.
        const std::shared_ptr<TWorkerSlot> slot = FShared->Slots[i];
        if (!slot->Busy || now - slot->Since < limit) {
            busy = busy || slot->Busy;
            ++i;
            continue;
        }
        // this path does not answer: it is said so, and the worker is left waiting on it
        slot->Abandoned = true;
        ++FShared->Abandoned;
        FShared->StuckFolders << FolderOf(slot->Job.Path);
        FShared->Post(
            {slot->Job.Generation, slot->Job.Key, slot->Job.Path, TTargetState::Unanswered});
        FShared->Slots.erase(FShared->Slots.begin() + qsizetype(i));
        // The 16th abandoned worker is still replaced, the 17th is not; from then on Slots
        // shrinks.
        if (FShared->Abandoned <= MostAbandoned)
            FShared->Spawn(FShared);
    }
    if (FShared->Slots.empty()) {
        // every worker waits on a dead mount: the paths left cannot be asked about now
        for (TJob& job : FShared->Queue)
            FShared->Post({job.Generation, job.Key, job.Path, TTargetState::Unanswered});
        FShared->Queue.clear();
    }
    FShared->Wake.notify_all();
    // Stops only with nothing running or queued; the next Check starts the timer again.
    if (!busy && FShared->Queue.empty())
        FWatch.stop();
}

// Runs work on its own thread while a nested event loop keeps this one responsive, so other events
// are handled before it returns. On cancel or timeout it returns nullopt but work runs on, so work
// must own all it uses. A negative timeoutMs sets no limit.
std::optional<QStringList> RunAside(std::function<QStringList()> work, int timeoutMs,
                                    const std::atomic<bool>* cancel) {
    struct TOutcome {
        std::mutex M;
        std::optional<QStringList> Result;
    };
    auto outcome = std::make_shared<TOutcome>();
    std::thread([outcome, work = std::move(work)] {
        QStringList result = work();
        const std::lock_guard<std::mutex> lock(outcome->M);
        outcome->Result = std::move(result);
    }).detach();
    const TClock::time_point start = TClock::now();
    std::optional<QStringList> result;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        {
            const std::lock_guard<std::mutex> lock(outcome->M);
            // Looked at before cancel and the time limit, so a result that is ready wins over
            // both.
            if (outcome->Result) {
                result = outcome->Result;
                loop.quit();
                return;
            }
        }
        if ((cancel && cancel->load()) ||
            (timeoutMs >= 0 && TClock::now() - start > std::chrono::milliseconds(timeoutMs)))
            loop.quit();
    });
    poll.start();
    loop.exec();
    return result;
}

// Climbs from the parent folder: for "/a/b/c.txt" with only "/a" present it tries "/a/b", then
// returns "/a". Gives nullopt when the disk takes over a second.
std::optional<QString> NearestExistingFolder(const QString& path) {
    const std::optional<QStringList> found = RunAside(
        [path] {
            QString folder = QFileInfo(path).absolutePath();
            for (;;) {
                if (TPathChecker::Stat(QFile::encodeName(folder)) == 0 && QFileInfo(folder).isDir())
                    return QStringList{folder};
                const QString up = QFileInfo(folder).absolutePath();
                // The root is its own parent, which ends the climb.
                if (up == folder)
                    return QStringList{QDir::homePath()};
                folder = up;
            }
        },
        1000);
    if (!found || found->isEmpty())
        return std::nullopt;
    return found->first();
}
