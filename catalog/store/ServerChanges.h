// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a change told on the catalogue's notification channel says, and the changes a program
// has yet to show, gathered.
//
// A write names its table, what it did and the rows' IDs:
//     ferlax1 <op> <ids> <table>
// op is i (added), u (changed) or d (deleted); ids is a list of IDs and ranges of IDs
// ("7", "3,9-12"), or "many" when a batch wrote more than a notification carries; the table's
// name is the rest of the payload, as the server names it. Any login can send anything on the
// channel, so a payload is read strictly: anything else is no change of these rows (a bare
// table name, what programs before this format sent, is read as "many" of that table).

#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Server {

// One write's notification: the payload of a change of the rows ids (in any order, repeats
// allowed) of the table; "many" when their ranges would not fit.
std::string ChangePayload(char op, std::vector<qint64> ids, const QString& table);

struct TChange {
    char Op = 0;                                   // 'i', 'u', 'd'; 0 for a bare table name
    bool Many = true;                              // the rows are not named
    std::vector<std::pair<qint32, qint32>> Ranges; // first and last ID of each run
    QString Table;
};
// The payload read; none when it is not one.
std::optional<TChange> ParseChange(std::string_view payload);

// The changes of one catalogue's two tables that wait to be shown: the IDs of each table, or
// "the whole table" once more than MaxIds are named (or a change named none).
class TChangeSet {
public:
    static constexpr int MaxIds = 500;
    TChangeSet(QString groups, QString shortcuts)
        : FGroupTable(std::move(groups)), FShortcutTable(std::move(shortcuts)) {}
    // Takes in the change when it is one of the two tables'; false when it is not.
    bool Add(const TChange& change);
    bool Empty() const {
        return !FGroups.Whole && !FShortcuts.Whole && FGroups.Ids.isEmpty() &&
               FShortcuts.Ids.isEmpty();
    }
    struct TRows {
        bool Whole = false;
        QSet<qint32> Ids;
    };
    const TRows& Groups() const { return FGroups; }
    const TRows& Shortcuts() const { return FShortcuts; }
    // Hands over the changes gathered and starts empty.
    TChangeSet Take();

private:
    QString FGroupTable, FShortcutTable;
    TRows FGroups, FShortcuts;
};

} // namespace Server
