// SPDX-License-Identifier: GPL-3.0-or-later
// TfmMain: finding shortcuts in the whole catalogue. Ctrl+F or the find button shows a field
// above the list; as the user types, the list shows every shortcut whose name, notes or path
// holds all the words, with its group. The tree shows no selection meanwhile; the shortcut
// commands work on the matches; Esc or choosing a group ends it. A query is bounded (see
// Search::Query) and a search runs a slice of the catalogue at a time, the window answering in
// between; a newer query replaces the one under way.
#include "app/Main.h"
#include "catalog/Search.h"
#include "catalog/Table.h"
#include "controls/DialogParts.h"
#include "controls/ListView.h"
#include "controls/Palette.h"
#include "controls/ShownText.h"
#include "controls/StatusBar.h"
#include "controls/ToolTip.h"
#include "controls/Tree.h"
#include "shortcuts/ShortcutController.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

struct TfmMain::TFind {
    Search::TIndex Index;
    struct TRow {
        int GroupId;
        QString Name, Notes, Path;
    };
    QVector<TRow> Rows;         // by index position
    QHash<int, QString> Groups; // group ID -> its place in the tree, "Письма / Старые"
    QStringList Words;          // the query the list shows
    bool Cut = false;           // that query is a shortened one (Search::TQuery)
    QVector<int> Positions;     // its matches
    int GroupBefore = -1;       // the group selected when finding began
    QTimer Timer;               // runs the search once the typed keys are in
    // The search under way, a slice of the catalogue at a time with the events handled
    // between: the newest query replaces it.
    struct TRun {
        bool Active = false;
        Search::TQuery Query;
        bool Among = false; // among Base only: the query narrows the one the list shows
        QVector<int> Base;  // those positions
        int Next = 0;       // the first position (or place in Base) not yet looked at
        QVector<int> Found; // the matches so far
    } Run;
    QTimer Step; // the next slice, once the events that came meanwhile are handled
};

namespace {
// The shortcuts one slice of a search looks at: a few milliseconds of work.
constexpr int FindSlice = 8192;
} // namespace

void TfmMain::CreateFind() {
    FFind = std::make_unique<TFind>();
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
    connect(sbFind, &QToolButton::clicked, this, [this] { StartFind(); });

    FFind->Timer.setSingleShot(true);
    FFind->Timer.setInterval(0);
    connect(&FFind->Timer, &QTimer::timeout, this, [this] { RunFind(); });
    FFind->Step.setSingleShot(true);
    FFind->Step.setInterval(0);
    connect(&FFind->Step, &QTimer::timeout, this, [this] { FindStep(); });
    connect(edFind, &QLineEdit::textEdited, this, [this] { FFind->Timer.start(); });
    connect(edFind, &QLineEdit::textChanged, this, [this] { FFind->Timer.start(); });
    connect(edFind, &QLineEdit::returnPressed, this, [this] {
        if (!FindActive())
            return;
        TListItem* item = ListView->Selected();
        if (!item && ListView->Count() > 0)
            item = ListView->Item(0);
        if (item)
            FShortcuts->OpenShortcut(item);
    });
    // choosing a group ends finding
    connect(TreeView, &TGroupTreeView::OnChange, this, [this] {
        if (edFind->isVisible() && TreeView->Selected())
            EndFind(false);
    });
    connect(ListView, &TShortcutListView::OnChange, this, [this] {
        const TListItem* item = ListView->Selected();
        if (FindActive() && item)
            Panel6->setText(QStringLiteral("Информация — узел: ") +
                            ShownText::Visible(item->SubItems.value(2)));
    });
}

bool TfmMain::FindActive() const {
    return edFind && edFind->isVisible() && !TreeView->Selected();
}

