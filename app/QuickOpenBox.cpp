// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/QuickOpenBox.h"
#include "app/ShortcutIndex.h"
#include "controls/Palette.h"
#include "controls/ShownText.h"
#include "platform/PathCheck.h"
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// The shortcuts one slice of a search looks at: a few milliseconds at most.
constexpr int BoxSlice = 131072;

// NameRole keeps the name as the catalogue holds it, while the item's own text is the
// ShownText::Visible form. MissingRole is unset until Checked answers, and an unset role reads as
// false, so a new row counts as present.
enum TRole { IdRole = Qt::UserRole + 1, GroupIdRole, GroupRole, PathRole, MissingRole, NameRole };

// Qt flags keys of the numeric pad with KeypadModifier; without the mask a plain Home from the pad
// would not compare equal to NoModifier in Key.
Qt::KeyboardModifiers Held(const QKeyEvent* e) {
    return e->modifiers() & ~Qt::KeypadModifier;
}

// A match in two lines: its picture, its name and group, below them its path elided in the
// middle (the file's name stays in sight); a missing file's name greyed and said.
class TMatchDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Two text lines or the 32-pixel picture, whichever is taller, plus 4 pixels above and below:
    // a line of 15 gives 32 + 8 = 40, a line of 20 gives 40 + 8 = 48. The constructor computes
    // FRowHeight by the same formula, and the two must change together or the list's fixed height
    // no longer fits its rows.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        const int line = option.fontMetrics.height();
        return QSize(200, qMax(32, 2 * line) + 8);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The style draws the row with text and icon emptied, which leaves its background and
        // selection; the contents are then painted over it. The name has to be taken from the copy
        // before it is cleared.
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        const QString name = o.text;
        o.text.clear();
        o.icon = QIcon();
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &o, painter, widget);

        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& palette = option.palette;
        const bool missing = index.data(MissingRole).toBool();
        const QRect r = option.rect.adjusted(6, 4, -6, -4);
        const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
        icon.paint(painter, QRect(r.left(), r.top() + (r.height() - 32) / 2, 32, 32));
        const QRect text = r.adjusted(32 + 8, 0, 0, 0);
        const int line = option.fontMetrics.height();

        // On a selected row the text must be readable against the highlight, so a missing file's
        // name is greyed on unselected rows alone; the words before its path tell it in both
        // cases.
        QColor strong = selected ? Palette::Readable(palette.color(QPalette::HighlightedText),
                                                     Palette::Highlight(palette))
                                 : palette.color(QPalette::Text);
        if (missing && !selected)
            strong = Palette::MissingText(palette);
        const QColor weak = selected ? strong
                                     : Palette::Readable(palette.color(QPalette::PlaceholderText),
                                                         palette.color(QPalette::Base));
        QFont bold = option.font;
        bold.setBold(true);
        const QFontMetrics boldMetrics(bold);
        const QString group = index.data(GroupRole).toString();
        // The name gets at most three fifths of the width, and no less than 40 pixels: of 400 it
        // may take 240, which leaves 400 - 240 - 12 = 148 for the group. It is measured with the
        // bold font it is drawn in, since the plain font's widths would be too small.
        const QString shownName =
            boldMetrics.elidedText(name, Qt::ElideMiddle, qMax(40, text.width() * 3 / 5));
        // The view paints its other rows with the same painter, so the font and pen set here must
        // not outlast this row.
        painter->save();
        painter->setFont(bold);
        painter->setPen(strong);
        painter->drawText(QRect(text.left(), text.top(), text.width(), line),
                          Qt::AlignLeft | Qt::AlignVCenter, shownName);
        const int nameWidth = boldMetrics.horizontalAdvance(shownName);
        painter->setFont(option.font);
        painter->setPen(weak);
        // The group takes what the name left of the first line, after a gap of 12 pixels. It is
        // elided on the left, so the end of its text stays readable.
        const QRect groupRect(text.left() + nameWidth + 12, text.top(),
                              text.width() - nameWidth - 12, line);
        painter->drawText(groupRect, Qt::AlignRight | Qt::AlignVCenter,
                          option.fontMetrics.elidedText(group, Qt::ElideLeft, groupRect.width()));
        QString path = index.data(PathRole).toString();
        if (missing)
            path = QStringLiteral("Файл не найден: ") + path;
        painter->drawText(QRect(text.left(), text.top() + line, text.width(), line),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          option.fontMetrics.elidedText(path, Qt::ElideMiddle, text.width()));
        painter->restore();
    }
};

} // namespace

