// SPDX-License-Identifier: GPL-3.0-or-later
// TShortcutController: its actions and where they are placed, opening shortcuts (also with
// another application), showing a shortcut's file in its folder, copying paths and the list's
// view styles. The commands that store rows live in DocCommands.cpp and DocMoves.cpp.
#include "shortcuts/ShortcutController.h"
#include "catalog/store/RowId.h"
#include "controls/DialogParts.h"
#include "controls/ListView.h"
#include "controls/Palette.h"
#include "shortcuts/BrokenShortcuts.h"
#include <QAccessible>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The folder part of a path: everything up to and including its last "/"; empty when none.
QString FolderPart(const QString& path) {
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// From the last dot to the end, dot included, when that dot lies in the last path element.
QString Extension(const QString& path) {
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot > path.lastIndexOf(QLatin1Char('/')) ? path.mid(dot) : QString();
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

// The picture of a speed button and of its action: the same on every palette.
void ShowButtonPicture(QAction* action, QToolButton* button, const char* picture) {
    Palette::SetLegibleIcon(
        action, QIcon(QStringLiteral(":/pictures/%1.svg").arg(QLatin1String(picture))), button);
}

} // namespace

TShortcutController::TShortcutController(const TShortcutPane& pane, QObject* parent)
    : QObject(parent), FPane(pane) {
    setObjectName(QStringLiteral("ShortcutController"));
    FList = new TShortcutList(FPane, this);
    CreateActions();
    connect(FPane.List, &TShortcutListView::OnDblClick, this,
            &TShortcutController::OpenSelectedShortcut);
}

TShortcutController::~TShortcutController() = default;

void TShortcutController::CreateActions() {
    struct TCommand {
        QAction** Field;
        const char* Name;
        QString Text;
        QString Tip;
        QKeySequence Key;
        QToolButton* Button; // the speed button that runs it, whose picture it shows
        const char* Picture;
        void (TShortcutController::*Run)();
    };
    const TCommand commands[] = {
        {&actionAddShortcut, "actionAddShortcut", QStringLiteral("Добавить ярлык…"),
         QStringLiteral("Добавляет ярлык документа в выбранную группу"),
         QKeySequence(Qt::Key_Insert), FPane.AddButton, "doc-add",
         &TShortcutController::AddShortcut},
        {&actionEditShortcut, "actionEditShortcut", QStringLiteral("Редактировать…"),
         QStringLiteral("Изменяет название, путь и примечания выделенного ярлыка"),
         QKeySequence(Qt::Key_F2), FPane.EditButton, "doc-edit",
         &TShortcutController::EditShortcut},
        {&actionDeleteShortcut, "actionDeleteShortcut", QStringLiteral("Удалить"),
         QStringLiteral("Удаляет выделенные ярлыки"), QKeySequence(Qt::Key_Delete),
         FPane.DeleteButton, "doc-del", &TShortcutController::DeleteShortcuts},
        {&actionMoveShortcut, "actionMoveShortcut", QStringLiteral("Переместить…"),
         QStringLiteral("Перемещает выделенные ярлыки в другую группу"),
         QKeySequence(Qt::CTRL | Qt::Key_M), FPane.MoveButton, "doc-move",
         &TShortcutController::MoveShortcuts},
        {&actionDuplicateShortcut, "actionDuplicateShortcut", QStringLiteral("Дублировать"),
         QStringLiteral("Добавляет в группу копию выделенного ярлыка"), QKeySequence(), nullptr,
         nullptr, &TShortcutController::DuplicateShortcut},
        {&actionOpenShortcut, "actionOpenShortcut", QStringLiteral("Открыть"),
         QStringLiteral("Открывает документы выделенных ярлыков"), QKeySequence(Qt::Key_Return),
         nullptr, nullptr, &TShortcutController::OpenShortcuts},
        {&actionOpenWithOther, "actionOpenWithOther", QStringLiteral("Другое приложение…"),
         QStringLiteral("Открывает документы программой, выбранной из всех"), QKeySequence(),
         nullptr, nullptr, &TShortcutController::OpenWithOther},
        {&actionShowInFolder, "actionShowInFolder", QStringLiteral("Открыть папку с файлом"),
         QStringLiteral("Показывает файл ярлыка в его папке"), QKeySequence(), nullptr, nullptr,
         &TShortcutController::ShowInFolder},
        {&actionCopyPath, "actionCopyPath", QStringLiteral("Копировать путь"),
         QStringLiteral("Копирует пути выделенных ярлыков"), QKeySequence(), nullptr, nullptr,
         &TShortcutController::CopyPaths},
    };
    for (const TCommand& c : commands) {
        auto* action = new QAction(c.Text, this);
        action->setObjectName(QString::fromLatin1(c.Name));
        action->setStatusTip(c.Tip);
        if (!c.Key.isEmpty())
            action->setShortcut(c.Key);
        connect(action, &QAction::triggered, this, c.Run);
        if (c.Button) {
            // the button keeps its own look: it runs the action and follows its enabled state
            QToolButton* button = c.Button;
            ShowButtonPicture(action, button, c.Picture);
            connect(button, &QToolButton::clicked, action, &QAction::trigger);
            connect(action, &QAction::enabledChanged, button, &QToolButton::setEnabled);
        }
        *c.Field = action;
    }
    actionOpenShortcut->setShortcuts({QKeySequence(Qt::Key_Enter), QKeySequence(Qt::Key_Return)});
    actionCopyPath->setIcon(QIcon::fromTheme(QStringLiteral("edit-copy")));
    // Ins and Del work anywhere in the window (the find field included); F2 and Ctrl+M are the
    // group's in the tree pane and the shortcut's in this one; Enter opens in the list only.
    for (QAction* action : {actionAddShortcut, actionDeleteShortcut})
        FPane.Window->addAction(action);
    for (QAction* action : {actionEditShortcut, actionMoveShortcut}) {
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        FPane.Pane->addAction(action);
    }
    actionOpenShortcut->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    FPane.List->addAction(actionOpenShortcut);

    // the four view styles, one at a time; Ctrl+1 … Ctrl+4 anywhere in the window
    FViewStyles = new QActionGroup(this);
    FViewStyles->setObjectName(QStringLiteral("ViewStyles"));
    FViewStyles->setExclusive(true);
    const char* const names[] = {"actionViewLargeIcons", "actionViewSmallIcons", "actionViewList",
                                 "actionViewTable"};
    const char* const pictures[] = {"view-large", "view-small", "view-list", "view-report"};
    const QString texts[] = {QStringLiteral("Крупные значки"), QStringLiteral("Мелкие значки"),
                             QStringLiteral("Список"), QStringLiteral("Таблица")};
    for (int i = 0; i < 4; ++i) {
        QToolButton* button = FPane.ViewButtons[i];
        auto* action = new QAction(texts[i], FViewStyles);
        action->setObjectName(QString::fromLatin1(names[i]));
        action->setStatusTip(QStringLiteral("Список показывает ярлыки так: ") + texts[i].toLower());
        action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)));
        action->setCheckable(true);
        action->setChecked(button->isChecked());
        ShowButtonPicture(action, button, pictures[i]);
        connect(action, &QAction::triggered, this, [this, i] { ShowViewStyle(i); });
        connect(button, &QToolButton::clicked, action, &QAction::trigger);
        // a screen reader's toggle of a view button checks it without a click
        connect(button, &QToolButton::toggled, action, [this, action, i](bool on) {
            if (on && FPane.List->Tag != i)
                action->trigger();
        });
        connect(action, &QAction::enabledChanged, button, &QToolButton::setEnabled);
        FPane.Window->addAction(action);
        FViewActions[i] = action;
    }
}

