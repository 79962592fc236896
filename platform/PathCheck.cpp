// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PathCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

std::mutex StatLock;
// An empty function stands for the system's stat. Read or replace it only with StatLock held.
TPathChecker::TStatFunction& StatFunction() {
    static TPathChecker::TStatFunction stat;
    return stat;
}

TPathChecker::TStatFunction CurrentStatFunction() {
    const std::lock_guard<std::mutex> lock(StatLock);
    return StatFunction();
}

// Paths a worker takes from the queue at a time: the queue's lock is taken once for them, and
// their answers go out together. A short queue is shared out among the workers, so that the
// paths behind one that does not answer are not held up with it.
constexpr size_t MostInChunk = 32;
size_t ChunkSize(size_t queued, size_t workers) {
    return std::clamp<size_t>(queued / (2 * std::max<size_t>(workers, 1)), 1, MostInChunk);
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

int TPathChecker::Stat(const QByteArray& path) {
    const TStatFunction stat = CurrentStatFunction();
    return stat ? stat(path) : SystemStat(path);
}

struct TJob {
    quint64 Generation = 0;
    int Key = 0;
    int Place = -1;
    QString Path;
};

// What the watch sees of a worker. The worker changes it under M alone, at each path; the watch
// reads it with the checker's lock held as well.
struct TWorkerSlot {
    std::mutex M;
    std::vector<TJob> Chunk;            // the paths taken
    size_t Next = 0;                    // the one being asked about, or the next
    std::vector<TTargetResult> Answers; // those of the paths before it, not yet posted
    bool Busy = false;
    bool Abandoned = false;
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
    // the checks give way to the window's own thread: a worker runs at a lower priority (on
    // Linux the nice value is the thread's own)
    setpriority(PRIO_PROCESS, id_t(gettid()), 10);
    std::unique_lock<std::mutex> lock(shared->M);
    for (;;) {
        shared->Wake.wait(lock, [&] { return shared->Stopping || !shared->Queue.empty(); });
        if (shared->Stopping)
            return;
        std::vector<TJob> chunk;
        const size_t size = ChunkSize(shared->Queue.size(), shared->Slots.size());
        while (chunk.size() < size && !shared->Queue.empty()) {
            TJob job = std::move(shared->Queue.front());
            shared->Queue.pop_front();
            if (shared->UnderStuckFolder(job.Path))
                // its folder already holds a path that does not answer: the same mount
                shared->Post(
                    {job.Generation, job.Key, job.Place, job.Path, TTargetState::Unanswered});
            else
                chunk.push_back(std::move(job));
        }
        if (chunk.empty())
            continue;
        {
            const std::lock_guard<std::mutex> own(slot->M);
            slot->Chunk = std::move(chunk);
            slot->Next = 0;
        }
        lock.unlock();
        const TStatFunction stat = CurrentStatFunction();
        bool abandoned = false;
        for (size_t i = 0;; ++i) {
            QByteArray path;
            {
                const std::lock_guard<std::mutex> own(slot->M);
                if (i >= slot->Chunk.size())
                    break;
                slot->Next = i;
                slot->Busy = true;
                slot->Since = TClock::now();
                path = QFile::encodeName(slot->Chunk[i].Path);
            }
            const int error = stat ? stat(path) : SystemStat(path);
            const std::lock_guard<std::mutex> own(slot->M);
            slot->Busy = false;
            if (slot->Abandoned) {
                // the watch has answered for this path, put the rest of the chunk back and
                // another worker in this one's place
                abandoned = true;
                break;
            }
            const TJob& job = slot->Chunk[i];
            slot->Answers.push_back({job.Generation, job.Key, job.Place, job.Path, StateOf(error)});
        }
        lock.lock();
        {
            const std::lock_guard<std::mutex> own(slot->M);
            for (TTargetResult& answer : slot->Answers)
                shared->Post(std::move(answer));
            slot->Answers.clear();
        }
        if (abandoned) {
            --shared->Abandoned;
            const std::lock_guard<std::mutex> own(slot->M);
            shared->StuckFolders.removeOne(FolderOf(slot->Chunk[slot->Next].Path));
            return;
        }
        const std::lock_guard<std::mutex> own(slot->M);
        slot->Chunk.clear();
        slot->Next = 0;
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

void TPathChecker::Check(quint64 generation, const QVector<QPair<int, QString>>& paths,
                         int firstPlace) {
    if (paths.isEmpty())
        return;
    {
        const std::lock_guard<std::mutex> lock(FShared->M);
        int place = firstPlace;
        for (const auto& [key, path] : paths) {
            FShared->Queue.push_back({generation, key, place, path});
            if (place >= 0)
                ++place;
        }
    }
    FShared->Wake.notify_all();
    if (!FWatch.isActive())
        FWatch.start();
}

void TPathChecker::CancelQueued() {
    const std::lock_guard<std::mutex> lock(FShared->M);
    FShared->Queue.clear();
    // and the paths taken but not yet asked about
    for (const auto& slot : FShared->Slots) {
        const std::lock_guard<std::mutex> own(slot->M);
        if (!slot->Chunk.empty())
            slot->Chunk.resize(slot->Next + 1);
    }
}

int TPathChecker::Pending() const {
    const std::lock_guard<std::mutex> lock(FShared->M);
    size_t pending = FShared->Queue.size();
    for (const auto& slot : FShared->Slots) {
        const std::lock_guard<std::mutex> own(slot->M);
        pending += slot->Chunk.size() - slot->Next;
    }
    return int(pending);
}

void TPathChecker::Flush() {
    std::vector<TTargetResult> results;
    {
        const std::lock_guard<std::mutex> lock(FShared->M);
        results.swap(FShared->Results);
        FShared->FlushPosted = false;
    }
    if (!results.empty())
        Q_EMIT Checked(QVector<TTargetResult>(std::make_move_iterator(results.begin()),
                                              std::make_move_iterator(results.end())));
}

void TPathChecker::Watch() {
    const std::lock_guard<std::mutex> lock(FShared->M);
    const TClock::time_point now = TClock::now();
    const auto limit = std::chrono::milliseconds(FTimeoutMs);
    bool busy = false;
    for (size_t i = 0; i < FShared->Slots.size();) {
        const std::shared_ptr<TWorkerSlot> slot = FShared->Slots[i];
        const std::lock_guard<std::mutex> own(slot->M);
        if (!slot->Busy || now - slot->Since < limit) {
            busy = busy || !slot->Chunk.empty();
            ++i;
            continue;
        }
        // this path does not answer: it is said so (after the worker's answers for the paths
        // before it), the rest of the worker's paths go back to the front of the queue, and the
        // worker is left waiting on it
        slot->Abandoned = true;
        ++FShared->Abandoned;
        for (TTargetResult& answer : slot->Answers)
            FShared->Post(std::move(answer));
        slot->Answers.clear();
        const TJob& stuck = slot->Chunk[slot->Next];
        FShared->StuckFolders << FolderOf(stuck.Path);
        FShared->Post(
            {stuck.Generation, stuck.Key, stuck.Place, stuck.Path, TTargetState::Unanswered});
        FShared->Queue.insert(FShared->Queue.begin(),
                              slot->Chunk.begin() + qsizetype(slot->Next) + 1, slot->Chunk.end());
        slot->Chunk.resize(slot->Next + 1);
        FShared->Slots.erase(FShared->Slots.begin() + qsizetype(i));
        if (FShared->Abandoned <= MostAbandoned)
            FShared->Spawn(FShared);
    }
    if (FShared->Slots.empty()) {
        // every worker waits on a dead mount: the paths left cannot be asked about now
        for (TJob& job : FShared->Queue)
            FShared->Post({job.Generation, job.Key, job.Place, job.Path, TTargetState::Unanswered});
        FShared->Queue.clear();
    }
    FShared->Wake.notify_all();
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
