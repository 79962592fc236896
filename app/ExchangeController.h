// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Importing bookmark files into the catalogue and exporting it ("Импорт…", "Экспорт…" of the
// menu "Каталог"): the file dialog with the formats as its filters, the work on a thread of its
// own with its progress window (cancellable: an import is stored in one transaction, an export
// replaces its file only once it is whole), the summary, and for an import one undo step and
// the imported group selected. Works on a catalogue of table files.

#include <QObject>
#include <QString>
#include <QVector>
#include <functional>

class IMessageDialog;
class QAction;
class QWidget;
class TCatalogue;
class TUndoStack;

struct TExchangeParts {
    QWidget* Window = nullptr; // the dialogs' parent
    TCatalogue* Catalogue = nullptr;
    TUndoStack* Undo = nullptr;
    IMessageDialog* Messages = nullptr;
    bool OnServer = false; // the tables are on a server: neither command works there
    // Reads the tree and the list again from the tables (as F5), then shows the group.
    std::function<void(int groupId)> ShowGroup;
    // The shortcuts an import stored, for the record of use (their time of adding).
    std::function<void(const QVector<qint32>& ids)> NoteAdded;
};

class TExchangeController : public QObject {
    Q_OBJECT
public:
    TExchangeController(const TExchangeParts& parts, QObject* parent);
    QAction* ImportAction() const { return FImport; }
    QAction* ExportAction() const { return FExport; }

public Q_SLOTS:
    void ImportFile();
    void ExportCatalogue();

private:
    TExchangeParts F;
    QAction* FImport = nullptr;
    QAction* FExport = nullptr;
    QString FLastFolder;
    QString DbDir() const;
    void Refuse(const QString& what, const QString& why);
};
