// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the catalogue's JSON as it is parsed. A group object may hold its "groups" before its
// "name" and its "shortcuts" (the writer sorts the keys), while the import stores a group
// before what it holds and a node's shortcuts before its subgroups' content. So the file is
// read twice: once whole, checking it and noting where each group's name and list of
// shortcuts begin, then from each of those places in turn.
#include "catalog/exchange/ExchangeInput.h"
#include <QStringDecoder>

namespace Exchange {
using namespace Detail;
namespace {
// JSON's own nesting, arrays and objects of any kind, goes no deeper than this.
constexpr int MaxNesting = 1024;

class TJson {
public:
    explicit TJson(TByteReader& in) : FIn(in) {}
    TByteReader& Input() { return FIn; }

    [[noreturn]] void Syntax(const QString& what) {
        throw EExchangeError(
            QStringLiteral("not valid JSON: %1 at byte %2").arg(what).arg(FIn.Offset()));
    }
    int Peek() {
        for (;;) {
            const int c = FIn.Peek();
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                return c;
            FIn.Get();
        }
    }
    void Expect(char c) {
        if (Peek() != c)
            Syntax(Peek() < 0 ? QStringLiteral("the document ends early")
                              : QStringLiteral("'%1' expected").arg(QLatin1Char(c)));
        FIn.Get();
    }
    qint64 Offset() const { return FIn.Offset(); }
    void Seek(qint64 offset) { FIn.Seek(offset); }
    bool AtEnd() { return Peek() < 0; }
    // A UTF-8 byte order mark at the start is passed over.
    void SkipByteOrderMark() {
        if (FIn.Peek() != 0xEF)
            return;
        FIn.Get();
        if (FIn.Get() != 0xBB || FIn.Get() != 0xBF)
            Syntax(QStringLiteral("a value expected"));
    }
    // Whether the next character begins a value.
    bool ValueNext() {
        const int c = Peek();
        return c == '"' || c == '{' || c == '[' || c == 't' || c == 'f' || c == 'n' || c == '-' ||
               (c >= '0' && c <= '9');
    }

    // A string, at its opening quote.
    QString String() {
        Expect('"');
        const qint64 start = FIn.Offset();
        FBytes.clear();
        QString text;
        auto flush = [&] {
            QString part;
            if (!DecodeUtf8(FBytes, part))
                Syntax(QStringLiteral("a string that is not UTF-8 text"));
            text += part;
            FBytes.clear();
        };
        for (;;) {
            const int c = FIn.Get();
            if (c < 0)
                Syntax(QStringLiteral("a string is not closed"));
            if (FIn.Offset() - start > FIn.Options().MaxField)
                Syntax(QStringLiteral("a string longer than %1 bytes").arg(FIn.Options().MaxField));
            if (c == '"')
                break;
            if (c != '\\') {
                FBytes += char(c);
                continue;
            }
            const int e = FIn.Get();
            switch (e) {
            case '"':
            case '\\':
            case '/':
                FBytes += char(e);
                break;
            case 'b':
                FBytes += '\b';
                break;
            case 'f':
                FBytes += '\f';
                break;
            case 'n':
                FBytes += '\n';
                break;
            case 'r':
                FBytes += '\r';
                break;
            case 't':
                FBytes += '\t';
                break;
            case 'u': {
                char16_t u = 0;
                for (int i = 0; i < 4; ++i) {
                    const int h = FIn.Get();
                    const int v = h >= '0' && h <= '9'   ? h - '0'
                                  : h >= 'a' && h <= 'f' ? h - 'a' + 10
                                  : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                                         : -1;
                    if (v < 0)
                        Syntax(QStringLiteral("a bad \\u escape"));
                    u = char16_t(u * 16 + v);
                }
                flush();
                text += QChar(u);
                break;
            }
            default:
                Syntax(QStringLiteral("a bad escape"));
            }
        }
        flush();
        return text;
    }

