// SPDX-License-Identifier: GPL-3.0-or-later
// TfmMain: the context menus of the group tree and the shortcut list, opened by a right click,
// the Menu key or Shift+F10, and the commands only they hold: opening with another application,
// showing a shortcut's file in its folder, copying paths.
#include "app/Main.h"
#include "controls/DialogParts.h"
#include "controls/ListView.h"
#include "controls/Tree.h"
#include "shortcuts/RepairController.h"
#include "tree/GroupController.h"
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <functional>

namespace {

QString PathOf(const TListItem* item) {
    return item->SubItems.value(1);
}

// The folder a document's program starts in: the document's own folder.
QString FolderOf(const QString& path) {
    return QFileInfo(path).absolutePath();
}

// The list of every application, narrowed by the text typed above it.
class TfmOpenWith : public QDialog {
public:
    TfmOpenWith(const QList<TAppChoice>& apps, QWidget* parent) : QDialog(parent) {
        setObjectName(QStringLiteral("fmOpenWith"));
        setWindowTitle(QStringLiteral("Открыть с помощью"));
        auto* column = new QVBoxLayout(this);
        FFilter = new QLineEdit(this);
        FFilter->setObjectName(QStringLiteral("edFilter"));
        FFilter->setPlaceholderText(QStringLiteral("Название программы"));
        EnableClearButton(FFilter);
        column->addWidget(FFilter);
        FList = new QListWidget(this);
        FList->setObjectName(QStringLiteral("lbApps"));
        FList->setAccessibleName(QStringLiteral("Программы"));
        FList->setIconSize(QSize(16, 16));
        for (const TAppChoice& app : apps) {
            auto* row = new QListWidgetItem(app.Icon, app.Name, FList);
            row->setData(Qt::UserRole, app.Id);
        }
        FList->setMinimumSize(320, 280);
        column->addWidget(FList, 1);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        FOk = buttons->button(QDialogButtonBox::Ok);
        FOk->setObjectName(QStringLiteral("BtnOK"));
        FOk->setText(QStringLiteral("OK"));
        buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("BtnCancel"));
        buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
        column->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        connect(FList, &QListWidget::itemActivated, this, &QDialog::accept);
        connect(FFilter, &QLineEdit::textChanged, this, &TfmOpenWith::Narrow);
        connect(FList, &QListWidget::currentItemChanged, this, [this] { UpdateOk(); });
        if (FList->count() > 0)
            FList->setCurrentRow(0);
        UpdateOk();
    }
    QString ChosenId() const {
        const QListWidgetItem* row = FList->currentItem();
        return row && !row->isHidden() ? row->data(Qt::UserRole).toString() : QString();
    }
    QString ChosenName() const {
        const QListWidgetItem* row = FList->currentItem();
        return row ? row->text() : QString();
    }

private:
    QLineEdit* FFilter = nullptr;
    QListWidget* FList = nullptr;
    QPushButton* FOk = nullptr;

    void Narrow(const QString& text) {
        QListWidgetItem* first = nullptr;
        for (int i = 0; i < FList->count(); ++i) {
            QListWidgetItem* row = FList->item(i);
            const bool shown = row->text().contains(text.trimmed(), Qt::CaseInsensitive);
            row->setHidden(!shown);
            if (shown && !first)
                first = row;
        }
        if (!FList->currentItem() || FList->currentItem()->isHidden())
            FList->setCurrentItem(first);
        UpdateOk();
    }
    void UpdateOk() { FOk->setEnabled(!ChosenId().isEmpty()); }
};

// Takes the context menu requests that reach a viewport, after the filters installed later.
class TContextMenuFilter : public QObject {
public:
    TContextMenuFilter(QObject* parent, std::function<void(QContextMenuEvent*)> handler)
        : QObject(parent), FHandler(std::move(handler)) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::ContextMenu)
            return false;
        FHandler(static_cast<QContextMenuEvent*>(e));
        return true;
    }

private:
    std::function<void(QContextMenuEvent*)> FHandler;
};

} // namespace

