// The shortcut commands of the main window: add, edit and delete shortcuts.
#include "app/Main.h"

#include "catalog/Table.h"
#include "controls/ListView.h"
#include "controls/Tree.h"
#include "shortcuts/BatchProgress.h"
#include "shortcuts/Docs.h"
#include "shortcuts/FilenameEdit.h"
#include <QVector>
#include <memory>

namespace {
// Lines of names a message lists before it only counts the rest.
constexpr int ListedNames = 10;
} // namespace

void TfmMain::ReportShortcutsGone(const QStringList& captions) {
    if (captions.isEmpty())
        return;
    QString text;
    if (captions.size() == 1) {
        text = QStringLiteral("Ярлык «%1» удалён другой программой.").arg(captions.first());
    } else {
        QStringList lines = captions.mid(0, ListedNames);
        if (captions.size() > ListedNames)
            lines << QStringLiteral("и ещё %1").arg(captions.size() - ListedNames);
        text =
            QStringLiteral("Ярлыки удалены другой программой:\n") + lines.join(QLatin1Char('\n'));
    }
    FPlatform.Messages->Error(text);
    LoadDocList();
}

void TfmMain::sbDocAddClick(QObject* Sender) {
    const int mode = TagOf(Sender); // 0 add, 1 edit
    if (mode == 1 && ListView->Count() == 0)
        return;
    if (mode == 1 && ListView->SelCount() > 1) {
        FPlatform.Messages->Error(QStringLiteral("Редактировать можно только один ярлык."));
        return;
    }

    if (mode == 1)
        CheckShortcutsAddressable();
    // The row is found again by its ID: another program may have deleted it since the list was
    // filled, and then the command must not act on whatever row the table holds instead.
    int id = 0;
    QString caption;
    if (mode == 1) {
        if (const TListItem* item = ListView->Selected()) {
            id = item->StateIndex;
            caption = item->Caption();
        } else {
            // Nothing selected: the row the table holds since the refill.
            id = taDocs->FieldByName(QStringLiteral("ID")).AsInteger();
            caption = taDocs->FieldByName(QStringLiteral("Name")).AsString();
        }
        if (!taDocs->Locate(QStringLiteral("ID"), id)) {
            ReportShortcutsGone({caption});
            return;
        }
    }
    // A new shortcut goes into the selected group, which must still be there.
    const TTreeNode* node = TreeView->Selected();
    const int groupId = node ? node->StateIndex : -1;
    if (mode == 0 && groupId != -1 && !taGroup->Locate(QStringLiteral("ID"), groupId)) {
        ReportGroupGone(node->Text());
        return;
    }

    auto fmDocs = std::make_unique<TfmDocs>(dsDocs, this);
    if (mode == 0)
        taDocs->Append();
    else
        taDocs->Edit();
    try {
        fmDocs->FilenameEdit->SetFileName(taDocs->FieldByName(QStringLiteral("Path")).AsString());
    } catch (...) {
        taDocs->CancelQuietly();
        throw;
    }

    if (fmDocs->exec() != QDialog::Accepted) {
        taDocs->Cancel();
        return;
    }
    try {
        if (mode == 0)
            taDocs->FieldByName(QStringLiteral("GroupID")).SetAsInteger(groupId);
        taDocs->FieldByName(QStringLiteral("Path")).SetAsString(fmDocs->FilenameEdit->FileName());
        taDocs->Post();
    } catch (const EDatabaseError&) {
        taDocs->CancelQuietly();
        // The row was deleted while the dialog was open: say so instead of the store's words.
        bool gone = false;
        try {
            gone = mode == 1 && !taDocs->Locate(QStringLiteral("ID"), id);
        } catch (...) {
        }
        if (!gone)
            throw;
        fmDocs.reset();
        ReportShortcutsGone({caption});
        return;
    } catch (...) {
        taDocs->CancelQuietly();
        throw;
    }
    fmDocs.reset();
    ListStoredShortcuts(mode == 1 ? id : 0);
}

void TfmMain::sbDocDelClick(QObject*) {
    if (ListView->SelCount() == 0)
        return;
    CheckShortcutsAddressable();
    if (!FPlatform.Messages->Question(
            QStringLiteral("Вы действительно хотите удалить выделенные ярлыки?")))
        return;

    QVector<int> ids;
    QStringList captions;
    for (int i = 0; i < ListView->Count(); ++i)
        if (ListView->Item(i)->Selected()) {
            ids << ListView->Item(i)->StateIndex;
            captions << ListView->Item(i)->Caption();
        }
    // One transaction: every selected row goes, or (on a failure) none.
    QStringList gone;
    try {
        TBatchProgress progress(this, QStringLiteral("Удалено ярлыков: %1 из %2"), int(ids.size()));
        taDocs->StartTransaction();
        for (int i = 0; i < ids.size(); ++i) {
            if (taDocs->Locate(QStringLiteral("ID"), ids[i]))
                taDocs->Delete();
            else
                gone << captions[i];
            progress.Step();
        }
        taDocs->Commit();
    } catch (const EDatabaseError& e) {
        taDocs->Rollback();
        try {
            LoadDocList();
        } catch (...) {
        }
        throw EDatabaseError(QStringLiteral("Ярлыки не удалены: ") + e.Message());
    } catch (...) {
        taDocs->Rollback();
        throw;
    }
    if (!gone.isEmpty()) {
        ReportShortcutsGone(gone);
        return;
    }
    ListStoredShortcuts(0, ids);
}
