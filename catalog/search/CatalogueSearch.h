// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The shortcuts of a catalogue folder that a query matches, by the window's own rules: the
// matching of its find (Search.h: every word in the name, notes or path, in any order, case
// and ё/е ignored, the query bounded as Search::Query bounds it), the window's order of
// shortcuts, and each shortcut's place in the group tree the window shows (GroupForest.h).

#include <QString>
#include <QStringList>
#include <QVector>

namespace CatalogueSearch {

struct TMatch {
    qint32 Id;         // UnaddressableId when the stored ID is no 32-bit integer
    QStringList Group; // the names of the groups from the top down; empty: no group
    QString Name;
    QString Path;
};

struct TResult {
    QVector<TMatch> Matches;
    bool Cut = false; // the query was shortened (Search::TQuery::Cut)
};

// Every shortcut of the catalogue in dbDir that holds every word of the query; every shortcut
// for a query without words. Throws EDatabaseError when a table cannot be read.
TResult Find(const QString& dbDir, const QString& query);

// The group's place as the window's find shows it: "Работа / Письма", and the root's name
// "Все документы" for a shortcut of no group.
QString GroupText(const QStringList& group);

} // namespace CatalogueSearch
