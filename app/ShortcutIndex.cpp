// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ShortcutIndex.h"
#include "catalog/store/DatabaseError.h"
#include "core/Catalogue.h"
#include <algorithm>
#include <atomic>
#include <cstring>
#include <numeric>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Function-local static, so the hook exists from its first use whatever the order of static
// initialisation; it stays empty until SetBeforeRead sets one.
std::function<void(const std::atomic<bool>&)>& BeforeRead() {
    static std::function<void(const std::atomic<bool>&)> hook;
    return hook;
}

// The read was given up: the scan ends at its next row.
struct TStopped {};

// Reads every row through read into rows.
void ReadRows(TShortcutIndex::TRows& rows, const std::function<void(const TListShortcut&)>& read,
              const std::atomic<bool>* stop) {
    // Throwing from the row callback is how a read under way is left midway: the exception passes
    // out through read to the thread's catch.
    read([&](const TListedShortcut& s) {
        if (stop && stop->load(std::memory_order_relaxed))
            throw TStopped{};
        rows.Text.Add(s.Id, QString::fromUtf8(s.Name), QString::fromUtf8(s.Notes),
                      QString::fromUtf8(s.Path));
        rows.Ids.append(s.Id);
        rows.Groups.append(s.GroupId);
        // Taken before the fields are appended, so it points at the name. Ids, Groups and Starts
        // each gain one entry a row, which lets one position serve them all.
        rows.Starts.push_back(quint32(rows.Stored.size()));
        for (const QByteArrayView field : {s.Name, s.Notes, s.Path}) {
            rows.Stored.append(field);
            rows.Stored.append('\0');
        }
    });
    rows.Stored.squeeze();
    rows.Ids.squeeze();
    rows.Groups.squeeze();
}

} // namespace

// Shared by the two threads. While the read runs only Stop passes between them; Rows, Ok and
// Failure are filled by the worker and looked at in Landed after the join.
struct TShortcutIndex::TJob {
    std::atomic<bool> Stop{false};
    quint64 Changes = 0; // the MarkStale count when it began
    TRows Rows;
    bool Ok = false;
    QString Failure;
};

TShortcutIndex::TShortcutIndex(std::function<TCatalogue*()> catalogue, QString usageDir,
                               QObject* parent)
    : QObject(parent), FCatalogue(std::move(catalogue)), FUsageDir(std::move(usageDir)) {}

TShortcutIndex::~TShortcutIndex() {
    StopReading();
}

void TShortcutIndex::SetBeforeRead(std::function<void(const std::atomic<bool>& stop)> hook) {
    BeforeRead() = std::move(hook);
}

// Neither stops nor starts a read. The raised count is what tells Landed that a read begun earlier
// may hold old rows.
void TShortcutIndex::MarkStale() {
    FStale = true;
    ++FChanges;
}

// FRecords stays: it is keyed by ID, not by position, so it can be ranked again against the next
// rows.
void TShortcutIndex::Clear() {
    FRows = TRows();
    FRankOf.clear();
    FRanked.clear();
    FStale = true;
}

// Waits until the worker has seen the flag, at its next row or before its first. With FJob reset,
// a Landed already queued finds another job than its own and does nothing.
void TShortcutIndex::StopReading() {
    if (FJob)
        FJob->Stop = true;
    if (FWorker.joinable())
        FWorker.join();
    FJob.reset();
}

void TShortcutIndex::Read(bool lowPriority) {
    if (!FStale || FJob)
        return;
    TCatalogue* catalogue = FCatalogue ? FCatalogue() : nullptr;
    if (!catalogue)
        return;
    if (FWorker.joinable())
        FWorker.join(); // a read given up, ended already or about to
    // the old rows are of no use once stale: their memory is back before the new ones grow
    if (Count() > 0) {
        // Cleared before the signal, so that whoever handles Dropped already finds the index
        // empty.
        Clear();
        Q_EMIT Dropped();
    }
    auto job = std::make_shared<TJob>();
    job->Changes = FChanges;
    FJob = job;
    // The store and the hook are copied here, on the calling thread; the worker uses its copies
    // and leaves the catalogue object alone.
    FWorker = std::thread(
        [this, job, lowPriority, store = catalogue->ShortcutStore(), hook = BeforeRead()] {
            // on Linux the nice value is the thread's
            if (lowPriority)
                setpriority(PRIO_PROCESS, id_t(gettid()), 10);
            try {
                if (hook)
                    hook(job->Stop);
                // The hook may have returned because the read was given up; then the tables are
                // not read at all.
                if (job->Stop)
                    throw TStopped{};
                ReadRows(
                    job->Rows,
                    [&](const TListShortcut& row) { TCatalogue::EveryShortcutApart(store, row); },
                    &job->Stop);
                job->Ok = true;
            } catch (const TStopped&) {
            } catch (const EDatabaseError& e) {
                job->Failure = e.Message();
            } catch (const std::exception& e) {
                job->Failure = QString::fromLocal8Bit(e.what());
            }
            // Queued, so Landed runs on the index's own thread, where the members are changed
            // without a lock.
            if (!job->Stop)
                QMetaObject::invokeMethod(
                    this, [this, job] { Landed(job); }, Qt::QueuedConnection);
        });
}

void TShortcutIndex::Landed(const std::shared_ptr<TJob>& job) {
    if (job != FJob)
        return; // given up for a read on this thread
    // The worker has nothing left but to return. It must be joined before Read assigns a new
    // thread: assigning over a joinable std::thread ends the program.
    FWorker.join();
    FJob.reset();
    // Comes before the look at Ok, so a failure of an outdated read is not reported but tried
    // again.
    if (job->Changes != FChanges) {
        // changed while it read: what it read may be old
        Read();
        return;
    }
    if (!job->Ok) {
        Q_EMIT Failed(job->Failure);
        return;
    }
    FRows = std::move(job->Rows);
    FStale = false;
    ReadUsage();
    Q_EMIT Arrived();
}

