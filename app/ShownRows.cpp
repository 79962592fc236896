// SPDX-License-Identifier: GPL-3.0-or-later
// The shortcuts as the window shows them: the selected rows with what the list shows of them
// (the commands compare the stored rows with it), their move in one transaction, the report of
// rows another program deleted or changed, and the text an empty catalogue shows in the list.
#include "app/Main.h"

#include "catalog/DatabaseError.h"
#include "controls/ListView.h"
#include "controls/Tree.h"
#include "core/ShortcutRows.h"
#include "shortcuts/BatchProgress.h"
#include <optional>

namespace {
// Lines of names a message lists before it only counts the rest.
constexpr int ListedNames = 10;
} // namespace

namespace {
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

void TfmMain::ReportShortcutsGone(const QStringList& captions, const QStringList& changed) {
    QStringList texts;
    if (!captions.isEmpty())
        texts << Listed(captions, "удалён другой программой", "удалены другой программой");
    if (!changed.isEmpty())
        texts << Listed(changed, "изменён другой программой и оставлен как есть",
                        "изменены другой программой и оставлены как есть");
    if (texts.isEmpty())
        return;
    FPlatform.Messages->Error(texts.join(QStringLiteral("\n\n")));
    LoadDocList();
}

QVector<TShownShortcut> TfmMain::SelectedShownShortcuts() const {
    CheckShortcutsAddressable();
    // The list of one group says which group its rows are in; the whole catalogue and find
    // results do not.
    const TTreeNode* node = TreeView->Selected();
    std::optional<qint32> group;
    if (!FindActive() && node && node->StateIndex != RootGroupId)
        group = node->StateIndex;
    QVector<TShownShortcut> shown;
    for (int id : ListView->SelectedStateIndexes()) {
        const int at = ListView->IndexOfStateIndex(id);
        const TListItem* item = at >= 0 ? ListView->Item(at) : nullptr;
        shown.append({id, item ? item->Caption() : QString(),
                      item ? item->SubItems.value(1) : QString(), group});
    }
    return shown;
}

QStringList TfmMain::MoveSelectedShortcuts(int groupId, QStringList& changed) {
    const QVector<TShownShortcut> shown = SelectedShownShortcuts();
    TBatchResult moved;
    try {
        TBatchProgress progress(this, QStringLiteral("Перемещено ярлыков: %1 из %2"),
                                int(shown.size()));
        moved = MoveShortcuts(*taDocs, shown, groupId, [&] { progress.Step(); });
    } catch (const EDatabaseError& e) {
        throw EDatabaseError(QStringLiteral("Ярлыки не перемещены: ") + e.Message());
    }
    if (moved.Result == TRowResult::Unaddressable)
        throw EDatabaseError(QStringLiteral("В эту группу нельзя перемещать: её номер (ID) в "
                                            "таблице не является 32-разрядным целым числом."));
    QStringList gone;
    for (int i : moved.Gone)
        gone << shown[i].Name;
    for (int i : moved.Changed)
        changed << shown[i].Name;
    return gone;
}

void TfmMain::ShowEmptyCatalogue() {
    // Once a shortcut has been seen the catalogue is not new any more: the text stays away.
    if (FHadShortcut || ListView->Count() > 0) {
        FHadShortcut = true;
        ListView->SetEmptyText(QString());
        return;
    }
    // the group's list is empty: is the whole catalogue? (looked at between commands only)
    const std::optional<bool> holds = HoldsShortcuts(*taDocs);
    if (!holds)
        return;
    FHadShortcut = *holds;
    ListView->SetEmptyText(
        FHadShortcut ? QString()
                     : QStringLiteral("Каталог пуст. Перетащите сюда файлы или нажмите Ins, чтобы "
                                      "добавить ярлык, Ctrl+Ins — чтобы добавить группу; "
                                      "остальные команды — в контекстном меню (Shift+F10)."));
}
