// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The quick-open box: a small frameless window over whatever the user is doing, centred on the
// screen with the pointer, holding a search field and up to ten matches of its words (each
// with its icon, name, group and path, the path elided in the middle; a missing file marked).
// It matches as the window's find does (all words, in any order, case and "ё"/"е" ignored);
// the most often and latest opened shortcuts come first among the matches. Opened empty, it
// lists the shortcuts opened last. Up and Down choose, Enter opens, Alt+Enter shows the
// shortcut in the main window, Ctrl+C copies its path, Esc or another window taking the focus
// closes it. A search runs a slice of the catalogue at a time, the box answering in between.
#include <QIcon>
#include <QTimer>
#include <QVector>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class TPathChecker;
class TShortcutIndex;
struct TShortcutRow;
struct TTargetResult;

class TQuickOpenBox : public QWidget {
    Q_OBJECT
public:
    static constexpr int ShownMatches = 10;

    struct TParts {
        TShortcutIndex* Index = nullptr;
        // read in the background when stale (Read); the box lists its matches when it arrives
        std::function<QString(qint32 groupId)> GroupName; // "Работа / Письма"
        std::function<QIcon(const QString& path)> Icon;   // the document's picture
    };
    explicit TQuickOpenBox(TParts parts);
    ~TQuickOpenBox() override;

    // Shows the box with an empty field and the recent shortcuts, centred on the screen with
    // the pointer, and gives it the focus.
    void Popup();
    // Hides it; the search under way stops.
    void Close();

    QLineEdit* Field() const { return FField; }
    QListWidget* Matches() const { return FList; }
    // The IDs of the listed shortcuts, in their order; true while a search waits (for the keys, or
    // the catalogue's read) or is under way.
    QVector<qint32> ListedIds() const;
    bool Searching() const { return FTyped.isActive() || FRun.Active || FWaiting; }

Q_SIGNALS:
    // Enter on a match: the shortcut opens as a double click in the window opens it.
    void OpenRequested(qint32 id, const QString& name, const QString& path);
    // Alt+Enter: the main window shows it in its group, selected.
    void ShowRequested(qint32 id, qint32 groupId);
    // The box was hidden (Esc, a match opened, the focus gone).
    void Closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    TParts F;
    QLineEdit* FField = nullptr;
    QListWidget* FList = nullptr;
    QLabel* FNote = nullptr; // "Ничего не найдено", "Недавние", what failed
    TPathChecker* FChecker = nullptr;
    quint64 FGeneration = 0;
    int FRowHeight = 0;      // of a match in the list
    bool FWasActive = false; // the box has had the focus since it was shown
    bool FWaiting = false;   // for the index being read
    QTimer FTyped, FStep;
    struct TRun {
        bool Active = false;
        QStringList Words;
        QVector<int> Found;
        int Next = 0;
    } FRun;

    void Search();
    void SearchStep();
    void Show(const QVector<int>& positions, const QString& note);
    void ShowRows(const QVector<TShortcutRow>& rows, const QString& note);
    void Checked(const QVector<TTargetResult>& results);
    bool Key(QKeyEvent* event);
    int Current() const; // a row of the list, -1 for none
};
