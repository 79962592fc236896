// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The options dialog's group box of the quick-open box: whether a desktop-wide key shows it,
// which key, and what became of it (taken by another program, or how to bind
// `ferlax --quick-open` in the desktop's own settings where the desktop gives programs no key).
#include <QGroupBox>
#include <QKeySequence>

class QCheckBox;
class QKeySequenceEdit;
class QLabel;

class TQuickOpenOptionsBox : public QGroupBox {
    Q_OBJECT
public:
    explicit TQuickOpenOptionsBox(QWidget* parent);

    // Shows the key (empty: off; the check box then offers the default) and its state.
    void Show(const QKeySequence& key, const QString& state);
    // The key the user chose; empty when off.
    QKeySequence Key() const;

    QCheckBox* cbQuickOpenKey = nullptr;
    QKeySequenceEdit* edQuickOpenKey = nullptr;
    QLabel* lbQuickOpenState = nullptr;
};
