// SPDX-License-Identifier: GPL-3.0-or-later
// TShortcutList: refilling the list from the catalogue, following what the commands stored,
// the information panel, the selection the commands act on, the report of rows another program
// deleted or changed, and the text an empty catalogue shows in the list.

#include "catalog/store/DatabaseError.h"
#include "controls/ImageList.h"
#include "controls/ListModel.h"
#include "controls/ListView.h"
#include "controls/ToolTip.h"
#include "core/Catalogue.h"
#include "shortcuts/ShortcutList.h"
#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QSignalBlocker>
#include <algorithm>
#include <limits>
#include <malloc.h>
#include <utility>

namespace {

// The program's own icon, shown for every shortcut while file-type icons are off.
QIcon ProgramIcon() {
    static const QIcon icon(QStringLiteral(":/pictures/ferlax.svg"));
    return icon;
}

void ShowInfo(QLabel* label, const QString& text) {
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setToolTip(PlainToolTip(text));
}

} // namespace

TShortcutList::TShortcutList(const TShortcutPane& pane, QObject* parent)
    : QObject(parent), FPane(pane) {
    // A refill's large blocks (its rows, their text, the sort's keys) come from the system and
    // go back to it once freed. glibc would raise the size it maps blocks from with each such
    // block freed, and the next refill's blocks would then stay in the heap after it.
    static const bool mapped = mallopt(M_MMAP_THRESHOLD, 256 * 1024) != 0;
    Q_UNUSED(mapped);
    connect(FPane.List, &TShortcutListView::OnChange, this, &TShortcutList::SelectionChanged);
    CreateTargetChecks();
}

void TShortcutList::Load() {
    if (FPane.ShowsMatches && FPane.ShowsMatches()) {
        FPane.ReloadMatches();
        return;
    }
    // Nothing is cleared before the first row is read: when the table cannot be read (another
    // program holds it) the list keeps showing what it showed. Once it reads (its lock is then
    // held to the last row) the rows shown so far are freed before the rest comes in, so that
    // a long list is never held twice; the window paints nothing in between.
    const bool hadFocus = FPane.List->isAncestorOf(QApplication::focusWidget());
    bool shownFreed = false;
    TListRows rows;
    // One image a file type: the rows of a type share its index.
    std::vector<QIcon> icons;
    QHash<qint64, int> iconIndex;
    IShell& shell = *FPane.Platform.Shell;
    const bool showIcon = FPane.ShowFileIcons && FPane.ShowFileIcons();
    try {
        FPane.Catalogue->ShortcutsOf(FPane.Catalogue->ListedGroup(), [&](const TListedShortcut& s) {
            if (!std::exchange(shownFreed, true)) {
                const QSignalBlocker blocker(FPane.List);
                FPane.List->FreeForRefill();
            }
            int image = 0;
            if (showIcon) {
                const QIcon icon = shell.AssociatedIcon(QString::fromUtf8(s.Path));
                auto at = iconIndex.constFind(icon.cacheKey());
                if (at == iconIndex.constEnd()) {
                    at = iconIndex.insert(icon.cacheKey(), int(icons.size()));
                    icons.push_back(icon);
                }
                image = *at;
            }
            // A row whose ID is no 32-bit integer is listed and can be opened;
            // the commands refuse it (CheckAddressable).
            rows.Append(s.Id, image, s.Name, s.Notes, s.Path);
        });
    } catch (...) {
        // a read that fails after its first row leaves the list empty, never half shown
        if (shownFreed) {
            const QSignalBlocker blocker(FPane.List);
            FPane.List->Clear();
        }
        throw;
    }
    {
        // Item changes during the refill are not selection changes: nothing is selected before
        // or after, so the information panel has nothing to follow.
        const QSignalBlocker blocker(FPane.List);
        FPane.LargeImages->Clear();
        FPane.SmallImages->Clear();
        if (showIcon) {
            for (const QIcon& icon : icons) {
                FPane.LargeImages->AddShared(icon);
                FPane.SmallImages->AddShared(icon);
            }
        } else if (rows.Size() > 0) {
            FPane.LargeImages->Add(ProgramIcon());
            FPane.SmallImages->Add(ProgramIcon());
        }
        FPane.List->SetRows(std::move(rows));
    }
    if (hadFocus)
        FPane.List->setFocus();
    ShowInfo(FPane.PathLabel, QString());
    ShowInfo(FPane.NotesLabel, QString());
    ShowEmptyCatalogue();
    CheckListedTargets();
}