    // Any value, passed over; depth counts the arrays and objects around it.
    void Skip(int depth) {
        if (depth > MaxNesting)
            Syntax(QStringLiteral("too deeply nested"));
        const int c = Peek();
        if (c == '"') {
            String();
        } else if (c == '{') {
            FIn.Get();
            if (Peek() == '}') {
                FIn.Get();
                return;
            }
            do {
                String();
                Expect(':');
                Skip(depth + 1);
            } while (Comma('}'));
        } else if (c == '[') {
            FIn.Get();
            if (Peek() == ']') {
                FIn.Get();
                return;
            }
            do
                Skip(depth + 1);
            while (Comma(']'));
        } else if (c == 't' || c == 'f' || c == 'n') {
            const char* word = c == 't' ? "true" : c == 'f' ? "false" : "null";
            for (const char* p = word; *p; ++p)
                if (FIn.Get() != *p)
                    Syntax(QStringLiteral("an unknown word"));
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            Number();
        } else {
            Syntax(c < 0 ? QStringLiteral("the document ends early")
                         : QStringLiteral("a value expected"));
        }
    }
    // After an element: true at a comma (another comes), false at the closing bracket.
    bool Comma(char close) {
        const int c = Peek();
        FIn.Get();
        if (c == ',')
            return true;
        if (c == close)
            return false;
        Syntax(c < 0 ? QStringLiteral("the document ends early")
                     : QStringLiteral("',' or '%1' expected").arg(QLatin1Char(close)));
    }
    // An array's first element is there (its '[' read); false for an empty array.
    bool Opens(char close) {
        if (Peek() != close)
            return true;
        FIn.Get();
        return false;
    }

private:
    void Number() {
        auto digits = [&] {
            int n = 0;
            for (int c = FIn.Peek(); c >= '0' && c <= '9'; c = FIn.Peek(), ++n)
                FIn.Get();
            if (n == 0)
                Syntax(QStringLiteral("a bad number"));
            return n;
        };
        if (FIn.Peek() == '-')
            FIn.Get();
        const bool zero = FIn.Peek() == '0';
        if (digits() > 1 && zero)
            Syntax(QStringLiteral("a bad number"));
        if (FIn.Peek() == '.') {
            FIn.Get();
            digits();
        }
        if (FIn.Peek() == 'e' || FIn.Peek() == 'E') {
            FIn.Get();
            if (FIn.Peek() == '+' || FIn.Peek() == '-')
                FIn.Get();
            digits();
        }
    }
    TByteReader& FIn;
    QByteArray FBytes;
};

[[noreturn]] void Shape(const QString& where, const QString& what) {
    throw EExchangeError(QStringLiteral("not a catalogue in JSON: %1 %2").arg(where, what));
}

// Where a node's parts begin in the file; -1 when it has none.
struct TNode {
    int Parent = -1; // -1: the document itself
    int Place = 0;   // in its parent's list of groups
    qint64 Name = -1;
    qint64 Shortcuts = -1;
};

class TCatalogueJson {
public:
    TCatalogueJson(TByteReader& in, TSink& sink) : FJson(in), FSink(sink) {}

    void Read() {
        // how far the reading has come is told by the lists of shortcuts read in the second
        // round, which is where they are stored
        FJson.Input().Report(false);
        FJson.SkipByteOrderMark();
        if (FJson.Peek() != '{') {
            FJson.Skip(0);
            if (!FJson.AtEnd())
                FJson.Syntax(QStringLiteral("text after the document"));
            Shape(QStringLiteral("the document"), QStringLiteral("is not an object"));
        }
        FNodes.append(TNode());
        Node(0, 1);
        if (!FJson.AtEnd())
            FJson.Syntax(QStringLiteral("text after the document"));
        // the file is JSON throughout: now the first fault of its shape, if any
        if (!FShape.isEmpty())
            throw EExchangeError(FShape);
        if (FNodes[0].Shortcuts < 0 && !FRootGroups)
            Shape(QStringLiteral("the document"), QStringLiteral("has no groups or shortcuts"));
        // What the file holds, in the order it is stored.
        if (FNodes[0].Shortcuts >= 0)
            Shortcuts(0, -1);
        for (int g = 1; g < FNodes.size(); ++g) {
            FJson.Seek(FNodes[g].Name);
            FSink.Group(FNodes[g].Parent - 1, FJson.String());
            if (FNodes[g].Shortcuts >= 0)
                Shortcuts(g, g - 1);
        }
    }

private:
    QString Where(int node) const {
        QStringList parts;
        for (int n = node; n > 0; n = FNodes[n].Parent)
            parts.prepend(QStringLiteral(".groups[%1]").arg(FNodes[n].Place));
        return QLatin1Char('$') + parts.join(QString());
    }

    // A fault of the catalogue's shape is told once the whole file is known to be JSON: the
    // first one, and its value is passed over meanwhile.
    void Defer(const QString& where, const QString& what) {
        if (FShape.isEmpty())
            FShape = QStringLiteral("not a catalogue in JSON: %1 %2").arg(where, what);
    }

