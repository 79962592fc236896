// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// TfmMove, the move dialog: a read-only copy of the group tree in which the user picks the node
// a group or the selected shortcuts go to. The dialog's Tag holds the absolute index of the
// node the move starts from; that node can never be confirmed as the target.

#include <QDialog>

class QLabel;
class QPushButton;
class TGroupTreeView;
class TImageList;
class TTreeNode;

class TfmMove : public QDialog {
    Q_OBJECT
public:
    // images: the main window's tree pictures, shared for the dialog's lifetime.
    explicit TfmMove(TImageList* images, QWidget* parent = nullptr);
    ~TfmMove() override;

    // the controls (their objectNames: NameControls)
    QLabel* FTargetCaption = nullptr;
    TGroupTreeView* FGroupTree = nullptr;
    QPushButton* FOkButton = nullptr;
    QPushButton* FCancelButton = nullptr;

    // The absolute index of the starting node; also kept as the dialog's "Tag".
    int Tag() const { return FTag; }
    void SetTagIndex(int index);

    // FOkButton is enabled exactly when the selected node is not the starting node.
    void EnableOk();

protected:
    void showEvent(QShowEvent* event) override;

private:
    int FTag = 0;

    void NameControls();
};
