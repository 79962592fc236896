// SPDX-License-Identifier: GPL-3.0-or-later
// Writing the exchange formats: XBEL, CSV and JSON, the groups from the forest held in memory and
// the shortcuts streamed from the table in the order the format writes them, straight into the
// file that replaces the target once it is whole.
#include "catalog/exchange/Exchange.h"
#include "catalog/exchange/ExchangeRows.h"
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QUrl>
#include <QXmlStreamWriter>
#include <cerrno>
#include <cstring>
#include <exception>

namespace Exchange {
namespace {
// XML 1.0 cannot hold every character, not even as a reference: those become U+FFFD.
QString XmlText(const QString& text) {
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const char16_t c = out.at(i).unicode();
        const bool pair =
            QChar::isHighSurrogate(c) && i + 1 < out.size() && out.at(i + 1).isLowSurrogate();
        if (pair) {
            ++i;
            continue;
        }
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
    const QStringList parts = XmlText(text).split(QLatin1Char('\r'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            xml.writeEntityReference(QStringLiteral("#13"));
        if (!parts[i].isEmpty())
            xml.writeCharacters(parts[i]);
    }
    xml.writeEndElement();
}

QString FileUri(const QString& path) {
    return QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded(QUrl::FullyEncoded));
}

// The file being written: bytes gather in a block that goes to the file when it is full.
class TOutput {
public:
    explicit TOutput(const QString& file) : FFile(file), FOut(file) {
        if (!FOut.open(QIODevice::WriteOnly))
            Fail();
        FBlock.reserve(BlockSize + 4096);
    }
    void Append(const QByteArray& bytes) {
        FBlock += bytes;
        if (FBlock.size() >= BlockSize)
            Flush();
    }
    void Append(const char* text) {
        FBlock += text;
        if (FBlock.size() >= BlockSize)
            Flush();
    }
    void Append(char c) { FBlock += c; }
    void Flush() {
        // flushed at once, so that a full disk is told with the system's own reason
        errno = 0;
        if (!FBlock.isEmpty() && (FOut.write(FBlock) != FBlock.size() || !FOut.flush()))
            Fail(errno);
        FBlock.clear();
    }
    void Commit() {
        Flush();
        if (!FOut.commit())
            Fail();
    }
    [[noreturn]] void Fail(int error = 0) {
        throw EExchangeError(QStringLiteral("%1: %2").arg(
            FFile, error != 0 ? QString::fromLocal8Bit(std::strerror(error)) : FOut.errorString()));
    }

private:
    static constexpr qsizetype BlockSize = 1024 * 1024;
    QString FFile;
    QSaveFile FOut;
    QByteArray FBlock;
};

// What the XML writer writes goes into the output's blocks; a failed write is kept with its
// reason (the writer then stops), never thrown through the writer.
class TBlockDevice : public QIODevice {
public:
    explicit TBlockDevice(TOutput& out) : FOut(out) { open(QIODevice::WriteOnly); }
    bool isSequential() const override { return true; }
    // Throws the failure kept, if any.
    void Check() {
        if (FFailed)
            std::rethrow_exception(FFailed);
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        try {
            FOut.Append(QByteArray::fromRawData(data, qsizetype(size)));
        } catch (...) {
            FFailed = std::current_exception();
            return -1;
        }
        return size;
    }

private:
    TOutput& FOut;
    std::exception_ptr FFailed;
};

void WriteXbel(const TCatalogueGroups& groups, TShortcutRows& rows, TOutput& out) {
    TBlockDevice device(out);
    QXmlStreamWriter xml(&device);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(1);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("xbel"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    // A node's bookmarks come after its folders: the rows come in the order the nodes close.
    int closed = 0;
    auto bookmarks = [&] {
        for (; rows.Valid() && rows.Key() == closed; rows.Next()) {
            xml.writeStartElement(QStringLiteral("bookmark"));
            xml.writeAttribute(QStringLiteral("href"), FileUri(rows.Path()));
            WriteTextElement(xml, QStringLiteral("title"), rows.Name());
            if (!rows.Notes().isEmpty())
                WriteTextElement(xml, QStringLiteral("desc"), rows.Notes());
            xml.writeEndElement();
        }
        ++closed;
    };
    groups.Walk(
        [&](int g) { // a folder opens
            xml.writeStartElement(QStringLiteral("folder"));
            WriteTextElement(xml, QStringLiteral("title"), groups.Groups[g].Name);
        },
        [&](int) { // a node closes
            bookmarks();
            xml.writeEndElement(); // the folder, or xbel at the end
        });
    xml.writeEndDocument();
    device.Check();
    if (xml.hasError())
        out.Fail();
}

// Quoted; a cell a spreadsheet would run as a formula goes after an apostrophe.
QString CsvField(const QString& text) {
    QString q = FormulaLike(text) ? QLatin1Char('\'') + text : text;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

void WriteCsv(const TCatalogueGroups& groups, TShortcutRows& rows, TOutput& out) {
    out.Append("kind,id,parent,name,path,notes\r\n");
    for (int i = 0; i < groups.Groups.size(); ++i)
        out.Append(QStringLiteral("group,%1,%2,%3,,\r\n")
                       .arg(i + 1)
                       .arg(groups.Groups[i].Parent + 1)
                       .arg(CsvField(groups.Groups[i].Name))
                       .toUtf8());
    for (; rows.Valid(); rows.Next())
        out.Append(QStringLiteral("shortcut,,%1,%2,%3,%4\r\n")
                       .arg(rows.Key())
                       .arg(CsvField(rows.Name()), CsvField(rows.Path()), CsvField(rows.Notes()))
                       .toUtf8());
}

char HexDigit(unsigned v) {
    return char(v < 10 ? '0' + v : 'a' + v - 10);
}

// A JSON string as Qt's writer makes one: the escapes of \b \f \n \r \t " \, \u00XX for the
// other control characters, UTF-8 for the rest and \uXXXX for a surrogate without its pair.
void JsonString(QByteArray& out, const QString& text) {
    out += '"';
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text.at(i).unicode();
        if (u < 0x80) {
            if (u >= 0x20 && u != u'"' && u != u'\\') {
                out += char(u);
                continue;
            }
            out += '\\';
            switch (u) {
            case u'"':
                out += '"';
                break;
            case u'\\':
                out += '\\';
                break;
            case 0x08:
                out += 'b';
                break;
            case 0x0C:
                out += 'f';
                break;
            case 0x0A:
                out += 'n';
                break;
            case 0x0D:
                out += 'r';
                break;
            case 0x09:
                out += 't';
                break;
            default:
                out += "u00";
                out += HexDigit(u >> 4);
                out += HexDigit(u & 0xF);
            }
        } else if (u < 0x800) {
            out += char(0xC0 | (u >> 6));
            out += char(0x80 | (u & 0x3F));
        } else if (!QChar::isSurrogate(u)) {
            out += char(0xE0 | (u >> 12));
            out += char(0x80 | ((u >> 6) & 0x3F));
            out += char(0x80 | (u & 0x3F));
        } else if (QChar::isHighSurrogate(u) && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            const char32_t c = QChar::surrogateToUcs4(u, text.at(++i).unicode());
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += HexDigit((u >> shift) & 0xF);
        }
    }
    out += '"';
}

// The indented layout of Qt's JSON writer: four spaces a level, an object's keys in sorted
// order, an empty array as "[", a line break, the indent and "]".
void WriteJson(const TCatalogueGroups& groups, TShortcutRows& rows, TOutput& out) {
    QByteArray line;
    auto indent = [&](int level) { line.fill(' ', 4 * level); };
    // Open arrays and whether each has an element yet; the root object is level 0.
    struct TList {
        int Level; // the indent of the key the array belongs to
        bool Any = false;
    };
    auto element = [&](TList& list) {
        out.Append(list.Any ? ",\n" : "");
        list.Any = true;
        indent(list.Level + 1);
        out.Append(line);
    };
    auto close = [&](const TList& list) {
        if (list.Any)
            out.Append('\n');
        indent(list.Level);
        out.Append(line);
        out.Append(']');
    };
    auto key = [&](int level, const char* name) {
        indent(level);
        out.Append(line);
        out.Append('"');
        out.Append(name);
        out.Append("\": ");
    };
    QVector<TList> lists;
    out.Append("{\n");
    key(1, "format");
    out.Append("\"ferlax-catalogue\",\n");
    key(1, "groups");
    out.Append("[\n");
    lists.append(TList{1});
    int closed = 0;
    auto shortcuts = [&](int level) {
        key(level, "shortcuts");
        out.Append("[\n");
        TList list{level};
        for (; rows.Valid() && rows.Key() == closed; rows.Next()) {
            element(list);
            const int at = list.Level + 1;
            QByteArray object = "{\n";
            for (auto [name, value] :
                 {std::pair{"name", &rows.Name()}, std::pair{"notes", &rows.Notes()},
                  std::pair{"path", &rows.Path()}}) {
                object += QByteArray(4 * (at + 1), ' ') + '"' + name + "\": ";
                JsonString(object, *value);
                object += qstrcmp(name, "path") == 0 ? "\n" : ",\n";
            }
            object += QByteArray(4 * at, ' ') + '}';
            out.Append(object);
        }
        close(list);
        ++closed;
    };
    groups.Walk(
        [&](int g) { // a group's object opens, with its list of groups
            TList& parent = lists.last();
            element(parent);
            out.Append("{\n");
            const int level = parent.Level + 2; // the group object's keys
            key(level, "groups");
            out.Append("[\n");
            lists.append(TList{level});
            (void)g;
        },
        [&](int g) { // a node closes: its groups, its name, its shortcuts
            close(lists.last());
            lists.removeLast();
            if (g < 0) {
                out.Append(",\n");
                shortcuts(1);
                out.Append(",\n");
                key(1, "version");
                out.Append("1\n}\n");
                return;
            }
            const int level = lists.last().Level + 2;
            out.Append(",\n");
            key(level, "name");
            QByteArray name;
            JsonString(name, groups.Groups[g].Name);
            out.Append(name);
            out.Append(",\n");
            shortcuts(level);
            out.Append('\n');
            indent(level - 1);
            out.Append(line);
            out.Append('}');
        });
}

// GTK bookmarks: "file:///home/u/Docs Label" a line, for the shortcuts whose path names a
// folder; a label only where it is not the folder's own name. A line break in a name would end
// the line: it becomes a space.
void WriteGtk(TShortcutRows& rows, TOutput& out, TExportResult& result, const TExportHooks& hooks) {
    QSet<QString> written;
    for (; rows.Valid(); rows.Next()) {
        if (hooks.Progress)
            hooks.Progress(rows.Count());
        const QString& path = rows.Path();
        if (path.isEmpty() || !QFileInfo(path).isDir()) {
            ++result.NotFolders;
            continue;
        }
        QString clean = QDir::cleanPath(path);
        if (written.contains(clean)) {
            ++result.Repeated;
            continue;
        }
        written.insert(clean);
        QByteArray line = FileUri(clean).toUtf8();
        QString label = rows.Name();
        for (QChar& c : label)
            if (c.unicode() < 0x20 || c == QChar(0x7F))
                c = QLatin1Char(' ');
        label = label.trimmed();
        if (!label.isEmpty() && label != FileNamePart(clean))
            line += ' ' + label.toUtf8();
        line += '\n';
        out.Append(line);
        ++result.Shortcuts;
    }
}
} // namespace

TFormat ExportFormat(const QString& file) {
    const QString suffix = QFileInfo(file).suffix().toLower();
    if (QFileInfo(file).fileName() == QLatin1String("bookmarks"))
        return TFormat::GtkBookmarks;
    if (suffix == QLatin1String("xbel") || suffix == QLatin1String("xml"))
        return TFormat::Xbel;
    if (suffix == QLatin1String("csv"))
        return TFormat::Csv;
    if (suffix == QLatin1String("json"))
        return TFormat::Json;
    throw EExchangeError(QStringLiteral("%1: the file name must end in .xbel, .xml, .csv or .json, "
                                        "or be \"bookmarks\" (GTK bookmarks)")
                             .arg(file));
}

TFormat ImportFormat(const QString& file) {
    try {
        return ExportFormat(file);
    } catch (const EExchangeError&) {
        return TFormat::GtkBookmarks;
    }
}

TExportResult ExportFile(const QString& dbDir, const QString& file, const TExportHooks& hooks) {
    return ExportFile(dbDir, file, ExportFormat(file), hooks);
}

TExportResult ExportFile(const QString& dbDir, const QString& file, TFormat format,
                         const TExportHooks& hooks) {
    const TCatalogueGroups groups(dbDir);
    if (groups.Groups.size() > MaxGroups)
        throw EExchangeError(QStringLiteral("the catalogue holds more than %1 groups, which no "
                                            "import takes: nothing was written")
                                 .arg(MaxGroups));
    QVector<int> depth(groups.Groups.size());
    for (int i = 0; i < groups.Groups.size(); ++i) {
        depth[i] = groups.Groups[i].Parent < 0 ? 1 : depth[groups.Groups[i].Parent] + 1;
        if (depth[i] > MaxDepth)
            throw EExchangeError(QStringLiteral("the group \"%1\" is nested deeper than %2 levels, "
                                                "which no import takes: nothing was written")
                                     .arg(Visible(groups.Groups[i].Name))
                                     .arg(MaxDepth));
    }
    // CSV lists the shortcuts in table order with their group's number; XBEL and JSON write a
    // node's shortcuts when it closes.
    // GTK bookmarks list the folders in table order.
    TShortcutRows rows(dbDir, groups,
                       format == TFormat::Csv || format == TFormat::GtkBookmarks
                           ? TShortcutRows::TOrder::Table
                           : TShortcutRows::TOrder::NodeClosing);
    if (hooks.Progress)
        rows.SetProgress(hooks.Progress);
    TOutput out(file);
    TExportResult result;
    switch (format) {
    case TFormat::Xbel:
        WriteXbel(groups, rows, out);
        break;
    case TFormat::Csv:
        WriteCsv(groups, rows, out);
        break;
    case TFormat::Json:
        WriteJson(groups, rows, out);
        break;
    case TFormat::GtkBookmarks:
        rows.SetProgress({});
        WriteGtk(rows, out, result, hooks);
        out.Commit();
        return result;
    }
    out.Commit();
    result.Shortcuts = int(rows.Count());
    result.Groups = int(groups.Groups.size());
    return result;
}
} // namespace Exchange
