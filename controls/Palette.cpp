// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/Palette.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QItemSelectionModel>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QTreeView>
#include <cmath>
#include <vector>

namespace Palette {

namespace {

// Turns one sRGB channel, 0 to 1, into linear light, which the luminance weights need. Values up
// to 0.04045 take the straight part of the curve; 0.5 takes the power part and gives about 0.214.
double Channel(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// In whole steps of the 8-bit channels, as the colour is drawn.
QColor Blend(const QColor& a, const QColor& b, double t) {
    // A t of 0 gives a and 1 gives b; from 0 towards 255 at 0.05 the sum is 12.75, rounded to 13.
    // Alpha is not carried over.
    const auto mix = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

// The selection colours of a view as its focus has them.
void ApplyFocusColours(QAbstractItemView* view) {
    const QPalette source = QApplication::palette(view);
    const bool focused = view->hasFocus();
    const QColor back = focused ? Highlight(source) : InactiveSelection(source);
    const QColor text = focused ? source.color(QPalette::Active, QPalette::HighlightedText)
                                : InactiveSelectionText(source);
    QPalette pal = view->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::Highlight, back);
        pal.setColor(group, QPalette::HighlightedText, text);
    }
    if (pal != view->palette())
        view->setPalette(pal);
}

// Keeps a view's selection colours in line with the palette it inherits (its focus changes
// come through FocusChange).
class TFocusFollower : public QObject {
public:
    explicit TFocusFollower(QAbstractItemView* view) : QObject(view), FView(view) {
        ApplyFocusColours(view);
    }

    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::PaletteChange || e->type() == QEvent::ApplicationPaletteChange)
            ApplyFocusColours(FView);
        return false;
    }

private:
    QAbstractItemView* FView;
};

// While it lives, updates of the view and its viewport are dropped: what they would repaint is
// asked for afterwards, narrower. (The attribute is the one setUpdatesEnabled sets, without
// the whole repaint that enabling updates again asks for.)
class TQuietUpdates {
public:
    explicit TQuietUpdates(QAbstractItemView* view) {
        for (QWidget* w : {static_cast<QWidget*>(view), view->viewport()})
            if (w && !w->testAttribute(Qt::WA_UpdatesDisabled)) {
                w->setAttribute(Qt::WA_UpdatesDisabled, true);
                FQuieted.push_back(w);
            }
    }
    ~TQuietUpdates() {
        for (const QPointer<QWidget>& w : FQuieted)
            if (w)
                w->setAttribute(Qt::WA_UpdatesDisabled, false);
    }
    TQuietUpdates(const TQuietUpdates&) = delete;
    TQuietUpdates& operator=(const TQuietUpdates&) = delete;

private:
    std::vector<QPointer<QWidget>> FQuieted;
};

// Where the row of the index is drawn in the viewport: a tree view draws a selected row across
// its whole width, a list view the item's cell.
QRect RowRect(const QAbstractItemView* view, const QModelIndex& index) {
    const QRect cell = view->visualRect(index);
    if (cell.isEmpty() || !qobject_cast<const QTreeView*>(view))
        return cell;
    return QRect(0, cell.top(), view->viewport()->width(), cell.height());
}

// Rows of a selection beyond which a focus change repaints the whole viewport.
constexpr int FewRows = 64;

// Runs its function again after each change of the palette its widget inherits: looked at for
// every palette change of the widget (it comes once the widget's palette is the new one), and
// once more after the events of an application-wide change (for a change that leaves the
// widget's resolved palette as it was). Changes of the widget's own colours (those the function
// sets, a link's hover colour) leave the inherited palette as it was and run nothing.
class TPaletteFollower : public QObject {
public:
    TPaletteFollower(QWidget* widget, std::function<void()> apply)
        : QObject(widget), FWidget(widget), FApply(std::move(apply)) {
        widget->installEventFilter(this);
        Run();
    }

    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::PaletteChange) {
            Run();
        } else if (e->type() == QEvent::ApplicationPaletteChange && !FQueued) {
            FQueued = true;
            // FQueued folds a burst of application events into one run. With this as context, the
            // timer is dropped if the follower goes away with its widget first.
            QTimer::singleShot(0, this, [this] {
                FQueued = false;
                Run();
            });
        }
        return false;
    }