// The box has no parent widget, so no parent deletes it: its creator owns it. The signal
// connections below use F.Index, which therefore has to be set in parts.
TQuickOpenBox::TQuickOpenBox(TParts parts)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      F(std::move(parts)) {
    setObjectName(QStringLiteral("QuickOpenBox"));
    setWindowTitle(QStringLiteral("Найти ярлык — Ярлыкарь"));
    // Closing the window must leave the object alive, because Popup shows the same one again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(8, 8, 8, 8);
    frame->setSpacing(6);
    FField = new QLineEdit(this);
    FField->setObjectName(QStringLiteral("QuickOpenField"));
    FField->setPlaceholderText(QStringLiteral("Найти ярлык: название, примечания или путь"));
    FField->setAccessibleName(QStringLiteral("Найти ярлык"));
    FField->setClearButtonEnabled(true);
    QFont big = FField->font();
    big.setPointSizeF(big.pointSizeF() * 1.25);
    FField->setFont(big);
    frame->addWidget(FField);
    FNote = new QLabel(this);
    FNote->setObjectName(QStringLiteral("QuickOpenNote"));
    frame->addWidget(FNote);
    FList = new QListWidget(this);
    FList->setObjectName(QStringLiteral("QuickOpenMatches"));
    FList->setAccessibleName(QStringLiteral("Найденные ярлыки"));
    // The keyboard focus stays in the field, so typing goes on while rows are chosen; the arrow
    // keys reach the list through eventFilter and Key.
    FList->setFocusPolicy(Qt::NoFocus);
    FList->setItemDelegate(new TMatchDelegate(FList));
    FList->setUniformItemSizes(true);
    FList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No scroll bar is needed, as ShowRows makes the list as tall as its rows.
    FList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frame->addWidget(FList);
    FRowHeight = qMax(32, 2 * fontMetrics().height()) + 8;
    FList->hide();
    // About 90 average characters, held between 480 and 900 pixels: a character of 7 gives 630,
    // one of 4 gives 480 and one of 11 gives 900.
    setFixedWidth(qBound(480, fontMetrics().averageCharWidth() * 90, 900));

    FField->installEventFilter(this);
    // A single shot of zero length fires when control is back in the event loop; changes of the
    // text made before that restart it and end in one Search.
    FTyped.setSingleShot(true);
    FTyped.setInterval(0);
    connect(&FTyped, &QTimer::timeout, this, &TQuickOpenBox::Search);
    // Also zero length: between two slices the event loop runs, so keys typed during a long search
    // are taken and can replace it.
    FStep.setSingleShot(true);
    FStep.setInterval(0);
    connect(&FStep, &QTimer::timeout, this, &TQuickOpenBox::SearchStep);
    connect(FField, &QLineEdit::textChanged, this, [this] { FTyped.start(); });
    // A single click chooses the row without opening it and gives the focus back to the field.
    connect(FList, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        FList->setCurrentItem(item);
        FField->setFocus();
    });
    connect(FList, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        FList->setCurrentItem(item);
        // A double click takes the same path as Enter. The event carries no modifiers, so it opens
        // the shortcut even while Alt is held.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        Key(&enter);
    });

    // the index is read in the background: the field answers meanwhile, the matches of what
    // was typed come when it arrives
    connect(F.Index, &TShortcutIndex::Arrived, this, [this] {
        FWaiting = false;
        // A box closed in the meantime needs nothing here: the next Popup starts its own search.
        if (isVisible())
            Search();
    });
    connect(F.Index, &TShortcutIndex::Failed, this, [this](const QString& message) {
        FWaiting = false;
        if (isVisible()) {
            qWarning("ferlax: %s", qPrintable(message));
            Show(QVector<int>(), QStringLiteral("Каталог не прочитан"));
        }
    });
    connect(F.Index, &TShortcutIndex::Dropped, this, [this] {
        // A run holds positions in the index's text, which mean nothing once the index is dropped.
        FStep.stop();
        FRun = TRun();
    });

    FChecker = new TPathChecker(this, 2);
    connect(FChecker, &TPathChecker::Checked, this, &TQuickOpenBox::Checked);
}

