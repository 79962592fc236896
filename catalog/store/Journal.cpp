// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalog/store/Journal.h"

// Looks up a column in a row image and compares values and whole images; an absent image equals
// only another absent one.
QVariant TJournalEntry::Value(const std::optional<TRowImage>& image, const QString& column) const {
    const qsizetype i = Columns.indexOf(column);
    if (!image || i < 0 || i >= image->size())
        return QVariant();
    return image->at(i);
}

bool SameValue(const QVariant& a, const QVariant& b) {
    // Comes before the type test, so two nulls are the same even when their types differ.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a.typeId() == b.typeId() && a == b;
}

bool SameImage(const std::optional<TRowImage>& a, const std::optional<TRowImage>& b) {
    if (!a || !b)
        return !a == !b;
    if (a->size() != b->size())
        return false;
    for (qsizetype i = 0; i < a->size(); ++i)
        if (!SameValue(a->at(i), b->at(i)))
            return false;
    return true;
}
