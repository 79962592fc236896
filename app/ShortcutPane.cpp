// SPDX-License-Identifier: GPL-3.0-or-later
// TfmMain: the shortcut pane's controller is created once the catalogue is open and wired to
// what the window and the group tree do for it; the other subsystems reach the list through the
// few forwarders here.
#include "app/Main.h"
#include "catalog/Table.h"
#include "controls/ListView.h"
#include "controls/Tree.h"
#include "core/ShortcutRows.h"
#include "shortcuts/ShortcutController.h"
#include "tree/Move.h"
#include <QScopeGuard>

void TfmMain::CreateShortcutController() {
    TShortcutPane pane;
    pane.Window = this;
    pane.Pane = pDocs;
    pane.List = ListView;
    pane.PathLabel = lblPath;
    pane.NotesLabel = lblNotes;
    pane.InfoStrip = Panel6;
    pane.LargeImages = &ImageListLarge;
    pane.SmallImages = &ImageListSmall;
    pane.AddButton = sbDocAdd;
    pane.DeleteButton = sbDocDel;
    pane.EditButton = sbDocEdit;
    pane.MoveButton = sbDocMove;
    QToolButton* const views[] = {sbCompShow1, sbCompShow2, sbCompShow3, sbCompShow4};
    std::copy(std::begin(views), std::end(views), pane.ViewButtons);
    pane.Docs = taDocs;
    pane.DocsSource = dsDocs;
    pane.Undo = FUndo;
    pane.Platform = FPlatform;

    pane.ShowFileIcons = [this] { return FShowIcon; };
    pane.ShowsMatches = [this] { return FindActive(); };
    pane.ReloadMatches = [this] { ReloadFind(); };
    pane.ListedGroup = [this]() -> std::optional<qint32> {
        const TTreeNode* node = TreeView->Selected();
        if (!FindActive() && node && node->StateIndex != RootGroupId)
            return node->StateIndex;
        return std::nullopt;
    };
    pane.SelectedGroup = [this] {
        const TTreeNode* node = TreeView->Selected();
        return node ? TGroupRef{node->StateIndex, node->Text()} : TGroupRef{RootGroupId, {}};
    };
    pane.GroupShown = [this](qint32 id) { return LocateShownGroup(*taGroup, id); };
    pane.ReportGroupGone = [this](const QString& name) { ReportGroupGone(name); };
    pane.ChooseGroup = [this] {
        auto release = qScopeGuard([this] {
            delete fmMove;
            fmMove = nullptr;
        });
        TGroupChoice choice;
        choice.Accepted = OpenMoveDialog() == QDialog::Accepted;
        if (const TTreeNode* picked = fmMove->tvMove->Selected())
            choice.Group = TGroupRef{picked->StateIndex, picked->Text()};
        const int index = fmMove->tvMove->AbsoluteIndexOf(fmMove->tvMove->Selected());
        choice.ShowInTree = [this, index] {
            if (index >= 0 && index < TreeView->NodeCount())
                TreeView->Select(TreeView->NodeAt(index));
        };
        return choice;
    };
    pane.OpenBroken = [this](const TBrokenShortcut& shortcut) { OpenBrokenShortcut(shortcut); };
    FShortcuts = new TShortcutController(pane, this);
}

void TfmMain::LoadDocList() {
    if (FShortcuts)
        FShortcuts->List().Load();
}

void TfmMain::ListStoredShortcuts(int changedId, const QList<int>& goneIds) {
    FShortcuts->List().ListStored(changedId, goneIds);
}

QVector<int> TfmMain::SelectedShortcutIds() const {
    return FShortcuts->List().SelectedIds();
}

QStringList TfmMain::MoveSelectedShortcuts(int groupId, QStringList& changed) {
    return FShortcuts->MoveSelectedTo(groupId, changed);
}

void TfmMain::ReportShortcutsGone(const QStringList& captions, const QStringList& changed) {
    FShortcuts->List().ReportGone(captions, changed);
}

void TfmMain::SayOpenFailure(TOpenResult result, const QString& path) {
    FShortcuts->SayOpenFailure(result, path);
}

bool TfmMain::CheckingTargets() const {
    return FShortcuts && FShortcuts->List().CheckingTargets();
}
