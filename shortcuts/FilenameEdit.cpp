// SPDX-License-Identifier: GPL-3.0-or-later
#include "shortcuts/FilenameEdit.h"

#include "controls/ToolTip.h"
#include "core/DroppedPaths.h"
#include "platform/Platform.h"
#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QToolButton>

namespace {

// Holds a file name as editable text, quoted where needed, and converts between that text and the
// plain name. FileName reads the text, first as a whole and then as a split command line;
// SetFileName checks and quotes a name before showing it. The button and Alt+Down both run
// DoClick, which asks BrowseDialog, raises OnAfterDialog and only then stores the choice. A
// dropped file skips the dialog and goes straight to SetFileName. The splitting and the quoting
// share this one test, so a name is quoted exactly for the characters that would split it.
bool IsSeparator(QChar c) {
    return c.unicode() < 33;
}

bool HasSeparator(const QString& text) {
    for (QChar c : text)
        if (IsSeparator(c))
            return true;
    return false;
}

// The name without one pair of enclosing double quotes.
QString Unquoted(const QString& name) {
    // The length test keeps a lone quote from counting as both ends; a pair with nothing between
    // gives an empty name.
    if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
        return name.mid(1, name.size() - 2);
    return name;
}
} // namespace

TFilenameEdit::TFilenameEdit(QWidget* owner) : QWidget(owner) {
    FEdit = new QLineEdit(this);
    FEdit->setObjectName(QStringLiteral("FilenameEditText"));
    FEdit->setAcceptDrops(true);
    // Keys and drags reach the inner line edit first, so they have to be caught there.
    FEdit->installEventFilter(this);
    FButton = new QToolButton(this);
    FButton->setObjectName(QStringLiteral("FilenameEditButton"));
    FButton->setIcon(QIcon(QStringLiteral(":/pictures/browse.svg")));
    FButton->setToolTip(PlainToolTip(QStringLiteral("Обзор [Alt + Down]")));
    FButton->setAccessibleName(QStringLiteral("Обзор"));
    FButton->setAccessibleDescription(QStringLiteral("Выбор файла [Alt + Down]"));
    FButton->setFocusPolicy(Qt::NoFocus);
    FButton->setCursor(Qt::ArrowCursor);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FEdit, 1);
    layout->addWidget(FButton);
    // Focus given to the holder lands in the text field.
    setFocusProxy(FEdit);
    setAcceptDrops(true);

    // A replaceable step: DoClick calls whatever is stored here, and treats an empty function as a
    // cancelled dialog.
    BrowseDialog = &TFilenameEdit::RunFileDialog;
    connect(FEdit, &QLineEdit::textChanged, this, [this] { Q_EMIT OnChange(this); });
    connect(FButton, &QToolButton::clicked, this, &TFilenameEdit::DoClick);
}

TFilenameEdit::~TFilenameEdit() = default;

QString TFilenameEdit::Text() const {
    return FEdit->text();
}

// Takes the text as it is, with neither the check nor the quoting of SetFileName.
void TFilenameEdit::SetText(const QString& text) {
    FEdit->setText(text);
}

QStringList TFilenameEdit::SplitCommandLine(const QString& text) {
    QStringList items;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        // Runs of separators count as one, and trailing ones end the loop below without adding an
        // empty item.
        while (i < n && IsSeparator(text[i]))
            ++i;
        if (i >= n)
            break;
        QString item;
        // Quotes may open anywhere in an item and do not end it: a"b c"d comes out as the single
        // item ab cd.
        while (i < n && !IsSeparator(text[i])) {
            if (text[i] == QLatin1Char('"')) {
                ++i;
                while (i < n && text[i] != QLatin1Char('"'))
                    item += text[i++];
                // An unclosed quote runs to the end of the text, where there is no character left
                // to step over.
                if (i < n)
                    ++i; // the closing quote
            } else {
                item += text[i++];
            }
        }
        // An item may be empty here: a bare pair of quotes still counts as one.
        items << item;
    }
    return items;
}

QString TFilenameEdit::FirstCommandLineItem(const QString& text) {
    const QStringList items = SplitCommandLine(text);
    return items.isEmpty() ? QString() : items.first();
}

bool TFilenameEdit::IsValidFileName(const QString& name) {
    // A Linux file name is any string of bytes but the NUL; brackets, quotes, <, > and | are
    // ordinary characters there.
    const QString bare = Unquoted(name);
    // A pair of quotes around nothing is refused, while a single quote character passes as a name.
    return !bare.isEmpty() && !bare.contains(QChar(u'\0'));
}

QString TFilenameEdit::QuotedFileName(const QString& name) {
    // A name that already starts with a quote is left alone, so it is not quoted twice. /tmp/a b
    // is shown as "/tmp/a b", and FileName later strips the quotes again.
    if (HasSeparator(name) && !name.startsWith(QLatin1Char('"')))
        return QLatin1Char('"') + name + QLatin1Char('"');
    return name;
}

QString TFilenameEdit::FileName() const {
    const QString text = FEdit->text();
    // Testing the whole text first lets an existing path with blanks be typed without quotes; the
    // split alone would cut "/home/u/My File" to "/home/u/My".
    if (!text.isEmpty() && QFileInfo::exists(text))
        return text;
    return FirstCommandLineItem(text);
}

