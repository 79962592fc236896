// SPDX-License-Identifier: GPL-3.0-or-later
// TfmMain: the record of use's controller, made with the window's controls once the catalogue
// and finding are in place.
#include "app/FindController.h"
#include "app/Main.h"
#include "app/RecentController.h"
#include "catalog/store/Session.h"
#include "controls/Tree.h"
#include "core/Catalogue.h"
#include "shortcuts/ShortcutController.h"
#include "tree/GroupController.h"
#include <QFileInfo>
#include <QScopedValueRollback>

void TfmMain::CreateRecent() {
    TRecentParts parts;
    parts.Window = this;
    parts.TreePane = FTreePane;
    parts.Tree = FGroupTree;
    parts.List = FShortcutList;
    parts.Catalogue = FCatalogue.get();
    parts.StatusBar = FStatusBar;
    parts.InfoCaption = FInfoCaption;
    parts.InfoPath = FInfoPath;
    parts.InfoNotes = FInfoNotes;
    parts.LargeImages = &ImageListLarge;
    parts.SmallImages = &ImageListSmall;
    parts.Shell = FPlatform.Shell.get();
    // a catalogue on a server keeps no record: it has no folder beside its tables
    if (!TSession::Default().IsServerAlias(QStringLiteral("Ferlax")))
        parts.DbDir = QFileInfo(FCatalogue->GroupsFile()).absolutePath();
    parts.ShowIcons = [this] { return FShowIcon; };
    parts.FindActive = [this] { return FindActive(); };
    parts.EndFind = [this] { FFind->EndFindAction()->trigger(); };
    parts.NodeOfGroup = [this](int id) { return FGroups->NodeOfGroup(id); };
    parts.ShowGroup = [this](TTreeNode* node) {
        // one fill of the list for the group shown
        {
            const QScopedValueRollback<bool> hold(FHoldListFill, true);
            FGroupTree->Select(node);
        }
        FGroups->ShowSelectedGroup();
    };
    parts.CheckTargets = [this] { FShortcuts->List().CheckListedTargets(); };
    parts.GroupActions = {FGroups->EditGroupAction(), FGroups->DeleteGroupAction(),
                          FGroups->MoveGroupAction()};
    FRecent = new TRecentController(parts, this);
}

bool TfmMain::RecentActive() const {
    return FRecent && FRecent->RecentActive();
}
