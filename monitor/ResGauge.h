// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// TResGauge: the free-resources gauge of the status bar. A horizontal bar over the range 0..100
// (values outside are clamped), a single-line border, a white background, the bar in the fore
// colour, and the percentage drawn centred and inverted over the bar so that it reads on the
// filled part as well as on the empty one. A right click opens the popup menu.

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <QMenu>

class TResGauge : public QWidget {
    Q_OBJECT
public:
    explicit TResGauge(QWidget* owner = nullptr);

    static constexpr int MinValue = 0;
    static constexpr int MaxValue = 100;
    // Lets a screen reader read the gauge as a progress bar with its value.
    static void InstallAccessibleFactory();

    int Progress() const { return FProgress; }
    void SetProgress(int value); // clamped to MinValue..MaxValue
    QColor ForeColor() const { return FForeColor; }
    void SetForeColor(const QColor& color);
    QColor BackColor() const { return FBackColor; }
    QString Hint() const { return FHint; }
    void SetHint(const QString& hint); // the tooltip shows it as plain text
    QMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(QMenu* menu);

    // The text drawn over the bar: the percentage and a percent sign.
    QString PercentText() const;
    // The text colour over the filled part: the fore colour's inverse.
    QColor InverseColor() const;

    QSize sizeHint() const override { return QSize(93, 13); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    int FProgress = MinValue;
    QColor FForeColor = QColor(0, 0, 0);
    QColor FBackColor = QColor(255, 255, 255);
    QPointer<QMenu> FPopupMenu;
    QString FHint;
};
