// SPDX-License-Identifier: GPL-3.0-or-later
// TfmMain: the shortcut pane's controller is created once the catalogue is open and wired to
// what the window and the group tree do for it; the other subsystems reach the list through the
// few forwarders here.
#include "app/Main.h"
#include "app/RecentController.h"
#include "controls/ListView.h"
#include "controls/Tree.h"
#include "core/Catalogue.h"
#include "core/ShortcutRows.h"
#include "shortcuts/ShortcutController.h"
#include <QScopeGuard>

void TfmMain::CreateShortcutController() {
    TShortcutPane pane;
    pane.Window = this;
    pane.Pane = FShortcutPane;
    pane.List = FShortcutList;
    pane.PathLabel = FInfoPath;
    pane.NotesLabel = FInfoNotes;
    pane.InfoStrip = FInfoCaption;
    pane.LargeImages = &ImageListLarge;
    pane.SmallImages = &ImageListSmall;
    pane.AddButton = FAddShortcutButton;
    pane.DeleteButton = FDeleteShortcutButton;
    pane.EditButton = FEditShortcutButton;
    pane.MoveButton = FMoveShortcutButton;
    QToolButton* const views[] = {FLargeIconsButton, FSmallIconsButton, FListStyleButton,
                                  FTableStyleButton};
    std::copy(std::begin(views), std::end(views), pane.ViewButtons);
    pane.Catalogue = FCatalogue.get();
    pane.Undo = FUndo;
    pane.Platform = FPlatform;

    pane.ShowFileIcons = [this] { return FShowIcon; };
    pane.ShowsMatches = [this] { return FindActive() || RecentActive(); };
    pane.ReloadMatches = [this] {
        if (RecentActive())
            FRecent->FillList();
        else
            ReloadFind();
    };
    pane.ShowsRecent = [this] { return RecentActive(); };
    pane.NoteOpened = [this](const QVector<qint32>& ids) {
        if (FRecent)
            FRecent->NoteOpened(ids);
    };
    pane.NoteAdded = [this](const QVector<qint32>& ids) {
        if (FRecent)
            FRecent->NoteAdded(ids);
    };
    pane.ListedGroup = [this]() -> std::optional<qint32> {
        const TTreeNode* node = FGroupTree->Selected();
        if (!FindActive() && !RecentActive() && node && node->StateIndex != RootGroupId)
            return node->StateIndex;
        return std::nullopt;
    };
    pane.SelectedGroup = [this] {
        const TTreeNode* node = FGroupTree->Selected();
        return node ? TGroupRef{node->StateIndex, node->Text()} : TGroupRef{RootGroupId, {}};
    };
    pane.ReportGroupGone = [this](const QString& name) { ReportGroupGone(name); };
    pane.ChooseGroup = [this] {
        // the move dialog's choice, and the main tree's node of the group last picked in it
        TTreeNode* picked = nullptr;
        TGroupChoice choice;
        choice.Accepted = ChooseGroup(picked) == QDialog::Accepted;
        if (picked) {
            choice.Group = TGroupRef{picked->StateIndex, picked->Text()};
            choice.ShowInTree = [this, picked] { FGroupTree->Select(picked); };
        }
        return choice;
    };
    pane.OpenBroken = [this](const TBrokenShortcut& shortcut) { OpenBrokenShortcut(shortcut); };
    FShortcuts = new TShortcutController(pane, this);
    // Ins and Del are the key preview's: their command runs and the key goes on to the control
    FPreviewActions << FShortcuts->AddShortcutAction() << FShortcuts->DeleteShortcutAction();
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
