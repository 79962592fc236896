// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the exchange formats: XBEL (also KDE's places), CSV, JSON and GTK bookmark files.
#include "catalog/Exchange.h"
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QSysInfo>
#include <QUrl>
#include <QXmlStreamReader>
#include <algorithm>

namespace Exchange {
namespace {
// Covers the range below the space, DEL and the C1 controls up to 0x9F. Tabs and line breaks count
// too, so a path may not hold them, while TextControl lets them pass in names and notes.
bool IsControl(char16_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// The first control character of a path; -1 when there is none.
qsizetype PathControl(const QString& path) {
    for (qsizetype i = 0; i < path.size(); ++i)
        if (IsControl(path.at(i).unicode()))
            return i;
    return -1;
}

// The first character of a name or notes that XML cannot hold (a control character other than
// a tab or a line break); -1 when there is none.
qsizetype TextControl(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
            return i;
    }
    return -1;
}

const QString ControlInPath = QStringLiteral("the file name holds a control character");

// " holds a control character (\x07)" when the text holds one XML cannot hold, else empty.
QString TextFault(const QString& text) {
    // The result starts with a space so that it can follow a noun directly, as in "the name holds
    // ..."; JsonString cuts that space off with mid(1).
    const qsizetype at = TextControl(text);
    return at < 0 ? QString()
                  : QStringLiteral(" holds a control character (%1)").arg(Visible(text.mid(at, 1)));
}

// Adds a bookmark given by a URI: a file: URI becomes a shortcut, another scheme is counted,
// a file name that cannot be stored is refused with a line naming it.
void AddBookmark(TTree& tree, const QString& uri, const QString* title, const QString& notes,
                 int group) {
    // FilePathOfUri has three outcomes: false means refused, true without isFile means counted as
    // skipped, and true with isFile means a path to store.
    bool isFile = false;
    QString path, error;
    if (!FilePathOfUri(uri, &isFile, &path, &error)) {
        tree.Refused << QStringLiteral("%1: %2").arg(Visible(uri), error);
        return;
    }
    if (!isFile) {
        ++tree.SkippedNonFile;
        return;
    }
    // A null title pointer means the source gave none, and the file name stands in. An empty title
    // that was given is kept, since Parse renames only groups.
    tree.Shortcuts.append({title ? *title : FileNamePart(path), path, notes, group});
}

TTree ParseXbel(const QByteArray& data) {
    TTree tree;
    QXmlStreamReader xml(data);
    // Nothing is ever fetched; entity declarations are refused below, so no expansion happens.
    xml.setEntityResolver(nullptr);
    // Holds indexes into tree.Groups; the last one is the parent of whatever starts next. Each
    // folder start pushes one and its end tag pops it.
    QVector<int> folders; // open folders, innermost last
    bool root = false;
    // Always throws, and the code after each call relies on that. The position is the reader's
    // current one, so call it before reading on.
    auto fail = [&](const QString& what) {
        throw EExchangeError(QStringLiteral("not a valid XBEL file: line %1, column %2: %3")
                                 .arg(xml.lineNumber())
                                 .arg(xml.columnNumber())
                                 .arg(what));
    };
    // An element nested inside the text is an error. On success the reader stands on the closing
    // tag, so the main loop does not meet that tag again.
    auto readText = [&] {
        const QString text = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (xml.hasError())
            fail(xml.errorString());
        return text;
    };
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::DTD) {
            // A bare <!DOCTYPE xbel> (KDE writes one) is harmless; declarations of entities or
            // anything else are not accepted, nor a DTD outside the file: it is never read, so
            // an entity it might declare could not be told from an undefined one.
            if (!xml.entityDeclarations().isEmpty() || !xml.notationDeclarations().isEmpty() ||
                xml.text().contains(QLatin1Char('[')) || !xml.dtdSystemId().isEmpty() ||
                !xml.dtdPublicId().isEmpty())
                fail(QStringLiteral("document type declarations are not accepted"));
            continue;
        }
        // Titles, bookmarks and unknown elements are consumed whole where they start, so a plain
        // folder end seen here belongs to the last folder pushed and the list cannot be empty.
        if (token == QXmlStreamReader::EndElement) {
            if (xml.name() == QLatin1String("folder") && xml.namespaceUri().isEmpty())
                folders.removeLast();
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const bool plain = xml.namespaceUri().isEmpty();
        const auto name = xml.name();
        // The first element decides: it must be xbel without a namespace. Later start tags are its
        // contents.
        if (!root) {
            if (!plain || name != QLatin1String("xbel"))
                fail(QStringLiteral("the document is not <xbel>"));
            root = true;
            continue;
        }
        const int parent = folders.isEmpty() ? -1 : folders.last();
        if (plain && name == QLatin1String("folder")) {
            // Tested before the push: with 500 folders open, one more would be level 501.
            if (folders.size() >= MaxDepth)
                fail(QStringLiteral("folders nested deeper than %1 levels").arg(MaxDepth));
            // The null name marks a folder whose title has not been read yet. The test for title
            // below relies on it: once text is stored, a second title in the same folder falls to
            // the last branch and is skipped.
            tree.Groups.append({QString(), parent});
            folders << int(tree.Groups.size() - 1);
        } else if (plain && name == QLatin1String("title") && parent >= 0 &&
                   tree.Groups[parent].Name.isNull()) {
            tree.Groups[parent].Name = readText();
        } else if (plain && name == QLatin1String("bookmark")) {
            const QString href = xml.attributes().value(QLatin1String("href")).toString();
            QString title, notes;
            bool hasTitle = false;
            // Returns false at the bookmark's own end tag, but also on a parse error, hence the
            // hasError() test after the loop. If title or desc is repeated, the last one wins.
            while (xml.readNextStartElement()) {
                if (xml.namespaceUri().isEmpty() && xml.name() == QLatin1String("title")) {
                    title = readText();
                    hasTitle = true;
                } else if (xml.namespaceUri().isEmpty() && xml.name() == QLatin1String("desc")) {
                    notes = readText();
                } else {
                    // Without this the loop would descend into the unknown element and could take
                    // a title inside it for the bookmark's own.
                    xml.skipCurrentElement();
                }
            }
            if (xml.hasError())
                fail(xml.errorString());
            AddBookmark(tree, href, hasTitle ? &title : nullptr, notes, parent);
        } else {
            xml.skipCurrentElement(); // info, metadata, separators, aliases, the xbel title
        }
    }
    // The loop also ends when the reader meets an error, so a truncated document would otherwise
    // pass as a complete, shorter tree.
    if (xml.hasError())
        fail(xml.errorString());
    return tree;
}

QString DecodeUtf8(const QByteArray& data) {
    // Stateless makes a multi-byte sequence cut off at the end of the data an error, instead of
    // holding it back for a next piece that never comes.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(data);
    if (utf8.hasError())
        throw EExchangeError(QStringLiteral("the file is not UTF-8 text"));
    // A byte order mark left in the text would become part of the first CSV header cell or the
    // first GTK URI, and neither would be recognised.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

// Line is where the record starts. Quoted fields may span several lines, so it cannot be worked
// out from the record's position in the list.
struct TCsvRecord {
    int Line;
    QStringList Fields;
};

// RFC 4180: fields separated by commas, records by CRLF (a bare LF is taken too); a quoted
// field may hold commas, line breaks and doubled quotes.
QVector<TCsvRecord> ReadCsvRecords(const QString& text) {
    // A single pass with i as the cursor. Each field ends with i on a comma, a line end or the end
    // of the text, and the code after it decides whether the record goes on.
    QVector<TCsvRecord> records;
    int line = 1;
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto fail = [&](const QString& what) {
        throw EExchangeError(
            QStringLiteral("not a valid CSV file: line %1: %2").arg(line).arg(what));
    };
    while (i < n) {
        TCsvRecord record{line, {}};
        for (;;) {
            QString field;
            if (i < n && text.at(i) == QLatin1Char('"')) {
                ++i;
                for (;;) {
                    if (i >= n)
                        fail(QStringLiteral("a quoted field is not closed"));
                    const QChar c = text.at(i++);
                    // A quote is either half of a doubled one or the end of the field. For "a""b"
                    // the second quote is followed by a third, so one quote is added and both are
                    // passed; the last has no partner, and the field is a"b.
                    if (c == QLatin1Char('"')) {
                        if (i < n && text.at(i) == QLatin1Char('"')) {
                            field += c;
                            ++i;
                            continue;
                        }
                        break;
                    }
                    // Counting line breaks inside quotes keeps the numbers in later messages in
                    // step with the file.
                    if (c == QLatin1Char('\n'))
                        ++line;
                    field += c;
                }
                // Only a separator or the end of the text may follow the closing quote, so "a"b is
                // refused rather than joined to ab.
                if (i < n && text.at(i) != QLatin1Char(',') && text.at(i) != QLatin1Char('\r') &&
                    text.at(i) != QLatin1Char('\n'))
                    fail(QStringLiteral("text after a closing quote"));
            } else {
                while (i < n && text.at(i) != QLatin1Char(',') && text.at(i) != QLatin1Char('\r') &&
                       text.at(i) != QLatin1Char('\n')) {
                    if (text.at(i) == QLatin1Char('"'))
                        fail(QStringLiteral("a quote inside an unquoted field"));
                    field += text.at(i++);
                }
            }
            record.Fields << field;
            // A comma promises another field even at the end of the text: "a," goes round once
            // more with nothing left to read and yields "a" and an empty field.
            if (i < n && text.at(i) == QLatin1Char(',')) {
                ++i;
                continue;
            }
            break;
        }
        // A carriage return must be followed by a line feed or end the text; inside quotes it
        // never gets here.
        if (i < n && text.at(i) == QLatin1Char('\r')) {
            ++i;
            if (i < n && text.at(i) != QLatin1Char('\n'))
                fail(QStringLiteral("a carriage return outside quotes"));
        }
        if (i < n && text.at(i) == QLatin1Char('\n'))
            ++i;
        // The line break closing the last record does not start a new one, because the outer loop
        // ends. A blank line in between gives a record with one empty field, which ParseCsv
        // refuses for its column count.
        ++line;
        records << record;
    }
    return records;
}

int CsvNumber(const QString& text, int line, const char* column) {
    bool ok = false;
    const int n = text.toInt(&ok);
    // toInt also reports failure for an empty cell and for a number too large for an int. Zero
    // passes, and the caller decides what it means.
    if (!ok || n < 0)
        throw EExchangeError(QStringLiteral("not a valid CSV file: line %1: %2 \"%3\" is not a "
                                            "number")
                                 .arg(line)
                                 .arg(QLatin1String(column), text));
    return n;
}

// A path field of CSV or JSON: the path as stored; a file: URI is decoded, another URI scheme
// ("scheme://...") is a bookmark of elsewhere and counted.
void AddPathEntry(TTree& tree, const QString& name, const QString& path, const QString& notes,
                  int group) {
    // The two slashes are required, so a path with a mere colon in it, such as "a:b", remains a
    // path.
    static const QRegularExpression uri(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    if (uri.match(path).hasMatch()) {
        // The name is passed even when empty, so the file name does not replace what the row or
        // object says.
        AddBookmark(tree, path, &name, notes, group);
        return;
    }
    if (PathControl(path) >= 0) {
        tree.Refused << QStringLiteral("%1: %2").arg(Visible(path), ControlInPath);
        return;
    }
    tree.Shortcuts.append({name, path, notes, group});
}

TTree ParseCsv(const QByteArray& data) {
    const QVector<TCsvRecord> records = ReadCsvRecords(DecodeUtf8(data));
    const QStringList header{QStringLiteral("kind"),   QStringLiteral("id"),
                             QStringLiteral("parent"), QStringLiteral("name"),
                             QStringLiteral("path"),   QStringLiteral("notes")};
    // The emptiness test must precede records[0]. The count is compared as well as the text, since
    // a single quoted cell holding the whole header would join to the same string.
    if (records.isEmpty() || records[0].Fields.size() != header.size() ||
        records[0]
                .Fields.join(QLatin1Char(','))
                .compare(header.join(QLatin1Char(',')), Qt::CaseInsensitive) != 0)
        throw EExchangeError(QStringLiteral("not a valid CSV file: line 1: the header must be "
                                            "\"%1\"")
                                 .arg(header.join(QLatin1Char(','))));
    TTree tree;
    QHash<int, int> groups; // number in the file -> index
    for (qsizetype r = 1; r < records.size(); ++r) {
        const TCsvRecord& rec = records[r];
        // A copy, because the cells are changed below. One apostrophe goes only when a formula
        // character follows: '=1+1 becomes =1+1, ''=x becomes '=x, and 'tis stays as it is.
        QStringList f = rec.Fields;
        // Has to come before any cell is read, as the indexes up to 5 are used unchecked from here
        // on.
        if (f.size() != header.size())
            throw EExchangeError(QStringLiteral("not a valid CSV file: line %1: %2 columns "
                                                "instead of %3")
                                     .arg(rec.Line)
                                     .arg(f.size())
                                     .arg(header.size()));
        // the apostrophe the writer put before a cell a spreadsheet would run
        for (int column : {3, 4, 5})
            if (f[column].startsWith(QLatin1Char('\'')) && FormulaLike(f[column]))
                f[column].remove(0, 1);
        // The path is left out on purpose: AddPathEntry refuses a bad path for its own shortcut,
        // while a bad name or bad notes stop the whole file.
        for (auto [column, what] : {std::pair{3, "the name"}, std::pair{5, "the notes"}}) {
            const QString fault = TextFault(f[column]);
            if (!fault.isEmpty())
                throw EExchangeError(QStringLiteral("not a valid CSV file: line %1: %2%3")
                                         .arg(rec.Line)
                                         .arg(QLatin1String(what), fault));
        }
        const int parentNumber = CsvNumber(f[2], rec.Line, "parent");
        // -1 is the top level, so an unknown number needs a value of its own, -2. Only groups of
        // earlier lines are in the map, which rules out cycles and a group that names itself as
        // parent.
        const int parent = parentNumber == 0 ? -1 : groups.value(parentNumber, -2);
        if (parent == -2)
            throw EExchangeError(QStringLiteral("not a valid CSV file: line %1: group %2 is not "
                                                "on an earlier line")
                                     .arg(rec.Line)
                                     .arg(parentNumber));
        if (f[0].compare(QLatin1String("group"), Qt::CaseInsensitive) == 0) {
            const int number = CsvNumber(f[1], rec.Line, "id");
            if (number == 0 || groups.contains(number))
                throw EExchangeError(QStringLiteral("not a valid CSV file: line %1: group number "
                                                    "%2 is 0 or used twice")
                                         .arg(rec.Line)
                                         .arg(number));
            // Counts the ancestors: with 499 the new group is at level 500 and passes, with 500 it
            // throws. The walk ends because each parent has a lower index than its child.
            int depth = 0;
            for (int p = parent; p >= 0; p = tree.Groups[p].Parent)
                if (++depth >= MaxDepth)
                    throw EExchangeError(QStringLiteral("not a valid CSV file: line %1: groups "
                                                        "nested deeper than %2 levels")
                                             .arg(rec.Line)
                                             .arg(MaxDepth));
            tree.Groups.append({f[3], parent});
            groups.insert(number, int(tree.Groups.size() - 1));
        } else if (f[0].compare(QLatin1String("shortcut"), Qt::CaseInsensitive) == 0) {
            // The id cell of a shortcut is not read, so whatever stands there causes no error.
            AddPathEntry(tree, f[3], f[4], f[5], parent);
        } else {
            throw EExchangeError(QStringLiteral("not a valid CSV file: line %1: kind \"%2\" is "
                                                "neither group nor shortcut")
                                     .arg(rec.Line)
                                     .arg(f[0]));
        }
    }
    return tree;
}

// where is a path into the document, which gives messages such as "$.groups[0].name is not a
// string".
[[noreturn]] void JsonShape(const QString& where, const QString& what) {
    throw EExchangeError(QStringLiteral("not a catalogue in JSON: %1 %2").arg(where, what));
}

QString JsonString(const QJsonObject& o, const char* key, const QString& where, bool required) {
    const QJsonValue v = o.value(QLatin1String(key));
    // Optional means the key may be absent, which gives a null string. A key that is present with
    // null or a number is still refused below.
    if (v.isUndefined() && !required)
        return QString();
    if (!v.isString())
        JsonShape(where + QLatin1Char('.') + QLatin1String(key), QStringLiteral("is not a string"));
    const QString text = v.toString();
    // Control characters in a path are left to AddPathEntry, which refuses that one shortcut and
    // not the whole file.
    if (qstrcmp(key, "path") != 0) {
        const QString fault = TextFault(text);
        if (!fault.isEmpty())
            JsonShape(where + QLatin1Char('.') + QLatin1String(key), fault.mid(1));
    }
    return text;
}

// Adds the contents of one object to the flat lists and calls itself for each group in it. group
// is the object's own index in tree.Groups, -1 for the document, and depth is its level, 0 for the
// document.
void JsonNode(TTree& tree, const QJsonObject& o, int group, const QString& where, int depth) {
    if (depth > MaxDepth)
        JsonShape(where, QStringLiteral("is nested deeper than %1 levels").arg(MaxDepth));
    // toArray() gives an empty array for a value of another type, so without this check such
    // contents would vanish without a message.
    for (const char* key : {"groups", "shortcuts"}) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isUndefined() && !v.isArray())
            JsonShape(where + QLatin1Char('.') + QLatin1String(key),
                      QStringLiteral("is not an array"));
    }
    const QJsonArray shortcuts = o.value(QLatin1String("shortcuts")).toArray();
    for (qsizetype i = 0; i < shortcuts.size(); ++i) {
        const QString at = QStringLiteral("%1.shortcuts[%2]").arg(where).arg(i);
        if (!shortcuts[i].isObject())
            JsonShape(at, QStringLiteral("is not an object"));
        const QJsonObject s = shortcuts[i].toObject();
        const QString path = JsonString(s, "path", at, true);
        QString name = JsonString(s, "name", at, false);
        // Tests for the key and not for an empty string: a name given as "" is kept, while a
        // missing one is taken from the path, "a.txt" for "/home/u/a.txt".
        if (!s.contains(QLatin1String("name")))
            name = FileNamePart(path);
        AddPathEntry(tree, name, path, JsonString(s, "notes", at, false), group);
    }
    const QJsonArray groups = o.value(QLatin1String("groups")).toArray();
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const QString at = QStringLiteral("%1.groups[%2]").arg(where).arg(i);
        if (!groups[i].isObject())
            JsonShape(at, QStringLiteral("is not an object"));
        const QJsonObject g = groups[i].toObject();
        // The group is appended before its contents are read, so parents come first in the list.
        // The recursion gets an index because further appends may move the entries, which would
        // break a reference.
        tree.Groups.append({JsonString(g, "name", at, true), group});
        JsonNode(tree, g, int(tree.Groups.size() - 1), at, depth + 1);
    }
}