private:
    void Run() {
        const QPalette inherited = Inherited(FWidget);
        // FRunning stops re-entry when the function sets the widget's palette and so raises
        // another PaletteChange. FRan lets the first run through, when FLast holds no real value
        // yet.
        if (FRunning || (FRan && inherited == FLast))
            return;
        FRunning = true;
        FRan = true;
        FLast = inherited;
        FApply();
        FRunning = false;
    }

    QWidget* FWidget;
    std::function<void()> FApply;
    QPalette FLast;
    bool FRan = false;
    bool FRunning = false;
    bool FQueued = false;
};

} // namespace

// The follower is a child of the widget and is deleted with it, so the function may hold the bare
// widget pointer.
void Follow(QWidget* widget, std::function<void()> apply) {
    new TPaletteFollower(widget, std::move(apply));
}

// What the widget would have without colours of its own: the parent's palette, or the
// application's for its class when it is a window or has no parent.
QPalette Inherited(const QWidget* widget) {
    const QWidget* parent = widget->isWindow() ? nullptr : widget->parentWidget();
    return parent ? parent->palette() : QApplication::palette(widget);
}

bool IsDark(const QPalette& palette) {
    return palette.color(QPalette::Window).lightnessF() < 0.5;
}

double Luminance(const QColor& color) {
    const QColor c = color.toRgb();
    // The weights add up to 1, so black gives 0 and white gives 1.
    return 0.2126 * Channel(c.redF()) + 0.7152 * Channel(c.greenF()) + 0.0722 * Channel(c.blueF());
}

