// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalog/store/Table.h"

// Keeps a data source and its table known to each other: FDataSet and the table's FSources list
// change together, and the links are told after a switch.
TDataSource::~TDataSource() {
    if (FDataSet)
        FDataSet->FSources.removeAll(this);
}

void TDataSource::SetDataSet(TTable* table) {
    if (table == FDataSet)
        return;
    if (FDataSet)
        FDataSet->FSources.removeAll(this);
    FDataSet = table;
    if (FDataSet)
        FDataSet->FSources.append(this);
    // A copy, so that a link added or removed during these calls does not disturb the loop.
    const QVector<TDataLink*> links = FLinks;
    for (TDataLink* link : links)
        link->RecordChanged();
}

void TDataSource::AddLink(TDataLink* link) {
    if (link && !FLinks.contains(link))
        FLinks.append(link);
}

void TDataSource::RemoveLink(TDataLink* link) {
    FLinks.removeAll(link);
}

void TDataSource::DataChanged() {
    if (FDataSet &&
        (FDataSet->State() == TDataSetState::Edit || FDataSet->State() == TDataSetState::Insert))
        FDataSet->FModified = true;
}