bool TfmMain::FindKey(QKeyEvent* e) {
    const Qt::KeyboardModifiers held = e->modifiers() & ~Qt::KeypadModifier;
    if (e->key() == Qt::Key_F && held == Qt::ControlModifier) {
        StartFind();
        return true;
    }
    if (e->key() == Qt::Key_Escape && held == Qt::NoModifier && edFind->isVisible()) {
        EndFind(true);
        return true;
    }
    const bool inField = QApplication::focusWidget() == edFind;
    // Ctrl+Z and Ctrl+Y (Ctrl+Shift+Z) undo and redo the field's own typing while it has some;
    // once it has none they undo and redo the catalogue's changes, as from the list
    const bool undo = e->key() == Qt::Key_Z && held == Qt::ControlModifier;
    const bool redo = (e->key() == Qt::Key_Y && held == Qt::ControlModifier) ||
                      (e->key() == Qt::Key_Z && held == (Qt::ControlModifier | Qt::ShiftModifier));
    if (inField && undo && edFind->isUndoAvailable()) {
        edFind->undo();
        return true;
    }
    if (inField && redo && edFind->isRedoAvailable()) {
        edFind->redo();
        return true;
    }
    if (e->key() == Qt::Key_Down && held == Qt::NoModifier && inField) {
        if (QAbstractItemView* view = ListView->ActiveView()) {
            view->setFocus(Qt::TabFocusReason);
            // the first match becomes the current one, selected, when none is
            if (ListView->SelCount() == 0 && view->model() && view->model()->rowCount() > 0)
                view->setCurrentIndex(view->model()->index(0, 0));
        }
        return true;
    }
    return false;
}

bool TfmMain::FindFieldEdits(const QKeyEvent* e) const {
    // Del, Ctrl+Del and Shift+Del edit the text; the window's other keys edit none
    return e->key() == Qt::Key_Delete;
}

void TfmMain::StartFind() {
    if (!FindActive()) {
        const TTreeNode* selected = TreeView->Selected();
        FFind->GroupBefore = selected ? selected->StateIndex : -1;
        edFind->show();
        ListView->SetGroupColumn(true);
        TreeView->clearSelection();
        FFind->Words.clear();
        LoadDocList(); // reads the catalogue and shows the matches of the field's text
    }
    edFind->setFocus(Qt::ShortcutFocusReason);
    edFind->selectAll();
}

void TfmMain::EndFind(bool backToGroup) {
    FFind->Timer.stop();
    StopFindRun();
    edFind->hide();
    ListView->SetGroupColumn(false);
    StatusBar->SetPanelText(0, QString());
    Panel6->setText(QStringLiteral("Информация"));
    FFind->Index.Clear();
    FFind->Rows.clear();
    if (backToGroup) {
        TTreeNode* node = NodeOfGroup(FFind->GroupBefore);
        TreeView->Select(node ? node : TreeView->FirstNode());
        TreeViewChange(TreeView, TreeView->Selected());
        TreeView->setFocus();
    }
}

// The whole catalogue read again (a command may have changed it), and the matches shown.
void TfmMain::ReloadFind() {
    FFind->Groups.clear();
    for (int i = 1; i < TreeView->NodeCount(); ++i) {
        const TTreeNode* node = TreeView->NodeAt(i);
        QStringList names;
        for (const TTreeNode* n = node; n; n = n->Parent())
            names.prepend(n->Text());
        FFind->Groups.insert(node->StateIndex, names.join(QStringLiteral(" / ")));
    }
    FFind->Index.Clear();
    FFind->Rows.clear();
    taDocs->SetFiltered(false);
    taDocs->First();
    TField& id = taDocs->FieldByName(QStringLiteral("ID"));
    TField& group = taDocs->FieldByName(QStringLiteral("GroupID"));
    TField& name = taDocs->FieldByName(QStringLiteral("Name"));
    TField& notes = taDocs->FieldByName(QStringLiteral("Notes"));
    TField& path = taDocs->FieldByName(QStringLiteral("Path"));
    while (!taDocs->Eof()) {
        TFind::TRow row{group.TryAsInteger().value_or(0), name.AsString(), notes.AsString(),
                        path.AsString()};
        FFind->Index.Add(id.TryAsInteger().value_or(-1), row.Name, row.Notes, row.Path);
        FFind->Rows.append(row);
        taDocs->Next();
    }
    FFind->Words.clear();
    StopFindRun();
    RunFind();
}

bool TfmMain::Searching() const {
    return FFind && FFind->Run.Active;
}