double Contrast(const QColor& a, const QColor& b) {
    const double la = Luminance(a), lb = Luminance(b);
    // The order of the arguments does not matter. Equal colours give 1, black with white gives
    // 1.05 / 0.05 = 21, and the added 0.05 keeps the divisor above zero.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Near a luminance of 0.18 black and white contrast about equally with the background, roughly
// 4.6, so the end with more room is chosen. The first of twenty steps that reaches the ratio wins,
// which keeps the text near its own colour: black on black at 4.5 stops at step 10, grey 128. For
// a higher ratio even the end may fall short, and it is returned all the same.
QColor Readable(const QColor& text, const QColor& background, double ratio) {
    if (Contrast(text, background) >= ratio)
        return text;
    // towards white on a dark background, towards black on a light one
    const QColor end = Luminance(background) < 0.18 ? QColor(Qt::white) : QColor(Qt::black);
    for (int step = 1; step <= 20; ++step) {
        const QColor c = Blend(text, end, step / 20.0);
        if (Contrast(c, background) >= ratio)
            return c;
    }
    return end;
}

// The same search with the text held fixed and the background moving away from it, for callers
// that must keep the text colour.
QColor ReadableBackground(const QColor& background, const QColor& text, double ratio) {
    if (Contrast(text, background) >= ratio)
        return background;
    const QColor end = Luminance(text) < 0.18 ? QColor(Qt::white) : QColor(Qt::black);
    for (int step = 1; step <= 20; ++step) {
        const QColor c = Blend(background, end, step / 20.0);
        if (Contrast(text, c) >= ratio)
            return c;
    }
    return end;
}

QColor MissingText(const QPalette& palette) {
    const QColor base = palette.color(QPalette::Active, QPalette::Base);
    const QColor text = palette.color(QPalette::Active, QPalette::Text);
    QColor grey = palette.color(QPalette::Disabled, QPalette::Text);
    if (Contrast(grey, text) < 1.5)
        grey = Blend(text, base, 0.5);
    return Readable(grey, base);
}

QColor Highlight(const QPalette& palette) {
    return ReadableBackground(palette.color(QPalette::Active, QPalette::Highlight),
                              palette.color(QPalette::Active, QPalette::HighlightedText));
}

void SetStripColours(QWidget* strip) {
    Follow(strip, [strip] {
        const QPalette source = Inherited(strip);
        // Taken from the inherited palette, because the strip's own already carries the colours of
        // the last run.
        const QColor back = source.color(QPalette::Dark);
        QColor text = source.color(QPalette::Base);
        if (Contrast(text, back) < MinContrast)
            text = Readable(source.color(QPalette::WindowText), back);
        QPalette pal = strip->palette();
        pal.setColor(QPalette::Window, back);
        pal.setColor(QPalette::WindowText, text);
        // The attribute tells whether the strip has a palette of its own; without one it is set
        // even when the colours happen to match.
        if (pal != strip->palette() || !strip->testAttribute(Qt::WA_SetPalette))
            strip->setPalette(pal);
    });
}

QColor LinkColour(const QPalette& palette, const QColor& light, QPalette::ColorRole role) {
    // On a light palette the given colour is returned with no contrast check.
    if (!IsDark(palette))
        return light;
    return Readable(palette.color(role), palette.color(QPalette::Window));
}

QColor InactiveSelection(const QPalette& palette) {
    // A fifth of the way from base to text: white base and black text give grey 204.
    return Blend(palette.color(QPalette::Active, QPalette::Base),
                 palette.color(QPalette::Active, QPalette::Text), 0.2);
}

QColor InactiveSelectionText(const QPalette& palette) {
    return Readable(palette.color(QPalette::Active, QPalette::Text), InactiveSelection(palette));
}

void FollowFocus(QAbstractItemView* view) {
    // The follower colours the view in its constructor, before the filter is installed; the view
    // owns it.
    view->installEventFilter(new TFocusFollower(view));
}

void FocusChange(QAbstractItemView* view, const std::function<void()>& handle) {
    {
        const TQuietUpdates quiet(view);
        handle();
        ApplyFocusColours(view);
    }
    if (!view->isVisible() || !view->updatesEnabled())
        return;
    // the frame, which a style may draw with the focus
    const QRegion frame = QRegion(view->rect()).subtracted(QRegion(view->contentsRect()));
    if (!frame.isEmpty())
        view->update(frame);
    QWidget* port = view->viewport();
    if (const QModelIndex current = view->currentIndex(); current.isValid())
        port->update(RowRect(view, current));
    const QItemSelectionModel* selection = view->selectionModel();
    if (!selection || !selection->hasSelection())
        return;
    const QItemSelection ranges = selection->selection();
    qsizetype rows = 0;
    for (const QItemSelectionRange& range : ranges)
        rows += range.height();
    if (rows > FewRows) {
        port->update();
        return;
    }
    for (const QItemSelectionRange& range : ranges)
        for (int row = range.top(); row <= range.bottom(); ++row)
            port->update(RowRect(view, range.model()->index(row, range.left(), range.parent())));
}

void SetLegibleIcon(QAbstractButton* button, const QIcon& icon) {
    // The lambda keeps the original icon, so each palette change starts from it and not from one
    // already outlined.
    Follow(button, [button, icon] { button->setIcon(Legible(icon, button->palette())); });
}

void SetLegibleIcon(QAction* action, const QIcon& icon, QWidget* owner) {
    // The action can be deleted before owner, so it is held by a QPointer and checked. The owner
    // supplies the palette and the palette events.
    Follow(owner, [action = QPointer<QAction>(action), icon, owner] {
        if (action)
            action->setIcon(Legible(icon, owner->palette()));
    });
}

QIcon Legible(const QIcon& icon, const QPalette& palette) {
    if (icon.isNull() || !IsDark(palette))
        return icon;
    const QColor back = palette.color(QPalette::Button);
    QIcon out;
    for (int size : {16, 22, 32, 48}) {
        QImage glyph =
            icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
        // Every inked pixel too dark to stand out from the button is lightened, its hue kept,
        // until it reaches the contrast of a glyph; light parts stay as they are. A dark stroke
        // on a light part of the picture (a page's lines) stays readable on it, since the
        // stroke is lightened only as far as a mid tone.
        for (int y = 0; y < glyph.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(glyph.scanLine(y));
            for (int x = 0; x < glyph.width(); ++x) {
                const QRgb pixel = line[x];
                if (qAlpha(pixel) == 0)
                    continue;
                const QColor ink(qRed(pixel), qGreen(pixel), qBlue(pixel));
                if (Contrast(ink, back) >= MinGlyphContrast)
                    continue;
                const QColor lit = Readable(ink, back, MinGlyphContrast);
                line[x] = qRgba(lit.red(), lit.green(), lit.blue(), qAlpha(pixel));
            }
        }
        out.addPixmap(QPixmap::fromImage(glyph));
    }
    return out;
}

} // namespace Palette
