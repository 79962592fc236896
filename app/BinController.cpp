// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/BinController.h"
#include "catalog/history/Bin.h"
#include "catalog/history/BinStep.h"
#include "controls/DialogParts.h"
#include "controls/ToolTip.h"
#include "core/Catalogue.h"
#include "platform/Platform.h"
#include <QAction>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstdio>

namespace {

// "3 ярлыка", "5 ярлыков", "1 узел".
QString Count(int n, const char* one, const char* few, const char* many) {
    // Russian picks the form by the last digit, except for 11 to 14, which take the third form. So
    // 21 takes the first, 3 the second, and 112 the third, since its last two digits are 12.
    const int tens = n % 100, ones = n % 10;
    const char* word = tens >= 11 && tens <= 14 ? many
                       : ones == 1              ? one
                       : ones >= 2 && ones <= 4 ? few
                                                : many;
    return QString::number(n) + QLatin1Char(' ') + QString::fromUtf8(word);
}

// The bin's window: its entries, the newest first, and the three commands over them.
class TfmBin : public QDialog {
public:
    TfmBin(const QString& folder, const TBinParts& parts)
        : QDialog(parts.Window), FFolder(folder), F(parts) {
        setObjectName(QStringLiteral("fmBin"));
        setWindowTitle(QStringLiteral("Корзина"));
        auto* column = new QVBoxLayout(this);
        FState = new QLabel(this);
        FState->setObjectName(QStringLiteral("lblBin"));
        column->addWidget(FState);

        FList = new QTreeWidget(this);
        FList->setObjectName(QStringLiteral("lvBin"));
        FList->setAccessibleName(QStringLiteral("Удалённые ярлыки и узлы"));
        FList->setHeaderLabels({QStringLiteral("Название"), QStringLiteral("Что"),
                                QStringLiteral("Где было"), QStringLiteral("Удалено")});
        FList->setRootIsDecorated(false);
        FList->setUniformRowHeights(true);
        // Several rows can be selected at once, and restoring or removing acts on all of them in
        // one call.
        FList->setSelectionMode(QAbstractItemView::ExtendedSelection);
        FList->header()->resizeSection(0, 180);
        FList->header()->resizeSection(1, 190);
        FList->header()->resizeSection(2, 170);
        FList->setMinimumSize(700, 300);
        column->addWidget(FList, 1);

        auto* buttons = new QHBoxLayout;
        FRestore = Button("BtnRestore", "Восстановить",
                          "Вернуть выделенное на прежнее место с прежними номерами");
        FRemove = Button("BtnRemove", "Удалить навсегда…", "Удалить выделенное без возврата");
        FEmpty = Button("BtnEmpty", "Очистить корзину…", "Удалить всё из корзины без возврата");
        QPushButton* close = Button("BtnClose", "Закрыть", nullptr);
        for (QPushButton* b : {FRestore, FRemove, FEmpty})
            buttons->addWidget(b);
        buttons->addStretch(1);
        buttons->addWidget(close);
        column->addLayout(buttons);

        connect(close, &QPushButton::clicked, this, &QDialog::reject);
        connect(FRestore, &QPushButton::clicked, this, [this] { Restore(); });
        connect(FRemove, &QPushButton::clicked, this, [this] { Remove(); });
        connect(FEmpty, &QPushButton::clicked, this, [this] { Empty(); });
        connect(FList, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
        // Activating a row, by Enter or a double click, restores the whole selection and not just
        // that row.
        connect(FList, &QTreeWidget::itemActivated, this, [this] { Restore(); });
        // Filling needs the state label, the list and the three command buttons, so it ends the
        // construction.
        Fill();
    }

private:
    QString FFolder;
    TBinParts F;
    QLabel* FState = nullptr;
    QTreeWidget* FList = nullptr;
    QPushButton* FRestore = nullptr;
    QPushButton* FRemove = nullptr;
    QPushButton* FEmpty = nullptr;

    QPushButton* Button(const char* name, const char* text, const char* tip) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::fromLatin1(name));
        // Buttons of a dialog are auto-default unless told otherwise, and Enter in the list would
        // then press one of them as well as activating the row.
        b->setAutoDefault(false);
        if (tip)
            b->setToolTip(PlainToolTip(QString::fromUtf8(tip)));
        return b;
    }

