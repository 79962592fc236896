// SPDX-License-Identifier: GPL-3.0-or-later
// TfmMain: the quick-open box and the desktop-wide key are a controller of their own; the window
// gives it the index of the catalogue (which its find searches too), the tree's group names,
// its open path of a shortcut and the way to show one in its group.
#include "app/Main.h"
#include "app/QuickOpenBox.h"
#include "app/QuickOpenController.h"
#include "app/RecentController.h"
#include "app/ShortcutIndex.h"
#include "app/TrayController.h"
#include "catalog/history/UndoStack.h"
#include "catalog/store/DatabaseError.h"
#include "controls/GroupPaths.h"
#include "controls/ListView.h"
#include "controls/StatusBar.h"
#include "controls/Tree.h"
#include "core/Catalogue.h"
#include "shortcuts/RepairController.h"
#include "tree/GroupController.h"
#include <QFileInfo>
#include <QTimer>

void TfmMain::CreateIndex() {
    if (FIndex)
        return;
    // the record of use lies beside the table files; a catalogue on a server keeps none here
    const QString usageDir = FCatalogue->ServerProcesses().isEmpty()
                                 ? QFileInfo(FCatalogue->GroupsFile()).absolutePath()
                                 : QString();
    FIndex = std::make_unique<TShortcutIndex>([this] { return FCatalogue.get(); }, usageDir);
    // whatever the commands write, undo or redo makes the index read the catalogue again
    if (FUndo)
        connect(FUndo, &TUndoStack::Changed, this, [this] { FIndex->MarkStale(); });
}

bool TfmMain::UpdateIndex() {
    try {
        FIndex->Update();
        return true;
    } catch (const EDatabaseError& e) {
        FStatusBar->SetPanelText(0, e.Message());
        return false;
    }
}

void TfmMain::CreateQuickOpen() {
    CreateIndex();

    TQuickOpenParts parts;
    parts.Window = this;
    parts.Index = FIndex.get();
    parts.StatusBar = FStatusBar;
    parts.Platform = FPlatform;
    parts.ShowIcons = [this] { return FShowIcon; };
    parts.BringWindowToFront = [this] { BringToFront(); };
    parts.GroupName = [this](qint32 groupId) { return GroupPathOf(groupId); };
    parts.OpenShortcut = [this](qint32 id, const QString& name, const QString& path) {
        FRepair->OpenTrayShortcut(id, name, path);
    };
    parts.ShowShortcut = [this](qint32 id, qint32) {
        BringToFront();
        // the path of "Показать в группе": the group as stored now, finding ended, the
        // shortcut alone selected, in sight and focused
        if (FRecent && !FRecent->ShowShortcutInGroup(id))
            FStatusBar->SetPanelText(0, QStringLiteral("Ярлык удалён другой программой"));
    };
    FQuickOpen = new TQuickOpenController(std::move(parts), this);
    FTray->PlaceQuickOpen(FQuickOpen->QuickOpenAction());
    // read while the user looks, once the window has come up, so that the first find or
    // quick-open finds it ready; a big catalogue's index (about 250 bytes a shortcut) is read at
    // the first find or quick-open instead, which show their field at once and their matches
    // when it arrives, so a run that never finds holds no second copy of the catalogue
    QTimer::singleShot(0, this, [this] {
        if (!FIndex || !FCatalogue)
            return;
        constexpr int ReadAtStartUpTo = 200000;
        int total = 0;
        try {
            total = FCatalogue->ShortcutTotal();
        } catch (const std::exception&) {
            return; // the tables are held by another program now: read at the first use
        }
        if (total <= ReadAtStartUpTo)
            FIndex->Read(true);
    });
}

QString TfmMain::GroupPathOf(qint32 groupId) const {
    const TTreeNode* node = FGroups ? FGroups->NodeOfGroup(groupId) : nullptr;
    if (!node || node == FGroupTree->FirstNode())
        return QStringLiteral("Все документы");
    return GroupPath(node);
}

void TfmMain::StartInTray() {
    FormActivate(this);
    if (FTray->Available())
        FInTray = true;
    else
        show();
}

void TfmMain::QuickOpen() {
    if (FQuickOpen)
        FQuickOpen->QuickOpen();
}

bool TfmMain::OpenShortcutById(qint32 id) {
    if (!FIndex || !UpdateIndex())
        return false;
    const int position = FIndex->PositionOf(id);
    if (position < 0)
        return false;
    // the answer comes first: what opening says (a broken shortcut's dialog) waits for nobody
    QTimer::singleShot(
        0, this, [this, id, name = FIndex->NameAt(position), path = FIndex->PathAt(position)] {
            FRepair->OpenTrayShortcut(id, name, path);
        });
    return true;
}
