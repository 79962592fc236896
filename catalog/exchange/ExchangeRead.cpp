// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the exchange formats: XBEL (also KDE's places), CSV, JSON and GTK bookmark files.
#include "catalog/exchange/ExchangeInput.h"
#include <QBuffer>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QSysInfo>
#include <QUrl>
#include <algorithm>

namespace Exchange {
using namespace Detail;
namespace {
// Covers the C0 range, DEL and the C1 range. It is wider than the test in TextControl: a tab, a
// line break and U+007F to U+009F count here too, so a path is held to a stricter rule than a name
// or notes.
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
        // U+007F to U+009F pass, since XML 1.0 can hold them.
        if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
            return i;
    }
    return -1;
}

const QString ControlInPath = QStringLiteral("the file name holds a control character");

// RFC 4180: fields separated by commas, records by CRLF (a bare LF is taken too); a quoted
// field may hold commas, line breaks and doubled quotes. Read a record at a time, on the bytes:
// no byte of a multi-byte UTF-8 character is one of the delimiters, so each field is decoded
// whole.
class TCsvRecords {
public:
    explicit TCsvRecords(TByteReader& in) : FIn(in) {
        // The mark is optional, but a first byte of 0xEF commits to it: 0xBB and 0xBF must follow.
        // It is taken off before the first record, or it would become part of the first header
        // name.
        if (FIn.Peek() == 0xEF) { // a byte order mark
            FIn.Get();
            if (FIn.Get() != 0xBB || FIn.Get() != 0xBF)
                Fail(QStringLiteral("the file is not UTF-8 text"));
        }
    }
    // The next record; false at the end of the file.
    bool Next(QStringList& fields) {
        fields.clear();
        // The end is tested only before a record starts, so the line break closing the last record
        // adds no empty one. A blank line does give a record, of one empty field.
        if (FIn.Peek() < 0)
            return false;
        Line = FLine;
        FStart = FIn.Offset();
        QByteArray field;
        for (;;) {
            field.clear();
            if (FIn.Peek() == '"') {
                FIn.Get();
                for (;;) {
                    const int c = FIn.Get();
                    if (c < 0)
                        Fail(QStringLiteral("a quoted field is not closed"));
                    // A quote is judged by the byte after it: a second quote stands for one quote
                    // in the text, anything else means the field has ended.
                    if (c == '"') {
                        if (FIn.Peek() == '"') {
                            field += '"';
                            FIn.Get();
                            continue;
                        }
                        break;
                    }
                    if (c == '\n')
                        ++FLine;
                    Append(field, c);
                }
                const int p = FIn.Peek();
                if (p >= 0 && p != ',' && p != '\r' && p != '\n')
                    Fail(QStringLiteral("text after a closing quote"));
            } else {
                for (int p = FIn.Peek(); p >= 0 && p != ',' && p != '\r' && p != '\n';
                     p = FIn.Peek()) {
                    if (p == '"')
                        Fail(QStringLiteral("a quote inside an unquoted field"));
                    Append(field, FIn.Get());
                }
            }
            QString text;
            // Decoded only once the field is complete, as a character's bytes arrive one at a
            // time. The message goes without a line number.
            if (!DecodeUtf8(field, text))
                Fail(QStringLiteral("the file is not UTF-8 text"), false);
            fields << text;
            if (FIn.Peek() == ',') {
                // The comma is appended only for the length check in Append; the field is cleared
                // at the top of the loop. Without it a record of nothing but commas would add
                // fields with no limit.
                Append(field, FIn.Get());
                continue;
            }
            break;
        }
        if (FIn.Peek() == '\r') {
            FIn.Get();
            // A carriage return ends a record before a line feed or as the last byte of the file;
            // before any other byte it is an error.
            const int p = FIn.Peek();
            if (p >= 0 && p != '\n')
                Fail(QStringLiteral("a carriage return outside quotes"));
        }
        if (FIn.Peek() == '\n')
            FIn.Get();
        ++FLine;
        return true;
    }
    int Line = 1; // of the record last read

private:
    void Append(QByteArray& field, int c) {
        // Measured from the start of the record, so the limit covers all its fields with their
        // quotes and commas. If MaxField were 100, three fields of 40 bytes would fail together.
        if (FIn.Offset() - FStart > FIn.Options().MaxField)
            Fail(QStringLiteral("a record longer than %1 bytes").arg(FIn.Options().MaxField));
        field += char(c);
    }
    [[noreturn]] void Fail(const QString& what, bool where = true) {
        throw EExchangeError(
            where ? QStringLiteral("not a valid CSV file: line %1: %2").arg(FLine).arg(what)
                  : what);
    }
    TByteReader& FIn;
    int FLine = 1;
    qint64 FStart = 0;
};