void TfmMain::StopFindRun() {
    FFind->Step.stop();
    FFind->Run = TFind::TRun();
}

void TfmMain::RunFind() {
    if (!FindActive()) {
        StopFindRun();
        return;
    }
    Search::TQuery query = Search::Query(edFind->text());
    // the same query again: the list shows it, or its search is under way
    if (FFind->Run.Active ? query.Words == FFind->Run.Query.Words
                          : query.Words == FFind->Words && !query.Words.isEmpty())
        return;
    StopFindRun();
    TFind::TRun& run = FFind->Run;
    run.Active = true;
    // a query that only adds to the one the list shows searches among its matches
    run.Among = Search::Narrows(FFind->Words, query.Words);
    if (run.Among)
        run.Base = FFind->Positions;
    run.Query = std::move(query);
    FindStep();
}

void TfmMain::FindStep() {
    TFind::TRun& run = FFind->Run;
    if (!run.Active)
        return;
    const QStringList& words = run.Query.Words;
    const int total = words.isEmpty() ? 0 : run.Among ? int(run.Base.size()) : FFind->Index.Count();
    const int count = qMin(FindSlice, total - run.Next);
    if (count > 0) {
        run.Found += run.Among ? FFind->Index.PositionsAmong(words, run.Base.mid(run.Next, count))
                               : FFind->Index.MatchPositions(words, run.Next, run.Next + count);
        run.Next += count;
    }
    if (run.Next < total) {
        StatusBar->SetPanelText(0,
                                QStringLiteral("Поиск… %1 %").arg(qint64(run.Next) * 100 / total));
        FFind->Step.start();
        return;
    }
    FFind->Words = run.Query.Words;
    FFind->Cut = run.Query.Cut;
    FFind->Positions = std::move(run.Found);
    StopFindRun();
    ShowFindMatches();
}

namespace {
// The most matches the list shows: a query of one letter in a big catalogue matches most of it,
// and the list of those would cost each keystroke far more than the search; the status bar
// says how many there are.
constexpr int ShownMatches = 500;
} // namespace

void TfmMain::ShowFindMatches() {
    const QSignalBlocker blocker(ListView);
    ListView->setUpdatesEnabled(false);
    ListView->Clear();
    ImageListLarge.Clear();
    ImageListSmall.Clear();
    IShell& shell = *FPlatform.Shell;
    const QIcon program(QStringLiteral(":/pictures/ferlax.svg"));
    const int shown = int(qMin<qsizetype>(FFind->Positions.size(), ShownMatches));
    for (int k = 0; k < shown; ++k) {
        const int position = FFind->Positions.at(k);
        const TFind::TRow& row = FFind->Rows.at(position);
        TListItem* item = ListView->AddItem();
        item->SetCaption(row.Name);
        item->SubItems = {row.Notes, row.Path,
                          FFind->Groups.value(row.GroupId, QStringLiteral("Все документы"))};
        const QIcon icon = FShowIcon ? shell.AssociatedIcon(row.Path) : program;
        ImageListLarge.Add(icon);
        ImageListSmall.Add(icon);
        item->ImageIndex = ImageListLarge.Count() - 1;
        item->StateIndex = FFind->Index.IdAt(position);
    }
    ListView->setUpdatesEnabled(true);
    const qsizetype found = FFind->Positions.size();
    QString status = FFind->Words.isEmpty() ? QString()
                     : found > shown
                         ? QStringLiteral("Найдено: %1, показаны первые %2 — уточните запрос")
                               .arg(found)
                               .arg(shown)
                         : QStringLiteral("Найдено: %1").arg(found);
    if (FFind->Cut && !FFind->Words.isEmpty())
        status += QStringLiteral(" (запрос сокращён: ищутся первые %1 слов, каждое не длиннее %2 "
                                 "знаков)")
                      .arg(Search::MaxWords)
                      .arg(Search::MaxWordLength);
    StatusBar->SetPanelText(0, status);
    Panel6->setText(QStringLiteral("Информация"));
    lblPath->clear();
    lblNotes->clear();
    FShortcuts->List().CheckListedTargets();
}
