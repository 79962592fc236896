// SPDX-License-Identifier: GPL-3.0-or-later
// The shortcut list: its four views over one model and one selection, the switch between them,
// its rows as the window fills and changes them, and the drops it takes from outside the program.
#include "controls/ListView.h"
#include "controls/DragSource.h"

#include "controls/Accessible.h"
#include "controls/ImageList.h"
#include "controls/ListModel.h"
#include "controls/ListViewImpl.h"

#include <QDropEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QListView>
#include <QMimeData>
#include <QTreeView>
#include <QVBoxLayout>
#include <stdexcept>

const char* const TShortcutListView::ItemsMimeType = "application/x-ferlax-shortcuts";

// --- TShortcutListView -------------------------------------------------------------------------

TShortcutListView::TShortcutListView(QWidget* owner)
    : QWidget(owner), FImpl(std::make_unique<TImpl>()) {
    Accessible::InstallFactory(); // one screen-reader item per shortcut in every view
    FImpl->Model = new TListModel(this);
    FImpl->Model->SetFont(font());
    FImpl->Selection = new QItemSelectionModel(FImpl->Model, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FImpl->Views[0] = ListViewParts::MakeListView(this, TViewStyle::vsIcon);
    FImpl->Views[1] = ListViewParts::MakeListView(this, TViewStyle::vsSmallIcon);
    FImpl->Views[2] = ListViewParts::MakeListView(this, TViewStyle::vsList);
    FImpl->Views[3] = ListViewParts::MakeReportView(this);
    static const char* const names[] = {"ListViewIcon", "ListViewSmallIcon", "ListViewList",
                                        "ListViewReport"};
    for (int i = 0; i < 4; ++i) {
        QAbstractItemView* view = FImpl->Views[size_t(i)];
        view->setObjectName(QString::fromLatin1(names[i]));
        view->setModel(FImpl->Model);
        // setModel gives each view a selection model of its own. It is taken here, before the
        // shared one replaces it, and deleted by hand because the view does not do that. setModel
        // has to come before setSelectionModel, since it would put a fresh private selection in
        // place of the shared one.
        QItemSelectionModel* own = view->selectionModel();
        view->setSelectionModel(FImpl->Selection);
        delete own;
        // Drag and drop events of an item view arrive at its viewport, so the filter sits there
        // and not on the view.
        view->viewport()->installEventFilter(this);
        connect(view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
            if (index.isValid())
                Q_EMIT OnDblClick(this);
        });
        layout->addWidget(view);
        // The view shown first has to agree with the initial Style, vsIcon, because ActiveView
        // goes by Style alone.
        view->setVisible(i == 0);
    }
    setFocusProxy(FImpl->Views[0]);
    QHeaderView* header = static_cast<QTreeView*>(FImpl->Views[3])->header();
    connect(header, &QHeaderView::sectionClicked, this, [this](int section) {
        // The first click on the caption, already sorted ascending by default, keeps it ascending
        // and only brings up the arrow; the second turns it to descending. A click on another
        // column starts ascending again.
        const bool again = section == SortColumn() && FImpl->SortChosen;
        const Qt::SortOrder order =
            again && SortOrder() == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        // Set before SortBy, which reads it to decide whether the header shows an arrow.
        FImpl->SortChosen = true;
        SortBy(section, order);
    });
    UpdateItemSizes();
    // the empty-state text ends with the first row
    connect(FImpl->Model, &QAbstractItemModel::rowsInserted, this,
            [this] { SetEmptyText(QString()); });
    // Both signals lead to EmitChange, so one click that selects a row and makes it current can
    // send OnChange twice. Handlers have to bear the repeat.
    connect(FImpl->Selection, &QItemSelectionModel::selectionChanged, this,
            &TShortcutListView::EmitChange);
    connect(FImpl->Selection, &QItemSelectionModel::currentChanged, this,
            &TShortcutListView::EmitChange);
}

TShortcutListView::~TShortcutListView() {
    // The views go first, while the model and the selection they use still exist.
    for (QAbstractItemView*& view : FImpl->Views) {
        // Deleting a view by hand also takes it out of this widget's children, so the base
        // destructor does not delete it again.
        delete view;
        view = nullptr;
    }
    // The model and the selection are children and die in the base destructor, when FImpl is
    // already gone. Without this cut a late signal of the selection could call EmitChange on a
    // half-destroyed list.
    FImpl->Selection->disconnect(this);
}