    // Reads the whole bin again and rebuilds the rows. The commands end with it after a failure
    // too, so the list follows what is on disk.
    void Fill() {
        FList->clear();
        QVector<Bin::TEntry> entries;
        try {
            entries = Bin::List(FFolder);
        } catch (const EDatabaseError& e) {
            F.Messages->Error(QStringLiteral("Корзину не прочесть: ") + e.Message());
        }
        for (const Bin::TEntry& e : entries) {
            QString kind = QStringLiteral("ярлык");
            if (e.Group) {
                kind = QStringLiteral("узел");
                QStringList inside;
                // Groups counts the deleted group itself, hence the one taken off. With Groups 3
                // and Docs 5 the kind reads "узел (2 подузла, 5 ярлыков)"; with 1 and 0 it is
                // plain "узел".
                if (e.Groups > 1)
                    inside << Count(e.Groups - 1, "подузел", "подузла", "подузлов");
                if (e.Docs > 0)
                    inside << Count(e.Docs, "ярлык", "ярлыка", "ярлыков");
                if (!inside.isEmpty())
                    kind +=
                        QStringLiteral(" (") + inside.join(QStringLiteral(", ")) + QLatin1Char(')');
            }
            auto* item = new QTreeWidgetItem(
                FList,
                {e.Name, kind, e.Place.isEmpty() ? QStringLiteral("(верхний уровень)") : e.Place,
                 e.Deleted.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))});
            // The entry's id travels with the row, and Selected collects it from here for the
            // commands.
            item->setData(0, Qt::UserRole, e.Id);
            item->setToolTip(2, e.Place);
        }
        FState->setText(entries.isEmpty()
                            ? QStringLiteral("Корзина пуста.")
                            : QStringLiteral("В корзине: %1.")
                                  .arg(Count(int(entries.size()), "запись", "записи", "записей")));
        // The first row becomes current for the keyboard without being selected. Restoring and
        // removing thus wait for the user's own choice, which matters right after a command has
        // rebuilt the list.
        if (FList->topLevelItemCount() > 0)
            FList->setCurrentItem(FList->topLevelItem(0), 0, QItemSelectionModel::NoUpdate);
        // Clearing the list drops the selection without a signal, so the buttons are brought up to
        // date by hand.
        UpdateButtons();
    }

    void UpdateButtons() {
        const bool selected = !FList->selectedItems().isEmpty();
        FRestore->setEnabled(selected);
        FRemove->setEnabled(selected);
        // Emptying depends on there being rows, not on a selection.
        FEmpty->setEnabled(FList->topLevelItemCount() > 0);
    }

    QVector<qint64> Selected() const {
        QVector<qint64> ids;
        for (QTreeWidgetItem* item : FList->selectedItems())
            ids << item->data(0, Qt::UserRole).toLongLong();
        return ids;
    }

    // Puts the selected entries back and has the main window show them. One call can both restore
    // some entries and refuse others, so the two lists of the result are dealt with separately.
    void Restore() {
        const QVector<qint64> ids = Selected();
        if (ids.isEmpty())
            return;
        // Rows still in editing are stored first, before the restore writes to the same catalogue.
        F.Catalogue->StoreRowsInEditing();
        Bin::TRestoreResult result;
        try {
            result = Bin::Restore(FFolder, ids);
        } catch (const EDatabaseError& e) {
            // On this path the catalogue's view is not told of a change; the bin alone is read
            // again.
            F.Messages->Error(QStringLiteral("Ничего не восстановлено: ") + e.Message());
            Fill();
            return;
        }
        if (!result.Restored.isEmpty()) {
            QVector<int> groups, shortcuts;
            int shortcutGroup = 0;
            // The restored rows are split by kind, and the parent of the first shortcut is taken
            // as the group to show. Shortcuts 12 from group 3 and 15 from group 4 give the list
            // 12, 15 and the group 3. With groups alone it stays 0.
            for (const Bin::TRestored& r : result.Restored)
                if (r.Group) {
                    groups << int(r.RowId);
                } else {
                    if (shortcuts.isEmpty())
                        shortcutGroup = int(r.Parent);
                    shortcuts << int(r.RowId);
                }
            // Changed goes before ShowRows, which points at rows that are back in the catalogue
            // only since the restore.
            F.Changed();
            F.ShowRows(groups, shortcuts, shortcutGroup);
        }
        // The refusals are joined into one message, a line for each, and shown after the restored
        // rows.
        if (!result.Refused.isEmpty())
            F.Messages->Error(result.Refused.join(QLatin1Char('\n')));
        Fill();
    }

    void Remove() {
        const QVector<qint64> ids = Selected();
        // With nothing selected the test stops before the question is asked. The number in the
        // question counts entries of the bin, so a group deleted with five shortcuts counts as
        // one.
        if (ids.isEmpty() ||
            !F.Messages->Question(
                QStringLiteral("Вы действительно хотите удалить навсегда выделенное в корзине "
                               "(%1)? Вернуть их будет нельзя.")
                    .arg(Count(int(ids.size()), "запись", "записи", "записей"))))
            return;
        try {
            Bin::Remove(FFolder, ids);
        } catch (const EDatabaseError& e) {
            F.Messages->Error(QStringLiteral("Ничего не удалено: ") + e.Message());
        }
        Fill();
    }

    void Empty() {
        const int count = FList->topLevelItemCount();
        // An empty list ends the command before the question. The number asked about is that of
        // the rows shown, whatever is selected.
        if (count == 0 ||
            !F.Messages->Question(
                QStringLiteral("Вы действительно хотите очистить корзину (%1)? Вернуть их "
                               "будет нельзя.")
                    .arg(Count(count, "запись", "записи", "записей"))))
            return;
        try {
            Bin::Empty(FFolder);
        } catch (const EDatabaseError& e) {
            F.Messages->Error(QStringLiteral("Корзина не очищена: ") + e.Message());
        }
        Fill();
    }
};

} // namespace

