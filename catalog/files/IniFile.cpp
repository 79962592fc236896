// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalog/files/IniFile.h"
#include "catalog/files/SafeFile.h"
#include "platform/PlatformError.h"
#include <QDir>
#include <limits>

namespace {

// Holds an INI file in memory as UTF-8 bytes and edits it in place, so comments, order and spacing
// outside the edit survive. FText is the whole text and FLines the offsets of its lines; lookups
// go from section header to key line through FLines. Each change to FText makes those offsets
// stale, so the editing methods end by calling SplitLines. Changes reach the disk only through
// Save, which writes when FModified is set and the file was not unreadable at the start.
const QByteArray ByteOrderMark("\xEF\xBB\xBF");

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

// Section and key names are compared as text without regard to case, beyond ASCII too.
bool SameName(const QByteArray& stored, const QString& wanted) {
    return QString::fromUtf8(stored).compare(wanted, Qt::CaseInsensitive) == 0;
}

// A section header "[name]": true and the name (trimmed) when the line is one.
bool SectionName(const QByteArray& trimmed, QByteArray& name) {
    if (!trimmed.startsWith('['))
        return false;
    qsizetype close = trimmed.indexOf(']');
    // A header without its closing bracket still counts: "[Main" names Main. Text after the
    // bracket is ignored.
    if (close < 0)
        close = trimmed.size();
    name = trimmed.mid(1, close - 1).trimmed();
    return true;
}

// A value line "key=value": true and the key (trimmed) and the offset just after "=" within
// the line when the line is one.
bool KeyName(const QByteArray& line, QByteArray& key, qsizetype& afterEquals) {
    const QByteArray trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(';') || trimmed.startsWith('['))
        return false;
    // The first equals sign divides the line: "a=b=c" has the key a and the value "b=c". The
    // offset counts from the start of the untrimmed line, because FindKey adds it to the line's
    // Begin.
    const qsizetype eq = line.indexOf('=');
    if (eq < 0)
        return false;
    key = line.left(eq).trimmed();
    afterEquals = eq + 1;
    return true;
}

QByteArray CleanValue(const QString& value) {
    QByteArray bytes = value.toUtf8();
    // a line break would end the line and turn the rest into lines of their own
    bytes.replace('\r', ' ');
    bytes.replace('\n', ' ');
    return bytes;
}

} // namespace

TIniFile::TIniFile(QString fileName) : FFileName(std::move(fileName)) {
    // After a failed read the text is empty but FReadError stays set, which later stops Save from
    // replacing the file. With any other outcome the error is cleared.
    if (SafeFile::ReadRegular(FFileName, MaxSize, FText, FReadError) == SafeFile::TRead::Failed)
        FText.clear();
    else
        FReadError.clear();
    // The mark is taken off so that a header on the first line is recognised; Text puts it back.
    if (FText.startsWith(ByteOrderMark)) {
        FByteOrderMark = true;
        FText.remove(0, ByteOrderMark.size());
    }
    SplitLines();
}

void TIniFile::SplitLines() {
    FLines.clear();
    qsizetype pos = 0;
    const qsizetype size = FText.size();
    while (pos < size) {
        TLine line;
        // Begin to End is the line without its break, Next the start of the following one. In
        // "a=1\r\nb" the first line has Begin 0, End 3 and Next 5. A final newline adds no empty
        // line.
        line.Begin = pos;
        const qsizetype nl = FText.indexOf('\n', pos);
        if (nl < 0) {
            line.End = size;
            line.Next = size;
        } else {
            line.End = nl;
            line.Next = nl + 1;
        }
        if (line.End > line.Begin && FText.at(line.End - 1) == '\r')
            --line.End;
        FLines.append(line);
        pos = line.Next;
    }
}

// The first line break decides for the whole file; a text without one gets a bare newline.
QByteArray TIniFile::LineEnding() const {
    const qsizetype nl = FText.indexOf('\n');
    if (nl > 0 && FText.at(nl - 1) == '\r')
        return QByteArrayLiteral("\r\n");
    return QByteArrayLiteral("\n");
}

QByteArray TIniFile::LineText(int index) const {
    const TLine& line = FLines.at(index);
    return FText.mid(line.Begin, line.End - line.Begin);
}

