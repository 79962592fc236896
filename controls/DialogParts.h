// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Pieces the program's dialogs share: the footer rule with the maker's name, the OK and Cancel
// buttons with their pictures, the trimming rule of name fields, and a named clear button.
#include "core/GroupRows.h" // TrimControls
#include <QString>

class QDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// A fixed-size dialog of the program: its name and caption, a title bar with a system menu and a
// close box only, and the desktop's own font.
void InitFixedDialog(QDialog* dialog, const QString& name, const QString& caption);

struct TMakerRule {
    QWidget* Widget; // the strip to put into the dialog's layout
    QFrame* Bevel;   // the sunken line across the strip
    QLabel* Label;   // " Тривелан ", greyed, interrupting the line 6 pixels in
};
TMakerRule CreateMakerRule(QWidget* parent);

// Buttons at least 90 x 28 with the OK or Cancel picture, closing the dialog with the OK or
// Cancel result. The OK button is the default button (Enter); Cancel answers Esc.
QPushButton* CreateOkButton(QDialog* dialog, const QString& name, const QString& caption);
QPushButton* CreateCancelButton(QDialog* dialog, const QString& name);

// Gives the line edit its clear button, named "Очистить" for a screen reader and in its tooltip.
void EnableClearButton(QLineEdit* edit);

// Moves a window to the middle of its screen's free area, wherever the main window is (it may
// sit in the tray): its client area, or with frame its frame with the title bar.
void CentreOnScreen(QWidget* window, bool frame = false);
