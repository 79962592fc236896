// SPDX-License-Identifier: GPL-3.0-or-later
// The shortcut list: refilling it from the shortcut table, the information panel, the view
// styles and opening a document with a double click.

#include "app/Main.h"
#include "catalog/Table.h"
#include "controls/ListModel.h"
#include "controls/ListView.h"
#include "controls/ToolTip.h"
#include "shortcuts/BrokenShortcuts.h"
#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QSignalBlocker>
#include <QToolButton>
#include <algorithm>
#include <limits>

namespace {

// The program's own icon, shown for every shortcut while file-type icons are off.
QIcon ProgramIcon() {
    static const QIcon icon(QStringLiteral(":/pictures/ferlax.svg"));
    return icon;
}

// The folder part of a path: everything up to and including its last "/"; empty when none.
QString FolderPart(const QString& path) {
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// From the last dot to the end, dot included, when that dot lies in the last path element.
QString Extension(const QString& path) {
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot > path.lastIndexOf(QLatin1Char('/')) ? path.mid(dot) : QString();
}

void ShowInfo(QLabel* label, const QString& text) {
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setToolTip(PlainToolTip(text));
}

} // namespace

void TfmMain::LoadDocList() {
    if (FindActive()) {
        ReloadFind();
        return;
    }
    // The rows are read before anything is cleared: when the table cannot be read (another
    // program holds it) the list keeps showing what it showed.
    taDocs->First();
    TListRows rows;
    // One image a file type: the rows of a type share its index.
    std::vector<QIcon> icons;
    QHash<qint64, int> iconIndex;
    IShell& shell = *FPlatform.Shell;
    const bool showIcon = FShowIcon;
    taDocs->ScanRows({QStringLiteral("Name"), QStringLiteral("Notes"), QStringLiteral("Path")},
                     [&](std::optional<qint32> id, const QByteArrayView* values) {
                         int image = 0;
                         if (showIcon) {
                             const QIcon icon = shell.AssociatedIcon(QString::fromUtf8(values[2]));
                             auto at = iconIndex.constFind(icon.cacheKey());
                             if (at == iconIndex.constEnd()) {
                                 at = iconIndex.insert(icon.cacheKey(), int(icons.size()));
                                 icons.push_back(icon);
                             }
                             image = *at;
                         }
                         // A row whose ID is no 32-bit integer is listed and can be opened;
                         // the commands refuse it (CheckShortcutsAddressable).
                         rows.Append(id.value_or(UnaddressableId), image, values[0], values[1],
                                     values[2]);
                     });
    const bool hadFocus = ListView->isAncestorOf(QApplication::focusWidget());
    {
        // Item changes during the refill are not selection changes: nothing is selected before
        // or after, so the information panel has nothing to follow.
        const QSignalBlocker blocker(ListView);
        ImageListLarge.Clear();
        ImageListSmall.Clear();
        if (showIcon) {
            for (const QIcon& icon : icons) {
                ImageListLarge.AddShared(icon);
                ImageListSmall.AddShared(icon);
            }
        } else if (rows.Size() > 0) {
            ImageListLarge.Add(ProgramIcon());
            ImageListSmall.Add(ProgramIcon());
        }
        ListView->SetRows(std::move(rows));
    }
    if (hadFocus)
        ListView->setFocus();
    ShowInfo(lblPath, QString());
    ShowInfo(lblNotes, QString());
    ShowEmptyCatalogue();
    CheckListedTargets();
}

void TfmMain::ListStoredShortcuts(int changedId, const QList<int>& goneIds) {
    IShell& shell = *FPlatform.Shell;
    const bool showIcon = FShowIcon;
    // The image of a row: its file type's slot while file-type icons are on, the program's icon
    // else.
    auto imageFor = [&](const QString& path) {
        if (!showIcon) {
            if (ImageListLarge.Count() == 0) {
                ImageListLarge.Add(ProgramIcon());
                ImageListSmall.Add(ProgramIcon());
            }
            return 0;
        }
        const QIcon icon = shell.AssociatedIcon(path);
        ImageListSmall.AddShared(icon);
        return ImageListLarge.AddShared(icon);
    };
    if (!goneIds.isEmpty())
        ListView->RemoveRows(goneIds);
    QVector<QPair<int, QString>> changed; // the rows whose file is to be checked
    if (changedId != 0 && taDocs->Locate(QStringLiteral("ID"), changedId)) {
        const QString path = taDocs->FieldByName(QStringLiteral("Path")).AsString();
        changed.append({changedId, path});
        ListView->UpdateRow(changedId, imageFor(path),
                            taDocs->FieldByName(QStringLiteral("Name")).AsString(),
                            taDocs->FieldByName(QStringLiteral("Notes")).AsString(), path);
    }
    const std::optional<int> last = ListView->MaxStateIndex(UnaddressableId);
    TListRows rows;
    taDocs->ScanRows(
        {QStringLiteral("Name"), QStringLiteral("Notes"), QStringLiteral("Path")},
        [&](std::optional<qint32> id, const QByteArrayView* values) {
            rows.Append(id.value_or(UnaddressableId), imageFor(QString::fromUtf8(values[2])),
                        values[0], values[1], values[2]);
        },
        last ? qint64(*last) : std::numeric_limits<qint64>::min());
    for (qsizetype i = 0; i < rows.Size(); ++i)
        if (rows.IdAt(i) != UnaddressableId)
            changed.append({rows.IdAt(i), QString::fromUtf8(rows.TextAt(i, 2))});
    ListView->InsertRows(std::move(rows));
    // As after a refill: nothing selected, the information panel empty, the table on its last
    // row (where the scan left it).
    {
        const QSignalBlocker blocker(ListView);
        ListView->ClearSelection();
    }
    ShowInfo(lblPath, QString());
    ShowInfo(lblNotes, QString());
    CheckChangedTargets(changed);
}

void TfmMain::CheckShortcutsAddressable() const {
    if (ListView->SelectedStateIndexes().contains(UnaddressableId)) {
        const TListItem* item = nullptr;
        for (int i = 0; i < ListView->Count() && !item; ++i)
            if (ListView->Item(i)->StateIndex == UnaddressableId && ListView->Item(i)->Selected())
                item = ListView->Item(i);
        if (item)
            throw EDatabaseError(
                QStringLiteral("Ярлык \"%1\" нельзя изменить: его номер (ID) в таблице %2 не "
                               "является 32-разрядным целым числом.")
                    .arg(item->Caption(), taDocs->FileName()));
    }
}

void TfmMain::ListViewChange(QObject*, TListItem*) {
    ShowTargetInfo();
    TListItem* item = ListView->Selected();
    if (!item)
        return;
    ShowInfo(lblPath, item->SubItems.value(1));
    ShowInfo(lblNotes, item->SubItems.value(0));
    taDocs->Locate(QStringLiteral("ID"), item->StateIndex);
}

void TfmMain::sbCompShow1Click(QObject* Sender) {
    if (qobject_cast<QToolButton*>(Sender))
        ListView->Tag = TagOf(Sender);
    QToolButton* const buttons[] = {sbCompShow1, sbCompShow2, sbCompShow3, sbCompShow4};
    const int style = ListView->Tag;
    if (style < 0 || style > 3)
        return;
    ListView->SetViewStyle(TViewStyle(style));
    // Exactly one view button is down, whether or not the buttons share an exclusive group.
    buttons[style]->setChecked(true);
    for (int i = 0; i < 4; ++i)
        if (i != style)
            buttons[i]->setChecked(false);
}

void TfmMain::ListViewDblClick(QObject*) {
    if (TListItem* item = ListView->Selected())
        OpenShortcut(item);
}

void TfmMain::OpenShortcut(TListItem* item) {
    const QString path = item->SubItems.value(1);
    // a shortcut the checks found broken: which file is missing, and what can be done
    if (ShortcutMissing(item->StateIndex) && item->StateIndex != UnaddressableId) {
        const TOpenResult result = FPlatform.Shell->Open(path, FolderPart(path));
        if (result == TOpenResult::FileNotFound)
            OpenBrokenShortcut({item->StateIndex, item->Caption(), QString(), path});
        else
            SayOpenFailure(result, path);
        return;
    }
    OpenDocument(path);
}

void TfmMain::OpenDocument(const QString& path) {
    SayOpenFailure(FPlatform.Shell->Open(path, FolderPart(path)), path);
}

// The message of a document that could not be opened; none when it opened.
void TfmMain::SayOpenFailure(TOpenResult result, const QString& path) {
    switch (result) {
    case TOpenResult::NoAssociation:
        FPlatform.Messages->Error(
            QStringLiteral("Не найдено программы для открытия файлов такого типа: \"") +
            Extension(path) + QStringLiteral("\""));
        break;
    case TOpenResult::FileNotFound:
        FPlatform.Messages->Error(QStringLiteral("Файл не найден."));
        break;
    case TOpenResult::Opened:
    case TOpenResult::Failed:
        break;
    }
}