// When a section occurs twice the first one is used, for reading and writing alike.
int TIniFile::FindSection(const QString& section) const {
    QByteArray name;
    for (int i = 0; i < FLines.size(); ++i)
        if (SectionName(LineText(i).trimmed(), name) && SameName(name, section))
            return i;
    return -1;
}

// The result is one past the section's last line: the index of the next header, or the number of
// lines for the last section.
int TIniFile::SectionEnd(int header) const {
    QByteArray name;
    int i = header + 1;
    while (i < FLines.size() && !SectionName(LineText(i).trimmed(), name))
        ++i;
    return i;
}

TIniFile::TKeyPlace TIniFile::FindKey(int header, const QString& key) const {
    TKeyPlace place;
    // FindSection's -1 may be passed straight in; callers see a missing section and a missing key
    // alike, as a Line below zero.
    if (header < 0)
        return place;
    const int end = SectionEnd(header);
    QByteArray name;
    qsizetype after = 0;
    for (int i = header + 1; i < end; ++i) {
        const QByteArray text = LineText(i);
        if (!KeyName(text, name, after) || !SameName(name, key))
            continue;
        // Blanks after the equals sign stay outside the value, so writing new over "key = old"
        // gives "key = new".
        while (after < text.size() && IsBlank(text.at(after)))
            ++after;
        place.Line = i;
        place.ValueBegin = FLines.at(i).Begin + after;
        return place;
    }
    return place;
}

bool TIniFile::SectionExists(const QString& section) const {
    return FindSection(section) >= 0;
}

bool TIniFile::ValueExists(const QString& section, const QString& key) const {
    return FindKey(FindSection(section), key).Line >= 0;
}

QString TIniFile::ReadString(const QString& section, const QString& key,
                             const QString& defaultValue) const {
    const TKeyPlace place = FindKey(FindSection(section), key);
    // The default is for a missing key only; a key with nothing after its equals sign reads as an
    // empty string.
    if (place.Line < 0)
        return defaultValue;
    const TLine& line = FLines.at(place.Line);
    QByteArray value = FText.mid(place.ValueBegin, line.End - place.ValueBegin).trimmed();
    // One pair of matching quotes is taken off, and blanks inside it are kept. The size test
    // leaves a lone quote alone, which would otherwise be both front and back.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return QString::fromUtf8(value);
}

