// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// TSensorLabel: a label that takes on a second font while the mouse pointer is over it and gets
// its own font back when the pointer leaves. The hover font is given by four properties; a
// label made in code starts with its own colour, size and face and the style underline alone.

#include <QColor>
#include <QFlags>
#include <QFont>
#include <QLabel>
#include <memory>

class TSensorLabel : public QLabel {
    Q_OBJECT
public:
    enum TFontStyle { fsBold = 0x1, fsItalic = 0x2, fsUnderline = 0x4, fsStrikeOut = 0x8 };
    Q_DECLARE_FLAGS(TFontStyles, TFontStyle)

    explicit TSensorLabel(QWidget* owner = nullptr);
    ~TSensorLabel() override;

    QColor OnColor() const { return FOnColor; }
    void SetOnColor(const QColor& value);
    quint8 OnSize() const { return FOnSize; }
    void SetOnSize(quint8 value);
    QString OnName() const { return FOnName; }
    void SetOnName(const QString& value);
    TFontStyles OnStyle() const { return FOnStyle; }
    void SetOnStyle(TFontStyles value);

    bool Hovering() const { return FHovering; }

    // The label's font colour (the palette's window-text colour).
    QColor FontColor() const;
    void SetFontColor(const QColor& color);
    // The styles of a font as a set.
    static TFontStyles StylesOf(const QFont& font);

    // The pointer notifications, also reachable without a pointer (tests, keyboard hover).
    void MouseEnter();
    void MouseLeave();

    // A label that acts as a link for the keyboard too: Tab reaches it (it then takes its hover
    // font and a focus frame), Enter or Space clicks it, and a screen reader is told it is a
    // link it can press. Off by default.
    void SetKeyboardActivated(bool on);
    bool KeyboardActivated() const { return FKeyboardActivated; }
    // What a click does, reached by the keyboard and by a screen reader's press action.
    void Activate() { Q_EMIT clicked(); }

Q_SIGNALS:
    void clicked();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void ApplySize();
    void ApplyStyle();

    QColor FOnColor;
    quint8 FOnSize = 0;
    QString FOnName;
    TFontStyles FOnStyle;
    bool FHovering = false;
    bool FKeyboardActivated = false;
    // The focus came by the keyboard (Tab, Shift+Tab): the label shows it.
    bool FKeyboardFocus = false;
    // The label's own font and colour, kept while the pointer is over it.
    struct TSavedFont {
        QFont Font;
        QColor Color;
    };
    std::unique_ptr<TSavedFont> FSavedFont;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TSensorLabel::TFontStyles)
