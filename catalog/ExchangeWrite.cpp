// SPDX-License-Identifier: GPL-3.0-or-later
// Writing the exchange formats: XBEL, CSV and JSON.
#include "catalog/Exchange.h"
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QXmlStreamWriter>

namespace Exchange {
namespace {
// Child groups and shortcuts of every node: index 0 is the top, index i + 1 the group i.
struct TChildren {
    // Both lists are filled in ascending index order, so siblings are written in the order they
    // have in the tree.
    QVector<QVector<int>> Groups;
    QVector<QVector<int>> Shortcuts;
    // The extra slot is for the top. A parent of -1 lands in slot 0, and a parent of 2 lands in
    // slot 3. Parent and Group must therefore lie between -1 and the last group index.
    explicit TChildren(const TTree& tree)
        : Groups(tree.Groups.size() + 1), Shortcuts(tree.Groups.size() + 1) {
        for (int i = 0; i < tree.Groups.size(); ++i)
            Groups[tree.Groups[i].Parent + 1] << i;
        for (int i = 0; i < tree.Shortcuts.size(); ++i)
            Shortcuts[tree.Shortcuts[i].Group + 1] << i;
    }
};

// XML 1.0 cannot hold every character, not even as a reference: those become U+FFFD.
QString XmlText(const QString& text) {
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const char16_t c = out.at(i).unicode();
        // A high surrogate followed by a low one is a single character above U+FFFF. Both halves
        // are kept, and the low half is skipped so that it is not taken for a stray one on the
        // next turn.
        const bool pair =
            QChar::isHighSurrogate(c) && i + 1 < out.size() && out.at(i + 1).isLowSurrogate();
        if (pair) {
            ++i;
            continue;
        }
        // Caught here are control characters other than tab and line breaks, two noncharacters and
        // surrogates without a partner. Each is replaced one for one, so the length and the index
        // stay valid.
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0xFFFE || c == 0xFFFF ||
            QChar::isSurrogate(c))
            out[i] = QChar(0xFFFD);
    }
    return out;
}

// A text element; a carriage return goes as a character reference, which a reader keeps, where a
// literal one would be read as part of a line break.
void WriteTextElement(QXmlStreamWriter& xml, const QString& tag, const QString& text) {
    xml.writeStartElement(tag);
    // "a", a carriage return and "b" split into two parts and come out as a&#13;b. An empty text
    // gives one empty part, hence an element without content.
    const QStringList parts = XmlText(text).split(QLatin1Char('\r'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            xml.writeEntityReference(QStringLiteral("#13"));
        if (!parts[i].isEmpty())
            xml.writeCharacters(parts[i]);
    }
    xml.writeEndElement();
}

// The fully encoded form is plain ASCII, so the Latin-1 conversion loses nothing; a space in the
// path becomes %20.
QString FileUri(const QString& path) {
    return QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded(QUrl::FullyEncoded));
}

