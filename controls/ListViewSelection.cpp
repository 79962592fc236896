// SPDX-License-Identifier: GPL-3.0-or-later
// The shortcut list's items and its selection, one for its four views: an item's caption,
// selection and place, the selected rows as runs, and what a drag of them carries.
#include "controls/ListModel.h"
#include "controls/ListViewImpl.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <algorithm>

// --- TListItem ---------------------------------------------------------------------------------

void TListItem::SetCaption(const QString& caption) {
    FCaption = caption;
    // An item without a list only stores its caption. In a list the model hears of it first, so
    // that handlers of OnChange find the new caption already known there.
    if (FOwner) {
        FOwner->FImpl->Model->CaptionChanged(this);
        FOwner->EmitChange();
    }
}

bool TListItem::Selected() const {
    // With nothing selected the answer is ready without a Commit.
    if (!FOwner || !FOwner->FImpl->Selection->hasSelection())
        return false;
    TListModel* model = FOwner->FImpl->Model;
    // The row has to be final before IndexOf turns the item into an index, or the selection would
    // be asked about another row.
    model->Commit();
    return FOwner->FImpl->Selection->isSelected(model->IndexOf(this));
}

void TListItem::SetSelected(bool selected) {
    if (!FOwner)
        return;
    TListModel* model = FOwner->FImpl->Model;
    model->Commit();
    const QModelIndex index = model->IndexOf(this);
    if (!index.isValid())
        return;
    // The Rows flag widens the one index to its whole row, which SelectedSpans relies on. Other
    // rows keep their state and the current row does not move.
    FOwner->FImpl->Selection->select(
        index, (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                   QItemSelectionModel::Rows);
}

int TListItem::Index() const {
    // FIndex is only the display position once the model has committed.
    if (FOwner)
        FOwner->FImpl->Model->Commit();
    return FIndex;
}

// --- TShortcutListView -------------------------------------------------------------------------

std::vector<std::pair<int, int>> TShortcutListView::SelectedSpans() const {
    // Callers commit the model first; the spans are row numbers and hold only until the rows next
    // move.
    std::vector<std::pair<int, int>> spans;
    // Rows are selected whole, so a range that starts at column 0 stands for its rows. One that
    // starts further right is skipped.
    for (const QItemSelectionRange& range : FImpl->Selection->selection())
        if (range.isValid() && range.left() == 0)
            spans.emplace_back(range.top(), range.bottom());
    // The merge below compares each span only with the last one kept, which works only in
    // ascending order.
    std::sort(spans.begin(), spans.end());
    // overlapping and touching runs become one
    size_t kept = 0;
    // Merged in place: (0,3), (4,6), (5,5), (9,9) become (0,6), (9,9). The second touches the
    // first, the third lies inside the result, and 9 is beyond 6 + 1. The write position never
    // passes the one being read.
    for (const auto& span : spans) {
        if (kept > 0 && span.first <= spans[kept - 1].second + 1)
            spans[kept - 1].second = std::max(spans[kept - 1].second, span.second);
        else
            spans[kept++] = span;
    }
    spans.resize(kept);
    return spans;
}

QList<int> TShortcutListView::SelectedStateIndexes() const {
    RunPendingFill();
    QList<int> out;
    if (!FImpl->Selection->hasSelection())
        return out;
    FImpl->Model->Commit();
    for (const auto& [first, last] : SelectedSpans())
        for (int r = first; r <= last; ++r)
            out.append(FImpl->Model->IdAt(r));
    return out;
}

QList<TListItem*> TShortcutListView::SelectedItems() const {
    RunPendingFill();
    QList<TListItem*> out;
    if (!FImpl->Selection->hasSelection())
        return out;
    FImpl->Model->Commit();
    // At is called for selected rows only, never for the rest of the list.
    for (const auto& [first, last] : SelectedSpans())
        for (int r = first; r <= last; ++r)
            out.append(FImpl->Model->At(r));
    return out;
}

void TShortcutListView::SelectStateIndexes(const QList<int>& stateIndexes) {
    RunPendingFill();
    if (stateIndexes.isEmpty())
        return;
    TListModel* model = FImpl->Model;
    model->Commit();
    QItemSelection selection;
    // Each run becomes one range in column 0, widened to full rows by the Rows flag. A single
    // select call then sends one selectionChanged however many runs there are.
    for (const auto& [first, last] : model->RunsOfIds(stateIndexes))
        selection.append(QItemSelectionRange(model->index(first, 0), model->index(last, 0)));
    if (!selection.isEmpty())
        FImpl->Selection->select(selection,
                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

bool TShortcutListView::ShowStateIndex(int stateIndex) {
    RunPendingFill();
    TListModel* model = FImpl->Model;
    model->Commit();
    const int row = model->RowOfId(stateIndex);
    // An unknown state index leaves selection, current row and scroll position as they were.
    if (row < 0)
        return false;
    const QModelIndex at = model->index(row, 0);
    FImpl->Selection->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect |
                                              QItemSelectionModel::Rows);
    ActiveView()->scrollTo(at, QAbstractItemView::PositionAtCenter);
    return true;
}

QMimeData* TShortcutListView::SelectionMimeData() const {
    RunPendingFill();
    FImpl->Model->Commit();
    return FImpl->Model->MimeDataOfRows(SelectedSpans());
}

TListItem* TShortcutListView::Selected() const {
    RunPendingFill();
    if (!FImpl->Selection->hasSelection())
        return nullptr;
    FImpl->Model->Commit();
    // The ranges stand in no set order, so the lowest top is searched for: 7 to 9 followed by 2 to
    // 3 gives row 2. This needs neither the sort nor the merge of SelectedSpans.
    int first = -1;
    for (const QItemSelectionRange& range : FImpl->Selection->selection())
        if (range.isValid() && range.left() == 0 && (first < 0 || range.top() < first))
            first = range.top();
    return first >= 0 ? FImpl->Model->At(first) : nullptr;
}

int TShortcutListView::SelCount() const {
    RunPendingFill();
    if (!FImpl->Selection->hasSelection())
        return 0;
    FImpl->Model->Commit();
    int count = 0;
    // Merged spans count no row twice: (0,6) and (9,9) give 7 + 1 = 8.
    for (const auto& [first, last] : SelectedSpans())
        count += last - first + 1;
    return count;
}

void TShortcutListView::ClearSelection() {
    // The current row stays current; only the selection goes. OnChange follows through
    // selectionChanged if anything was selected.
    FImpl->Selection->clearSelection();
}
