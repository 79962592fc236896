// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Names and paths as the views and menus show them. A stored text may hold the invisible
// characters that steer the direction of text (embeddings, overrides, isolates and marks):
// shown as they are, they reorder what the user sees ("evil<RLO>txt.exe" reads "evilexe.txt").
// They are shown instead as visible marks that name them, so the visible order is the stored
// order; the stored text never changes.

#include <QString>
#include <QStyledItemDelegate>

namespace ShownText {
// True for the characters that steer the direction of text: U+202A–U+202E, U+2066–U+2069,
// U+200E, U+200F and U+061C.
bool IsDirectionControl(QChar c);
// The text with each of those characters replaced by its mark, "⟨RLO⟩" for U+202E.
QString Visible(const QString& text);
// For a menu item: visible as above, and every "&" doubled so that it is shown, not taken as
// a mnemonic.
QString MenuText(const QString& text);
} // namespace ShownText

// The item delegate of the tree and the list: every cell shows its text as ShownText::Visible.
class TShownTextDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant& value, const QLocale& locale) const override;
};