TQuickOpenBox::~TQuickOpenBox() = default;

void TQuickOpenBox::Popup() {
    // If the box is already the active window, show and activateWindow need not bring another
    // activation change, so changeEvent could not learn that it was active. In the other case this
    // starts as false and is set on activation.
    FWasActive = isVisible() && isActiveWindow();
    FRun = TRun();
    FStep.stop();
    {
        // Clearing the field would start FTyped through textChanged; Popup starts it itself once
        // the box is shown.
        const QSignalBlocker blocker(FField);
        FField->clear();
    }
    FList->clear();
    FNote->setText(QStringLiteral("Чтение каталога…"));
    adjustSize();
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        // A third of the free height is left above the box: with 1040 pixels available and a box
        // of 110, it opens 310 below the top. A box taller than the area starts at its top edge.
        const QRect area = screen->availableGeometry();
        // a little above the middle, where a launcher's box is looked for
        move(area.left() + (area.width() - width()) / 2,
             area.top() + qMax(0, (area.height() - sizeHint().height()) / 3));
    }
    show();
    raise();
    activateWindow();
    FField->setFocus(Qt::PopupFocusReason);
    // the box is on screen first; the catalogue is read (once) and the recent ones listed next
    FTyped.start();
}

void TQuickOpenBox::Close() {
    FTyped.stop();
    FWaiting = false;
    FStep.stop();
    FRun = TRun();
    FChecker->CancelQueued();
    // Noted before hide, so that Closed is emitted when a shown box goes, while a call on a hidden
    // one merely stops the pending work.
    const bool shown = isVisible();
    hide();
    if (shown)
        Q_EMIT Closed();
}

QVector<qint32> TQuickOpenBox::ListedIds() const {
    QVector<qint32> ids;
    for (int i = 0; i < FList->count(); ++i)
        ids.append(FList->item(i)->data(IdRole).toInt());
    return ids;
}

// Starts afresh from the field's present text. The old run is discarded first, so its matches
// cannot appear under newer words.
void TQuickOpenBox::Search() {
    FStep.stop();
    FRun = TRun();
    if (!isVisible())
        return;
    if (!F.Index->Ready()) {
        // read in the background: Search runs again when the index arrives
        if (!F.Index->Reading())
            F.Index->Read();
        // Ready and Reading are asked again after Read, because it may have changed either.
        // Neither being true means there is nothing to wait for, and the note says so; an index
        // that is ready by now goes on to the search below.
        if (F.Index->Reading()) {
            // meanwhile the recent ones come from the catalogue itself
            FWaiting = true;
            // Recent shortcuts are listed for a blank field alone; with words typed they would
            // look like matches, so the list stays empty until the index arrives.
            const QVector<TShortcutRow> recent = FField->text().trimmed().isEmpty()
                                                     ? F.Index->LastOpenedRows(ShownMatches)
                                                     : QVector<TShortcutRow>();
            ShowRows(recent,
                     recent.isEmpty() ? QStringLiteral("Поиск…") : QStringLiteral("Недавние"));
            return;
        }
        if (!F.Index->Ready()) {
            Show(QVector<int>(), QStringLiteral("Каталог не прочитан"));
            return;
        }
    }
    const Search::TQuery query = Search::Query(FField->text());
    if (query.Words.isEmpty()) {
        const QVector<int> recent = F.Index->LastOpened(ShownMatches);
        Show(recent, recent.isEmpty() ? QStringLiteral("Введите слова из названия, примечаний "
                                                       "или пути")
                                      : QStringLiteral("Недавние"));
        return;
    }
    FRun.Active = true;
    FRun.Words = query.Words;
    // the recorded shortcuts that match first, then the others as the catalogue holds them
    const QVector<int>& ranked = F.Index->RankedPositions();
    for (const int position : F.Index->Text().PositionsAmong(FRun.Words, ranked)) {
        if (FRun.Found.size() >= ShownMatches)
            break;
        FRun.Found.append(position);
    }
    // The first slice runs at once, so a search that fits into it shows its matches without going
    // through the timer.
    SearchStep();
}