// Accepts decimal with an optional sign, or hexadecimal after 0x, and nothing else around it but
// blanks. value is set only on success.
bool TIniFile::ParseInteger(const QString& text, qint32& value) {
    const QString t = text.trimmed();
    qint64 number = 0;
    if (t.size() > 2 && t.at(0) == QLatin1Char('0') &&
        (t.at(1) == QLatin1Char('x') || t.at(1) == QLatin1Char('X'))) {
        const QString digits = t.mid(2);
        // The digits are checked by hand because toLongLong would let a sign through, as in
        // "0x-1".
        for (QChar c : digits)
            if (!(c.isDigit() && c.unicode() < 128) &&
                !((c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
                  (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
                return false;
        bool ok = false;
        number = digits.toLongLong(&ok, 16);
        if (!ok)
            return false;
    } else {
        qsizetype i = 0;
        if (!t.isEmpty() && (t.at(0) == QLatin1Char('+') || t.at(0) == QLatin1Char('-')))
            i = 1;
        if (i >= t.size())
            return false;
        for (qsizetype k = i; k < t.size(); ++k)
            if (t.at(k) < QLatin1Char('0') || t.at(k) > QLatin1Char('9'))
                return false;
        bool ok = false;
        number = t.toLongLong(&ok, 10);
        if (!ok)
            return false;
    }
    // The number is parsed in 64 bits and then checked: 0xFFFFFFFF is 4294967295, above
    // 2147483647, and is refused rather than wrapped to -1.
    if (number < std::numeric_limits<qint32>::min() || number > std::numeric_limits<qint32>::max())
        return false;
    value = qint32(number);
    return true;
}

qint32 TIniFile::ReadInteger(const QString& section, const QString& key,
                             qint32 defaultValue) const {
    qint32 value = 0;
    // A missing key reads as an empty string, which does not parse, so missing and malformed
    // values both give the default.
    return ParseInteger(ReadString(section, key, QString()), value) ? value : defaultValue;
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const {
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    const QByteArray bytes = CleanValue(value);
    const QByteArray eol = LineEnding();
    const int header = FindSection(section);
    if (header < 0) {
        // a new section at the end, set off from the text before it by a blank line
        QByteArray add;
        // The first ending closes an unfinished last line and the second makes the blank line:
        // "[A]\nx=1" is followed by "\n\n[B]\n" and the new key.
        if (!FText.isEmpty() && !FText.endsWith('\n'))
            add += eol;
        if (!FLines.isEmpty() && !LineText(int(FLines.size()) - 1).trimmed().isEmpty())
            add += eol;
        add += '[' + section.toUtf8() + ']' + eol + key.toUtf8() + '=' + bytes + eol;
        FText += add;
    } else if (const TKeyPlace place = FindKey(header, key); place.Line >= 0) {
        const TLine& line = FLines.at(place.Line);
        // Only the bytes from the value to the line's end are replaced; the key's spelling and the
        // line break stay.
        FText.replace(place.ValueBegin, line.End - place.ValueBegin, bytes);
    } else {
        // after the section's last value line, before the blank lines and comments that lead
        // to the next section
        int insertAt = header + 1;
        // The search runs backwards from the section's end; in a section without value lines the
        // key goes right below the header.
        for (int i = SectionEnd(header) - 1; i > header; --i) {
            const QByteArray trimmed = LineText(i).trimmed();
            if (!trimmed.isEmpty() && !trimmed.startsWith(';')) {
                insertAt = i + 1;
                break;
            }
        }
        const qsizetype offset =
            insertAt < FLines.size() ? FLines.at(insertAt).Begin : FText.size();
        QByteArray add;
        if (offset == FText.size() && !FText.isEmpty() && !FText.endsWith('\n'))
            add += eol;
        add += key.toUtf8() + '=' + bytes + eol;
        FText.insert(offset, add);
    }
    FModified = true;
    SplitLines();
}

void TIniFile::WriteInteger(const QString& section, const QString& key, qint32 value) {
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString& section, const QString& key, bool value) {
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TIniFile::EraseSection(const QString& section) {
    bool found = false;
    // Every section of that name goes. The search starts afresh each time, because removal shifts
    // the line indexes.
    for (int header = FindSection(section); header >= 0; header = FindSection(section)) {
        const int end = SectionEnd(header);
        const qsizetype from = FLines.at(header).Begin;
        // The cut reaches to the next header, so comments and blank lines before that header go
        // too.
        const qsizetype to = end < FLines.size() ? FLines.at(end).Begin : FText.size();
        FText.remove(from, to - from);
        SplitLines();
        found = true;
    }
    FModified = FModified || found;
    return found;
}

void TIniFile::TrimEnd() {
    const QByteArray before = FText;
    qsizetype end = FLines.size();
    while (end > 0 && LineText(int(end) - 1).trimmed().isEmpty())
        --end;
    // Cutting at Next keeps the last line's own break; a text of blank lines alone becomes empty.
    FText.truncate(end > 0 ? FLines.at(end - 1).Next : 0);
    if (!FText.isEmpty() && !FText.endsWith('\n'))
        FText += LineEnding();
    SplitLines();
    // Comparing with the old text keeps a call that changed nothing from causing a write.
    FModified = FModified || FText != before;
}

// Names come in file order, and a repeated section is listed each time.
QStringList TIniFile::SectionNames() const {
    QStringList names;
    QByteArray name;
    for (int i = 0; i < FLines.size(); ++i)
        if (SectionName(LineText(i).trimmed(), name))
            names << QString::fromUtf8(name);
    return names;
}

QByteArray TIniFile::Text() const {
    return FByteOrderMark ? ByteOrderMark + FText : FText;
}

bool TIniFile::Save(QString& error) {
    if (!FModified)
        return true;
    // what could not be read is not replaced by what little is known of it
    if (!FReadError.isEmpty()) {
        error = FReadError;
        return false;
    }
    if (!SafeFile::Replace(FFileName, Text(), error))
        return false;
    // The flag is cleared only after the replacement succeeded, so a failed save can be tried
    // again.
    FModified = false;
    return true;
}

// For callers that want an exception rather than Save's result.
void TIniFile::UpdateFile() {
    QString error;
    if (!Save(error))
        throw EPlatformError(QStringLiteral("Не удалось записать файл \"%1\": %2")
                                 .arg(QDir::toNativeSeparators(FFileName), error));
}