// The item sent is that of the current row, which need not be the selected or the changed one; it
// is null when no row is current.
void TShortcutListView::EmitChange() {
    TListItem* item = nullptr;
    const QModelIndex current = FImpl->Selection->currentIndex();
    if (current.isValid() && current.row() < FImpl->Model->rowCount())
        item = FImpl->Model->At(current.row());
    Q_EMIT OnChange(this, item);
}

// Moves the display to another view while keeping focus, selection and the current row in sight. A
// number outside 0 to 3, or the style already shown, changes nothing.
void TShortcutListView::SetViewStyle(TViewStyle style) {
    const int next = int(style);
    if (next < 0 || next > 3 || style == FImpl->Style)
        return;
    // ActiveView goes by Style, so the old view is fetched before Style changes and the new one
    // after. The first call also runs a put-off fill, so the switch works on the filled list.
    QAbstractItemView* old = ActiveView();
    // Asked before the view is hidden, since hiding a widget takes its focus away.
    const bool hadFocus = old->hasFocus();
    FImpl->Style = style;
    FImpl->Model->SetStyle(style);
    QAbstractItemView* view = ActiveView();
    setFocusProxy(view);
    // The view is laid out once, as it shows: its pictures and item sizes are those of its style.
    ListViewParts::LayOutAgain(view);
    view->setVisible(true);
    old->setVisible(false);
    // When the list itself or its window is hidden, setVisible(true) does not make the view
    // visible and no show triggers a layout. It is done here, so that the scrolling below has
    // positions to go by.
    if (!view->isVisible())
        view->doItemsLayout();
    const QModelIndex current = FImpl->Selection->currentIndex();
    // scrollTo needs the place of the current row, so the layout must have got at least that far
    // first.
    if (current.isValid())
        ListViewParts::FinishLayout(view, current.row());
    if (hadFocus)
        view->setFocus();
    if (FImpl->Selection->currentIndex().isValid())
        view->scrollTo(FImpl->Selection->currentIndex());
}

TViewStyle TShortcutListView::ViewStyle() const {
    return FImpl->Style;
}

// Only the pointer is kept and it is read again at each font change, so the image list must live
// until another one or null replaces it. Null leaves the icon size of the view as it was.
void TShortcutListView::SetLargeImages(TImageList* images) {
    FImpl->Large = images;
    FImpl->Model->SetImages(FImpl->Large, FImpl->Small);
    if (images)
        static_cast<QListView*>(FImpl->Views[0])->setIconSize(images->Size());
    UpdateItemSizes();
}

TImageList* TShortcutListView::LargeImages() const {
    return FImpl->Large;
}

TImageList* TShortcutListView::SmallImages() const {
    return FImpl->Small;
}

void TShortcutListView::SetSmallImages(TImageList* images) {
    FImpl->Small = images;
    FImpl->Model->SetImages(FImpl->Large, FImpl->Small);
    // The small pictures serve views 1 to 3 (small icons, list and table); view 0 has the large
    // ones.
    if (images)
        for (int i = 1; i < 4; ++i)
            FImpl->Views[size_t(i)]->setIconSize(images->Size());
    UpdateItemSizes();
}

void TShortcutListView::UpdateItemSizes() {
    const QFontMetrics fm(font());
    auto* icons = static_cast<QListView*>(FImpl->Views[0]);
    QSize grid = ListViewParts::IconGrid(fm);
    // The grid grows, never shrinks, to hold the picture and two caption lines. With 32 by 32
    // pictures and a line spacing of 16 it is at least 56 wide (32 + 24) and 78 high (32 + 14 +
    // 32).
    if (FImpl->Large)
        grid = grid.expandedTo(QSize(FImpl->Large->Size().width() + 24,
                                     FImpl->Large->Size().height() + 14 + 2 * fm.lineSpacing()));
    icons->setGridSize(grid);
    // The cell is 4 pixels smaller than the grid each way, which leaves a gap between neighbours:
    // a grid of 56 by 78 gives cells of 52 by 74.
    FImpl->Model->SetIconCell(grid - QSize(4, 4));
}