// The parts are moved in and kept for the controller's life; each bin window takes its own copy of
// them.
TBinController::TBinController(TBinParts parts, QObject* parent)
    : QObject(parent), F(std::move(parts)) {
    setObjectName(QStringLiteral("BinController"));
    FShowBin = new QAction(QIcon::fromTheme(QStringLiteral("user-trash")),
                           QStringLiteral("Корзина…"), this);
    FShowBin->setObjectName(QStringLiteral("actionShowBin"));
    FShowBin->setStatusTip(
        QStringLiteral("Удалённые ярлыки и узлы: восстановить или удалить навсегда"));
    connect(FShowBin, &QAction::triggered, this, &TBinController::ShowBin);
}

// Worked out anew at each call from the two table files the catalogue names. An empty result
// stands for a catalogue on a server, which has no bin, and both callers test for it.
QString TBinController::Folder() const {
    return BinStep::FolderOf(F.Catalogue->GroupsFile(), F.Catalogue->ShortcutsFile());
}

void TBinController::Purge(int days) {
    const QString folder = Folder();
    // Zero or a negative number of days leaves the bin untouched, so such a value switches the
    // purge off.
    if (folder.isEmpty() || days <= 0)
        return;
    try {
        Bin::Purge(folder, days);
    } catch (const EDatabaseError& e) {
        // A failed purge goes to the standard error stream and not to a message box: the user
        // asked for nothing here, and the entries can wait for another purge. The text is
        // converted to the encoding of the locale for the terminal.
        std::fprintf(stderr, "ferlax: the bin was not purged: %s\n",
                     e.Message().toLocal8Bit().constData());
    }
}

void TBinController::ShowBin() {
    const QString folder = Folder();
    // The command stays enabled for a server's catalogue and explains itself here, before a window
    // is built on an empty folder.
    if (folder.isEmpty()) {
        F.Messages->Error(QStringLiteral("Корзина есть только у каталога в файлах таблиц: на "
                                         "сервере удалённое удаляется сразу."));
        return;
    }
    TfmBin dialog(folder, F);
    dialog.exec();
}
