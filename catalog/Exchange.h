// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Taking the catalogue elsewhere and bringing bookmarks in: the catalogue's tree written as
// XBEL, CSV or JSON, and XBEL (also KDE's places), CSV, JSON and GTK bookmark files read into a
// new group.
//
// XBEL: groups are folders, shortcuts bookmarks with file:// URIs, notes their desc. CSV (RFC
// 4180, CRLF): the header "kind,id,parent,name,path,notes", then one line per group ("group",
// its number, its parent's number or 0) and per shortcut ("shortcut", empty, its group's
// number or 0); a group line comes before the lines that name it; a text cell a spreadsheet
// would take for a formula (=, +, -, @, a tab or a carriage return first, after any
// apostrophes) is written after one more apostrophe, which the reader takes away. JSON: {"format":
// "ferlax-catalogue", "version": 1, "groups": [...], "shortcuts": [...]}, each group
// {"name", "groups", "shortcuts"}, each shortcut {"name", "path", "notes"}. GTK bookmarks: one
// "URI [label]" a line. Every reader refuses a path holding a control character (that
// shortcut alone, with a line naming it) and a name or notes holding one that XML cannot hold
// (the whole file).

#include "platform/Error.h"
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

namespace Exchange {

// Bad input: the one line that says what is wrong and where.
class EExchangeError : public EError {
public:
    using EError::EError;
};

// Files larger than this are refused before they are read.
constexpr qint64 MaxFileSize = 64 * 1024 * 1024;
// The one depth rule of both directions: export refuses a catalogue, and import a file, with
// groups nested deeper than this. JSON's reader takes no more than 1024 nested arrays and
// objects, two a level; no format goes deeper than the deepest JSON can hold.
constexpr int MaxDepth = 500;
// The name a group without one (empty, or only blanks) gets on import.
inline const QString UnnamedGroup = QStringLiteral("Без имени");

struct TGroupEntry {
    QString Name;
    int Parent = -1; // index of an earlier group; -1 at the top
};
struct TShortcutEntry {
    QString Name;
    QString Path;
    QString Notes;
    int Group = -1; // index of a group; -1 at the top
    qint32 Id = 0;  // the stored ID (ReadCatalogue), UnaddressableId when it is no 32-bit integer
};
// A tree as flat lists: every group comes after its parent; children and shortcuts stand in
// list order.
struct TTree {
    QVector<TGroupEntry> Groups;
    QVector<TShortcutEntry> Shortcuts;
    int SkippedNonFile = 0; // bookmarks of other URI schemes
    QStringList Refused;    // entries refused, one line each (a file name that is not text)
};

enum class TFormat { Xbel, Csv, Json, GtkBookmarks };
// By the file's suffix: .xbel/.xml, .csv, .json; throws for any other.
TFormat ExportFormat(const QString& file);
// As ExportFormat; a file with any other suffix (GTK's "bookmarks") is a GTK bookmark file.
TFormat ImportFormat(const QString& file);

QByteArray Write(const TTree& tree, TFormat format);
// Throws EExchangeError for input that is not of the format.
TTree Parse(const QByteArray& data, TFormat format);

// The path a file: URI names, from its raw bytes. False (and *error set) for a name that is not
// valid UTF-8 text or holds a control character; true with *isFile false for any other scheme
// or host.
bool FilePathOfUri(const QString& uri, bool* isFile, QString* path, QString* error);
// The file-name part: everything after the last "/". A trailing "/" of a folder does not count,
// so "/home/u/Docs/" is named "Docs"; the root folder "/" has an empty name.
QString FileNamePart(const QString& path);

// The catalogue of a folder (Group.db, Docs.db) as the group tree shows it: the window's group
// forest (a group under the group its Parent names, whatever their IDs; cycles and parents
// that name no group at the top) and its reading of values another tool stored (a Parent or
// GroupID that is no integer names no group).
TTree ReadCatalogue(const QString& dbDir);

struct TImportResult {
    int Shortcuts = 0;
    int Groups = 0; // the group imported into and the groups made in it
    int Skipped = 0;
    int Refused = 0;
};
// Text for a message: control characters shown as \xNN.
QString Visible(const QString& text);
// Whether a CSV cell of this text is written after an apostrophe: it starts, after any
// apostrophes, with a character that makes a spreadsheet take it for a formula.
bool FormulaLike(const QString& text);

// Adds the tree below the group named groupName (the first group of that name, else a new
// top-level group), in one transaction over both tables. Names are cut to the fields' widths;
// a path longer than its field refuses the whole import.
TImportResult Import(const QString& dbDir, const TTree& tree, const QString& groupName);
// "imported 214 shortcuts in 12 groups, skipped 3 non-file bookmarks"
QString Summary(const TImportResult& result);

// Whole commands: read the file (only a regular file, a link to one included, of at most
// MaxFileSize: a FIFO or device is refused at once, never waited on), parse it, import it;
// write a file.
QByteArray ReadInput(const QString& file);
// ExportFile returns the tree it wrote; a tree nested deeper than MaxDepth is refused before
// anything is written.
TTree ExportFile(const QString& dbDir, const QString& file);
} // namespace Exchange
