// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// TfmDocs, the shortcut dialog: the name and the notes edit the shortcut table's row in
// editing directly; the path is copied between the row and the file-name edit by the command.

#include <QDialog>
#include <functional>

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

    QLabel* lblCaption = nullptr;
    TDBEdit* edName = nullptr;
    QLabel* Label2 = nullptr;
    TFilenameEdit* FilenameEdit = nullptr;
    QLabel* Label3 = nullptr;
    TDBMemo* meNotes = nullptr;
    QFrame* Bevel1 = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnCancel = nullptr;

    // BtnOK is enabled exactly when the trimmed name is not empty and the file name names an
    // existing file or folder.
    void edNameChange(QObject* Sender);
    // Fills an empty name from the file-name part of Name.
    void FilenameEditAfterDialog(QObject* Sender, QString& Name, bool& Action);

    // Asked when OK is pressed: false keeps the dialog open (the row changed meanwhile and the
    // user went back to it).
    std::function<bool()> BeforeAccept;
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    // The name and the notes take no dragged files: only the file-name edit does.
    bool eventFilter(QObject* watched, QEvent* event) override;
};
