// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalog/store/ServerChanges.h"
#include <algorithm>
#include <charconv>
#include <limits>

namespace Server {

namespace {
// Turns a write's row IDs into a short text, reads such text back, and gathers what was read until
// someone takes it. ChangePayload packs the IDs into runs, ParseChange checks the text strictly
// and gives a TChange, and TChangeSet::Add merges that into the ID set of the table it names. When
// there are too many rows to name or to hold, the news widens to the whole table, so a change is
// never narrowed.
constexpr std::string_view Head = "ferlax1 ";
// A payload the server takes is below 8000 bytes; the ranges stay well inside it.
constexpr size_t MaxRangesText = 4000;

bool Op(char c) {
    return c == 'i' || c == 'u' || c == 'd';
}

// A positive decimal 32-bit integer, no sign, no leading zero.
std::optional<qint32> Id(std::string_view text) {
    // Ten digits are enough for 2147483647 and always fit the qint64 below.
    if (text.empty() || text.size() > 10 || text.front() == '0')
        return std::nullopt;
    qint64 value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is no digit and accepts a minus, so "12x" fails
    // on end and "-5" on the value.
    if (error != std::errc() || end != text.data() + text.size() || value < 1 ||
        value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(value);
}

std::optional<std::vector<std::pair<qint32, qint32>>> Ranges(std::string_view text) {
    std::vector<std::pair<qint32, qint32>> out;
    while (!text.empty()) {
        const size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        const size_t dash = item.find('-');
        const std::optional<qint32> first = Id(item.substr(0, dash));
        // A lone "7" becomes the run 7 to 7.
        const std::optional<qint32> last =
            dash == std::string_view::npos ? first : Id(item.substr(dash + 1));
        if (!first || !last || *last < *first)
            return std::nullopt;
        out.emplace_back(*first, *last);
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
        if (text.empty())
            return std::nullopt; // a trailing comma
    }
    if (out.empty())
        return std::nullopt;
    return out;
}
} // namespace

std::string ChangePayload(char op, std::vector<qint64> ids, const QString& table) {
    std::sort(ids.begin(), ids.end());
    // A repeat would break a run: 3,3,4 would come out as "3,3-4".
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    std::string ranges;
    // Stops after the first item that passes the bound; the length then tells the code below to
    // write "many". IDs 9,3,10,12,11 give "3,9-12".
    for (size_t i = 0; i < ids.size() && ranges.size() <= MaxRangesText;) {
        size_t j = i;
        while (j + 1 < ids.size() && ids[j + 1] == ids[j] + 1)
            ++j;
        if (!ranges.empty())
            ranges += ',';
        ranges += std::to_string(ids[i]);
        if (j > i)
            ranges += '-' + std::to_string(ids[j]);
        i = j + 1;
    }
    // The empty test comes first because front and back need an element; as the IDs are sorted,
    // these two bound all the others.
    const bool named = !ranges.empty() && ranges.size() <= MaxRangesText && ids.front() > 0 &&
                       ids.back() <= std::numeric_limits<qint32>::max();
    return std::string(Head) + op + ' ' + (named ? ranges : std::string("many")) + ' ' +
           table.toStdString();
}

std::optional<TChange> ParseChange(std::string_view payload) {
    TChange change;
    if (!payload.starts_with(Head)) {
        // what programs before the format sent: the table's name alone
        if (payload.empty() || payload.size() > 256 || payload.find('\0') != std::string_view::npos)
            return std::nullopt;
        change.Table = QString::fromUtf8(payload.data(), qsizetype(payload.size()));
        return change;
    }
    payload.remove_prefix(Head.size());
    if (payload.size() < 2 || !Op(payload[0]) || payload[1] != ' ')
        return std::nullopt;
    change.Op = payload[0];
    payload.remove_prefix(2);
    // Only the first space divides, so the table's name may hold spaces itself.
    const size_t space = payload.find(' ');
    if (space == std::string_view::npos || space + 1 >= payload.size())
        return std::nullopt;
    const std::string_view ids = payload.substr(0, space);
    change.Table =
        QString::fromUtf8(payload.data() + space + 1, qsizetype(payload.size() - space - 1));
    if (ids == "many")
        return change;
    std::optional<std::vector<std::pair<qint32, qint32>>> ranges = Ranges(ids);
    if (!ranges)
        return std::nullopt;
    // Many starts out true, which is why the returns above leave it alone.
    change.Many = false;
    change.Ranges = std::move(*ranges);
    return change;
}

bool TChangeSet::Add(const TChange& change) {
    TRows* rows = change.Table == FShortcutTable ? &FShortcuts
                  : change.Table == FGroupTable  ? &FGroups
                                                 : nullptr;
    if (!rows)
        return false;
    // The whole table already covers any further rows.
    if (rows->Whole)
        return true;
    if (change.Many) {
        rows->Whole = true;
        rows->Ids.clear();
        return true;
    }
    for (const auto& [first, last] : change.Ranges) {
        // a range wider than the bound names too many rows to read one by one
        if (qint64(last) - first >= MaxIds) {
            // 1-500 differs by 499 and is added ID by ID; 1-501 ends here.
            rows->Whole = true;
            rows->Ids.clear();
            return true;
        }
        // The 64-bit counter can step past 2147483647 and end the loop.
        for (qint64 id = first; id <= last; ++id) {
            rows->Ids.insert(qint32(id));
            // Counts distinct IDs over all changes gathered so far, so several small runs can pass
            // the bound together.
            if (rows->Ids.size() > MaxIds) {
                rows->Whole = true;
                rows->Ids.clear();
                return true;
            }
        }
    }
    return true;
}

TChangeSet TChangeSet::Take() {
    // The table names are copied, not moved: this set still needs them to match later changes.
    TChangeSet taken(FGroupTable, FShortcutTable);
    std::swap(taken.FGroups, FGroups);
    std::swap(taken.FShortcuts, FShortcuts);
    return taken;
}

} // namespace Server
