// SPDX-License-Identifier: GPL-3.0-or-later
// TFormPlacement: the main window's placement in section "TfmMain" of the settings file.
#include "app/Placement.h"
#include "app/Main.h"
#include "catalog/files/IniFile.h"
#include <QDeadlineTimer>
#include <QDir>
#include <QEvent>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <iterator>
#include <limits>

namespace {

// Up to four numbers separated by commas or blanks, read until the first that is not a number;
// the numbers missing keep what values holds. The bits of the numbers read (1 for the first).
int ParseFour(const QString& text, int (&values)[4]) {
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    const QStringList parts = text.split(separators, Qt::SkipEmptyParts);
    int given = 0;
    for (int i = 0; i < 4 && i < parts.size(); ++i) {
        qint32 number = 0;
        if (!TIniFile::ParseInteger(parts.at(i), number))
            break;
        values[i] = number;
        given |= 1 << i;
    }
    return given;
}

constexpr int AllEdges = 0xF;

// The outer edges of a stored rectangle with the numbers missing from given taken from present.
void FillEdges(int (&edges)[4], int given, const QRect& present) {
    const int have[4] = {present.left(), present.top(), present.left() + present.width(),
                         present.top() + present.height()};
    for (int i = 0; i < 4; ++i)
        if (!(given & (1 << i)))
            edges[i] = have[i];
}

// Left, top, right and bottom as a rectangle of at least one pixel and at most the largest
// widget, moved onto a screen; null when left is not less than right.
QRect EdgesRect(const int (&edges)[4]) {
    if (edges[0] >= edges[2])
        return QRect();
    const qint64 width = qint64(edges[2]) - edges[0];
    const qint64 height = qMax<qint64>(1, qint64(edges[3]) - edges[1]);
    const int maxSide = QWIDGETSIZE_MAX;
    return TFormPlacement::Reachable(QRect(edges[0], edges[1], int(qMin<qint64>(width, maxSide)),
                                           int(qMin<qint64>(height, maxSide))));
}

QString FourText(int a, int b, int c, int d) {
    return QStringLiteral("%1,%2,%3,%4").arg(a).arg(b).arg(c).arg(d);
}

QScreen* PresentScreen() {
    return QGuiApplication::primaryScreen();
}

QString ScreenSuffix() {
    QScreen* screen = PresentScreen();
    const QSize size = screen ? screen->geometry().size() : QSize();
    return QStringLiteral("(%1x%2)").arg(size.width()).arg(size.height());
}

int PresentPixelsPerInch() {
    QScreen* screen = PresentScreen();
    return screen ? qRound(screen->logicalDotsPerInch()) : 96;
}

QMargins FrameOf(const QWidget* w) {
    // the platform window knows the frame as soon as the window manager has framed it, before
    // the widget has heard of it
    if (const QWindow* window = w->windowHandle(); window && w->isVisible())
        return window->frameMargins();
    const QRect f = w->frameGeometry();
    const QRect g = w->geometry();
    return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(),
                    f.bottom() - g.bottom());
}

// How far a rectangle lies from another (0 when they touch or overlap), squared.
qint64 Distance(const QRect& a, const QRect& b) {
    const qint64 dx = qMax(0, qMax(b.left() - a.right(), a.left() - b.right()));
    const qint64 dy = qMax(0, qMax(b.top() - a.bottom(), a.top() - b.bottom()));
    return dx * dx + dy * dy;
}

} // namespace

TFormPlacement::TFormPlacement(TfmMain* form) : QObject(form), FForm(form) {
    form->installEventFilter(this);
}

bool TFormPlacement::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FForm) {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
            NoteFrame();
        if (FPending.isValid() &&
            (event->type() == QEvent::WindowStateChange || event->type() == QEvent::Show))
            PollPending();
    }
    return QObject::eventFilter(watched, event);
}