// Looks through one slice and either asks for the next through FStep or ends the run and shows it.
// Until the end the list keeps its former rows.
void TQuickOpenBox::SearchStep() {
    // FStep may still fire after Key has driven the run to its end by itself; such a late call
    // finds no active run.
    if (!FRun.Active)
        return;
    const Search::TIndex& text = F.Index->Text();
    const int total = text.Count();
    if (FRun.Found.size() < ShownMatches && FRun.Next < total) {
        // With 300000 shortcuts the slices end at 131072, 262144 and 300000. The sum is made in 64
        // bits so that it cannot overflow near the largest int.
        const int last = int(qMin<qint64>(total, qint64(FRun.Next) + BoxSlice));
        const QVector<int> found = text.MatchPositions(FRun.Words, FRun.Next, last);
        FRun.Next = last;
        for (const int position : found) {
            if (FRun.Found.size() >= ShownMatches)
                break;
            // The sweep covers the recorded shortcuts again, which Search has already put first.
            // Found never exceeds ShownMatches, so looking through it stays cheap.
            if (!FRun.Found.contains(position))
                FRun.Found.append(position);
        }
        if (FRun.Found.size() < ShownMatches && FRun.Next < total) {
            FStep.start();
            return;
        }
    }
    FRun.Active = false;
    // Found is moved out before the run is reset, which would empty it.
    const QVector<int> found = std::move(FRun.Found);
    FRun = TRun();
    Show(found, found.isEmpty() ? QStringLiteral("Ничего не найдено") : QString());
}

// Turns positions into rows that no longer depend on the index. The positions must come from the
// index as it is now.
void TQuickOpenBox::Show(const QVector<int>& positions, const QString& note) {
    QVector<TShortcutRow> rows;
    for (int k = 0; k < positions.size() && k < ShownMatches; ++k) {
        const int position = positions[k];
        rows.append({F.Index->IdAt(position), F.Index->GroupAt(position), F.Index->NameAt(position),
                     F.Index->PathAt(position), QString()});
    }
    ShowRows(rows, note);
}

void TQuickOpenBox::ShowRows(const QVector<TShortcutRow>& rows, const QString& note) {
    FList->setUpdatesEnabled(false);
    FList->clear();
    FNote->setText(note);
    FNote->setVisible(!note.isEmpty());
    QVector<QPair<int, QString>> paths;
    // Path checks answer later and name a row by its number alone. The new generation lets Checked
    // tell answers for these rows from those for rows already replaced.
    ++FGeneration;
    for (int k = 0; k < rows.size() && k < ShownMatches; ++k) {
        const TShortcutRow& row = rows[k];
        const QString name = ShownText::Visible(row.Name);
        const QString group = F.GroupName(row.GroupId);
        // Being given the list, the item is appended to it, so row k of rows is item k of the
        // list: the key sent with its path below.
        auto* item = new QListWidgetItem(F.Icon(row.Path), name, FList);
        item->setData(IdRole, row.Id);
        item->setData(GroupIdRole, row.GroupId);
        item->setData(GroupRole, group);
        item->setData(PathRole, row.Path);
        item->setData(NameRole, row.Name);
        item->setData(Qt::AccessibleTextRole,
                      name + QStringLiteral(", ") + group + QStringLiteral(", ") + row.Path);
        paths.append({k, row.Path});
    }
    // With the first match chosen, Enter can open it without an arrow key.
    if (FList->count() > 0)
        FList->setCurrentRow(0);
    // as tall as its matches: the box grows downwards from where it opened
    FList->setFixedHeight(FRowHeight * int(FList->count()) + 2 * FList->frameWidth());
    FList->setVisible(FList->count() > 0);
    FList->setUpdatesEnabled(true);
    adjustSize();
    // Checks still queued for the former rows are dropped; those already under way are sorted out
    // by their generation.
    FChecker->CancelQueued();
    FChecker->Check(FGeneration, paths);
}

void TQuickOpenBox::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    // a frameless window still shows where it ends, on a background of any colour
    QPainter painter(this);
    // A pen one pixel wide draws the right and bottom lines just outside the rectangle it is
    // given, hence one pixel less each way.
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TQuickOpenBox::Checked(const QVector<TTargetResult>& results) {
    for (const TTargetResult& result : results) {
        // The list may have been refilled or emptied since the check was asked for: Popup clears
        // it without a new generation, so the key is tested against the present count too.
        if (result.Generation != FGeneration || result.Key < 0 || result.Key >= FList->count())
            continue;
        QListWidgetItem* item = FList->item(result.Key);
        const bool missing = result.State == TTargetState::Missing;
        item->setData(MissingRole, missing);
        if (missing)
            item->setData(Qt::AccessibleTextRole,
                          item->text() + QStringLiteral(", файл не найден, ") +
                              item->data(GroupRole).toString() + QStringLiteral(", ") +
                              item->data(PathRole).toString());
    }
}

