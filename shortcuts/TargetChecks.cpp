// SPDX-License-Identifier: GPL-3.0-or-later
// TShortcutList: the files of the listed shortcuts are checked in the background after every
// refill; the list marks the shortcuts whose file is missing, and the information panel says so
// for the selected one.
#include "controls/ListModel.h"
#include "controls/ListView.h"
#include "platform/PathCheck.h"
#include "shortcuts/ShortcutList.h"
#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QTimer>
#include <utility>

namespace {
constexpr int FirstBatchDelayMs = 150;
// The rows from the first on screen that count as shown, and the age in seconds after which a
// shown row's answer is asked for again.
constexpr int ShownRows = 200;
constexpr quint32 ShownAgainSec = 30;
// Rows looked up in one go, when none of them needs asking.
constexpr int ScanPerEvent = 5000;

// What the check of a shortcut's path found in this run: for which path (its hash), when, and
// whether nothing was there.
struct TKnown {
    quint32 PathHash = 0;
    quint32 AtSec = 0;
    bool Missing = false;
};
} // namespace

struct TShortcutList::TTargetChecks {
    TPathChecker Checker;
    quint64 Generation = 0;
    QVector<TTargetMark> Waiting; // answers not yet shown
    QTimer Apply;                 // shows the waiting answers a few at a time
    // The rows go to the checker a batch at a time, from the first one on screen to the end and
    // then from the top: the first batch once the list has settled, the next ones as the
    // answers come in. A change of the rows' order starts again.
    QTimer Feed;
    bool Feeding = false;
    int FirstRow = 0;
    int Fed = 0;
    // The answers of this run by shortcut ID, kept until F5 (or a reload) forgets them.
    QHash<int, TKnown> Known;
    QElapsedTimer Clock;
    quint32 Now() const { return quint32(Clock.elapsed() / 1000); }
    void FeedMore(const TShortcutListView& list);
    QLabel* lblMissing = nullptr;
};

TShortcutList::~TShortcutList() = default;

void TShortcutList::CreateTargetChecks() {
    FChecks = std::make_shared<TTargetChecks>();
    TTargetChecks& checks = *FChecks;
    checks.Clock.start();
    checks.Apply.setSingleShot(true);
    checks.Apply.setInterval(40);
    connect(
        &checks.Checker, &TPathChecker::Checked, this,
        [this](const QVector<TTargetResult>& results) {
            TTargetChecks& c = *FChecks;
            const quint32 now = c.Now();
            for (const TTargetResult& r : results) {
                if (r.State == TTargetState::Exists || r.State == TTargetState::Missing)
                    c.Known.insert(r.Key, {TListModel::PathHash(r.Path), now,
                                           r.State == TTargetState::Missing});
                else
                    c.Known.remove(r.Key);
                if (r.Generation == c.Generation)
                    c.Waiting.append({r.Key, r.Path, r.State == TTargetState::Missing, r.Place});
            }
            if (!c.Waiting.isEmpty() && !c.Apply.isActive())
                c.Apply.start();
            if (c.Feeding)
                c.FeedMore(*FPane.List);
        });
    connect(&checks.Apply, &QTimer::timeout, this, [this] {
        const QVector<TTargetMark> marks = std::exchange(FChecks->Waiting, {});
        const QList<int> changed = FPane.List->SetTargetMarks(marks);
        const TListItem* selected = FPane.List->Selected();
        if (selected && changed.contains(selected->StateIndex))
            ShowTargetInfo();
    });
    checks.Feed.setSingleShot(true);
    connect(&checks.Feed, &QTimer::timeout, this, [this] {
        FChecks->Feeding = true;
        FChecks->FeedMore(*FPane.List);
    });
    if (QAbstractItemModel* model = FPane.List->ActiveView()->model())
        connect(model, &QAbstractItemModel::layoutChanged, this, [this] {
            if (FChecks->Feeding || FChecks->Feed.isActive())
                CheckListedTargets();
        });
    // "Файл не найден" at the right of the information panel's caption strip, for a selected
    // shortcut whose file is missing
    auto* strip = new QHBoxLayout(FPane.InfoStrip);
    strip->setContentsMargins(0, 0, 4, 0);
    strip->addStretch(1);
    checks.lblMissing = new QLabel(QStringLiteral("Файл не найден"), FPane.InfoStrip);
    checks.lblMissing->setObjectName(QStringLiteral("lblMissing"));
    checks.lblMissing->hide();
    strip->addWidget(checks.lblMissing);
}