TTree ParseJson(const QByteArray& data) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError)
        throw EExchangeError(QStringLiteral("not valid JSON: %1 at byte %2")
                                 .arg(error.errorString())
                                 .arg(error.offset));
    if (!doc.isObject())
        JsonShape(QStringLiteral("the document"), QStringLiteral("is not an object"));
    const QJsonObject root = doc.object();
    // Without either key, any unrelated JSON object would pass as an empty catalogue.
    if (!root.contains(QLatin1String("groups")) && !root.contains(QLatin1String("shortcuts")))
        JsonShape(QStringLiteral("the document"), QStringLiteral("has no groups or shortcuts"));
    TTree tree;
    JsonNode(tree, root, -1, QStringLiteral("$"), 0);
    return tree;
}

TTree ParseGtk(const QByteArray& data) {
    const QString text = DecodeUtf8(data);
    TTree tree;
    int line = 0;
    // The rows are views into text, which must outlive the loop. Empty rows are kept by split, so
    // line counts them and messages give the file's own line number.
    for (QStringView row : QStringView(text).split(QLatin1Char('\n'))) {
        ++line;
        if (row.endsWith(QLatin1Char('\r')))
            row.chop(1);
        if (row.trimmed().isEmpty())
            continue;
        const qsizetype space = row.indexOf(QLatin1Char(' '));
        const QString uri = (space < 0 ? row : row.left(space)).toString();
        if (!uri.contains(QLatin1Char(':')))
            throw EExchangeError(
                QStringLiteral("not a GTK bookmark file: line %1 does not start with a URI")
                    .arg(line));
        const QString label = space < 0 ? QString() : row.mid(space + 1).toString();
        const QString fault = TextFault(label);
        if (!fault.isEmpty())
            throw EExchangeError(QStringLiteral("not a GTK bookmark file: line %1: the label%2")
                                     .arg(line)
                                     .arg(fault));
        // With no label, or nothing after the space, the shortcut is named after its file. The
        // format has no groups, so each entry goes to the top.
        AddBookmark(tree, uri, label.isEmpty() ? nullptr : &label, QString(), -1);
    }
    return tree;
}

