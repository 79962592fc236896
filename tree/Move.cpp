// SPDX-License-Identifier: GPL-3.0-or-later
#include "tree/Move.h"
#include "controls/DialogParts.h"

#include "controls/Tree.h"
#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Builds the move dialog and lets OK be pressed only while a node other than the starting one is
// selected. The constructor leaves the tree empty: the caller sets the starting index, copies the
// nodes in, selects one and calls EnableOk before running the dialog. Nodes are compared by
// absolute index, so the copy must keep the source tree's order.
TfmMove::TfmMove(TImageList* images, QWidget* parent) : QDialog(parent) {
    InitFixedDialog(this, QStringLiteral("fmMove"), QStringLiteral("Переместить"));

    FTargetCaption = new QLabel(QStringLiteral("П&еренести в выбранный узел"), this);

    FGroupTree = new TGroupTreeView(this);
    FGroupTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGroupTree->setIndentation(19);
    FGroupTree->SetImages(images);
    FGroupTree->setMinimumSize(230, 330);
    FTargetCaption->setBuddy(FGroupTree);

    // "ОК" is written with the Cyrillic letters О and К.
    FOkButton = CreateOkButton(this, QString(), QStringLiteral("\u041E\u041A"));
    FCancelButton = CreateCancelButton(this, QString());

    auto* treeColumn = new QVBoxLayout;
    treeColumn->setSpacing(4);
    treeColumn->addWidget(FTargetCaption);
    treeColumn->addWidget(FGroupTree, 1);

    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(2);
    // Lowers the buttons to the tree's top edge, less one pixel: a caption 16 high gives 16 + 4 -
    // 1 = 19, while the tree starts at 20.
    buttons->addSpacing(FTargetCaption->sizeHint().height() + treeColumn->spacing() - 1);
    buttons->addWidget(FOkButton);
    buttons->addWidget(FCancelButton);
    buttons->addStretch(1);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 7, 2, 6);
    layout->setSpacing(10);
    layout->addLayout(treeColumn, 1);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(FGroupTree, FOkButton);
    setTabOrder(FOkButton, FCancelButton);

    // Connected after FOkButton is made, since EnableOk uses it.
    connect(FGroupTree, &TGroupTreeView::OnChange, this, &TfmMove::EnableOk);
    NameControls();
}

// Each control's objectName, which tests and scripts find it by.
void TfmMove::NameControls() {
    const struct {
        QObject* Member;
        const char* ObjectName;
    } controls[] = {
        {FTargetCaption, "Label1"},
        {FGroupTree, "tvMove"},
        {FOkButton, "BtnOK"},
        {FCancelButton, "BtnCancel"},
    };
    for (const auto& control : controls)
        control.Member->setObjectName(QString::fromLatin1(control.ObjectName));
}

TfmMove::~TfmMove() = default;

// Does not refresh the OK button; call EnableOk afterwards.
void TfmMove::SetTagIndex(int index) {
    FTag = index;
    setProperty("Tag", index); // the dialog's "Tag", as every control's
}

// With a Tag of 3, node 3 disables OK and node 0, the root, enables it; a negative index disables
// it too.
void TfmMove::EnableOk() {
    const int index = FGroupTree->AbsoluteIndexOf(FGroupTree->Selected());
    FOkButton->setEnabled(index >= 0 && index != FTag);
}

void TfmMove::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreOnScreen(this);
    FGroupTree->setFocus();
    // ChooseGroup expands the whole tree after selecting, which can push the selected node out of
    // view.
    if (TTreeNode* node = FGroupTree->Selected())
        FGroupTree->scrollToItem(node);
}
