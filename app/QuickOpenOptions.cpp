// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/QuickOpenOptions.h"
#include "app/QuickOpenController.h"
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QVBoxLayout>

// Builds a check box, a key field and a line of state, and translates between them and a single
// key sequence, where an empty one means no desktop-wide key. Show fills the controls and Key
// reads the choice back. The toggled connection keeps the field usable only while the box is
// checked.
TQuickOpenOptionsBox::TQuickOpenOptionsBox(QWidget* parent)
    : QGroupBox(QStringLiteral(" Окно поиска "), parent) {
    setObjectName(QStringLiteral("gbQuickOpen"));
    cbQuickOpenKey = new QCheckBox(QStringLiteral("Открывать из любой программы клавишей"), this);
    cbQuickOpenKey->setObjectName(QStringLiteral("cbQuickOpenKey"));
    edQuickOpenKey = new QKeySequenceEdit(this);
    edQuickOpenKey->setObjectName(QStringLiteral("edQuickOpenKey"));
    edQuickOpenKey->setAccessibleName(QStringLiteral("Клавиша окна поиска"));
    lbQuickOpenState = new QLabel(this);
    lbQuickOpenState->setObjectName(QStringLiteral("lbQuickOpenState"));
    lbQuickOpenState->setWordWrap(true);
    lbQuickOpenState->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lbQuickOpenState->setFixedWidth(330);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(5, 8, 8, 6);
    column->setSpacing(5);
    auto* row = new QHBoxLayout;
    row->addWidget(cbQuickOpenKey);
    row->addWidget(edQuickOpenKey, 1);
    column->addLayout(row);
    column->addWidget(lbQuickOpenState);
    connect(cbQuickOpenKey, &QCheckBox::toggled, edQuickOpenKey, &QWidget::setEnabled);
}

void TQuickOpenOptionsBox::Show(const QKeySequence& key, const QString& state) {
    cbQuickOpenKey->setChecked(!key.isEmpty());
    // Needed beside the connection: toggled is emitted only on a change, so a first Show with an
    // empty key leaves the box unchecked, emits nothing, and the field would stay enabled.
    edQuickOpenKey->setEnabled(!key.isEmpty());
    // The default is filled in even while the key is off, so ticking the box alone makes Key
    // return Ctrl+Alt+Space.
    edQuickOpenKey->setKeySequence(
        key.isEmpty()
            ? QKeySequence::fromString(QString::fromLatin1(TQuickOpenController::DefaultKey),
                                       QKeySequence::PortableText)
            : key);
    lbQuickOpenState->setText(state);
    lbQuickOpenState->setVisible(!state.isEmpty());
}

QKeySequence TQuickOpenOptionsBox::Key() const {
    if (!cbQuickOpenKey->isChecked())
        return {};
    // one key with its modifiers: the first of what was typed
    const QKeySequence typed = edQuickOpenKey->keySequence();
    // The field can hold several strokes: Ctrl+K, Ctrl+B gives Ctrl+K. A checked box with an
    // emptied field gives an empty key, the same as off.
    return typed.isEmpty() ? QKeySequence() : QKeySequence(typed[0]);
}
