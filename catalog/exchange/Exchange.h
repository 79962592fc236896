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

#include "catalog/store/Journal.h"
#include "platform/Error.h"
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace Exchange {

// Bad input: the one line that says what is wrong and where.
class EExchangeError : public EError {
public:
    using EError::EError;
};

// Import reads a file as it parses it, so a file may be of any size; what one item of it may
// hold is bounded instead: a CSV record, a GTK bookmark line, a JSON string, or an XML token (a
// text, an attribute, a tag) of more than this many bytes refuses the file.
constexpr qint64 MaxFieldSize = 16 * 1024 * 1024;
// No import makes more groups than this (each costs a few bytes while the file is read), and
// no export writes more.
constexpr int MaxGroups = 1000000;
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
    int SkippedHidden = 0;  // KDE places marked hidden
    QStringList Refused;    // entries refused, one line each (a file name that is not text)
};

enum class TFormat { Xbel, Csv, Json, GtkBookmarks };
// By the file's suffix: .xbel/.xml, .csv, .json, and a file named "bookmarks" (GTK's own name:
// ~/.config/gtk-3.0/bookmarks) is a GTK bookmark file; throws for any other.
TFormat ExportFormat(const QString& file);
// As ExportFormat; a file with any other suffix (GTK's "bookmarks") is a GTK bookmark file.
TFormat ImportFormat(const QString& file);

// What a reader finds, in the order the import stores it: a group before what it holds, and
// a node's shortcuts before its subgroups' content.
class TSink {
public:
    virtual ~TSink() = default;
    // A group under the group numbered parent (-1: the top), with the name it is shown by;
    // groups are numbered 0, 1, 2, ... in the order they come.
    virtual void Group(int parent, const QString& name) = 0;
    // The name of a group found after what it holds (an XBEL title after its first bookmark).
    virtual void Rename(int group, const QString& name) = 0;
    virtual void Shortcut(int group, const QString& name, const QString& path,
                          const QString& notes) = 0;
    virtual void SkippedNonFile() = 0;
    // A KDE place the user hid from the sidebar (IsHidden in KDE's metadata): the tables have
    // no way to keep a shortcut hidden, so it is left out rather than shown again.
    virtual void SkippedHidden() {}
    // A bookmark refused alone, one line naming it.
    virtual void Refused(const QString& line) = 0;
};
struct TReadOptions {
    qint64 Chunk = 64 * 1024;             // bytes read from the file at a time
    qint64 MaxField = MaxFieldSize;       // see MaxFieldSize
    std::function<void(qint64)> Progress; // bytes read so far, as blocks come
};
// Reads the device from its current position to its end, handing each item to the sink as it
// is parsed. A device that can seek is read twice for JSON, whose groups may hold their
// subgroups before their shortcuts. Throws EExchangeError for input that is not of the format;
// what the sink was given before is then to be dropped.
void Read(QIODevice& input, TFormat format, TSink& sink, const TReadOptions& options = {});
// The whole tree of a file's bytes. Throws EExchangeError for input that is not of the format.
TTree Parse(const QByteArray& data, TFormat format, const TReadOptions& options = {});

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
    int Groups = 0;      // the group imported into and the groups made in it
    qint64 TargetId = 0; // the group imported into
    int Skipped = 0;
    int Hidden = 0; // KDE places marked hidden, left out
    int Refused = 0;
    int Cut = 0;       // names longer than their field, stored cut to its width
    int NameWidth = 0; // the shortcut name field's width
    // With TImportHooks::Journal: the rows stored, as the journal of the tables would hand
    // them over (every group, then every shortcut, in the order they were made).
    QVector<TJournalEntry> Written;
    bool TooManyToJournal = false; // asked for, and not handed back: JournalMax rows passed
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
// "imported 214 shortcuts in 12 groups, skipped 3 non-file bookmarks", and the names cut and
// the hidden places left out when there are any.
QString Summary(const TImportResult& result);

struct TImportHooks {
    std::function<void(const QString&)> Refused; // each bookmark refused alone
    std::function<void()> BeforeWrite;           // once the whole file was found sound
    std::function<void(int)> Progress;           // percent of the file stored so far
    std::function<void(int)> Checking;           // percent of the file checked so far
    // Hand the rows stored back in the result (TImportResult::Written), their files named as
    // the folder given, e.g. "DB/Group.db" for "DB"; a file of more rows than JournalMax is
    // stored without (each row costs about half a kilobyte held).
    bool Journal = false;
    qint64 JournalMax = 200000;
};
// The whole command: opens the file (only a regular file, a link to one included: a FIFO or
// device is refused at once, never waited on) and reads it through once to check it, so that a
// file refused anywhere changes nothing; then reads it again, adding what it holds below
// groupName as Import does, in one transaction, as it parses.
TImportResult ImportFile(const QString& dbDir, const QString& file, const QString& groupName,
                         const TImportHooks& hooks = {});

struct TExportResult {
    int Shortcuts = 0; // written
    int Groups = 0;
    // GTK bookmarks: shortcuts left out, those whose path names no folder (a file, or nothing
    // there) and those naming a folder written once already.
    int NotFolders = 0;
    int Repeated = 0;
};
struct TExportHooks {
    // Shortcuts read from the table so far, as they come; may throw to give up, leaving the
    // target as it was.
    std::function<void(qint64)> Progress;
};
// Writes the catalogue of the folder as the file's format, the shortcuts streamed from the table
// in the order the format needs them and written as they come, through a file that replaces
// the target only once it is whole. A tree nested deeper than MaxDepth, or of more than
// MaxGroups groups, is refused before anything is written. GTK bookmarks hold folders only:
// one "file://URI label" a line for each shortcut whose path names a folder, in table order,
// the label left out where it is the folder's own name; the groups are not written.
TExportResult ExportFile(const QString& dbDir, const QString& file, const TExportHooks& hooks = {});
TExportResult ExportFile(const QString& dbDir, const QString& file, TFormat format,
                         const TExportHooks& hooks = {});
} // namespace Exchange