TListItem* TShortcutListView::AddItem() {
    // The put-off fill is dropped, not run; otherwise it could later replace the item added here.
    FImpl->PendingFill = nullptr;
    return FImpl->Model->Add();
}

void TShortcutListView::Clear() {
    FImpl->PendingFill = nullptr;
    // Asked first, because afterwards the rows and their selection are gone. OnChange is sent by
    // hand, as a selection model that is reset along with its model emits no selectionChanged.
    const bool hadSelection = FImpl->Selection->hasSelection();
    FImpl->Model->Clear();
    if (hadSelection)
        Q_EMIT OnChange(this, nullptr);
}

void TShortcutListView::SetPendingFill(std::function<void()> fill) {
    FImpl->PendingFill = std::move(fill);
}

void TShortcutListView::RunPendingFill() const {
    if (!FImpl->PendingFill)
        return;
    // The function is moved out and the member emptied before the call, because the fill uses this
    // list: SetRows clears PendingFill, and item functions such as Count would start the fill
    // again. The local copy also keeps the function alive while it runs. A moved-from
    // std::function has no specified state, hence the explicit null.
    const std::function<void()> fill = std::move(FImpl->PendingFill);
    FImpl->PendingFill = nullptr;
    try {
        fill();
    } catch (const std::exception& e) {
        // the list stays empty; the window's next fill tries again
        qWarning("Filling the shortcut list failed: %s", e.what());
    }
}

void TShortcutListView::SetRows(TListRows&& rows) {
    FImpl->PendingFill = nullptr;
    const bool hadSelection = FImpl->Selection->hasSelection();
    // Clearing already sends OnChange through the selection's signals, but with the old rows still
    // in place. The call at the end tells handlers once more, when the new rows are in.
    FImpl->Selection->clear();
    FImpl->Model->SetRows(std::move(rows));
    if (hadSelection)
        Q_EMIT OnChange(this, nullptr);
}

void TShortcutListView::FreeForRefill() {
    FImpl->PendingFill = nullptr;
    const bool hadSelection = FImpl->Selection->hasSelection();
    // The selection is cleared while its rows still exist, before the model frees them.
    FImpl->Selection->clear();
    FImpl->Model->FreeForRefill();
    if (hadSelection)
        Q_EMIT OnChange(this, nullptr);
}

void TShortcutListView::InsertRows(TListRows&& rows) {
    FImpl->Model->InsertRows(std::move(rows));
}

// OnChange follows even when the updated row is not the current one, and it carries the current
// row's item. When no row has the state index, nothing is sent.
bool TShortcutListView::UpdateRow(int stateIndex, int imageIndex, const QString& caption,
                                  const QString& notes, const QString& path) {
    const bool found = FImpl->Model->UpdateRow(stateIndex, imageIndex, caption, notes, path);
    if (found)
        EmitChange();
    return found;
}

int TShortcutListView::RemoveRows(const QList<int>& stateIndexes) {
    const int removed = FImpl->Model->RemoveRows(stateIndexes);
    if (removed > 0)
        EmitChange();
    return removed;
}

QList<int> TShortcutListView::StateIndexes() const {
    // The functions that read rows by position keep this order: the put-off fill first, then
    // Commit, then the reading. Rows looked up earlier could be missing or stand elsewhere.
    RunPendingFill();
    FImpl->Model->Commit();
    QList<int> out;
    out.reserve(FImpl->Model->Count());
    for (int r = 0; r < FImpl->Model->Count(); ++r)
        out.append(FImpl->Model->IdAt(r));
    return out;
}

std::optional<int> TShortcutListView::MaxStateIndex(int except) const {
    RunPendingFill();
    FImpl->Model->Commit();
    return FImpl->Model->MaxId(except);
}

int TShortcutListView::IndexOfStateIndex(int stateIndex) const {
    RunPendingFill();
    FImpl->Model->Commit();
    return FImpl->Model->RowOfId(stateIndex);
}

void TShortcutListView::SortBy(int column, Qt::SortOrder order) {
    FImpl->Model->SortBy(column, order);
    QHeaderView* header = static_cast<QTreeView*>(FImpl->Views[3])->header();
    // A sort set by the program shows no arrow until the user has clicked a header once.
    header->setSortIndicatorShown(FImpl->SortChosen);
    header->setSortIndicator(column, order);
    // Sorting moves the current row, so the view scrolls after it.
    if (FImpl->Selection->currentIndex().isValid())
        ActiveView()->scrollTo(FImpl->Selection->currentIndex());
}