void TfmMain::CreateContextMenus() {
    QList<QAbstractItemView*> views = ListView->findChildren<QAbstractItemView*>();
    views << TreeView;
    for (QAbstractItemView* view : views)
        view->viewport()->installEventFilter(new TContextMenuFilter(
            view, [this, view](QContextMenuEvent* e) { ContextMenuRequested(view, e); }));
}

void TfmMain::ContextMenuRequested(QAbstractItemView* view, QContextMenuEvent* event) {
    const bool mouse = event->reason() == QContextMenuEvent::Mouse;
    const QPoint pos = event->pos();
    if (view == TreeView) {
        TTreeNode* node = mouse ? TreeView->GetNodeAt(pos.x(), pos.y()) : TreeView->Selected();
        if (!node)
            return;
        if (node != TreeView->Selected())
            TreeView->Select(node);
        PopUp(GroupMenu(node), event->globalPos());
        return;
    }
    if (mouse) {
        // a right click on a shortcut outside the selection selects it alone, as a left click
        // a right click beside the shortcuts offers what can be added there
        const QModelIndex at = view->indexAt(pos);
        if (!at.isValid()) {
            PopUp(AddMenu(), event->globalPos());
            return;
        }
        if (!view->selectionModel()->isSelected(at))
            view->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect |
                                                            QItemSelectionModel::Rows);
    }
    // the keyboard's request is about the selection, wherever the current item is; without a
    // selection, about the current item
    if (!mouse && ListView->SelCount() == 0 && view->currentIndex().isValid())
        view->selectionModel()->select(view->currentIndex(), QItemSelectionModel::ClearAndSelect |
                                                                 QItemSelectionModel::Rows);
    PopUp(ListView->SelCount() == 0 ? AddMenu() : ShortcutMenu(), event->globalPos());
}

void TfmMain::PopUp(QMenu* menu, const QPoint& at) {
    // one menu at a time; it goes away once closed
    for (QMenu* old : findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
        if (old != menu && old->testAttribute(Qt::WA_DeleteOnClose) && old->isVisible())
            old->close();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(at);
}

QMenu* TfmMain::ShortcutMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("pmShortcut"));
    QAction* open =
        menu->addAction(QStringLiteral("Открыть\tEnter"), this, &TfmMain::OpenSelectedShortcuts);
    menu->setDefaultAction(open);

    QMenu* with = menu->addMenu(QStringLiteral("Открыть с помощью"));
    with->setObjectName(QStringLiteral("pmOpenWith"));
    const TListItem* first = ListView->Selected();
    const QString firstPath = first ? PathOf(first) : QString();
    for (const TAppChoice& app : FPlatform.Shell->AppsFor(firstPath)) {
        with->addAction(app.Icon, app.Name, this,
                        [this, id = app.Id, name = app.Name] { OpenSelectedWith(id, name); });
    }
    if (!with->isEmpty())
        with->addSeparator();
    with->addAction(QStringLiteral("Другое приложение…"), this, &TfmMain::OpenSelectedWithOther);

    menu->addAction(QStringLiteral("Открыть папку с файлом"), this, &TfmMain::ShowSelectedInFolder);
    menu->addAction(QIcon::fromTheme(QStringLiteral("edit-copy")),
                    QStringLiteral("Копировать путь"), this, &TfmMain::CopySelectedPaths);
    menu->addSeparator();
    menu->addAction(sbDocEdit->icon(), QStringLiteral("Редактировать…\tF2"), this,
                    [this] { sbDocAddClick(sbDocEdit); });
    menu->addAction(sbDocMove->icon(), QStringLiteral("Переместить…\tCtrl+M"), this,
                    [this] { sbDocMoveClick(sbDocMove); });
    menu->addAction(sbDocDel->icon(), QStringLiteral("Удалить\tDel"), this,
                    [this] { sbDocDelClick(sbDocDel); });
    menu->addSeparator();
    AddAddActions(menu);
    return menu;
}

// The list's menu where no shortcut is chosen: an empty list, or a click beside the shortcuts.
QMenu* TfmMain::AddMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("pmAdd"));
    AddAddActions(menu);
    return menu;
}

