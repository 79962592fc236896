// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Colours derived from the desktop's palette: whether it is dark, text contrast, the caption
// strips, links, the selection colour that follows the keyboard focus, and pictures that stay
// visible on a dark background. Under a light palette the program's fixed colours are kept.

#include <QColor>
#include <QIcon>
#include <QPalette>
#include <functional>

class QAbstractButton;
class QAbstractItemView;
class QAction;
class QWidget;

namespace Palette {

// The smallest contrast of a text against its background.
constexpr double MinContrast = 4.5;
// The smallest contrast of a picture's glyph against the button it is drawn on.
constexpr double MinGlyphContrast = 3.0;

// True when the window colour's lightness is below one half.
bool IsDark(const QPalette& palette);
// The relative luminance of a colour (0 black .. 1 white) and the contrast ratio of two.
double Luminance(const QColor& color);
double Contrast(const QColor& a, const QColor& b);
// The colour with its lightness moved away from the background, in steps, until the text
// reaches the given contrast (at worst black or white).
QColor Readable(const QColor& text, const QColor& background, double ratio = MinContrast);
// The background with its lightness moved away from the text until the text is readable on it
// (a selection colour too light for white text is darkened).
QColor ReadableBackground(const QColor& background, const QColor& text, double ratio = MinContrast);
// The caption colour of a shortcut whose file is missing: greyed (the palette's disabled text
// colour, or half way from the text to the base where that is no paler than the text), yet
// readable on the base colour.
QColor MissingText(const QPalette& palette);
// The palette's highlight colour, made readable under its highlighted-text colour.
QColor Highlight(const QPalette& palette);

// Runs `apply` now and again after every change of the widget's palette, the application's
// included (a desktop switched from a light theme to a dark one while the program runs). The
// colours `apply` sets on the widget must come from the palette the widget inherits (its
// parent's or the application's), never from its own; setting the same colours again changes
// nothing.
void Follow(QWidget* widget, std::function<void()> apply);
// The palette the widget inherits: its parent's, or the application's for a window.
QPalette Inherited(const QWidget* widget);

// A caption strip: the button-shadow colour behind bold text in the window colour, or, where
// that text would not be readable on it, the palette's own text colour; kept so through
// palette changes.
void SetStripColours(QWidget* strip);
// A link's colour: under a light palette the fixed colour; under a dark one the palette's
// colour of the given role (Link, LinkVisited), readable on the window colour.
QColor LinkColour(const QPalette& palette, const QColor& light, QPalette::ColorRole role);

// The selection colour of a pane without the keyboard focus.
QColor InactiveSelection(const QPalette& palette);
QColor InactiveSelectionText(const QPalette& palette);
// The view draws its selection in the highlight colour while it has the focus and in the
// inactive selection colour otherwise; in both the selection stays visible, through palette
// changes too. The view calls FocusChange from its focusInEvent and focusOutEvent.
void FollowFocus(QAbstractItemView* view);
// Runs the view's own handling of a change of its focus (`handle`: its base class's
// focusInEvent or focusOutEvent), which repaints the whole viewport, with the selection colours
// following the focus; then repaints only what the focus changes: the frame, the current row
// and the selected rows (the whole viewport when more than a screenful is selected).
void FocusChange(QAbstractItemView* view, const std::function<void()>& handle);

// Under a dark palette, the picture with every part too dark against the button colour
// lightened until it reaches MinGlyphContrast, its hue kept; otherwise the picture itself.
QIcon Legible(const QIcon& icon, const QPalette& palette);
// The button's or the action's picture made legible on the palette of the button or of
// `owner`, and made so again after every palette change.
void SetLegibleIcon(QAbstractButton* button, const QIcon& icon);
void SetLegibleIcon(QAction* action, const QIcon& icon, QWidget* owner);

} // namespace Palette