void TFilenameEdit::SetFileName(const QString& name) {
    // An empty name is let through and clears the edit. A refused one throws before the text is
    // touched, so the old name stays.
    if (!name.isEmpty() && !IsValidFileName(name))
        throw EPlatformError(QStringLiteral("Неверное имя файла - ") + name);
    FEdit->setText(QuotedFileName(name));
}

TBrowseRequest TFilenameEdit::MakeRequest() const {
    TBrowseRequest request;
    request.Title = QStringLiteral("Список");
    request.FilterName = QStringLiteral("Все файлы (*.*)");
    const QString current = FileName();
    if (!current.isEmpty()) {
        const QFileInfo info(current);
        const QString folder = info.absolutePath();
        // The file itself need not exist: "/tmp/x/new.txt" starts in /tmp/x with new.txt filled
        // in, as long as that folder is there. If it is not, the fallbacks below choose the folder
        // and the file part is kept.
        if (QFileInfo(folder).isDir())
            request.Folder = folder;
        // A trailing slash means the text names a folder, so there is no file part to fill in.
        if (!current.endsWith(QLatin1Char('/')))
            request.FileName = info.fileName();
    }
    // The remembered folder may have been removed since the last choice, so it is tested again.
    if (request.Folder.isEmpty() && !FInitialDir.isEmpty() && QFileInfo(FInitialDir).isDir())
        request.Folder = FInitialDir;
    // Never the program's working folder (the catalogue's home): the user's own files.
    if (request.Folder.isEmpty())
        request.Folder = QDir::homePath();
    return request;
}

void TFilenameEdit::DoClick() {
    const TBrowseRequest request = MakeRequest();
    const std::optional<QString> chosen =
        BrowseDialog ? BrowseDialog(this, request) : std::optional<QString>();
    QString name;
    if (chosen) {
        name = *chosen;
    } else {
        const QString current = FileName();
        name = current.endsWith(QLatin1Char('/')) ? QString() : current;
    }
    bool action = chosen.has_value();
    // Listeners run while the edit still holds the old name. What they write into name or action
    // has no effect on the text, which is set from the chosen file.
    Q_EMIT OnAfterDialog(this, name, action);
    if (chosen) {
        SetFileName(*chosen);
        // Reached only if SetFileName did not throw, so a refused choice does not move the start
        // folder.
        FInitialDir = QFileInfo(*chosen).absolutePath();
    }
}

QFileDialog* TFilenameEdit::CreateDialog(QWidget* parent, const TBrowseRequest& request) {
    auto* dialog = new QFileDialog(parent, request.Title, request.Folder);
    dialog->setObjectName(QStringLiteral("OpenDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        dialog->setOption(QFileDialog::DontUseNativeDialog);
    // The filter keeps its shown name while its pattern matches every file, names without a
    // dot included: the last parenthesis holds the pattern, the rest is the shown name.
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    // The full string becomes "Все файлы (*.*) (*)", of which only the last part is the pattern.
    dialog->setNameFilter(request.FilterName + QStringLiteral(" (*)"));
    if (!request.FileName.isEmpty())
        dialog->selectFile(request.FileName);
    return dialog;
}

std::optional<QString> TFilenameEdit::RunFileDialog(QWidget* parent,
                                                    const TBrowseRequest& request) {
    QFileDialog* dialog = CreateDialog(parent, request);
    std::optional<QString> chosen;
    if (dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
        chosen = dialog->selectedFiles().first();
    // The dialog belongs to this function; left to its parent, one more would pile up with each
    // browse.
    delete dialog;
    return chosen;
}

QString TFilenameEdit::DroppedFileName(const QMimeData* data) {
    // The first file of this machine decides; a name that is not valid UTF-8 cannot be kept
    // exactly and is refused.
    const QVector<TDroppedPath> paths = DroppedPaths(data);
    // Later files are not tried: if the first cannot be stored, the whole drop is refused. The
    // empty string is the answer for a refusal.
    if (paths.isEmpty() || !paths.first().Storable)
        return QString();
    return paths.first().Path;
}

bool TFilenameEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched != FEdit)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        // the browse button takes no focus: Alt+Down in the field browses
        auto* key = static_cast<QKeyEvent*>(event);
        // Arrow keys can carry the keypad flag, so it is masked out; with Ctrl or Shift also held
        // the comparison fails and the key goes to the field.
        if (key->key() == Qt::Key_Down &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier) {
            DoClick();
            return true;
        }
        break;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (drag->mimeData()->hasUrls()) {
            const QString name = DroppedFileName(drag->mimeData());
            // The same test as at the drop, so the pointer already shows whether the file will be
            // taken.
            if (!name.isEmpty() && IsValidFileName(name))
                drag->acceptProposedAction();
            else
                drag->ignore();
            // Refused files are consumed too, since the line edit would otherwise insert their
            // URIs as text.
            return true;
        }
        break;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (drop->mimeData()->hasUrls()) {
            const QString name = DroppedFileName(drop->mimeData());
            // Checked beforehand so that SetFileName does not throw out of an event handler.
            if (!name.isEmpty() && IsValidFileName(name)) {
                SetFileName(name);
                drop->acceptProposedAction();
            } else {
                drop->ignore();
            }
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
