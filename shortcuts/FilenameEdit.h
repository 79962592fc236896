// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// TFilenameEdit: a one-line edit for a file name with a browse button that opens the desktop's
// open-file dialog. Files dropped on the edit become its file name.

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QLineEdit;
class QToolButton;
class QFileDialog;
class QMimeData;

// What the browse step asks of the open-file dialog.
struct TBrowseRequest {
    QString Title;      // "Список"
    QString FilterName; // the filter's name as shown
    QString Folder;     // the start folder: the file's own, else the last chosen, else home
    QString FileName;   // the file part filled in (may be empty)
};

class TFilenameEdit : public QWidget {
    Q_OBJECT
public:
    explicit TFilenameEdit(QWidget* owner = nullptr);
    ~TFilenameEdit() override;

    // The text as typed or shown (quotes included).
    QString Text() const;
    void SetText(const QString& text);

    // The edit's text when it names an existing file or folder; otherwise the first item of
    // the text split as a command line.
    QString FileName() const;
    // A name holding a blank or a control character that does not start with a double quote
    // is shown between double quotes. A non-empty name that no file can have (an embedded NUL,
    // or nothing between a pair of enclosing quotes) throws
    // EPlatformError("Неверное имя файла - " + name).
    void SetFileName(const QString& name);

    // Opens the open-file dialog as the browse button does.
    void DoClick();

    // Splits text as a command line: items are separated by characters with codes below 33;
    // a part between double quotes may hold such characters, and the quotes are dropped.
    static QStringList SplitCommandLine(const QString& text);
    // The first item of SplitCommandLine, or "" when there is none.
    static QString FirstCommandLineItem(const QString& text);
    // True when the name (without a pair of enclosing quotes) is not empty and holds no NUL.
    static bool IsValidFileName(const QString& name);
    // The text shown for a name: quoted when it holds a blank or control character.
    static QString QuotedFileName(const QString& name);

    // Builds the open-file dialog for a request (non-native where no desktop dialog exists).
    static QFileDialog* CreateDialog(QWidget* parent, const TBrowseRequest& request);
    // Runs the dialog for a request: the chosen file, or nothing when cancelled. Defaults to
    // the desktop's open-file dialog; tests put their own answer here.
    std::function<std::optional<QString>(QWidget* parent, const TBrowseRequest& request)>
        BrowseDialog;

    QLineEdit* Edit() const { return FEdit; }
    QToolButton* Button() const { return FButton; }

Q_SIGNALS:
    // The dialog closed: the chosen file, or when cancelled the current file name (empty when
    // it has no file part). Raised before the text changes. Action is not used.
    void OnAfterDialog(QObject* sender, QString& name, bool& action);
    // Every change of the text.
    void OnChange(QObject* sender);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* FEdit = nullptr;
    QToolButton* FButton = nullptr;
    QString FInitialDir; // the folder of the last chosen file
    TBrowseRequest MakeRequest() const;
    static std::optional<QString> RunFileDialog(QWidget* parent, const TBrowseRequest& request);
    static QString DroppedFileName(const QMimeData* data);
};
