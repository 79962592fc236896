// SPDX-License-Identifier: GPL-3.0-or-later
// TfmMain: the commands over the whole catalogue (finding, undo and redo, mending the broken
// shortcuts) are controllers of their own; the window makes them with its controls and tables
// and with what the tree and the list do for them.
#include "app/FindController.h"
#include "app/Main.h"
#include "app/UndoController.h"
#include "catalog/history/UndoStack.h"
#include "catalog/store/Table.h"
#include "controls/DialogParts.h"
#include "controls/ListView.h"
#include "controls/Palette.h"
#include "controls/ToolTip.h"
#include "controls/Tree.h"
#include "core/Catalogue.h"
#include "shortcuts/RepairController.h"
#include "shortcuts/ShortcutController.h"
#include "shortcuts/ShortcutList.h"
#include "tree/GroupController.h"
#include <QBoxLayout>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QToolButton>

void TfmMain::CreateFind() {
    edFind = new QLineEdit(pDocs);
    edFind->setObjectName(QStringLiteral("edFind"));
    edFind->setPlaceholderText(QStringLiteral("Найти: название, примечания или путь"));
    edFind->setAccessibleName(QStringLiteral("Найти"));
    EnableClearButton(edFind);
    edFind->hide();
    if (auto* column = qobject_cast<QVBoxLayout*>(pDocs->layout()))
        column->insertWidget(column->indexOf(ListView), edFind);

    sbFind = new QToolButton(Panel3);
    sbFind->setObjectName(QStringLiteral("sbFind"));
    sbFind->setAutoRaise(true);
    sbFind->setToolTip(PlainToolTip(QStringLiteral("Найти [Ctrl+F]")));
    sbFind->setAccessibleName(QStringLiteral("Найти"));
    sbFind->setAccessibleDescription(sbFind->toolTip());
    Palette::SetLegibleIcon(sbFind, QIcon(QStringLiteral(":/pictures/find.svg")));
    sbFind->setIconSize(QSize(16, 16));
    sbFind->setFixedSize(25, 25);
    sbFind->setFocusPolicy(Qt::NoFocus);
    if (auto* row = qobject_cast<QHBoxLayout*>(sbCompShow4->parentWidget()->layout()))
        row->insertWidget(row->indexOf(sbCompShow4) + 1, sbFind);

    TFindParts parts;
    parts.Window = this;
    parts.Field = edFind;
    parts.Button = sbFind;
    parts.Tree = TreeView;
    parts.List = ListView;
    parts.Catalogue = FCatalogue.get();
    parts.StatusBar = StatusBar;
    parts.InfoCaption = Panel6;
    parts.InfoPath = lblPath;
    parts.InfoNotes = lblNotes;
    parts.LargeImages = &ImageListLarge;
    parts.SmallImages = &ImageListSmall;
    parts.Shell = FPlatform.Shell.get();
    parts.ShowIcons = [this] { return FShowIcon; };
    parts.FillList = [this] { LoadDocList(); };
    parts.CheckTargets = [this] { FShortcuts->List().CheckListedTargets(); };
    parts.OpenShortcut = [this](TListItem* item) { FShortcuts->OpenShortcut(item); };
    parts.NodeOfGroup = [this](int id) { return FGroups->NodeOfGroup(id); };
    parts.ShowGroup = [this](TTreeNode*) { FGroups->ShowSelectedGroup(); };
    FFind = new TFindController(parts, this);
}

bool TfmMain::FindActive() const {
    return FFind && FFind->FindActive();
}

void TfmMain::ReloadFind() {
    FFind->ReloadFind();
}

void TfmMain::AttachUndo() {
    TUndoParts parts;
    parts.Window = this;
    parts.Catalogue = FCatalogue.get();
    parts.Tree = TreeView;
    parts.List = ListView;
    parts.StatusBar = StatusBar;
    parts.Messages = FPlatform.Messages.get();
    parts.Reload = [this] { ReloadCatalogue(); };
    parts.NodeOfGroup = [this](int id) { return FGroups->NodeOfGroup(id); };
    parts.ShowGroup = [this](TTreeNode* node) {
        // one fill of the list for the group shown, not one for the change and one here
        {
            const QScopedValueRollback<bool> hold(FHoldListFill, true);
            TreeView->Select(node);
        }
        FGroups->ShowSelectedGroup();
    };
    FUndoCommands = new TUndoController(parts, this);
    FUndo = FUndoCommands->Stack();
    taGroup->SetJournal(FUndo);
    taDocs->SetJournal(FUndo);
}

void TfmMain::CreateRepair() {
    TRepairParts parts;
    parts.Window = this;
    parts.Title = QString::fromUtf8(AppTitle);
    parts.Catalogue = FCatalogue.get();
    parts.Tree = TreeView;
    parts.Undo = FUndo;
    parts.Messages = FPlatform.Messages.get();
    parts.Shell = FPlatform.Shell.get();
    parts.FindActive = [this] { return FindActive(); };
    parts.FillList = [this] { LoadDocList(); };
    parts.ListStored = [this](int changedId, const QList<int>& goneIds) {
        ListStoredShortcuts(changedId, goneIds);
    };
    parts.ReportGone = [this](const QStringList& captions) { ReportShortcutsGone(captions); };
    parts.SayOpenFailure = [this](TOpenResult result, const QString& path) {
        SayOpenFailure(result, path);
    };
    FRepair = new TRepairController(parts, this);
}

void TfmMain::OpenBrokenShortcut(const TBrokenShortcut& shortcut) {
    FRepair->OpenBrokenShortcut(shortcut);
}