// Negative numbers are refused, which leaves -1 and -2 free as marks in ReadCsv. An empty cell is
// no number either, so a top-level entry must give its parent as 0.
int CsvNumber(const QString& text, int line, const char* column) {
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok || n < 0)
        throw EExchangeError(QStringLiteral("not a valid CSV file: line %1: %2 \"%3\" is not a "
                                            "number")
                                 .arg(line)
                                 .arg(QLatin1String(column), text));
    return n;
}

void ReadCsv(TByteReader& in, TSink& sink) {
    TCsvRecords records(in);
    QStringList f;
    const QStringList header{QStringLiteral("kind"),   QStringLiteral("id"),
                             QStringLiteral("parent"), QStringLiteral("name"),
                             QStringLiteral("path"),   QStringLiteral("notes")};
    // The count is compared as well as the joined text: a quoted cell holding "kind,id" would join
    // to the same header with one column fewer.
    if (!records.Next(f) || f.size() != header.size() ||
        f.join(QLatin1Char(',')).compare(header.join(QLatin1Char(',')), Qt::CaseInsensitive) != 0)
        throw EExchangeError(QStringLiteral("not a valid CSV file: line 1: the header must be "
                                            "\"%1\"")
                                 .arg(header.join(QLatin1Char(','))));
    QHash<int, int> groups; // number in the file -> index
    QVector<int> depths;    // of each group
    while (records.Next(f)) {
        const int line = records.Line;
        if (f.size() != header.size())
            throw EExchangeError(QStringLiteral("not a valid CSV file: line %1: %2 columns "
                                                "instead of %3")
                                     .arg(line)
                                     .arg(f.size())
                                     .arg(header.size()));
        // the apostrophe the writer put before a cell a spreadsheet would run
        for (int column : {3, 4, 5})
            if (f[column].startsWith(QLatin1Char('\'')) && FormulaLike(f[column]))
                f[column].remove(0, 1);
        // Checked after the apostrophe is gone, on the text that will be stored. The path is left
        // out on purpose of this loop: AddPathEntry refuses a bad path as a single entry, while a
        // bad name or note here ends the whole import.
        for (auto [column, what] : {std::pair{3, "the name"}, std::pair{5, "the notes"}}) {
            const QString fault = TextFault(f[column]);
            if (!fault.isEmpty())
                throw EExchangeError(QStringLiteral("not a valid CSV file: line %1: %2%3")
                                         .arg(line)
                                         .arg(QLatin1String(what), fault));
        }
        const int parentNumber = CsvNumber(f[2], line, "parent");
        // Parent 0 is the top, -1 for the sink; a number not met so far gives -2. As only groups
        // of earlier lines are found, a group cannot become its own ancestor.
        const int parent = parentNumber == 0 ? -1 : groups.value(parentNumber, -2);
        if (parent == -2)
            throw EExchangeError(QStringLiteral("not a valid CSV file: line %1: group %2 is not "
                                                "on an earlier line")
                                     .arg(line)
                                     .arg(parentNumber));
        if (f[0].compare(QLatin1String("group"), Qt::CaseInsensitive) == 0) {
            // The id is read for groups alone; whatever a shortcut has in that column is ignored.
            const int number = CsvNumber(f[1], line, "id");
            if (number == 0 || groups.contains(number))
                throw EExchangeError(QStringLiteral("not a valid CSV file: line %1: group number "
                                                    "%2 is 0 or used twice")
                                         .arg(line)
                                         .arg(number));
            // A top-level group has depth 1, its subgroup 2. Checked before the sink hears of the
            // group, so one nested too deep is never passed on.
            const int depth = parent < 0 ? 1 : depths[parent] + 1;
            if (depth > MaxDepth)
                throw EExchangeError(QStringLiteral("not a valid CSV file: line %1: groups "
                                                    "nested deeper than %2 levels")
                                         .arg(line)
                                         .arg(MaxDepth));
            // A group's index is its place in the order of these calls. The call, depths and the
            // number's entry must stay in step: if file numbers 7 and 3 come first, they map to
            // indexes 0 and 1.
            sink.Group(parent, f[3]);
            depths.append(depth);
            groups.insert(number, int(depths.size() - 1));
        } else if (f[0].compare(QLatin1String("shortcut"), Qt::CaseInsensitive) == 0) {
            AddPathEntry(sink, f[3], f[4], f[5], parent);
        } else {
            throw EExchangeError(QStringLiteral("not a valid CSV file: line %1: kind \"%2\" is "
                                                "neither group nor shortcut")
                                     .arg(line)
                                     .arg(f[0]));
        }
    }
}

