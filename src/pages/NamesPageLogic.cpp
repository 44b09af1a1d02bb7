/*
 * Drives the Unit Names page. Because the grid is read-only, a name is edited in the page's single
 * line edit: placeEditor lays it over the current Name cell, and commitEditor copies its text
 * back. The event filter turns arrow, Return and page keys into row moves, and a real focus loss
 * into a commit. Get and Send start requests through PageAction, and the dispatcher later runs
 * GetNames or SendNames. filled_ records which rows got a name by reading, typing or defaults, and
 * it goes to the Send's exchange along with the names.
 */
#include "pages/NamesPageLogic.h"

#include "app/AppContext.h"
#include "app/ChangeMarks.h"
#include "app/RequestDispatcher.h"
#include "pages/EntryFilter.h"
#include "pages/NamesPage.h"
#include "pages/PageAction.h"
#include "pages/PageFields.h"
#include "session/NamesExchange.h"
#include "unit/ObjectNames.h"
#include "unit/RegisterBytes.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableWidget>

namespace
{
// The grid's last row, 105, counting from 1.
constexpr int LastRow = NamesPage::ObjectRows + NamesPage::SystemRows;
} // namespace

NamesPageLogic::NamesPageLogic(AppContext& app, NamesPage* page, QObject* parent)
    : QObject(parent), app_(app), page_(page),
      filter_(new EntryFilter(&ObjectNames::editorAdmits, page->Editor))
{
    page_->Editor->setValidator(filter_);
    page_->Editor->installEventFilter(this);
    connect(page_->GetButton(), &QPushButton::clicked, this, &NamesPageLogic::GetClick);
    connect(page_->SendButton(), &QPushButton::clicked, this, &NamesPageLogic::SendClick);
    connect(page_->DefaultsButton, &QPushButton::clicked, this, &NamesPageLogic::DefaultsClick);
    connect(page_->Editor, &QLineEdit::textChanged, this, [this] {
        // Typing marks the page and fills the row; the program putting a cell's text
        // there does neither.
        if (!page_->Editor->hasFocus()) return;
        // The grid's 0-based current row plus one is the page's row number.
        filled_.fill(page_->Grid->currentRow() + 1);
        NameChange();
    });
    QTableWidget* grid = page_->Grid;
    connect(grid, &QTableWidget::currentCellChanged, this,
            [this](int row, int column, int previousRow, int previousColumn) {
                // Table signals give 0-based rows; adding one gives page rows, so a missing row of
                // -1 becomes 0, which SelectCell ignores.
                SelectCell(row + 1, column, previousRow + 1, previousColumn);
            });
    // A click on the current cell selects it again, after the editor left it.
    connect(grid, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (column == NamesPage::NameColumn) SelectCell(row + 1, column, row + 1, column);
    });
    connect(grid->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &NamesPageLogic::followScroll);
    app_.Dispatcher().setAction(Request::NamesGet, [this] { GetNames(); });
    app_.Dispatcher().setAction(Request::NamesSend, [this] { SendNames(); });
}

void NamesPageLogic::GetClick()
{
    PageAction::Begin(app_, Request::NamesGet, QStringLiteral("Retrieving Object Names...."));
}

void NamesPageLogic::SendClick()
{
    PageAction::Begin(app_, Request::NamesSend, QStringLiteral("Transmitting Object Names...."));
}

void NamesPageLogic::NameChange()
{
    PageFields::NoteChange(app_, Request::NamesGet, ConfigPageId::Names);
}

void NamesPageLogic::DefaultsClick()
{
    // Rows 1 to ObjectNames::Count get their address and default name, and NameList is kept in
    // step with each cell.
    for (int row = 1; row <= ObjectNames::Count; ++row) {
        page_->setAddress(row, ObjectNames::addressText(row));
        page_->setName(row, ObjectNames::defaultName(row));
        page_->NameList[row] = page_->name(row);
    }
    // After defaults every row counts as filled for the next Send.
    filled_.fillAll();
    NameChange();
}

bool NamesPageLogic::ReadNames()
{
    const QString busy = QStringLiteral("Retrieving Object Names....");
    // The percentage is appended to the busy text; 40 gives "Retrieving Object Names....40%".
    const auto progress = [&](int percent) {
        app_.SetBusyText(busy + QString::number(percent) + QLatin1Char('%'));
    };
    // Each name handed to show is decoded, stored in NameList, put in its cell and marked filled.
    const auto show = [this](int n, const QByteArray& name) {
        page_->NameList[n] = TextFromBytes(name);
        page_->setName(n, page_->NameList[n]);
        filled_.fill(n);
    };
    return NamesExchange::ReadNames(app_.Registers(), progress, show).outcome.ok();
}

bool NamesPageLogic::WriteNames()
{
    NamesExchange::Names names;
    // NameList is refreshed from the cells first, and each name is then encoded into the 0-based
    // array, row n going to index n - 1.
    for (int n = 1; n <= ObjectNames::Count; ++n) {
        page_->NameList[n] = page_->name(n);
        names[std::size_t(n - 1)] = BytesFromText(page_->NameList[n]);
    }
    const QString busy = QStringLiteral("Transmitting Object Names....");
    const auto progress = [&](int percent) {
        app_.SetBusyText(busy + QString::number(percent) + QLatin1Char('%'));
    };
    return NamesExchange::WriteNames(app_.Registers(), names, filled_, progress).ok();
}

