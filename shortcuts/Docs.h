// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// TfmDocs, the shortcut dialog: the name and the notes edit the shortcut table's row in
// editing directly; the path is copied between the row and the file-name edit by the command.

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;
class TDBEdit;
class TDBMemo;
class TFilenameEdit;
struct TShortcutFields;

class TfmDocs : public QDialog {
    Q_OBJECT
public:
    // fields: the catalogue's bound fields of the shortcut in editing.
    explicit TfmDocs(const TShortcutFields& fields, QWidget* parent = nullptr);
    ~TfmDocs() override;

    // the controls (their objectNames: NameControls)
    QLabel* FNameCaption = nullptr;
    TDBEdit* FNameEdit = nullptr;
    QLabel* FPathCaption = nullptr;
    TFilenameEdit* FPathEdit = nullptr;
    QLabel* FNotesCaption = nullptr;
    TDBMemo* FNotesEdit = nullptr;
    QFrame* FMakerRule = nullptr;
    QLabel* FMakerCaption = nullptr;
    QPushButton* FOkButton = nullptr;
    QPushButton* FCancelButton = nullptr;

    // FOkButton is enabled exactly when the trimmed name is not empty and the file name names an
    // existing file or folder.
    void EnableOk();
    // Fills an empty name from the file-name part of Name.
    void FillNameFromFile(QObject* Sender, QString& Name, bool& Action);

protected:
    void showEvent(QShowEvent* event) override;
    // The name and the notes take no dragged files: only the file-name edit does.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void NameControls();
};
