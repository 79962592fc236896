#pragma once
// The main window's placement in section "TfmMain" of the settings file.
#include <QObject>
#include <QString>

class TfmMain;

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

private:
    TfmMain* FForm;
    bool FSaved = false;
};