void TShortcutList::CheckListedTargets() {
    if (!FChecks)
        return;
    TTargetChecks& checks = *FChecks;
    if (std::exchange(FTargetsAskedAfresh, false))
        checks.Known.clear(); // every listed file is asked about again
    ++checks.Generation;
    checks.Checker.CancelQueued();
    checks.Waiting.clear();
    checks.Feeding = false;
    checks.Fed = 0;
    // the first batch once the list has settled: refills that follow each other closely (the
    // keys typed into the find field) check only the last list
    checks.Feed.start(FirstBatchDelayMs);
    ShowTargetInfo();
}

void TShortcutList::TTargetChecks::FeedMore(const TShortcutListView& list) {
    constexpr int Batch = 1000;
    const int count = list.Count();
    if (Fed == 0)
        FirstRow = qMin(list.FirstShownRow(), qMax(0, count - 1));
    const quint32 now = Now();
    int scanned = 0;
    // a batch ahead of the workers, so that they never wait for the next one
    while (Fed < count && Checker.Pending() < 2 * Batch && scanned < ScanPerEvent) {
        const int from = (FirstRow + Fed) % count;
        const int take = qMin(Batch, from >= FirstRow ? count - from : FirstRow - from);
        // rows answered earlier keep their answer; the others go to the workers in runs of
        // neighbours
        const QVector<QPair<int, quint32>> hashes = list.RowTargetHashes(from, take);
        int run = -1;
        const auto ask = [&](int end) {
            if (run >= 0)
                Checker.Check(Generation, list.RowTargets(run, end - run), run);
            run = -1;
        };
        for (int i = 0; i < int(hashes.size()); ++i) {
            const auto known = Known.constFind(hashes[i].first);
            const bool fresh = known != Known.constEnd() && known->PathHash == hashes[i].second &&
                               (Fed + i >= ShownRows || now - known->AtSec < ShownAgainSec);
            if (!fresh) {
                if (run < 0)
                    run = from + i;
                continue;
            }
            ask(from + i);
            if (known->Missing)
                Waiting.append({hashes[i].first, list.RowTargets(from + i, 1).value(0).second, true,
                                from + i});
        }
        ask(from + int(hashes.size()));
        Fed += take;
        scanned += take;
    }
    if (!Waiting.isEmpty() && !Apply.isActive())
        Apply.start();
    if (Fed >= count)
        Feeding = false;
    else if (Checker.Pending() == 0)
        Feed.start(0); // the rest in the next event: the window answers meanwhile
}

void TShortcutList::CheckChangedTargets(const QVector<QPair<int, QString>>& targets) {
    if (!FChecks)
        return;
    // answers for another path of the same row are ignored by the list, so a check of the whole
    // list under way stays valid
    if (!targets.isEmpty())
        FChecks->Checker.Check(FChecks->Generation, targets);
    ShowTargetInfo();
}

void TShortcutList::ShowTargetInfo() {
    if (!FChecks)
        return;
    const TListItem* item = FPane.List->Selected();
    FChecks->lblMissing->setVisible(item && FPane.List->TargetMissing(item->StateIndex));
}

bool TShortcutList::CheckingTargets() const {
    if (!FChecks)
        return false;
    const TTargetChecks& c = *FChecks;
    return c.Feeding || c.Feed.isActive() || c.Apply.isActive() || !c.Waiting.isEmpty() ||
           c.Checker.Pending() > 0;
}

bool TShortcutList::ShortcutMissing(int id) const {
    return FPane.List->TargetMissing(id);
}

quint64 TShortcutList::Changes() const {
    return FChecks ? FChecks->Generation : 0;
}