void TShortcutList::ListStored(int changedId, const QList<int>& goneIds) {
    // "Недавние" lists few rows from every group: they are read again
    if (FPane.ShowsRecent && FPane.ShowsRecent()) {
        Load();
        return;
    }
    IShell& shell = *FPane.Platform.Shell;
    const bool showIcon = FPane.ShowFileIcons && FPane.ShowFileIcons();
    // The image of a row: its file type's slot while file-type icons are on, the program's icon
    // else.
    auto imageFor = [&](const QString& path) {
        if (!showIcon) {
            if (FPane.LargeImages->Count() == 0) {
                FPane.LargeImages->Add(ProgramIcon());
                FPane.SmallImages->Add(ProgramIcon());
            }
            return 0;
        }
        const QIcon icon = shell.AssociatedIcon(path);
        FPane.SmallImages->AddShared(icon);
        return FPane.LargeImages->AddShared(icon);
    };
    if (!goneIds.isEmpty())
        FPane.List->RemoveRows(goneIds);
    QVector<QPair<int, QString>> changed; // the rows whose file is to be checked
    if (changedId != 0)
        if (const TLocated<TShortcutRow> found = FPane.Catalogue->LocateShortcut(changedId)) {
            const QString& path = found.Row.Path;
            changed.append({changedId, path});
            FPane.List->UpdateRow(changedId, imageFor(path), found.Row.Name, found.Row.Notes, path);
        }
    const std::optional<int> last = FPane.List->MaxStateIndex(UnaddressableId);
    TListRows rows;
    FPane.Catalogue->ShortcutsOf(
        FPane.Catalogue->ListedGroup(),
        [&](const TListedShortcut& s) {
            rows.Append(s.Id, imageFor(QString::fromUtf8(s.Path)), s.Name, s.Notes, s.Path);
        },
        last ? qint64(*last) : std::numeric_limits<qint64>::min());
    for (qsizetype i = 0; i < rows.Size(); ++i)
        if (rows.IdAt(i) != UnaddressableId)
            changed.append({rows.IdAt(i), QString::fromUtf8(rows.TextAt(i, 2))});
    FPane.List->InsertRows(std::move(rows));
    // As after a refill: nothing selected, the information panel empty, the table on its last
    // row (where the scan left it).
    {
        const QSignalBlocker blocker(FPane.List);
        FPane.List->ClearSelection();
    }
    ShowInfo(FPane.PathLabel, QString());
    ShowInfo(FPane.NotesLabel, QString());
    CheckChangedTargets(changed);
}

void TShortcutList::FollowChanged(const QVector<qint32>& ids) {
    IShell& shell = *FPane.Platform.Shell;
    const bool showIcon = FPane.ShowFileIcons && FPane.ShowFileIcons();
    const bool matches = FPane.ShowsMatches && FPane.ShowsMatches();
    const qint32 listed = FPane.Catalogue->ListedGroup();
    auto imageFor = [&](const QString& path) {
        if (!showIcon) {
            if (FPane.LargeImages->Count() == 0) {
                FPane.LargeImages->Add(ProgramIcon());
                FPane.SmallImages->Add(ProgramIcon());
            }
            return 0;
        }
        const QIcon icon = shell.AssociatedIcon(path);
        FPane.SmallImages->AddShared(icon);
        return FPane.LargeImages->AddShared(icon);
    };
    const QVector<TShortcutRow> stored = FPane.Catalogue->ShortcutsById(ids);
    QSet<qint32> there;
    QList<int> gone;
    TListRows added;
    QVector<QPair<int, QString>> changed;
    // Each row is looked for once among a million listed: the update finds it, or says it is
    // not listed.
    for (const TShortcutRow& row : stored) {
        there.insert(row.Id);
        const bool belongs = matches || listed == RootGroupId || row.GroupId == listed;
        if (!belongs) {
            gone << row.Id; // removed if listed
            continue;
        }
        if (FPane.List->UpdateRow(row.Id, imageFor(row.Path), row.Name, row.Notes, row.Path)) {
            changed.append({row.Id, row.Path});
        } else if (!matches) {
            const QByteArray name = row.Name.toUtf8(), notes = row.Notes.toUtf8(),
                             path = row.Path.toUtf8();
            added.Append(row.Id, imageFor(row.Path), name, notes, path);
            changed.append({row.Id, row.Path});
        }
    }
    for (qint32 id : ids)
        if (!there.contains(id))
            gone << id;
    if (!gone.isEmpty())
        FPane.List->RemoveRows(gone);
    if (added.Size() > 0)
        FPane.List->InsertRows(std::move(added));
    // the information panel follows the selected shortcut as it is now
    SelectionChanged();
    ShowEmptyCatalogue();
    CheckChangedTargets(changed);
}