void TShortcutController::AddShortcutMenuItems(QMenu* menu) {
    // Qt keeps one accessible interface for each action, made for the first menu that showed
    // it; the shortcut menu is made anew for every request, and a screen reader would be given
    // the items of a menu that is gone (and say nothing): they are made again for this one.
    for (QAction* action :
         {actionOpenShortcut, actionOpenWithOther, actionShowInFolder, actionCopyPath,
          actionEditShortcut, actionDuplicateShortcut, actionMoveShortcut, actionDeleteShortcut})
        if (QAccessibleInterface* item = QAccessible::queryAccessibleInterface(action))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(item));
    menu->addAction(actionOpenShortcut);
    menu->setDefaultAction(actionOpenShortcut);

    QMenu* with = menu->addMenu(QStringLiteral("Открыть с помощью"));
    with->setObjectName(QStringLiteral("pmOpenWith"));
    const TListItem* first = FPane.List->Selected();
    const QString firstPath = first ? first->SubItems.value(1) : QString();
    for (const TAppChoice& app : FPane.Platform.Shell->AppsFor(firstPath)) {
        with->addAction(app.Icon, app.Name, this,
                        [this, id = app.Id, name = app.Name] { OpenWith(id, name); });
    }
    if (!with->isEmpty())
        with->addSeparator();
    with->addAction(actionOpenWithOther);

    menu->addAction(actionShowInFolder);
    menu->addAction(actionCopyPath);
    menu->addSeparator();
    menu->addAction(actionEditShortcut);
    menu->addAction(actionDuplicateShortcut);
    menu->addAction(actionMoveShortcut);
    menu->addAction(actionDeleteShortcut);
}