// Adding a shortcut and a group: every menu of the panes has both, so that neither needs the
// Insert key, which a screen reader may keep for itself.
void TfmMain::AddAddActions(QMenu* menu) {
    menu->addAction(sbDocAdd->icon(), QStringLiteral("Добавить ярлык…\tIns"), this,
                    [this] { sbDocAddClick(sbDocAdd); })
        ->setObjectName(QStringLiteral("pmAddShortcut"));
    menu->addAction(FGroups->AddGroupAction());
}

QMenu* TfmMain::GroupMenu(TTreeNode* node) {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("pmGroup"));
    AddAddActions(menu);
    // the root is neither edited, deleted nor moved: its menu shows these disabled
    FGroups->MenuShowing(menu, node);
    menu->addAction(FGroups->EditGroupAction());
    menu->addAction(FGroups->DeleteGroupAction());
    menu->addAction(FGroups->MoveGroupAction());
    menu->addSeparator();
    // the node with its whole branch; the tree keeps its depth limit
    menu->addAction(sbFolderZoomIn->icon(), QStringLiteral("Развернуть"), this,
                    [this, node] {
                        QList<QTreeWidgetItem*> pending{node};
                        while (!pending.isEmpty()) {
                            QTreeWidgetItem* item = pending.takeFirst();
                            item->setExpanded(true);
                            if (!item->isExpanded())
                                continue; // refused past the depth limit
                            for (int i = 0; i < item->childCount(); ++i)
                                if (item->child(i)->childCount() > 0)
                                    pending << item->child(i);
                        }
                    })
        ->setEnabled(node->HasChildren());
    menu->addAction(sbFolderZoomOut->icon(), QStringLiteral("Свернуть"), this,
                    [node] { node->setExpanded(false); })
        ->setEnabled(node->HasChildren() && node->isExpanded());
    menu->addSeparator();
    // every shortcut of the catalogue, whichever group the menu is on
    QAction* check = FRepair->CheckShortcutsAction();
    menu->addAction(check->icon(), check->text(), check, &QAction::trigger)
        ->setObjectName(QStringLiteral("pmCheckShortcuts"));
    // the node may go away (a reload) while the menu is open: the menu goes with it
    connect(TreeView, &TGroupTreeView::OnChange, menu, [menu] { menu->close(); });
    return menu;
}

QStringList TfmMain::SelectedPaths() const {
    QStringList paths;
    for (const TListItem* item : ListView->SelectedItems())
        paths << PathOf(item);
    return paths;
}

void TfmMain::OpenSelectedWith(const QString& appId, const QString& appName) {
    for (const QString& path : SelectedPaths()) {
        switch (FPlatform.Shell->OpenWith(appId, path, FolderOf(path))) {
        case TOpenResult::Opened:
            break;
        case TOpenResult::FileNotFound:
            FPlatform.Messages->Error(QStringLiteral("Файл не найден: \"%1\".").arg(path));
            break;
        case TOpenResult::NoAssociation:
        case TOpenResult::Failed:
            FPlatform.Messages->Error(
                QStringLiteral("Не удалось открыть файл \"%1\" программой \"%2\".")
                    .arg(path, appName));
            break;
        }
    }
}

void TfmMain::OpenSelectedWithOther() {
    TfmOpenWith dialog(FPlatform.Shell->AllApps(), this);
    if (dialog.exec() != QDialog::Accepted || dialog.ChosenId().isEmpty())
        return;
    OpenSelectedWith(dialog.ChosenId(), dialog.ChosenName());
}

void TfmMain::ShowSelectedInFolder() {
    const TListItem* item = ListView->Selected();
    if (!item)
        return;
    const QString path = PathOf(item);
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        FPlatform.Messages->Error(QStringLiteral("Файл не найден."));
        return;
    }
    FPlatform.Shell->ShowInFolder(QFileInfo(path).absoluteFilePath(), FolderOf(path));
}

void TfmMain::CopySelectedPaths() {
    const QStringList paths = SelectedPaths();
    if (paths.isEmpty())
        return;
    auto* mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    mime->setUrls(urls); // text/uri-list: pastes into a file manager as the files
    mime->setText(paths.join(QLatin1Char('\n')));
    QApplication::clipboard()->setMimeData(mime);
}
