// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window's placement in section "TfmMain" of the settings file.
#include <QDeadlineTimer>
#include <QMargins>
#include <QObject>
#include <QRect>
#include <QString>

class TfmMain;
class TIniFile;
class QTimer;

class TFormPlacement : public QObject {
    Q_OBJECT
public:
    explicit TFormPlacement(TfmMain* form);
    QString IniFileName;
    bool Active = false;
    // Once, at the first activation: makes the placement active and restores it. ShowCmd 2, 6
    // or 7 minimizes the window (the main window then goes to the tray).
    void RestoreFormPlacement();
    // At every close request, and at destruction unless saved after the restore. Nothing is
    // saved before the restore. Failures throw (they reach the error report).
    void SaveFormPlacement(bool destroying = false);
    bool SavedAfterRestore() const { return FSaved; }
    // Notes the frame and the outer edges of the window as shown now (before it is hidden).
    void NoteFrame();

    // The section and the window placement flag written when the window was minimized from
    // the maximized state, so that it comes back maximized.
    static constexpr const char* Section = "TfmMain";
    static constexpr int WPF_RESTORETOMAXIMIZED = 2;

    // The outer edges (right and bottom exclusive) of the window in its normal state, also
    // while it is maximized, minimized or hidden in the tray.
    QRect NormalFrame() const;
    // The rectangle moved onto the nearest screen when it lies wholly off every screen.
    static QRect Reachable(const QRect& frame);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TfmMain* FForm;
    bool FSaved = false;
    // The frame around the client area, as last seen while the window was in its normal state.
    QMargins FFrame;
    bool FFrameKnown = false;
    // The client area and the outer edges last seen in the normal state, framed: the normal
    // frame while the window is hidden in the tray. A window manager that withdraws a window
    // may put its client area where the frame was, so that the hidden window's own position is
    // off by the frame.
    QRect FShownClient, FShownFrame;
    // Outer edges restored before the window manager framed the window, applied again once the
    // frame is known.
    QRect FPending;
    // The stored numbers behind FPending and which of them the file gave (one bit each); the
    // others are the window's outer edges once its frame is there.
    int FPendingEdges[4] = {0, 0, 0, 0};
    int FPendingGiven = 0xF;
    QTimer* FPendingPoll = nullptr;
    QDeadlineTimer FPendingDeadline;
    void PollPending();

    // Shown on X11 and not framed yet: its outer edges are not known.
    bool WaitsForFrame() const;
    void ApplyNormalFrame(const QRect& frame);
};