void NamesPageLogic::GetNames()
{
    PageAction::FinishGet(app_, ConfigPageId::Names, ReadNames(),
                          QStringLiteral("Error Retrieving Object Names."),
                          QStringLiteral("Object Names Retrieved OK."));
}

void NamesPageLogic::SendNames()
{
    if (!WriteNames()) {
        PageAction::Fail(app_, QStringLiteral("Error Transmitting Object Names."));
        return;
    }
    // The mark is cleared only when every write went through.
    app_.Marks().setMarked(ConfigPageId::Names, false);
    PageAction::Finish(app_, QStringLiteral("Object Names Transmitted OK."), MsgKind::Information);
}

void NamesPageLogic::SelectCell(int row, int column, int previousRow, int previousColumn)
{
    // Row 0 means the table has no current cell.
    if (row < 1) return;
    if (column != NamesPage::NameColumn) {
        // The Address column is fixed: the current cell stays where it was.
        const QSignalBlocker block(page_->Grid);
        // Signals are blocked so that moving back does not re-enter this method through
        // currentCellChanged.
        page_->Grid->setCurrentCell(previousRow - 1, previousColumn);
        return;
    }
    // Rows above ObjectNames::Count have no editor, so choosing one hides it.
    if (row <= ObjectNames::Count)
        placeEditor(row);
    else
        page_->Editor->hide();
}

void NamesPageLogic::placeEditor(int row)
{
    QTableWidget* grid = page_->Grid;
    QLineEdit* editor = page_->Editor;
    QTableWidgetItem* cell = grid->item(row - 1, NamesPage::NameColumn);
    // Scrolling first brings the cell into view, so its visual rect is the one on screen.
    grid->scrollToItem(cell);
    const QRect r = grid->visualItemRect(cell);
    // The rect is in viewport coordinates; mapTo moves its corner into the editor's parent, so the
    // editor covers the cell exactly.
    editor->setGeometry(
        QRect(grid->viewport()->mapTo(editor->parentWidget(), r.topLeft()), r.size()));
    // The baseline is set before setText, so characters the cell already holds pass the filter
    // even where the user could not type them.
    filter_->setBaseline(cell->text());
    editor->setText(cell->text());
    editor->show();
    editor->raise();
    editor->setFocus(Qt::OtherFocusReason);
    // Selecting all lets typing replace the whole name.
    editor->selectAll();
}

void NamesPageLogic::commitEditor()
{
    QTableWidget* grid = page_->Grid;
    // There is nothing to store unless a Name cell is current.
    if (grid->currentColumn() != NamesPage::NameColumn || grid->currentRow() < 0) return;
    page_->setName(grid->currentRow() + 1, page_->Editor->text());
    grid->viewport()->update();
}

bool NamesPageLogic::editorKey(QKeyEvent* key)
{
    // With Shift held, the key goes to the editor unchanged.
    if (key->modifiers() & Qt::ShiftModifier) return false;
    int step = 0;
    switch (key->key()) {
    case Qt::Key_Up:
        step = -1;
        break;
    case Qt::Key_Down:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        step = 1;
        break;
    case Qt::Key_PageUp:
        step = -5;
        break;
    case Qt::Key_PageDown:
        step = 5;
        break;
    default:
        return false;
    }
    QTableWidget* grid = page_->Grid;
    // The target is clamped to rows 1 to 105; PageDown on row 103 gives 108, which is clamped to
    // 105.
    const int next = std::clamp(grid->currentRow() + 1 + step, 1, LastRow);
    // The commit comes before the move, while currentRow still names the edited row.
    commitEditor();
    // The grid takes focus first, so placeEditor's setText is not taken as typing.
    grid->setFocus(Qt::OtherFocusReason);
    grid->setCurrentCell(next - 1, grid->currentColumn());
    if (next > ObjectNames::Count)
        page_->Editor->hide();
    else
        placeEditor(next);
    // Returning true swallows the key, so the line edit never sees it.
    return true;
}

void NamesPageLogic::followScroll()
{
    QLineEdit* editor = page_->Editor;
    QTableWidget* grid = page_->Grid;
    if (editor->isHidden() || grid->currentRow() < 0) return;
    // The editor stays over its cell, and leaves when the cell scrolls out of view.
    const QRect r = grid->visualItemRect(grid->currentItem());
    // A cell only partly inside the viewport also counts as out of view.
    if (!grid->viewport()->rect().contains(r)) {
        commitEditor();
        editor->hide();
        return;
    }
    // The editor only moves; its size stays the same because rows and columns have fixed sizes.
    editor->move(grid->viewport()->mapTo(editor->parentWidget(), r.topLeft()));
}

bool NamesPageLogic::eventFilter(QObject* watched, QEvent* event)
{
    // The type first: other events (a destroy among them) never reach the page.
    const QEvent::Type type = event->type();
    if ((type != QEvent::KeyPress && type != QEvent::FocusOut) || watched != page_->Editor)
        return QObject::eventFilter(watched, event);
    if (type == QEvent::KeyPress) return editorKey(static_cast<QKeyEvent*>(event));
    // A menu of the editor's own, or another window coming to the front, is no exit.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    // Any other focus loss, such as a click elsewhere or Tab, stores the text and hides the
    // editor.
    if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
        commitEditor();
        page_->Editor->hide();
    }
    // The focus-out event still reaches the editor.
    return false;
}