void TShortcutController::OpenShortcuts() {
    // taken first: an error box shown while opening must not change what is opened
    const QList<TListItem*> selected = FPane.List->SelectedItems();
    // a broken shortcut's mending changes the list: the items taken are then gone
    const quint64 listed = FList->Changes();
    for (TListItem* item : selected) {
        if (FList->Changes() != listed)
            break;
        OpenShortcut(item);
    }
}

void TShortcutController::OpenSelectedShortcut() {
    if (TListItem* item = FPane.List->Selected())
        OpenShortcut(item);
}

void TShortcutController::OpenShortcut(TListItem* item) {
    const QString path = item->SubItems.value(1);
    const int id = item->StateIndex;
    const TOpenResult result = FPane.Platform.Shell->Open(path, FolderPart(path));
    NoteOpened(id, result);
    // a shortcut the checks found broken: which file is missing, and what can be done
    if (FList->ShortcutMissing(id) && id != UnaddressableId &&
        result == TOpenResult::FileNotFound && FPane.OpenBroken) {
        FPane.OpenBroken({id, item->Caption(), QString(), path});
        return;
    }
    SayOpenFailure(result, path);
}

void TShortcutController::NoteOpened(int id, TOpenResult result) {
    if (result == TOpenResult::Opened && id != UnaddressableId && FPane.NoteOpened)
        FPane.NoteOpened({id});
}

void TShortcutController::SayOpenFailure(TOpenResult result, const QString& path) {
    switch (result) {
    case TOpenResult::NoAssociation:
        FPane.Platform.Messages->Error(
            QStringLiteral("Не найдено программы для открытия файлов такого типа: \"") +
            Extension(path) + QStringLiteral("\""));
        break;
    case TOpenResult::FileNotFound:
        FPane.Platform.Messages->Error(QStringLiteral("Файл не найден."));
        break;
    case TOpenResult::Opened:
    case TOpenResult::Failed:
        break;
    }
}

void TShortcutController::OpenWith(const QString& appId, const QString& appName) {
    QVector<QPair<int, QString>> selected; // taken first: a box shown may change the list
    for (const TListItem* item : FPane.List->SelectedItems())
        selected.append({item->StateIndex, item->SubItems.value(1)});
    for (const auto& [id, path] : selected) {
        const TOpenResult result = FPane.Platform.Shell->OpenWith(appId, path, FolderOf(path));
        NoteOpened(id, result);
        switch (result) {
        case TOpenResult::Opened:
            break;
        case TOpenResult::FileNotFound:
            FPane.Platform.Messages->Error(QStringLiteral("Файл не найден: \"%1\".").arg(path));
            break;
        case TOpenResult::NoAssociation:
        case TOpenResult::Failed:
            FPane.Platform.Messages->Error(
                QStringLiteral("Не удалось открыть файл \"%1\" программой \"%2\".")
                    .arg(path, appName));
            break;
        }
    }
}

void TShortcutController::OpenWithOther() {
    TfmOpenWith dialog(FPane.Platform.Shell->AllApps(), FPane.Window);
    if (dialog.exec() != QDialog::Accepted || dialog.ChosenId().isEmpty())
        return;
    OpenWith(dialog.ChosenId(), dialog.ChosenName());
}

void TShortcutController::ShowInFolder() {
    const TListItem* item = FPane.List->Selected();
    if (!item)
        return;
    const QString path = item->SubItems.value(1);
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        FPane.Platform.Messages->Error(QStringLiteral("Файл не найден."));
        return;
    }
    FPane.Platform.Shell->ShowInFolder(QFileInfo(path).absoluteFilePath(), FolderOf(path));
}

void TShortcutController::CopyPaths() {
    const QStringList paths = FList->SelectedPaths();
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

void TShortcutController::ShowViewStyle(int style) {
    if (style < 0 || style > 3)
        return;
    FPane.List->Tag = style;
    ApplyViewStyle();
}

void TShortcutController::ApplyViewStyle() {
    const int style = FPane.List->Tag;
    if (style < 0 || style > 3)
        return;
    FPane.List->SetViewStyle(TViewStyle(style));
    // Exactly one view button is down, whether or not the buttons share an exclusive group.
    FViewActions[style]->setChecked(true);
    FPane.ViewButtons[style]->setChecked(true);
    for (int i = 0; i < 4; ++i)
        if (i != style)
            FPane.ViewButtons[i]->setChecked(false);
}
