// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalog/ferlax-db/FindCommands.h"
#include "catalog/exchange/Exchange.h"
#include "catalog/ferlax-db/ToolArguments.h"
#include "catalog/search/CatalogueSearch.h"
#include "catalog/search/Search.h"
#include "catalog/store/Table.h"
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <optional>

namespace FindCommands {
namespace {
using namespace ToolArguments;

// Turns the command line of find or list into one catalogue search and prints the matches, a
// shortcut a line. Run hands everything to Search, which parses the arguments, resolves the
// folder, asks CatalogueSearch for the matches and passes each to Line for the chosen format. list
// takes the same path with an empty query. The exit status is 0 when something matched, 1 when
// nothing did or the folder is missing, and 2 for a malformed command line.
enum class TFormat { Plain, Tsv, Json };

// A TSV field as one line: backslash, tab, newline and carriage return escaped, so that a
// reader splits the line at its tabs and undoes the four escapes to get the text back.
QString TsvField(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        // The backslash is escaped along with the separators, or a backslash followed by the
        // letter t in the text could not be told from an escaped tab.
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Plain and TSV lines show a question mark for a shortcut whose ID is UnaddressableId; JSON writes
// null there.
QString IdText(qint32 id) {
    return id == UnaddressableId ? QStringLiteral("?") : QString::number(id);
}

QString Line(const CatalogueSearch::TMatch& m, TFormat format) {
    const QString group = CatalogueSearch::GroupText(m.Group);
    if (format == TFormat::Json) {
        QJsonObject o;
        o.insert(QStringLiteral("id"), m.Id == UnaddressableId ? QJsonValue() : QJsonValue(m.Id));
        o.insert(QStringLiteral("group"), QJsonArray::fromStringList(m.Group));
        o.insert(QStringLiteral("name"), m.Name);
        o.insert(QStringLiteral("path"), m.Path);
        // Compact output has no line breaks and JSON escapes those inside strings, so an object
        // stays on one line.
        return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
    }
    const auto field = format == TFormat::Tsv ? TsvField : Exchange::Visible;
    return IdText(m.Id) + QLatin1Char('\t') + field(group) + QLatin1Char('\t') + field(m.Name) +
           QLatin1Char('\t') + field(m.Path);
}

// args and raw run in step: dirAt indexes both, args for messages and raw for the bytes that reach
// the folder.
int Search(const QStringList& args, const QList<QByteArray>& raw) {
    const bool find = args[0] == QLatin1String("find");
    std::optional<TFormat> format;
    int dirAt = -1;
    QStringList words;
    bool options = true;
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        // Only the first "--" is swallowed. Whatever follows is a folder or a word even when it
        // starts with dashes, a second "--" included.
        if (options && a == QLatin1String("--")) {
            options = false;
        } else if (options && a == QLatin1String("--format")) {
            // A repeated --format is refused like one without a value.
            if (i + 1 >= args.size() || format)
                return BadUsage(QStringLiteral("--format needs one of plain, tsv, json"));
            const QString name = args[++i];
            if (name == QLatin1String("plain"))
                format = TFormat::Plain;
            else if (name == QLatin1String("tsv"))
                format = TFormat::Tsv;
            else if (name == QLatin1String("json"))
                format = TFormat::Json;
            else
                return BadUsage(
                    QStringLiteral("unknown format \"%1\"; plain, tsv or json").arg(name));
        } else if (options && a.startsWith(QLatin1String("--"))) {
            return BadUsage(QStringLiteral("unknown option \"%1\"").arg(a));
        } else if (dirAt < 0) {
            dirAt = i;
        } else if (find) {
            words << a;
        } else {
            return BadUsage(QStringLiteral("list needs exactly one folder"));
        }
    }
    if (dirAt < 0)
        return BadUsage(QStringLiteral("%1 needs a folder").arg(args[0]));
    const QString dir = TablesFolder(raw.value(dirAt));
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        return Fail(QStringLiteral("%1: no such folder").arg(args[dirAt]));

    const CatalogueSearch::TResult result =
        CatalogueSearch::Find(dir, words.join(QLatin1Char(' ')));
    // Fail is used only for its line on stderr; its status is dropped, so a shortened query can
    // still end in 0 and stdout holds nothing but results.
    if (result.Cut)
        Fail(QStringLiteral("warning: the query is shortened: the first %1 words are looked for, "
                            "each cut to %2 characters")
                 .arg(Search::MaxWords)
                 .arg(Search::MaxWordLength));
    const TFormat shown = format.value_or(TFormat::Plain);
    if (shown == TFormat::Json) {
        // one array, a shortcut a line: a JSON document and a stream of lines alike
        if (result.Matches.isEmpty())
            Out(QStringLiteral("[]"));
        // Three matches print as "[{..},", "{..}," and "{..}]"; a single match gets both brackets
        // on its one line.
        for (qsizetype i = 0; i < result.Matches.size(); ++i)
            Out((i == 0 ? QStringLiteral("[") : QString()) + Line(result.Matches.at(i), shown) +
                (i + 1 == result.Matches.size() ? QStringLiteral("]") : QStringLiteral(",")));
    } else {
        for (const CatalogueSearch::TMatch& m : result.Matches)
            Out(Line(m, shown));
    }
    return result.Matches.isEmpty() ? 1 : 0;
}
} // namespace

bool Handles(const QString& command) {
    return command == QLatin1String("find") || command == QLatin1String("list");
}

// Call it only for a command Handles accepts: Search reads args[0] unchecked and treats anything
// but find as list.
int Run(const QStringList& args, const QList<QByteArray>& raw) {
    return Search(args, raw);
}
} // namespace FindCommands
