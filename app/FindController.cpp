// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/FindController.h"
#include "app/ShortcutIndex.h"
#include "controls/GroupPaths.h"
#include "controls/ImageList.h"
#include "controls/ListView.h"
#include "controls/Palette.h"
#include "controls/ShownText.h"
#include "controls/StatusBar.h"
#include "controls/Tree.h"
#include "core/Catalogue.h"
#include "platform/Platform.h"
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>

namespace {

// The shortcuts one slice of a search looks at: a few milliseconds of work.
constexpr int FindSlice = 8192;

// The most matches the list shows: a query of one letter in a big catalogue matches most of it,
// and the list of those would cost each keystroke far more than the search; the status bar
// says how many there are.
constexpr int ShownMatches = 500;

Qt::KeyboardModifiers Held(const QKeyEvent* e) {
    // the keypad flag says where the key is, not which modifiers are held
    return e->modifiers() & ~Qt::KeypadModifier;
}
bool IsUndoKey(const QKeyEvent* e) {
    return e->key() == Qt::Key_Z && Held(e) == Qt::ControlModifier;
}
bool IsRedoKey(const QKeyEvent* e) {
    return (e->key() == Qt::Key_Y && Held(e) == Qt::ControlModifier) ||
           (e->key() == Qt::Key_Z && Held(e) == (Qt::ControlModifier | Qt::ShiftModifier));
}

} // namespace

TFindController::TFindController(const TFindParts& parts, QObject* parent)
    : QObject(parent), F(parts) {
    setObjectName(QStringLiteral("FindController"));
    const QIcon picture(QStringLiteral(":/pictures/find.svg"));
    FFind = new QAction(QStringLiteral("Найти…"), this);
    FFind->setObjectName(QStringLiteral("actionFind"));
    Palette::SetLegibleIcon(FFind, picture, F.Window);
    FFind->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    FFind->setShortcutContext(Qt::WindowShortcut);
    FFind->setStatusTip(QStringLiteral("Найти ярлыки во всём каталоге по названию, примечаниям "
                                       "или пути"));
    connect(FFind, &QAction::triggered, this, &TFindController::StartFind);
    F.Window->addAction(FFind);

    // Esc ends finding only while the field is shown; otherwise the key is the focused
    // control's
    FEndFind = new QAction(QStringLiteral("Закончить поиск"), this);
    FEndFind->setObjectName(QStringLiteral("actionEndFind"));
    FEndFind->setShortcut(QKeySequence(Qt::Key_Escape));
    FEndFind->setShortcutContext(Qt::WindowShortcut);
    FEndFind->setStatusTip(QStringLiteral("Закончить поиск и вернуться к узлу"));
    FEndFind->setEnabled(false);
    connect(FEndFind, &QAction::triggered, this, &TFindController::EndFind);
    F.Window->addAction(FEndFind);

    connect(F.Button, &QToolButton::clicked, FFind, &QAction::trigger);
    connect(FFind, &QAction::enabledChanged, F.Button, &QWidget::setEnabled);
    F.Field->installEventFilter(this);

    FTyped.setSingleShot(true);
    FTyped.setInterval(0);
    connect(&FTyped, &QTimer::timeout, this, &TFindController::RunFind);
    FStep.setSingleShot(true);
    FStep.setInterval(0);
    connect(&FStep, &QTimer::timeout, this, &TFindController::FindStep);
    connect(F.Field, &QLineEdit::textEdited, this, [this] { FTyped.start(); });
    connect(F.Field, &QLineEdit::textChanged, this, [this] { FTyped.start(); });
    connect(F.Field, &QLineEdit::returnPressed, this, [this] {
        if (!FindActive())
            return;
        TListItem* item = F.List->Selected();
        if (!item && F.List->Count() > 0)
            item = F.List->Item(0);
        if (item)
            F.OpenShortcut(item);
    });
    // choosing a group ends finding
    connect(F.Tree, &TGroupTreeView::OnChange, this, [this] {
        if (F.Field->isVisible() && F.Tree->Selected())
            Hide(false);
    });
    // the index is read in the background: the field answers meanwhile, its matches follow
    connect(F.Index, &TShortcutIndex::Arrived, this, [this] {
        FWaiting = false;
        FWords.clear();
        FPositions.clear();
        RunFind();
    });
    connect(F.Index, &TShortcutIndex::Failed, this, [this](const QString& message) {
        FWaiting = false;
        if (FindActive())
            F.StatusBar->SetPanelText(0, message);
    });
    connect(F.Index, &TShortcutIndex::Dropped, this, [this] {
        StopFindRun();
        FWords.clear();
        FPositions.clear();
    });
    connect(F.List, &TShortcutListView::OnChange, this, [this] {
        const TListItem* item = F.List->Selected();
        if (FindActive() && item)
            F.InfoCaption->setText(QStringLiteral("Информация — узел: ") +
                                   ShownText::Visible(item->SubItems.value(2)));
    });
}