void TShortcutIndex::Update() {
    if (!FStale && !FJob)
        return;
    StopReading();
    Clear();
    TCatalogue* catalogue = FCatalogue ? FCatalogue() : nullptr;
    if (!catalogue)
        return;
    try {
        ReadRows(
            FRows, [&](const TListShortcut& row) { catalogue->EveryShortcut(row); }, nullptr);
    } catch (...) {
        // A read that failed midway leaves some rows behind; they go before the caller sees the
        // exception.
        Clear();
        throw;
    }
    FStale = false;
    // Ranks by the records last read, since the positions are new; the record of use itself is not
    // read again here.
    RankRecords();
}

// Walks over the NULs: for a row stored as "ab", "" and "/x", field 2 skips 3 bytes, then 1, and
// lands on "/x".
QString TShortcutIndex::Field(int position, int field) const {
    const char* at = FRows.Stored.constData() + FRows.Starts[size_t(position)];
    for (int i = 0; i < field; ++i)
        at += std::strlen(at) + 1;
    return QString::fromUtf8(at);
}

int TShortcutIndex::PositionOf(qint32 id) const {
    if (id == UnaddressableId)
        return -1;
    // Quick while the IDs ascend. A miss falls through to the full scan below, so an ID the index
    // lacks costs the most.
    const auto it = std::lower_bound(FRows.Ids.begin(), FRows.Ids.end(), id);
    if (it != FRows.Ids.end() && *it == id)
        return int(it - FRows.Ids.begin());
    // rows read out of order (an ID no integer among them): look at each
    const qsizetype at = FRows.Ids.indexOf(id);
    return int(at);
}

void TShortcutIndex::ReadUsage() {
    // Emptied first, so that after a failed read no old ranks remain.
    FRecords.clear();
    if (!FUsageDir.isEmpty()) {
        try {
            TUsage usage(FUsageDir);
            FRecords = usage.AllRecords();
        } catch (const EDatabaseError& e) {
            // without the record every match ranks the same
            qWarning("ferlax: the record of use cannot be read: %s", qPrintable(e.Message()));
        }
    }
    RankRecords();
}

void TShortcutIndex::RankRecords() {
    FRanked.clear();
    FRankOf.clear();
    QVector<qint32> ids;
    QVector<int> positions;
    for (auto it = FRecords.cbegin(); it != FRecords.cend(); ++it) {
        const int position = PositionOf(it.key());
        // Records of shortcuts not in the index, or never opened, get no rank.
        if (position < 0 || it->Opens <= 0)
            continue;
        ids.append(it.key());
        positions.append(position);
    }
    // the same records in catalogue order first, so equal ranks keep the catalogue's order
    QVector<int> byPlace(positions.size());
    std::iota(byPlace.begin(), byPlace.end(), 0);
    std::sort(byPlace.begin(), byPlace.end(),
              [&](int a, int b) { return positions[a] < positions[b]; });
    QVector<qint32> sortedIds;
    QVector<int> sortedPositions;
    for (int i : byPlace) {
        sortedIds.append(ids[i]);
        sortedPositions.append(positions[i]);
    }
    // RankOrder gives indexes into sortedIds. With IDs 9 and 7 at positions 1 and 3, an order of
    // 1, 0 makes FRanked 3, 1 and gives position 3 rank 0.
    for (int i : TUsage::RankOrder(sortedIds, FRecords)) {
        FRankOf.insert(sortedPositions[i], int(FRanked.size()));
        FRanked.append(sortedPositions[i]);
    }
}

QVector<int> TShortcutIndex::LastOpened(int n) {
    QVector<int> positions;
    if (FUsageDir.isEmpty())
        return positions;
    try {
        TUsage usage(FUsageDir);
        for (const qint32 id : usage.LastOpened(n)) {
            const int position = PositionOf(id);
            // Leaving these out can make the result shorter than n.
            if (position >= 0)
                positions.append(position);
        }
    } catch (const EDatabaseError& e) {
        qWarning("ferlax: the record of use cannot be read: %s", qPrintable(e.Message()));
    }
    return positions;
}

QVector<TShortcutRow> TShortcutIndex::LastOpenedRows(int n) {
    TCatalogue* catalogue = FCatalogue ? FCatalogue() : nullptr;
    if (FUsageDir.isEmpty() || !catalogue)
        return {};
    try {
        TUsage usage(FUsageDir);
        return catalogue->ShortcutsById(usage.LastOpened(n));
    } catch (const EDatabaseError& e) {
        qWarning("ferlax: the recent shortcuts cannot be read: %s", qPrintable(e.Message()));
    }
    return {};
}

// With position 5 ranked 0 and position 2 ranked 1, the matches 1, 2, 4, 5 come back as 5, 2, 1,
// 4.
QVector<int> TShortcutIndex::Ranked(const QVector<int>& positions) const {
    if (FRankOf.isEmpty())
        return positions;
    QVector<int> ranked, rest;
    ranked.reserve(qMin<qsizetype>(positions.size(), FRankOf.size()));
    rest.reserve(positions.size());
    for (const int position : positions)
        (FRankOf.contains(position) ? ranked : rest).append(position);
    std::sort(ranked.begin(), ranked.end(),
              [this](int a, int b) { return FRankOf.value(a) < FRankOf.value(b); });
    ranked += rest;
    return ranked;
}