// A folder is opened when its parent's frame reaches it and closed when its own frame is popped,
// so start and end elements stay paired at whatever depth the tree has.
QByteArray WriteXbel(const TTree& tree) {
    const TChildren children(tree);
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(1);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("xbel"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    auto bookmarks = [&](int node) {
        for (int s : children.Shortcuts[node]) {
            const TShortcutEntry& e = tree.Shortcuts[s];
            xml.writeStartElement(QStringLiteral("bookmark"));
            xml.writeAttribute(QStringLiteral("href"), FileUri(e.Path));
            WriteTextElement(xml, QStringLiteral("title"), e.Name);
            // Empty notes leave out the desc element altogether.
            if (!e.Notes.isEmpty())
                WriteTextElement(xml, QStringLiteral("desc"), e.Notes);
            xml.writeEndElement();
        }
    };
    // Depth first without recursion: a frame is a node and the next child group to write.
    QVector<std::pair<int, int>> stack{{0, 0}};
    while (!stack.isEmpty()) {
        // These are references into the last frame, so the increment of next below is remembered
        // in the stack for the return to this node.
        auto& [node, next] = stack.last();
        if (next < children.Groups[node].size()) {
            const int g = children.Groups[node][next++];
            xml.writeStartElement(QStringLiteral("folder"));
            WriteTextElement(xml, QStringLiteral("title"), tree.Groups[g].Name);
            // Appending may move the frames in memory and leave node and next dangling. Nothing
            // may use them after this line; the continue binds them afresh to the new frame.
            stack.append({g + 1, 0});
            continue;
        }
        // Reached once all child groups are done, so a folder's shortcuts follow its subfolders.
        bookmarks(node);
        stack.removeLast();
        xml.writeEndElement(); // the folder, or xbel at the end
    }
    xml.writeEndDocument();
    return out;
}

// Quoted; a cell a spreadsheet would run as a formula goes after an apostrophe.
QString CsvField(const QString& text) {
    QString q = FormulaLike(text) ? QLatin1Char('\'') + text : text;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// Ids are group indices plus one, which leaves 0 in the parent column to mean the top. The group
// at index 2 with parent 0 is written as id 3, parent 1.
QByteArray WriteCsv(const TTree& tree) {
    QString out = QStringLiteral("kind,id,parent,name,path,notes\r\n");
    for (int i = 0; i < tree.Groups.size(); ++i)
        out += QStringLiteral("group,%1,%2,%3,,\r\n")
                   .arg(i + 1)
                   .arg(tree.Groups[i].Parent + 1)
                   .arg(CsvField(tree.Groups[i].Name));
    // The three texts go into one arg call, which fills their places in a single pass. Chained
    // calls would take a "%3" inside a name for a placeholder.
    for (const TShortcutEntry& e : tree.Shortcuts)
        out += QStringLiteral("shortcut,,%1,%2,%3,%4\r\n")
                   .arg(e.Group + 1)
                   .arg(CsvField(e.Name), CsvField(e.Path), CsvField(e.Notes));
    return out.toUtf8();
}

QByteArray WriteJson(const TTree& tree) {
    const TChildren children(tree);
    auto shortcuts = [&](int node) {
        QJsonArray list;
        for (int s : children.Shortcuts[node]) {
            const TShortcutEntry& e = tree.Shortcuts[s];
            list.append(QJsonObject{{QStringLiteral("name"), e.Name},
                                    {QStringLiteral("path"), e.Path},
                                    {QStringLiteral("notes"), e.Notes}});
        }
        return list;
    };
    // Children come after their parents: built from the last group back, every group's child
    // objects are ready when it is built.
    QVector<QJsonObject> built(tree.Groups.size());
    // Moves the finished child objects out of built instead of copying whole subtrees. This works
    // because a group has one parent and so is asked for once; its slot is empty afterwards.
    auto groupList = [&](int node) {
        QJsonArray list;
        for (int g : children.Groups[node])
            list.append(std::exchange(built[g], QJsonObject()));
        return list;
    };
    // With A at index 0 and B at index 1 inside A, B is built first, A then takes it, and the root
    // takes A. A child with a lower index than its parent would still be empty when collected.
    for (int g = int(tree.Groups.size()) - 1; g >= 0; --g)
        built[g] = QJsonObject{{QStringLiteral("name"), tree.Groups[g].Name},
                               {QStringLiteral("groups"), groupList(g + 1)},
                               {QStringLiteral("shortcuts"), shortcuts(g + 1)}};
    const QJsonObject root{{QStringLiteral("format"), QStringLiteral("ferlax-catalogue")},
                           {QStringLiteral("version"), 1},
                           {QStringLiteral("groups"), groupList(0)},
                           {QStringLiteral("shortcuts"), shortcuts(0)}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

} // namespace

// Only the last suffix counts, in either case: "list.old.CSV" is CSV. A name with another suffix
// or none throws.
TFormat ExportFormat(const QString& file) {
    const QString suffix = QFileInfo(file).suffix().toLower();
    if (suffix == QLatin1String("xbel") || suffix == QLatin1String("xml"))
        return TFormat::Xbel;
    if (suffix == QLatin1String("csv"))
        return TFormat::Csv;
    if (suffix == QLatin1String("json"))
        return TFormat::Json;
    throw EExchangeError(
        QStringLiteral("%1: the file name must end in .xbel, .xml, .csv or .json").arg(file));
}

// Shares the suffix rule with ExportFormat, but takes a name that fits no suffix as a GTK bookmark
// file, since such a file may have no suffix at all.
TFormat ImportFormat(const QString& file) {
    try {
        return ExportFormat(file);
    } catch (const EExchangeError&) {
        return TFormat::GtkBookmarks;
    }
}

// Only builds the bytes; putting them in a file is left to the caller. A format without a writer
// leaves the switch and ends in the exception.
QByteArray Write(const TTree& tree, TFormat format) {
    switch (format) {
    case TFormat::Xbel:
        return WriteXbel(tree);
    case TFormat::Csv:
        return WriteCsv(tree);
    case TFormat::Json:
        return WriteJson(tree);
    case TFormat::GtkBookmarks:
        break;
    }
    throw EExchangeError(QStringLiteral("GTK bookmark files are read only"));
}
} // namespace Exchange
