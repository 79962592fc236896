// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// TfmGroup, the group dialog: its name edit writes into the group table's row in editing.

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;
class TDBEdit;
struct TGroupFields;

class TfmGroup : public QDialog {
    Q_OBJECT
public:
    // fields: the catalogue's bound field of the group in editing.
    explicit TfmGroup(const TGroupFields& fields, QWidget* parent = nullptr);
    ~TfmGroup() override;

    // the controls (their objectNames: NameControls)
    QLabel* FNameCaption = nullptr;
    TDBEdit* FNameEdit = nullptr;
    QFrame* FMakerRule = nullptr;
    QLabel* FMakerCaption = nullptr;
    QPushButton* FOkButton = nullptr;
    QPushButton* FCancelButton = nullptr;

    // FOkButton is enabled exactly when the name without leading and trailing blanks and control
    // characters is not empty.
    void EnableOk();
    // The name as the tree shows it: without leading and trailing blanks and control characters.
    QString TrimmedName() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void NameControls();
};
