// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Access to an initialisation file in the manner of the private-profile functions: every key is
// read and written on its own, and a write leaves every other key, section, comment, blank line
// and byte of the file as it was.
//
// The file is read when the object is made; writes change the text in memory and UpdateFile()
// puts the whole file in place at once (never a half-written file, see SafeFile). A missing or
// unreadable file reads as empty; one that is there but could not be read (not a regular file,
// larger than MaxSize, no permission) is never written over. A UTF-8 byte-order mark at the
// start is read past and written again.
//
// Reading rules: a line "[name]" opens a section; a line "key=value" inside a section gives a
// value (key and value trimmed of blanks, one pair of matching quotes around the value removed);
// lines beginning ";" are comments. Section and key names compare case-insensitively, and the
// first of duplicate sections or keys wins.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class TIniFile {
public:
    // The largest file read: settings are small, and a link to an endless device must not eat
    // the memory.
    static constexpr qint64 MaxSize = 16 * 1024 * 1024;

    explicit TIniFile(QString fileName);

    const QString& FileName() const { return FFileName; }
    // False when a file is there that could not be read; ReadError() then says why.
    bool Readable() const { return FReadError.isEmpty(); }
    const QString& ReadError() const { return FReadError; }

    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;

    QString ReadString(const QString& section, const QString& key,
                       const QString& defaultValue) const;
    // Decimal, or hexadecimal for a value of more than two characters beginning "0x" or "0X";
    // a value that is not a 32-bit number reads as the default.
    qint32 ReadInteger(const QString& section, const QString& key, qint32 defaultValue) const;
    // Read as an integer; any value other than 0 is true.
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;

    // A missing section is appended at the end of the file, a missing key at the end of its
    // section; an existing key keeps its spelling and the spacing around "=".
    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, qint32 value);
    void WriteBool(const QString& section, const QString& key, bool value);

    // Every section of that name (ignoring case) with all its lines, comments among them; true
    // when one was there.
    bool EraseSection(const QString& section);
    // Drops the blank lines at the end of the text and ends its last line.
    void TrimEnd();
    // The names of the sections in file order, duplicates included.
    QStringList SectionNames() const;

    // Puts the file in place when a write changed it; throws EPlatformError when it cannot be
    // written.
    void UpdateFile();
    // The same without the exception: false and the reason when the file keeps its old content.
    bool Save(QString& error);

    // The text as it would be written.
    QByteArray Text() const;

    // The number rule on its own; false when text is not a 32-bit number.
    static bool ParseInteger(const QString& text, qint32& value);

private:
    struct TLine {
        qsizetype Begin = 0; // first byte of the line
        qsizetype End = 0;   // end of the line's content (before its line ending)
        qsizetype Next = 0;  // first byte of the next line
    };
    struct TKeyPlace {
        int Line = -1; // index into FLines
        qsizetype ValueBegin = 0;
    };

    QString FFileName;
    QByteArray FText;
    QList<TLine> FLines;
    bool FModified = false;
    bool FByteOrderMark = false;
    QString FReadError;

    void SplitLines();
    QByteArray LineEnding() const;
    QByteArray LineText(int index) const;
    // The header line of the first section of that name, or -1.
    int FindSection(const QString& section) const;
    // The line after the last line of the section whose header is at index.
    int SectionEnd(int header) const;
    TKeyPlace FindKey(int header, const QString& key) const;
};