// One "URI [label]" a line, read a line at a time.
void ReadGtk(TByteReader& in, TSink& sink) {
    int line = 0;
    QByteArray bytes;
    // A last line without a line break is still read. After a final line break the loop runs once
    // more, reads nothing and ends through the blank-line test.
    for (bool more = in.Peek() >= 0; more;) {
        bytes.clear();
        const qint64 start = in.Offset();
        int c;
        while ((c = in.Get()) >= 0 && c != '\n') {
            if (in.Offset() - start > in.Options().MaxField)
                throw EExchangeError(QStringLiteral("not a GTK bookmark file: line %1 is longer "
                                                    "than %2 bytes")
                                         .arg(line + 1)
                                         .arg(in.Options().MaxField));
            bytes += char(c);
        }
        more = c == '\n';
        ++line;
        QString text;
        if (!DecodeUtf8(bytes, text))
            throw EExchangeError(QStringLiteral("the file is not UTF-8 text"));
        // Done before the view is made, as changing the text afterwards would leave the view
        // pointing at old data.
        if (line == 1 && text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        QStringView row(text);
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
        // A null title asks AddBookmark to name the shortcut after the last part of its path.
        // These files have no groups, so everything goes to the top.
        AddBookmark(sink, uri, label.isEmpty() ? nullptr : &label, QString(), -1);
    }
}

// Between a reader and the sink: a group without a name (empty, or only blanks) is given one,
// and no more than MaxGroups are made.
class TShownSink : public TSink {
public:
    explicit TShownSink(TSink& sink) : FSink(sink) {}
    void Group(int parent, const QString& name) override {
        // Counted before it is forwarded, so the group over the limit throws without reaching the
        // target. Groups already forwarded are not taken back.
        if (++FGroups > MaxGroups)
            TooManyGroups();
        FSink.Group(parent, Shown(name));
    }
    void Rename(int group, const QString& name) override { FSink.Rename(group, Shown(name)); }
    void Shortcut(int group, const QString& name, const QString& path,
                  const QString& notes) override {
        FSink.Shortcut(group, name, path, notes);
    }
    void SkippedNonFile() override { FSink.SkippedNonFile(); }
    void SkippedHidden() override { FSink.SkippedHidden(); }
    void Refused(const QString& line) override { FSink.Refused(line); }

private:
    static QString Shown(const QString& name) {
        // An empty name counts as blank, since all_of is true for an empty range. The comparison
        // with 0x20 adds control characters that isSpace does not know.
        const bool blank = std::all_of(name.cbegin(), name.cend(),
                                       [](QChar c) { return c.unicode() <= 0x20 || c.isSpace(); });
        return blank ? UnnamedGroup : name;
    }
    TSink& FSink;
    int FGroups = 0;
};

// The whole tree, for a caller that holds it.
class TTreeSink : public TSink {
public:
    TTree Tree;
    void Group(int parent, const QString& name) override { Tree.Groups.append({name, parent}); }
    // The index is the group's place in the order of the Group calls, so the group must have been
    // added already.
    void Rename(int group, const QString& name) override { Tree.Groups[group].Name = name; }
    void Shortcut(int group, const QString& name, const QString& path,
                  const QString& notes) override {
        Tree.Shortcuts.append({name, path, notes, group});
    }
    void SkippedNonFile() override { ++Tree.SkippedNonFile; }
    void SkippedHidden() override { ++Tree.SkippedHidden; }
    void Refused(const QString& line) override { Tree.Refused << line; }
};
} // namespace