TTree ParseFormat(const QByteArray& data, TFormat format) {
    switch (format) {
    case TFormat::Xbel:
        return ParseXbel(data);
    case TFormat::Csv:
        return ParseCsv(data);
    case TFormat::Json:
        return ParseJson(data);
    case TFormat::GtkBookmarks:
        return ParseGtk(data);
    }
    // Reached only by a value that is none of the enumerators.
    return TTree();
}
} // namespace

TTree Parse(const QByteArray& data, TFormat format) {
    // Names are filled in after reading, so one rule serves all formats and ParseXbel can use the
    // null name as its mark. all_of is true for an empty string, which covers missing names too.
    TTree tree = ParseFormat(data, format);
    // A group is shown by its name: one with none, or only blanks, gets one.
    for (TGroupEntry& g : tree.Groups)
        if (std::all_of(g.Name.cbegin(), g.Name.cend(),
                        [](QChar c) { return c.unicode() <= 0x20 || c.isSpace(); }))
            g.Name = UnnamedGroup;
    return tree;
}

QString Visible(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        // IsControl ends at 0x9F, so two hexadecimal digits are enough: 0x07 becomes \x07. A
        // backslash already in the text is not doubled, so the result is for reading and cannot be
        // turned back.
        if (IsControl(c.unicode()))
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

bool FormulaLike(const QString& text) {
    qsizetype i = 0;
    // Leading apostrophes are skipped so that a text which already has one survives the round
    // trip: '=a counts as a formula, is written as ''=a, and loses just one when read. A text of
    // apostrophes alone is no formula.
    while (i < text.size() && text.at(i) == QLatin1Char('\''))
        ++i;
    if (i >= text.size())
        return false;
    const char16_t c = text.at(i).unicode();
    return c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r';
}

bool FilePathOfUri(const QString& uri, bool* isFile, QString* path, QString* error) {
    *isFile = false;
    const QUrl url(uri); // tolerant: a hand-written URI may hold a plain space
    // A URI without a scheme also ends here as not a file, and the caller counts it as skipped.
    if (url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0)
        return true;
    if (!url.isValid()) {
        *error = QStringLiteral("not a valid file URI");
        return false;
    }
    const QString host = url.host();
    if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0 &&
        host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) != 0)
        return true; // a file of another machine
    // The fully encoded form is plain ASCII, so toLatin1 loses nothing and the decoding gives the
    // exact bytes: %C3%A9 becomes the two bytes of é, while %E9 becomes one byte that the UTF-8
    // check below refuses.
    const QByteArray raw = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (raw.isEmpty()) {
        *error = QStringLiteral("the URI names no file");
        return false;
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    *path = utf8.decode(raw);
    if (utf8.hasError()) {
        *error = QStringLiteral("the file name is not valid UTF-8, so it cannot be stored");
        return false;
    }
    // Has to follow the decoding, since a control character written as %0A is not visible in the
    // URI. path has been set by now even though the call returns false, so callers must look at
    // the result first.
    if (PathControl(*path) >= 0) {
        *error = ControlInPath;
        return false;
    }
    *isFile = true;
    return true;
}

QString FileNamePart(const QString& path) {
    qsizetype end = path.size();
    // Stopping at 1 keeps the root's own slash, so "/" gives an empty name. "/home/u/Docs/"
    // shrinks from 13 characters to 12, its last slash is at 7, and the name starts at 8.
    while (end > 1 && path.at(end - 1) == QLatin1Char('/'))
        --end;
    const QString trimmed = path.left(end);
    // Without any slash lastIndexOf gives -1, so the name starts at 0 and the whole text is
    // returned.
    return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}
} // namespace Exchange