int TShortcutListView::SortColumn() const {
    return FImpl->Model->SortColumn();
}

Qt::SortOrder TShortcutListView::SortOrder() const {
    return FImpl->Model->SortOrder();
}

QList<int> TShortcutListView::SetTargetMarks(const QVector<TTargetMark>& marks) {
    FImpl->Model->Commit();
    const QList<qint32> changed = FImpl->Model->SetTargetMarks(marks);
    return QList<int>(changed.begin(), changed.end());
}

bool TShortcutListView::TargetMissing(int stateIndex) const {
    return FImpl->Model->TargetMissing(stateIndex);
}

// The range is cut to the rows there are: with 10 rows, from 8 and count 5 give rows 8 and 9, and
// from -2 and count 5 give rows 0 to 2. A start past the end gives an empty list. The sum of from
// and count must fit in an int.
QVector<QPair<int, QString>> TShortcutListView::RowTargets(int from, int count) const {
    RunPendingFill();
    TListModel* model = FImpl->Model;
    model->Commit();
    QVector<QPair<int, QString>> out;
    const int end = qMin(model->Count(), from + count);
    out.reserve(qMax(0, end - from));
    for (int r = qMax(0, from); r < end; ++r)
        out.append({model->IdAt(r), model->Text(r, 2)});
    return out;
}

QVector<QPair<int, quint32>> TShortcutListView::RowTargetHashes(int from, int count) const {
    RunPendingFill();
    TListModel* model = FImpl->Model;
    model->Commit();
    QVector<QPair<int, quint32>> out;
    // Cut to the existing rows in the same way as in RowTargets, so both functions give the same
    // rows for the same arguments.
    const int end = qMin(model->Count(), from + count);
    out.reserve(qMax(0, end - from));
    for (int r = qMax(0, from); r < end; ++r)
        out.append({model->IdAt(r), model->PathHashAt(r)});
    return out;
}

int TShortcutListView::FirstShownRow() const {
    // The view is taken straight from the array, because ActiveView would run the put-off fill and
    // this question should not start it.
    QAbstractItemView* view = FImpl->Views[size_t(FImpl->Style)];
    if (!view->isVisible())
        return 0;
    // A point just inside the corner finds the top row even when it is partly scrolled away. Where
    // no item lies under it, the answer is 0.
    const QModelIndex top = view->indexAt(QPoint(4, 4));
    return top.isValid() ? top.row() : 0;
}

void TShortcutListView::SetGroupColumn(bool shown) {
    // Read before the model changes, so that a repeated call with the same value neither narrows
    // the columns twice nor restores them.
    const bool was = FImpl->Model->GroupColumn();
    FImpl->Model->SetGroupColumn(shown);
    auto* report = static_cast<QTreeView*>(FImpl->Views[3]);
    QHeaderView* header = report->header();
    // the sort column's section moves with the group's column (or the sort goes back to the
    // caption with it)
    header->setSortIndicator(FImpl->Model->SortColumn(), FImpl->Model->SortOrder());
    if (shown && !was) {
        // "Узел" ends inside the view: the path and then the notes give way, each down to a
        // third of its width
        const int room =
            report->isVisible() ? report->viewport()->width() : width() - 2 * report->frameWidth();
        // How far the right edge of column 3 reaches past the room there is. A hidden table may
        // not have its final size yet, so the room is then reckoned from this widget's width less
        // the frame on both sides.
        int excess = header->sectionPosition(3) + header->sectionSize(3) - room;
        if (excess > 0) {
            FImpl->WidthsBeforeGroup = std::pair(header->sectionSize(1), header->sectionSize(2));
            // Column 2 gives first and column 1 only what is still lacking. With an excess of 250
            // and widths of 300 and 150, column 2 gives 200 and keeps 100, then column 1 gives the
            // other 50 and keeps 100. Excess left after both stays, and the table is wider than
            // its room.
            for (int column : {2, 1}) {
                const int size = header->sectionSize(column);
                const int given = qMin(excess, size - size / 3);
                header->resizeSection(column, size - given);
                excess -= given;
            }
        }
    } else if (!shown && was && FImpl->WidthsBeforeGroup) {
        header->resizeSection(1, FImpl->WidthsBeforeGroup->first);
        header->resizeSection(2, FImpl->WidthsBeforeGroup->second);
        // Emptied so that the next showing measures and stores the widths of that time.
        FImpl->WidthsBeforeGroup.reset();
    }
}

