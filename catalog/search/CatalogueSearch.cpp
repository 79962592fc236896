// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalog/search/CatalogueSearch.h"
#include "catalog/exchange/Exchange.h"
#include "catalog/search/Search.h"

namespace CatalogueSearch {

// Reads the whole catalogue and builds a fresh index on every call; nothing is kept between
// searches.
TResult Find(const QString& dbDir, const QString& query) {
    const Exchange::TTree tree = Exchange::ReadCatalogue(dbDir);
    // each group's names from the top: its parent's come before it in the tree's lists
    QVector<QStringList> paths(tree.Groups.size());
    for (qsizetype i = 0; i < tree.Groups.size(); ++i) {
        const Exchange::TGroupEntry& g = tree.Groups.at(i);
        // Copies the parent's finished path, then adds the group's own name: with "Работа" at 0
        // and "Письма" at 1 under it, paths[1] becomes {"Работа", "Письма"}. A negative Parent
        // starts a new path at the top.
        paths[i] = g.Parent < 0 ? QStringList() : paths.at(g.Parent);
        paths[i].append(g.Name);
    }
    const auto match = [&](const Exchange::TShortcutEntry& s) {
        return TMatch{s.Id, s.Group < 0 ? QStringList() : paths.at(s.Group), s.Name, s.Path};
    };

    TResult result;
    const Search::TQuery words = Search::Query(query);
    result.Cut = words.Cut;
    // TIndex finds nothing for an empty word list, so the query that matches everything is
    // answered here, without an index.
    if (words.Words.isEmpty()) {
        result.Matches.reserve(tree.Shortcuts.size());
        for (const Exchange::TShortcutEntry& s : tree.Shortcuts)
            result.Matches.append(match(s));
        return result;
    }
    Search::TIndex index;
    index.Reserve(int(tree.Shortcuts.size()));
    // Adding in list order makes an index position equal to the place in tree.Shortcuts, which the
    // lookup below relies on. IDs would not do, since several shortcuts may carry UnaddressableId.
    for (const Exchange::TShortcutEntry& s : tree.Shortcuts)
        index.Add(s.Id, s.Name, s.Notes, s.Path);
    for (int position : index.MatchPositions(words.Words))
        result.Matches.append(match(tree.Shortcuts.at(position)));
    return result;
}

QString GroupText(const QStringList& group) {
    return group.isEmpty() ? QStringLiteral("Все документы") : group.join(QStringLiteral(" / "));
}

} // namespace CatalogueSearch