bool TFindController::FindActive() const {
    return F.Field->isVisible() && !F.Tree->Selected();
}

bool TFindController::FieldKeepsKey(const QKeyEvent* e) {
    // Del, Ctrl+Del and Shift+Del edit the text; the window's other keys edit none
    return e->key() == Qt::Key_Delete;
}

bool TFindController::eventFilter(QObject* watched, QEvent* e) {
    if (watched == F.Field &&
        (e->type() == QEvent::ShortcutOverride || e->type() == QEvent::KeyPress))
        return FieldKey(static_cast<QKeyEvent*>(e));
    return QObject::eventFilter(watched, e);
}

bool TFindController::FieldKey(QKeyEvent* e) {
    // Ctrl+Z and Ctrl+Y (Ctrl+Shift+Z) undo and redo the field's own typing while it has some;
    // once it has none they are the window's keys, which undo and redo the catalogue's changes
    const bool undo = IsUndoKey(e), redo = IsRedoKey(e);
    if (undo || redo) {
        const bool own = undo ? F.Field->isUndoAvailable() : F.Field->isRedoAvailable();
        if (e->type() == QEvent::ShortcutOverride) {
            e->setAccepted(own);
            return true;
        }
        if (!own)
            return false;
        if (undo)
            F.Field->undo();
        else
            F.Field->redo();
        return true;
    }
    if (e->type() == QEvent::KeyPress && e->key() == Qt::Key_Down && Held(e) == Qt::NoModifier) {
        if (QAbstractItemView* view = F.List->ActiveView()) {
            view->setFocus(Qt::TabFocusReason);
            // the first match becomes the current one, selected, when none is
            if (F.List->SelCount() == 0 && view->model() && view->model()->rowCount() > 0)
                view->setCurrentIndex(view->model()->index(0, 0));
        }
        return true;
    }
    return false;
}

void TFindController::StartFind() {
    if (!FindActive()) {
        const TTreeNode* selected = F.Tree->Selected();
        FGroupBefore = selected ? selected->StateIndex : -1;
        F.Field->show();
        FEndFind->setEnabled(true);
        F.List->SetGroupColumn(true);
        F.Tree->clearSelection();
        FWords.clear();
        // shows the matches of the field's text; the catalogue is read only when it changed
        FStarting = true;
        F.FillList();
        FStarting = false;
    }
    F.Field->setFocus(Qt::ShortcutFocusReason);
    F.Field->selectAll();
}

void TFindController::EndFind() {
    Hide(true);
}

void TFindController::Hide(bool backToGroup) {
    FTyped.stop();
    FWaiting = false;
    StopFindRun();
    F.Field->hide();
    FEndFind->setEnabled(false);
    F.List->SetGroupColumn(false);
    F.StatusBar->SetPanelText(0, QString());
    F.InfoCaption->setText(QStringLiteral("Информация"));
    if (backToGroup) {
        // one fill of the list, for the group selected again
        TTreeNode* node = F.NodeOfGroup(FGroupBefore);
        F.ShowGroup(node ? node : F.Tree->FirstNode());
        F.Tree->setFocus();
    }
}

void TFindController::ReloadFind() {
    FGroups = GroupPaths(F.Tree);
    // the list's table shows every shortcut, for the commands on the matches; the index is read
    // only when the catalogue changed since
    F.Catalogue->ListGroup(RootGroupId);
    // a refill after a command (which may have met another program's changes) reads it again
    if (!FStarting)
        F.Index->MarkStale();
    FWords.clear();
    FPositions.clear();
    StopFindRun();
    // a stale index is read in the background; its matches come when it arrives
    F.Index->Read();
    if (F.Index->Ready())
        F.Index->ReadUsage();
    RunFind();
}

void TFindController::StopFindRun() {
    FStep.stop();
    FRun = TRun();
}

