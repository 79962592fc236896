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

TfmMove::TfmMove(TImageList* images, QWidget* parent) : QDialog(parent) {
    InitFixedDialog(this, QStringLiteral("fmMove"), QStringLiteral("Переместить"));

    Label1 = new QLabel(QStringLiteral("П&еренести в выбранный узел"), this);
    Label1->setObjectName(QStringLiteral("Label1"));

    tvMove = new TGroupTreeView(this);
    tvMove->setObjectName(QStringLiteral("tvMove"));
    tvMove->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvMove->setIndentation(19);
    tvMove->SetImages(images);
    tvMove->setMinimumSize(230, 330);
    Label1->setBuddy(tvMove);

    // "ОК" is written with the Cyrillic letters О and К.
    BtnOK = CreateOkButton(this, QStringLiteral("BtnOK"), QStringLiteral("\u041E\u041A"));
    BtnCancel = CreateCancelButton(this, QStringLiteral("BtnCancel"));

    auto* treeColumn = new QVBoxLayout;
    treeColumn->setSpacing(4);
    treeColumn->addWidget(Label1);
    treeColumn->addWidget(tvMove, 1);

    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(2);
    buttons->addSpacing(Label1->sizeHint().height() + treeColumn->spacing() - 1);
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnCancel);
    buttons->addStretch(1);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 7, 2, 6);
    layout->setSpacing(10);
    layout->addLayout(treeColumn, 1);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(tvMove, BtnOK);
    setTabOrder(BtnOK, BtnCancel);

    connect(tvMove, &TGroupTreeView::OnChange, this,
            [this](QObject* sender, TTreeNode* node) { tvMoveChange(sender, node); });
}

TfmMove::~TfmMove() = default;

void TfmMove::SetTagIndex(int index) {
    FTag = index;
    setProperty("Tag", index); // the dialog's "Tag", as every control's
}

void TfmMove::tvMoveChange(QObject*, TTreeNode*) {
    const int index = tvMove->AbsoluteIndexOf(tvMove->Selected());
    BtnOK->setEnabled(index >= 0 && index != FTag);
}

void TfmMove::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreOnScreen(this);
    tvMove->setFocus();
    if (TTreeNode* node = tvMove->Selected())
        tvMove->scrollToItem(node);
}
