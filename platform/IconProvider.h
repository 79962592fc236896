// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The icon the desktop associates with a document's type, found by MIME type and cached per type.

#include <QHash>
#include <QIcon>
#include <QMimeDatabase>
#include <QString>

class QMimeType;

// Registers the program's small fallback icon theme (resources ":/icons/ferlax-fallback"), so a
// desktop without an icon theme still shows a distinct icon per file type. Safe to call often.
void InstallFallbackIconTheme();

class TIconProvider {
public:
    TIconProvider();

    // Never a null icon. A path with a known extension costs one hash lookup (no file access);
    // only names without a usable extension are looked at on disk (folder, contents).
    QIcon AssociatedIcon(const QString& path);

    // How many times the MIME database was asked by extension and how many icons were built;
    // both grow once per new suffix or type, never per row.
    int ExtensionLookups() const { return FExtensionLookups; }
    int IconLookups() const { return FIconLookups; }

private:
    struct TSuffixEntry {
        bool Usable = false; // the MIME database knows the extension
        QIcon Icon;
    };

    QIcon IconForMime(const QMimeType& mime);
    QIcon IconForMimeName(const QString& name);
    QIcon SniffedIcon(const QString& path);

    QMimeDatabase FMimes;
    QHash<QString, TSuffixEntry> FSuffixes; // lower-case suffix → its type's icon
    QHash<QString, QIcon> FMimeIcons;       // MIME type name → icon
    int FExtensionLookups = 0;
    int FIconLookups = 0;
};