void TShortcutListView::SetUseTimes(TUseTimesSource source) {
    FImpl->Model->SetUseTimes(std::move(source));
}

void TShortcutListView::UseTimesChanged(const QVector<qint32>& ids) {
    FImpl->Model->UseTimesChanged(ids);
}

int TShortcutListView::Count() const {
    RunPendingFill();
    return FImpl->Model->Count();
}

TListItem* TShortcutListView::Item(int index) const {
    RunPendingFill();
    FImpl->Model->Commit();
    // Checked after the fill and Commit, so the bounds are those of the filled list. A bad index
    // throws and never reaches the model.
    if (index < 0 || index >= FImpl->Model->Count())
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    return FImpl->Model->At(index);
}

void TShortcutListView::SetEmptyText(const QString& text) {
    if (text == FImpl->EmptyText)
        return;
    // a screen reader hears the text first, then what the view says of itself
    for (size_t i = 0; i < FImpl->Views.size(); ++i) {
        QAbstractItemView* view = FImpl->Views[i];
        // The views' own descriptions are stored only when going from no text to some. On a change
        // from one text to another the view already carries the first, which would be stored as
        // its own and stay for good.
        if (FImpl->EmptyText.isEmpty())
            FImpl->Descriptions[i] = view->accessibleDescription();
        const QString& own = FImpl->Descriptions[i];
        view->setAccessibleDescription(text.isEmpty()  ? own
                                       : own.isEmpty() ? text
                                                       : text + QLatin1Char(' ') + own);
        view->viewport()->update();
    }
    // Set after the loop, since each pass compares with the old text. The updates asked for above
    // only schedule a paint, which then finds the new text.
    FImpl->EmptyText = text;
}

QString TShortcutListView::EmptyText() const {
    return FImpl->EmptyText;
}

QAbstractItemView* TShortcutListView::ActiveView() const {
    // Asking for the view counts as a first use of the list. The fill may itself call this,
    // because PendingFill is empty by the time it runs.
    RunPendingFill();
    return FImpl->Views[size_t(FImpl->Style)];
}

void TShortcutListView::showEvent(QShowEvent* event) {
    // Committed before the views show. The put-off fill is left alone here, so that it does not
    // hold up the window's first paint.
    FImpl->Model->Commit();
    QWidget::showEvent(event);
}

void TShortcutListView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        // The model gets the new font before the item sizes are worked out again from it.
        FImpl->Model->SetFont(font());
        UpdateItemSizes();
    }
    QWidget::changeEvent(event);
}

bool TShortcutListView::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QWidget::eventFilter(watched, event);
    // The enter and move events derive from QDropEvent, so one cast serves all three types.
    auto* drop = static_cast<QDropEvent*>(event);
    // Drags of this program (shortcuts, groups) are never dropped on the list; drops from
    // outside it (files from a file manager) go to whoever handles OnExternalDrop.
    const bool external = DragSource::Of(drop) == nullptr;
    if (!external) {
        // Returning true keeps the event from the view, whose own drop handling would otherwise
        // see it; ignoring it shows the user that nothing can be dropped here.
        drop->ignore();
        return true;
    }
    if (type == QEvent::Drop) {
        // Stays false when no handler is connected, and the drop is then refused. The answer comes
        // back through the reference, so a handler has to be connected directly, not queued.
        bool accepted = false;
        Q_EMIT OnExternalDrop(drop->mimeData(), accepted);
        if (accepted)
            drop->acceptProposedAction();
        else
            drop->ignore();
        return true;
    }
    // While the drag moves, only the presence of URLs is checked. Whether they are really taken is
    // decided at the drop.
    if (drop->mimeData() && drop->mimeData()->hasUrls())
        drop->acceptProposedAction();
    else
        drop->ignore();
    return true;
}
