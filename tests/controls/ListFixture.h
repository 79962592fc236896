// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Shortcut lists filled for a test: items added one by one, rows as the refill gives them, and
// the captions the list shows.

#include "controls/ListView.h"
#include "core/ListRows.h"

#include <QStringList>

// Items with the given captions, in that order, each with its position as state index.
inline void Fill(TShortcutListView& list, const QStringList& captions) {
    for (int i = 0; i < captions.size(); ++i) {
        TListItem* item = list.AddItem();
        item->SetCaption(captions[i]);
        item->SubItems << QStringLiteral("notes %1").arg(i) << QStringLiteral("/path/%1").arg(i);
        item->StateIndex = i;
    }
}

inline QStringList Captions(const TShortcutListView& list) {
    QStringList out;
    for (int i = 0; i < list.Count(); ++i)
        out << list.Item(i)->Caption();
    return out;
}

inline TListItem* ByCaption(const TShortcutListView& list, const QString& caption) {
    for (int i = 0; i < list.Count(); ++i)
        if (list.Item(i)->Caption() == caption)
            return list.Item(i);
    return nullptr;
}

// Rows as the refill gives them: state index i, image i, notes "n<i>", path from `paths`.
inline TListRows Rows(const QStringList& captions, const QStringList& paths = {}, int firstId = 0) {
    TListRows rows;
    for (int i = 0; i < captions.size(); ++i) {
        const QByteArray notes = "n" + QByteArray::number(firstId + i);
        const QByteArray path = paths.value(i).toUtf8();
        rows.Append(firstId + i, firstId + i, captions[i].toUtf8(), notes, path);
    }
    return rows;
}
