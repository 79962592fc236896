// SPDX-License-Identifier: GPL-3.0-or-later
// TLiveCatalogue: following the rows other programs changed, from the payloads of the
// catalogue's notifications (catalog/store/ServerChanges.h), in bounded rounds.

#include "app/LiveCatalogue.h"
#include "app/Main.h"
#include "app/ShortcutIndex.h"
#include "catalog/store/ServerChanges.h"
#include "controls/ListView.h"
#include "controls/Tree.h"
#include "core/Catalogue.h"
#include "shortcuts/ShortcutController.h"
#include "shortcuts/ShortcutList.h"
#include "tree/GroupController.h"
#include <QElapsedTimer>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <algorithm>

namespace {
// The table a payload names: the part of the catalogue's "alias/table" after the alias.
QString TableOf(const QString& file) {
    return file.mid(file.indexOf(QLatin1Char('/')) + 1);
}
} // namespace

struct TLiveCatalogue::TInbox {
    std::mutex Lock; // guards everything below
    QSet<int> Own;   // the server processes of this program's tables: its own changes
    Server::TChangeSet Changes;
    bool Posted = false; // the window has been told and has not taken the changes yet
    TInbox(QString groups, QString shortcuts) : Changes(std::move(groups), std::move(shortcuts)) {}
};

std::function<void(std::vector<Server::TNotice>)> TLiveCatalogue::MakeInbox() {
    TCatalogue* catalogue = FWindow->FCatalogue.get();
    FInbox = std::make_shared<TInbox>(catalogue ? TableOf(catalogue->GroupsFile()) : QString(),
                                      catalogue ? TableOf(catalogue->ShortcutsFile()) : QString());
    if (catalogue)
        FInbox->Own = catalogue->ServerProcesses();
    // On the listener's thread: the payloads are read and gathered there, so that a flood of
    // notifications reaches the window as one call until it has taken what came.
    return [this, inbox = FInbox](std::vector<Server::TNotice> notices) {
        std::lock_guard<std::mutex> hold(inbox->Lock);
        bool added = false;
        for (const Server::TNotice& notice : notices) {
            if (inbox->Own.contains(notice.Sender))
                continue;
            if (const std::optional<Server::TChange> change = Server::ParseChange(notice.Payload))
                added = inbox->Changes.Add(*change) || added;
        }
        if (!added || inbox->Posted)
            return;
        inbox->Posted = true;
        QMetaObject::invokeMethod(
            this, [this] { ChangesCame(); }, Qt::QueuedConnection);
    };
}

void TLiveCatalogue::ChangesCame() {
    if (!FPending.isActive())
        ScheduleRound();
}

void TLiveCatalogue::ScheduleRound() {
    FPending.start(std::max<qint64>(100, FNotBefore.remainingTime()));
}

void TLiveCatalogue::ShowChanges() {
    // finding reads the catalogue again at its next use
    if (FWindow->FIndex)
        FWindow->FIndex->MarkStale();
    {
        std::lock_guard<std::mutex> hold(FInbox->Lock);
        const Server::TChangeSet taken = FInbox->Changes.Take();
        FInbox->Posted = false;
        if (FWindow->FCatalogue)
            FInbox->Own = FWindow->FCatalogue->ServerProcesses();
        FWholeTree = FWholeTree || taken.Groups().Whole;
        FWholeList = FWholeList || taken.Shortcuts().Whole;
        FGroups.unite(taken.Groups().Ids);
        FShortcuts.unite(taken.Shortcuts().Ids);
    }
    if (FShortcuts.size() > Server::TChangeSet::MaxIds)
        FWholeList = true;
    if (!FWholeTree && !FWholeList && FGroups.isEmpty() && FShortcuts.isEmpty())
        return;
    QElapsedTimer took;
    took.start();
    const bool whole = FWholeList;
    bool followed = false;
    if (FWholeList) {
        // the whole view read again, as F5 does
        FWholeTree = FWholeList = false;
        FGroups.clear();
        FShortcuts.clear();
        Refresh();
        followed = true;
    } else {
        try {
            if (FWholeTree || !FGroups.isEmpty()) {
                FollowGroups();
                FWholeTree = false;
                FGroups.clear();
            }
            if (!FShortcuts.isEmpty()) {
                QVector<qint32> ids(FShortcuts.begin(), FShortcuts.end());
                std::sort(ids.begin(), ids.end());
                ids.resize(std::min<qsizetype>(ids.size(), RoundIds));
                if (FWindow->FShortcuts)
                    FWindow->FShortcuts->List().FollowChanged(ids);
                for (qint32 id : ids)
                    FShortcuts.remove(id);
            }
            followed = true;
        } catch (const std::exception&) {
            // The server cannot be read now: the window keeps what it shows; what waits is
            // read again a second later (the whole view once the listener is back).
            FNotBefore.setRemainingTime(1000);
        }
    }
    // A flood costs a bounded share of the window's time: the next round waits three times
    // as long as this one took.
    const qint64 spent = took.elapsed();
    if (FNotBefore.remainingTime() < 3 * spent)
        FNotBefore.setRemainingTime(3 * spent);
    if (FWholeTree || FWholeList || !FGroups.isEmpty() || !FShortcuts.isEmpty())
        ScheduleRound();
    if (followed)
        Q_EMIT RoundShown(whole, spent);
}

void TLiveCatalogue::FollowGroups() {
    TGroupTreeView* tree = FWindow->FGroupTree;
    QVector<int> path;
    for (const TTreeNode* p = tree->Selected(); p; p = p->Parent())
        path << p->StateIndex;
    QSet<int> expanded;
    for (int i = 1; i < tree->NodeCount(); ++i)
        if (tree->NodeAt(i)->isExpanded())
            expanded << tree->NodeAt(i)->StateIndex;
    const int scroll = tree->verticalScrollBar()->value();
    TCatalogue& catalogue = *FWindow->FCatalogue;
    const qint32 listed = catalogue.ListedGroup();
    // The server must answer before the tree is emptied: a server gone away leaves it as it is.
    catalogue.CheckReachable();
    {
        // the list keeps what it shows while the tree is built and its group selected again
        const QScopedValueRollback<bool> hold(FWindow->FHoldListFill, true);
        FWindow->FGroups->LoadGroupTree();
        for (int i = 1; i < tree->NodeCount(); ++i)
            if (expanded.contains(tree->NodeAt(i)->StateIndex))
                tree->NodeAt(i)->setExpanded(true);
        for (int id : path)
            if (TTreeNode* node = FWindow->FGroups->NodeOfGroup(id)) {
                tree->Select(node);
                break;
            }
        catalogue.ListGroup(listed);
    }
    tree->verticalScrollBar()->setValue(scroll);
    // the listed group is gone: the list shows the group selected now
    const TTreeNode* selected = tree->Selected();
    const qint32 shown =
        !selected || selected->StateIndex == -1 ? RootGroupId : qint32(selected->StateIndex);
    if (shown != listed)
        FWindow->FGroups->ShowSelectedGroup();
}