void TFormPlacement::NoteFrame() {
    if (!FForm->isVisible() ||
        (FForm->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    const QMargins frame = FrameOf(FForm);
    // A window the window manager unframes for a moment (as it withdraws it into the tray, or
    // reparents it) reports no frame while still shown: the frame it had stands.
    if (frame.isNull() && FFrameKnown && !FFrame.isNull())
        return;
    FFrame = frame;
    FFrameKnown = true;
    // Once framed, the outer edges as the window manager shows them: kept for the time the
    // window is hidden in the tray, when the window manager has withdrawn it and its position
    // is no longer the one it was shown at
    if (!FFrame.isNull()) {
        FShownClient = FForm->geometry();
        FShownFrame = FShownClient.marginsAdded(FFrame);
    }
}

QRect TFormPlacement::NormalFrame() const {
    const bool normal =
        FForm->isVisible() && !(FForm->windowState() &
                                (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    if (normal)
        return FForm->frameGeometry();
    if (!FForm->isVisible() && FShownFrame.isValid() &&
        !(FForm->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        // withdrawn where it was shown: the client area left in place or put where the frame
        // was; any other rectangle was given by the program meanwhile
        const QRect client = FForm->geometry();
        if (client.size() == FShownClient.size() && (client.topLeft() == FShownClient.topLeft() ||
                                                     client.topLeft() == FShownFrame.topLeft()))
            return FShownFrame;
    }
    QRect client = FForm->normalGeometry();
    if (!client.isValid())
        client = FForm->geometry();
    return client.marginsAdded(FFrameKnown ? FFrame : FrameOf(FForm));
}

QRect TFormPlacement::Reachable(const QRect& frame) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    QScreen* nearest = nullptr;
    qint64 best = std::numeric_limits<qint64>::max();
    for (QScreen* screen : screens) {
        if (screen->geometry().intersects(frame))
            return frame;
        const qint64 d = Distance(frame, screen->geometry());
        if (d < best) {
            best = d;
            nearest = screen;
        }
    }
    if (!nearest)
        return frame;
    const QRect area = nearest->availableGeometry();
    QRect moved = frame;
    const int left = frame.width() >= area.width()
                         ? area.left()
                         : qBound(area.left(), frame.left(), area.right() + 1 - frame.width());
    const int top = frame.height() >= area.height()
                        ? area.top()
                        : qBound(area.top(), frame.top(), area.bottom() + 1 - frame.height());
    moved.moveTo(left, top);
    return moved;
}

void TFormPlacement::PollPending() {
    if (!FPendingPoll) {
        FPendingPoll = new QTimer(this);
        FPendingPoll->setInterval(20);
        connect(FPendingPoll, &QTimer::timeout, this, [this] {
            const bool normal =
                FForm->isVisible() &&
                !(FForm->windowState() &
                  (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
            if (FPending.isValid() && normal && !FrameOf(FForm).isNull()) {
                QRect pending = FPending;
                if (FPendingGiven != AllEdges) {
                    // the numbers the file did not give are the window's outer edges, which
                    // are known only now that it has its frame
                    FillEdges(FPendingEdges, FPendingGiven, FForm->frameGeometry());
                    pending = EdgesRect(FPendingEdges);
                }
                FPending = QRect();
                FPendingGiven = AllEdges;
                if (pending.isValid())
                    ApplyNormalFrame(pending);
            }
            // a window that is not in its normal state waits for its next state change; one
            // that never gets a frame keeps what it has
            if (!FPending.isValid() || !normal || FPendingDeadline.hasExpired())
                FPendingPoll->stop();
            if (normal && FPendingDeadline.hasExpired())
                FPending = QRect();
        });
    }
    // a bound for a desktop whose window manager never frames the window, not a wait: on a
    // busy machine the frame may come seconds after the show
    FPendingDeadline.setRemainingTime(60000);
    FPendingPoll->start();
}

bool TFormPlacement::WaitsForFrame() const {
    return FForm->isVisible() && FrameOf(FForm).isNull() &&
           QGuiApplication::platformName() == QLatin1String("xcb");
}

void TFormPlacement::ApplyNormalFrame(const QRect& frame) {
    const QMargins margins = FFrameKnown && !FForm->isVisible() ? FFrame : FrameOf(FForm);
    if (margins.isNull() && FForm->isVisible() &&
        QGuiApplication::platformName() == QLatin1String("xcb")) {
        // shown but not framed yet: the window manager tells the frame's size a moment later,
        // without an event that would say so; the stored edges are given again then
        FPending = frame;
        PollPending();
    }
    const QSize client = frame.size().shrunkBy(margins);
    FForm->resize(qMax(1, client.width()), qMax(1, client.height()));
    // the position of a top-level window is that of its frame
    FForm->move(frame.topLeft());
}

void TFormPlacement::RestoreFormPlacement() {
    Active = true;
    NoteFrame();
    const TIniFile ini(IniFileName);
    if (ini.ReadInteger(QLatin1String(Section), QStringLiteral("FormVersion"), 0) < 0)
        return;

    const QString suffix = ScreenSuffix();
    bool found = false;
    auto read = [&](const QString& name) {
        for (const QString& key : {name + suffix, name})
            if (ini.ValueExists(QLatin1String(Section), key)) {
                found = true;
                return ini.ReadString(QLatin1String(Section), key, QString());
            }
        return QString();
    };
    int norm[4] = {0, 0, 0, 0};
    int minMax[4] = {0, 0, 0, 0};
    const int given = ParseFour(read(QStringLiteral("NormPos")), norm);
    ParseFour(read(QStringLiteral("MinMaxPos")), minMax);
    FillEdges(norm, given, NormalFrame());

    const int ppi = PresentPixelsPerInch();
    const int flags = ini.ReadInteger(QLatin1String(Section), QStringLiteral("Flags"), 0);
    bool placed = false;
    if (found &&
        ini.ReadInteger(QLatin1String(Section), QStringLiteral("PixelsPerInch"), ppi) == ppi &&
        norm[0] < norm[2]) {
        if (given != AllEdges && WaitsForFrame()) {
            // the present outer edges are not known before the frame: the missing numbers are
            // taken once it is there
            std::copy(std::begin(norm), std::end(norm), std::begin(FPendingEdges));
            FPendingGiven = given;
            FPending = EdgesRect(norm);
            PollPending();
        } else {
            ApplyNormalFrame(EdgesRect(norm));
        }
        placed = true;
    }

    switch (ini.ReadInteger(QLatin1String(Section), QStringLiteral("ShowCmd"), 0)) {
    case 3:
        FForm->setWindowState(Qt::WindowMaximized);
        break;
    case 2:
    case 6:
    case 7: {
        Qt::WindowStates state = Qt::WindowMinimized;
        if (placed && (flags & WPF_RESTORETOMAXIMIZED))
            state |= Qt::WindowMaximized;
        FForm->setWindowState(state);
        break;
    }
    default:
        break;
    }
}

void TFormPlacement::SaveFormPlacement(bool destroying) {
    if (!Active)
        return;
    NoteFrame();
    TIniFile ini(IniFileName);
    const Qt::WindowStates state = FForm->windowState();
    const bool minimized = FForm->MinimizedToTray() || (state & Qt::WindowMinimized);
    const bool maximized = state & Qt::WindowMaximized;
    const int showCmd = minimized ? 2 : maximized ? 3 : 1;
    const int flags = minimized && maximized ? WPF_RESTORETOMAXIMIZED : 0;
    const QPoint maxPos = maximized && !minimized && FForm->isVisible()
                              ? FForm->frameGeometry().topLeft()
                              : QPoint(-1, -1);
    const QString minMax = FourText(-1, -1, maxPos.x(), maxPos.y());
    const QRect n = NormalFrame();
    const QString normal = FourText(n.left(), n.top(), n.left() + n.width(), n.top() + n.height());
    const QString suffix = ScreenSuffix();

    ini.WriteInteger(QLatin1String(Section), QStringLiteral("FormVersion"), 0);
    ini.WriteInteger(QLatin1String(Section), QStringLiteral("Flags"), flags);
    ini.WriteInteger(QLatin1String(Section), QStringLiteral("ShowCmd"), showCmd);
    ini.WriteInteger(QLatin1String(Section), QStringLiteral("PixelsPerInch"),
                     PresentPixelsPerInch());
    ini.WriteString(QLatin1String(Section), QStringLiteral("MinMaxPos") + suffix, minMax);
    ini.WriteString(QLatin1String(Section), QStringLiteral("MinMaxPos"), minMax);
    ini.WriteString(QLatin1String(Section), QStringLiteral("NormPos") + suffix, normal);
    ini.WriteString(QLatin1String(Section), QStringLiteral("NormPos"), normal);
    ini.WriteBool(QLatin1String(Section), QStringLiteral("Visible"), destroying);
    try {
        ini.UpdateFile();
    } catch (const EPlatformError&) {
        throw EPlatformError(QStringLiteral("Не удалось сохранить положение окна в файл \"%1\".")
                                 .arg(QDir::toNativeSeparators(IniFileName)));
    }
    FSaved = true;
}