void TShortcutList::CheckAddressable() const {
    if (FPane.List->SelectedStateIndexes().contains(UnaddressableId)) {
        const TListItem* item = nullptr;
        for (int i = 0; i < FPane.List->Count() && !item; ++i)
            if (FPane.List->Item(i)->StateIndex == UnaddressableId &&
                FPane.List->Item(i)->Selected())
                item = FPane.List->Item(i);
        if (item)
            throw EDatabaseError(
                QStringLiteral("Ярлык \"%1\" нельзя изменить: его номер (ID) в таблице %2 не "
                               "является 32-разрядным целым числом.")
                    .arg(item->Caption(), FPane.Catalogue->ShortcutsFile()));
    }
}

void TShortcutList::SelectionChanged() {
    ShowTargetInfo();
    TListItem* item = FPane.List->Selected();
    if (!item)
        return;
    ShowInfo(FPane.PathLabel, item->SubItems.value(1));
    ShowInfo(FPane.NotesLabel, item->SubItems.value(0));
    // the catalogue stands on it: an edit with nothing selected later edits it
    FPane.Catalogue->LocateShortcut(item->StateIndex);
}

QVector<int> TShortcutList::SelectedIds() const {
    CheckAddressable();
    return FPane.List->SelectedStateIndexes();
}

QVector<TShownShortcut> TShortcutList::SelectedShown() const {
    CheckAddressable();
    // The list of one group says which group its rows are in; the whole catalogue and find
    // results do not.
    const std::optional<qint32> group = FPane.ListedGroup ? FPane.ListedGroup() : std::nullopt;
    QVector<TShownShortcut> shown;
    for (int id : FPane.List->SelectedStateIndexes()) {
        const int at = FPane.List->IndexOfStateIndex(id);
        const TListItem* item = at >= 0 ? FPane.List->Item(at) : nullptr;
        shown.append({id, item ? item->Caption() : QString(),
                      item ? item->SubItems.value(1) : QString(), group});
    }
    return shown;
}

QStringList TShortcutList::SelectedPaths() const {
    QStringList paths;
    for (const TListItem* item : FPane.List->SelectedItems())
        paths << item->SubItems.value(1);
    return paths;
}

namespace {
// Lines of names a message lists before it only counts the rest.
constexpr int ListedNames = 10;

// "Ярлык «А» <one>." or "Ярлыки <many>:\n" and the captions.
QString Listed(const QStringList& captions, const char* one, const char* many) {
    if (captions.size() == 1)
        return QStringLiteral("Ярлык «%1» ").arg(captions.first()) + QString::fromUtf8(one) +
               QLatin1Char('.');
    QStringList lines = captions.mid(0, ListedNames);
    if (captions.size() > ListedNames)
        lines << QStringLiteral("и ещё %1").arg(captions.size() - ListedNames);
    return QStringLiteral("Ярлыки ") + QString::fromUtf8(many) + QStringLiteral(":\n") +
           lines.join(QLatin1Char('\n'));
}
} // namespace

void TShortcutList::ReportGone(const QStringList& captions, const QStringList& changed) {
    QStringList texts;
    if (!captions.isEmpty())
        texts << Listed(captions, "удалён другой программой", "удалены другой программой");
    if (!changed.isEmpty())
        texts << Listed(changed, "изменён другой программой и оставлен как есть",
                        "изменены другой программой и оставлены как есть");
    if (texts.isEmpty())
        return;
    FPane.Platform.Messages->Error(texts.join(QStringLiteral("\n\n")));
    Load();
}

void TShortcutList::ShowEmptyCatalogue() {
    // Once a shortcut has been seen the catalogue is not new any more: the text stays away.
    if (FHadShortcut || FPane.List->Count() > 0) {
        FHadShortcut = true;
        FPane.List->SetEmptyText(QString());
        return;
    }
    // the group's list is empty: is the whole catalogue? (looked at between commands only)
    const std::optional<bool> holds = FPane.Catalogue->HoldsShortcuts();
    if (!holds)
        return;
    FHadShortcut = *holds;
    FPane.List->SetEmptyText(
        FHadShortcut ? QString()
                     : QStringLiteral("Каталог пуст. Перетащите сюда файлы или нажмите Ins, чтобы "
                                      "добавить ярлык, Ctrl+Ins — чтобы добавить группу; "
                                      "остальные команды — в контекстном меню (Shift+F10)."));
}
