#pragma once
// Access to an initialisation file in the manner of the private-profile functions: every key is
// read and written on its own, and a write leaves every other key, section, comment, blank line
// and byte of the file as it was.
//
// The file is read when the object is made; writes change the text in memory and UpdateFile()
// puts the whole file in place at once (never a half-written file). A missing or unreadable
// file reads as empty.
//
// Reading rules: a line "[name]" opens a section; a line "key=value" inside a section gives a
// value (key and value trimmed of blanks, one pair of matching quotes around the value removed);
// lines beginning ";" are comments. Section and key names compare case-insensitively, and the
// first of duplicate sections or keys wins.

#include <QByteArray>
#include <QList>
#include <QString>

class TIniFile {
public:
    explicit TIniFile(QString fileName);

    const QString& FileName() const { return FFileName; }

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

    // Puts the file in place when a write changed it; throws EPlatformError when it cannot be
    // written.
    void UpdateFile();

    // The text as it would be written.
    const QByteArray& Text() const { return FText; }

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

    void SplitLines();
    QByteArray LineEnding() const;
    QByteArray LineText(int index) const;
    // The header line of the first section of that name, or -1.
    int FindSection(const QString& section) const;
    // The line after the last line of the section whose header is at index.
    int SectionEnd(int header) const;
    TKeyPlace FindKey(int header, const QString& key) const;
};