    // The object of a node (the document, or a group), at its '{'; nesting counts the arrays
    // and objects around it.
    void Node(int node, int nesting) {
        if (nesting / 2 > MaxDepth) {
            Defer(Where(node), QStringLiteral("is nested deeper than %1 levels").arg(MaxDepth));
            FJson.Skip(nesting);
            return;
        }
        FJson.Expect('{');
        bool groups = false;
        if (FJson.Opens('}')) {
            do {
                const QString key = FJson.String();
                const auto at = [&] { return Where(node) + QLatin1Char('.') + key; };
                FJson.Expect(':');
                auto once = [&](bool seen) {
                    if (seen)
                        Defer(at(), QStringLiteral("is given twice"));
                };
                if (key == QLatin1String("groups")) {
                    once(groups);
                    groups = true;
                    if (FJson.Peek() != '[') {
                        Defer(at(), QStringLiteral("is not an array"));
                        FJson.Skip(nesting);
                        continue;
                    }
                    FJson.Expect('[');
                    if (FJson.Opens(']')) {
                        int place = 0;
                        do {
                            if (FNodes.size() > MaxGroups)
                                TooManyGroups();
                            FNodes.append({node, place++});
                            const int child = int(FNodes.size() - 1);
                            if (FJson.Peek() == '{') {
                                Node(child, nesting + 2);
                                continue;
                            }
                            if (FJson.ValueNext())
                                Defer(Where(child), QStringLiteral("is not an object"));
                            FJson.Skip(nesting + 1);
                        } while (FJson.Comma(']'));
                    }
                } else if (key == QLatin1String("shortcuts")) {
                    once(FNodes[node].Shortcuts >= 0);
                    if (FJson.Peek() != '[')
                        Defer(at(), QStringLiteral("is not an array"));
                    else
                        FNodes[node].Shortcuts = FJson.Offset();
                    FJson.Skip(nesting);
                } else if (key == QLatin1String("name") && node > 0) {
                    once(FNodes[node].Name >= 0);
                    if (FJson.Peek() != '"') {
                        Defer(at(), QStringLiteral("is not a string"));
                        FJson.Skip(nesting);
                        continue;
                    }
                    FNodes[node].Name = FJson.Offset();
                    const QString fault = TextFault(FJson.String());
                    if (!fault.isEmpty())
                        Defer(at(), fault.mid(1));
                } else {
                    FJson.Skip(nesting);
                }
            } while (FJson.Comma('}'));
        }
        if (node == 0)
            FRootGroups = groups;
        else if (FNodes[node].Name < 0)
            Defer(Where(node) + QStringLiteral(".name"), QStringLiteral("is not a string"));
    }

    // The list of shortcuts of a node, read from where it begins, into the group numbered group.
    void Shortcuts(int node, int group) {
        FJson.Seek(FNodes[node].Shortcuts);
        struct TTold {
            TCatalogueJson& Reader;
            qint64 From;
            ~TTold() {
                Reader.FRead += Reader.FJson.Offset() - From;
                if (Reader.FJson.Input().Options().Progress)
                    Reader.FJson.Input().Options().Progress(Reader.FRead);
            }
        } told{*this, FJson.Offset()};
        FJson.Expect('[');
        if (!FJson.Opens(']'))
            return;
        int place = 0;
        do {
            const int item = place++;
            const auto at = [&] {
                return QStringLiteral("%1.shortcuts[%2]").arg(Where(node)).arg(item);
            };
            if (FJson.Peek() != '{')
                Shape(at(), QStringLiteral("is not an object"));
            FJson.Expect('{');
            QString values[3]; // path, name, notes
            bool given[3] = {false, false, false};
            if (FJson.Opens('}')) {
                do {
                    const QString key = FJson.String();
                    FJson.Expect(':');
                    int which = -1;
                    for (int k = 0; k < 3; ++k)
                        if (key == QLatin1String(Keys[k]))
                            which = k;
                    if (which < 0) {
                        FJson.Skip(3);
                        continue;
                    }
                    const auto field = [&] { return at() + QLatin1Char('.') + key; };
                    if (given[which])
                        Shape(field(), QStringLiteral("is given twice"));
                    if (FJson.Peek() != '"')
                        Shape(field(), QStringLiteral("is not a string"));
                    values[which] = FJson.String();
                    given[which] = true;
                    if (which > 0) {
                        const QString fault = TextFault(values[which]);
                        if (!fault.isEmpty())
                            Shape(field(), fault.mid(1));
                    }
                } while (FJson.Comma('}'));
            }
            if (!given[0])
                Shape(at() + QStringLiteral(".path"), QStringLiteral("is not a string"));
            AddPathEntry(FSink, given[1] ? values[1] : FileNamePart(values[0]), values[0],
                         values[2], group);
        } while (FJson.Comma(']'));
    }

    static constexpr const char* Keys[3] = {"path", "name", "notes"};
    TJson FJson;
    TSink& FSink;
    QVector<TNode> FNodes; // the document first, then every group in the order they begin
    bool FRootGroups = false;
    QString FShape;
    qint64 FRead = 0; // bytes of the lists of shortcuts read in the second round
};
} // namespace

namespace Detail {
void ReadJson(QIODevice& input, TSink& sink, const TReadOptions& options) {
    TByteReader in(input, options);
    TCatalogueJson(in, sink).Read();
}
} // namespace Detail
} // namespace Exchange