namespace Detail {
// Each URI ends in exactly one call to the sink: refused with a reason, skipped as no local file,
// or added. Only a null title falls back to the file name; an empty one is kept as an empty name.
void AddBookmark(TSink& sink, const QString& uri, const QString* title, const QString& notes,
                 int group) {
    bool isFile = false;
    QString path, error;
    if (!FilePathOfUri(uri, &isFile, &path, &error)) {
        sink.Refused(QStringLiteral("%1: %2").arg(Visible(uri), error));
        return;
    }
    if (!isFile) {
        sink.SkippedNonFile();
        return;
    }
    sink.Shortcut(group, title ? *title : FileNamePart(path), path, notes);
}

// Offsets count from where the device stands now, not from its beginning; Seek adds FStart back.
TByteReader::TByteReader(QIODevice& device, const TReadOptions& options)
    : FDevice(device), FOptions(options), FStart(device.pos()) {}

bool TByteReader::Fill() {
    // FBase is the offset of the buffer's first byte, so the old size must be added before the
    // buffer is resized. With chunks of 1000 bytes it goes 0, 1000, 2000. At the end the buffer is
    // left empty, so a further call adds nothing.
    FBase += FBuffer.size();
    FBuffer.resize(qsizetype(FOptions.Chunk));
    const qint64 n = FDevice.read(FBuffer.data(), FOptions.Chunk);
    if (n < 0)
        throw EExchangeError(FDevice.errorString());
    FBuffer.resize(qsizetype(n));
    FPos = 0;
    if (FReport && FOptions.Progress && n > 0)
        FOptions.Progress(FBase + n);
    return n > 0;
}

void TByteReader::Seek(qint64 offset) {
    if (!FDevice.seek(FStart + offset))
        throw EExchangeError(FDevice.errorString());
    FBase = offset;
    // The emptied buffer makes the next Fill add 0 to FBase; left full, it would shift every later
    // offset by its size.
    FBuffer.clear();
    FPos = 0;
}

void TooManyGroups() {
    throw EExchangeError(
        QStringLiteral("the file holds more than %1 groups, more than an import takes")
            .arg(MaxGroups));
}

bool DecodeUtf8(const QByteArray& bytes, QString& text) {
    // Stateless makes a character cut off at the end an error instead of holding it back for a
    // next call. The text is set even when false is returned.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    text = utf8.decode(bytes);
    return !utf8.hasError();
}

// Gives an empty string when there is no fault, otherwise a phrase with a leading space, to be set
// straight after the subject: "the name" + " holds a control character (\x1b)".
QString TextFault(const QString& text) {
    const qsizetype at = TextControl(text);
    return at < 0 ? QString()
                  : QStringLiteral(" holds a control character (%1)").arg(Visible(text.mid(at, 1)));
}

void AddPathEntry(TSink& sink, const QString& name, const QString& path, const QString& notes,
                  int group) {
    static const QRegularExpression uri(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    if (uri.match(path).hasMatch()) {
        AddBookmark(sink, path, &name, notes, group);
        return;
    }
    if (PathControl(path) >= 0) {
        sink.Refused(QStringLiteral("%1: %2").arg(Visible(path), ControlInPath));
        return;
    }
    sink.Shortcut(group, name, path, notes);
}
} // namespace Detail

void Read(QIODevice& input, TFormat format, TSink& target, const TReadOptions& options) {
    // Every format writes through this wrapper, so the group limit and the names for blank groups
    // hold whichever reader runs.
    TShownSink sink(target);
    if (format == TFormat::Xbel) {
        ReadXbel(input, sink, options);
        return;
    }
    if (format == TFormat::Json) {
        ReadJson(input, sink, options);
        return;
    }
    TByteReader in(input, options);
    if (format == TFormat::Csv)
        ReadCsv(in, sink);
    else
        ReadGtk(in, sink);
}

TTree Parse(const QByteArray& data, TFormat format, const TReadOptions& options) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    TTreeSink sink;
    Read(buffer, format, sink, options);
    return std::move(sink.Tree);
}

// For messages: U+001B becomes "\x1b" and a line feed "\x0a". A backslash is not doubled, so the
// result cannot be turned back into the text.
QString Visible(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (IsControl(c.unicode()))
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

bool FormulaLike(const QString& text) {
    qsizetype i = 0;
    // Leading apostrophes are passed over so that quoting can be undone. "=1" is written "'=1" and
    // read back as "=1"; a stored "'=1" is written "''=1" and loses just one on reading. "'tis" is
    // no formula and keeps its apostrophe both ways.
    while (i < text.size() && text.at(i) == QLatin1Char('\''))
        ++i;
    if (i >= text.size())
        return false;
    const char16_t c = text.at(i).unicode();
    return c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r';
}

// True with isFile false means a URI that names no file of this machine, which is no error; false
// means a file URI that cannot be used, with the reason in error. The path may be set even when
// false is returned.
bool FilePathOfUri(const QString& uri, bool* isFile, QString* path, QString* error) {
    *isFile = false;
    const QUrl url(uri); // tolerant: a hand-written URI may hold a plain space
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
    // Taken as raw bytes rather than as text decoded by QUrl, so that an escape such as %FF is
    // reported below as bad UTF-8 instead of being replaced unnoticed.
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
    // Only after decoding does %0A show itself as a line break.
    if (PathControl(*path) >= 0) {
        *error = ControlInPath;
        return false;
    }
    *isFile = true;
    return true;
}

QString FileNamePart(const QString& path) {
    qsizetype end = path.size();
    // Closing slashes are dropped, so "/home/u/Docs/" gives "Docs". The first character always
    // stays: "/" gives an empty name. Without a slash lastIndexOf is -1 and the whole text is
    // returned.
    while (end > 1 && path.at(end - 1) == QLatin1Char('/'))
        --end;
    const QString trimmed = path.left(end);
    return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}
} // namespace Exchange