int TQuickOpenBox::Current() const {
    return FList->currentRow();
}

// Sees the field's keys before the field does. Those that Key takes go no further; for the others
// it returns false and the field edits as usual.
bool TQuickOpenBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FField && event->type() == QEvent::KeyPress)
        return Key(static_cast<QKeyEvent*>(event));
    if (watched == FField && event->type() == QEvent::ShortcutOverride) {
        // the box's own keys are never a shortcut of the main window
        auto* key = static_cast<QKeyEvent*>(event);
        // Accepting the override makes Qt deliver the key as an ordinary press, which then comes
        // to Key. Copy is claimed when no text is selected; otherwise it stays with the field.
        if (key->key() == Qt::Key_Escape ||
            (key->matches(QKeySequence::Copy) && !FField->hasSelectedText())) {
            key->accept();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TQuickOpenBox::keyPressEvent(QKeyEvent* event) {
    if (!Key(event))
        QWidget::keyPressEvent(event);
}

// Returns true when the key is used up, even if there was no row to act on, and false when the
// field or the base class should have it.
bool TQuickOpenBox::Key(QKeyEvent* e) {
    const int count = FList->count();
    const int current = Current();
    const Qt::KeyboardModifiers held = Held(e);
    switch (e->key()) {
    case Qt::Key_Escape:
        Close();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (count > 0) {
            const int step = e->key() == Qt::Key_Up ? -1 : 1;
            // The choice wraps at both ends: of 5 rows, down from 4 gives (4 + 1 + 5) % 5 = 0 and
            // up from 0 gives (0 - 1 + 5) % 5 = 4. Adding count keeps the remainder from being
            // negative.
            FList->setCurrentRow(current < 0 ? 0 : (current + step + count) % count);
        }
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_Home:
        if (e->key() == Qt::Key_Home && held == Qt::NoModifier)
            return false; // the field's own
        if (count > 0)
            FList->setCurrentRow(0);
        return true;
    case Qt::Key_PageDown:
        if (count > 0)
            FList->setCurrentRow(count - 1);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // a search under way ends first: Enter opens what its words find
        if (FTyped.isActive() || FRun.Active) {
            // Search does not stop FTyped, which would otherwise fire afterwards and search once
            // more.
            FTyped.stop();
            Search();
            // The slices run here without returning to the event loop. The loop ends because a
            // step either moves Next towards the total or finishes the run. While the index is
            // still being read no run is active, and Enter acts on the rows listed.
            while (FRun.Active)
                SearchStep();
        }
        QListWidgetItem* item = FList->currentItem();
        if (!item && FList->count() > 0)
            item = FList->item(0);
        if (!item)
            return true;
        // All that the signals need is copied before Close, whose Closed signal may run other
        // code, so the item is not touched after it.
        const qint32 id = item->data(IdRole).toInt();
        const QString name = item->data(NameRole).toString();
        const QString path = item->data(PathRole).toString();
        const qint32 group = item->data(GroupIdRole).toInt();
        Close();
        if (held & Qt::AltModifier)
            Q_EMIT ShowRequested(id, group);
        else
            Q_EMIT OpenRequested(id, name, path);
        return true;
    }
    default:
        break;
    }
    // Without a selection in the field, Copy takes the chosen row's path; with one, the field
    // copies its own text.
    if (e->matches(QKeySequence::Copy) && !FField->hasSelectedText()) {
        if (const QListWidgetItem* item = FList->currentItem())
            QGuiApplication::clipboard()->setText(item->data(PathRole).toString());
        return true;
    }
    return false;
}

void TQuickOpenBox::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // another window took the focus: the box goes, as a menu does (a deactivation left over
    // from before this show is not one)
    if (event->type() != QEvent::ActivationChange || !isVisible())
        return;
    // The box must have been active once since Popup before losing activation closes it.
    if (isActiveWindow())
        FWasActive = true;
    else if (FWasActive)
        Close();
}
