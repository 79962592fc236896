// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/DialogParts.h"

#include <QAction>
#include <QLineEdit>

#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

// Builds the parts that dialogs share and sets up their windows. InitFixedDialog prepares the
// dialog itself, and the Create functions return widgets already owned by the parent or dialog
// passed in, leaving the caller to place them in a layout. The OK and Cancel buttons are wired
// straight to accept and reject, so a dialog that overrides those slots has its own checks run on
// a click.
void InitFixedDialog(QDialog* dialog, const QString& name, const QString& caption) {
    dialog->setObjectName(name);
    dialog->setWindowTitle(caption);
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint);
    dialog->setFont(QApplication::font());
}

TMakerRule CreateMakerRule(QWidget* parent) {
    auto* strip = new QWidget(parent);
    auto* stripLayout = new QGridLayout(strip);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    auto* bevel = new QFrame(strip);
    bevel->setObjectName(QStringLiteral("Bevel1"));
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setFixedHeight(2);
    // A see-through holder keeps the label 6 pixels in, so the line shows left of it.
    auto* holder = new QWidget(strip);
    auto* holderLayout = new QHBoxLayout(holder);
    holderLayout->setContentsMargins(6, 0, 0, 0);
    auto* label = new QLabel(QStringLiteral(" Тривелан "), holder);
    label->setObjectName(QStringLiteral("Label1"));
    label->setTextFormat(Qt::PlainText);
    label->setEnabled(false);
    // The filled background covers the line behind the text, which makes the gap in the rule.
    label->setAutoFillBackground(true);
    holderLayout->addWidget(label);
    holderLayout->addStretch();
    stripLayout->addWidget(bevel, 0, 0, Qt::AlignVCenter);
    // Shares the grid cell with the bevel. The holder was created later, so it lies on top and its
    // label covers the line.
    stripLayout->addWidget(holder, 0, 0);
    return TMakerRule{strip, bevel, label};
}

QPushButton* CreateOkButton(QDialog* dialog, const QString& name, const QString& caption) {
    auto* button = new QPushButton(QIcon(QStringLiteral(":/pictures/ok.svg")), caption, dialog);
    button->setObjectName(name);
    button->setMinimumSize(90, 28);
    button->setDefault(true);
    QObject::connect(button, &QPushButton::clicked, dialog, &QDialog::accept);
    return button;
}

QPushButton* CreateCancelButton(QDialog* dialog, const QString& name) {
    auto* button = new QPushButton(QIcon(QStringLiteral(":/pictures/cancel.svg")),
                                   QStringLiteral("Отмена"), dialog);
    button->setObjectName(name);
    button->setMinimumSize(90, 28);
    // Otherwise Cancel would become the default button on taking the focus, and Enter elsewhere in
    // the dialog is meant for OK.
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, dialog, &QDialog::reject);
    return button;
}

void CentreOnScreen(QWidget* window, bool frame) {
    QScreen* s = window->screen();
    if (!s)
        return;
    if (frame) {
        QRect outer = window->frameGeometry();
        outer.moveCenter(s->availableGeometry().center());
        window->move(outer.topLeft());
    } else {
        // For a window of 400 x 300 on a free area of 1920 x 1080 at the origin, the centres are
        // (959, 539) and (199, 149), so it moves to (760, 390).
        window->move(s->availableGeometry().center() - window->rect().center());
    }
}

void EnableClearButton(QLineEdit* edit) {
    // Must come before the search below, because this call creates the action.
    edit->setClearButtonEnabled(true);
    // the button is Qt's own, made for the action it shows
    if (auto* action = edit->findChild<QAction*>(QStringLiteral("_q_qlineeditclearaction"),
                                                 Qt::FindDirectChildrenOnly)) {
        action->setText(QStringLiteral("Очистить"));
        action->setToolTip(QStringLiteral("Очистить"));
    }
}
