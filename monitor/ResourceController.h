// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// TResourceController: the free-resources monitor of the main window on the 95/98 family. It
// owns the gauge in the status bar, the gauge's kind menu (pmResources, its items the commands
// that choose what is measured) and the resource step the window's one-second timer runs, with
// its colour bands and alarm. Off that family it makes nothing and measures nothing.

#include "platform/Platform.h"
#include <QObject>
#include <functional>

class QAction;
class QMenu;
class QWidget;
class TResGauge;
class TStatusBar;

// The alarm of the red band, as the window's options hold it now.
struct TResourceAlarm {
    bool Use = false; // the alarm sounds at all
    qint32 Sound = 0; // which alarm; 0..2, anything else plays the first
};

struct TResourceWiring {
    QWidget* Window = nullptr;             // the kind menu's parent
    TStatusBar* StatusBar = nullptr;       // the gauge sits on it, after panel 0
    TPlatformServices Platform;            // the family, the resource query and the sound output
    std::function<TResourceAlarm()> Alarm; // asked at every red step
};

class TResourceController : public QObject {
    Q_OBJECT
public:
    TResourceController(TResourceWiring wiring, QObject* parent);

    // The gauge (objectName "FResGauge"), hidden until the options show it; nullptr off the
    // 95/98 family.
    TResGauge* Gauge() const { return FGauge; }
    // The gauge follows panel 0's width.
    void PlaceGauge();
    // The gauge's own visible flag: it keeps measuring while the window sits in the tray.
    void SetGaugeVisible(bool visible);

public Q_SLOTS:
    // One step of the timer: the visible gauge shows the free share of the chosen kind, in its
    // band's colour; the red band sounds the alarm. A failing query throws before anything
    // changes.
    void Step();
    // The kind menu's commands: the next step measures that kind.
    void MeasureSystemResources();
    void MeasureUserResources();
    void MeasureGraphicsResources();

private:
    void Measure(int kind);
    bool OnWin9x() const;

    TResourceWiring FWiring;
    TResGauge* FGauge = nullptr;
    QMenu* FKinds = nullptr; // objectName "pmResources"
    QAction* FSystem = nullptr;
    QAction* FUser = nullptr;
    QAction* FGraphics = nullptr;
};