void TFindController::RunFind() {
    if (!FindActive()) {
        StopFindRun();
        return;
    }
    if (!F.Index->Ready()) {
        // the catalogue is being read: the typed words are searched when it arrives
        StopFindRun();
        if (!F.Index->Reading())
            F.Index->Read();
        if (F.Index->Reading() && !FWaiting) {
            // no list of old rows meanwhile: the matches come in its place
            FWaiting = true;
            FPositions.clear();
            FWords.clear();
            ShowFindMatches();
            F.StatusBar->SetPanelText(0, QStringLiteral("Поиск…"));
        }
        return;
    }
    Search::TQuery query = Search::Query(F.Field->text());
    // the same query again: the list shows it, or its search is under way
    if (FRun.Active ? query.Words == FRun.Query.Words
                    : query.Words == FWords && !query.Words.isEmpty())
        return;
    StopFindRun();
    FRun.Active = true;
    // a query that only adds to the one the list shows searches among its matches
    FRun.Among = Search::Narrows(FWords, query.Words);
    if (FRun.Among)
        FRun.Base = FPositions;
    FRun.Query = std::move(query);
    FindStep();
}

void TFindController::FindStep() {
    TRun& run = FRun;
    if (!run.Active)
        return;
    const QStringList& words = run.Query.Words;
    const Search::TIndex& index = F.Index->Text();
    const int total = words.isEmpty() ? 0 : run.Among ? int(run.Base.size()) : index.Count();
    const int count = qMin(FindSlice, total - run.Next);
    if (count > 0) {
        run.Found += run.Among ? index.PositionsAmong(words, run.Base.mid(run.Next, count))
                               : index.MatchPositions(words, run.Next, run.Next + count);
        run.Next += count;
    }
    if (run.Next < total) {
        F.StatusBar->SetPanelText(
            0, QStringLiteral("Поиск… %1 %").arg(qint64(run.Next) * 100 / total));
        FStep.start();
        return;
    }
    FWords = run.Query.Words;
    FCut = run.Query.Cut;
    // among the matches the most often, then the latest opened first; a narrower query keeps
    // that order
    FPositions = run.Among ? std::move(run.Found) : F.Index->Ranked(run.Found);
    StopFindRun();
    ShowFindMatches();
}

void TFindController::ShowFindMatches() {
    TShortcutListView* list = F.List;
    const QSignalBlocker blocker(list);
    list->setUpdatesEnabled(false);
    list->Clear();
    F.LargeImages->Clear();
    F.SmallImages->Clear();
    const bool showIcons = F.ShowIcons();
    const QIcon program(QStringLiteral(":/pictures/ferlax.svg"));
    const int shown = int(qMin<qsizetype>(FPositions.size(), ShownMatches));
    for (int k = 0; k < shown; ++k) {
        const int position = FPositions.at(k);
        const QString path = F.Index->PathAt(position);
        TListItem* item = list->AddItem();
        item->SetCaption(F.Index->NameAt(position));
        item->SubItems = {
            F.Index->NotesAt(position), path,
            FGroups.value(F.Index->GroupAt(position), QStringLiteral("Все документы"))};
        const QIcon icon = showIcons ? F.Shell->AssociatedIcon(path) : program;
        F.LargeImages->Add(icon);
        F.SmallImages->Add(icon);
        item->ImageIndex = F.LargeImages->Count() - 1;
        const qint32 id = F.Index->IdAt(position);
        item->StateIndex = id == UnaddressableId ? -1 : id;
    }
    list->setUpdatesEnabled(true);
    const qsizetype found = FPositions.size();
    QString status = FWords.isEmpty() ? QString()
                     : found > shown
                         ? QStringLiteral("Найдено: %1, показаны первые %2 — уточните запрос")
                               .arg(found)
                               .arg(shown)
                         : QStringLiteral("Найдено: %1").arg(found);
    if (FCut && !FWords.isEmpty())
        status += QStringLiteral(" (запрос сокращён: ищутся первые %1 слов, каждое не длиннее %2 "
                                 "знаков)")
                      .arg(Search::MaxWords)
                      .arg(Search::MaxWordLength);
    F.StatusBar->SetPanelText(0, status);
    F.InfoCaption->setText(QStringLiteral("Информация"));
    F.InfoPath->clear();
    F.InfoNotes->clear();
    F.CheckTargets();
}
