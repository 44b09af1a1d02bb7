/*
 * Makes four line edits act as one address entry, using an event filter and the fields' textEdited
 * signals. Typing "." or filling a field moves focus forward, and dotted text pasted by key, menu
 * or middle button is split over the row. The only shared state is enteredByMove_, the field that
 * an automatic move just focused. A "." typed there first is swallowed, so it does not skip a
 * second field. Any other typed text, a spreading paste or that field losing focus clears it.
 */
#include "app/OctetRowKeys.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>

#include <memory>

namespace
{
constexpr int OctetDigits = 3;
}

OctetRowKeys::OctetRowKeys(const std::array<QLineEdit*, 4>& fields, QObject* parent)
    : QObject(parent), fields_(fields)
{
    for (int i = 0; i < 4; ++i) {
        QLineEdit* f = fields_[static_cast<std::size_t>(i)];
        f->installEventFilter(this);
        // textEdited is emitted only for user edits, not for setText, so the writes of pasteInto
        // never trigger an automatic move.
        connect(f, &QLineEdit::textEdited, this, [this, i] { textEdited(i); });
    }
}

int OctetRowKeys::indexOf(QObject* field) const
{
    for (int i = 0; i < 4; ++i)
        if (fields_[static_cast<std::size_t>(i)] == field) return i;
    return -1;
}

void OctetRowKeys::moveOn(int from)
{
    // The last field has no field to move to, and -1 is ignored.
    if (from < 0 || from >= 3) return;
    QLineEdit* next = fields_[static_cast<std::size_t>(from + 1)];
    next->setFocus(Qt::TabFocusReason);
    // Selecting all lets the next digits replace whatever the next field held.
    next->selectAll();
}

void OctetRowKeys::textEdited(int field)
{
    QLineEdit* f = fields_[static_cast<std::size_t>(field)];
    // The move needs three characters and the cursor at or past the third. Typing "192" moves on,
    // but retyping the first digit of "192" does not, because the cursor then sits at 1.
    if (f->text().size() >= OctetDigits && f->cursorPosition() >= OctetDigits && field < 3) {
        moveOn(field);
        enteredByMove_ = field + 1;
    }
}

bool OctetRowKeys::pasteInto(int field, const QString& text)
{
    const QString trimmed = text.trimmed();
    if (!trimmed.contains(u'.')) return false;
    const QStringList parts = trimmed.split(u'.');
    // A whole address fills the row from its first field; a part of one fills
    // the row from the field it was pasted into.
    const int first = parts.size() == 4 ? 0 : field;
    int last = first;
    for (int i = 0; i < parts.size() && first + i < 4; ++i) {
        last = first + i;
        fields_[static_cast<std::size_t>(last)]->setText(parts.at(i).trimmed().left(OctetDigits));
    }
    // Focus ends on the last field written, with the cursor at its end.
    QLineEdit* f = fields_[static_cast<std::size_t>(last)];
    f->setFocus(Qt::OtherFocusReason);
    f->setCursorPosition(f->text().size());
    enteredByMove_ = -1;
    return true;
}

QMenu* OctetRowKeys::contextMenu(int field)
{
    QLineEdit* f = fields_[static_cast<std::size_t>(field)];
    QMenu* menu = f->createStandardContextMenu();
    // Newer Qt names the action; older Qt only shows the shortcut after a tab.
    const QString pasteKeys = QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
    for (QAction* a : menu->actions()) {
        const bool isPaste = a->objectName() == QStringLiteral("edit-paste") ||
                             (!pasteKeys.isEmpty() && a->text().section(u'\t', 1) == pasteKeys);
        if (!isPaste) continue;
        a->setObjectName(QStringLiteral("edit-paste"));
        // Dropping the standard connection leaves only the spreading paste; text without "." still
        // goes in through the field's own paste().
        disconnect(a, &QAction::triggered, nullptr, nullptr);
        connect(a, &QAction::triggered, f, [this, field, f] {
            if (!pasteInto(field, QApplication::clipboard()->text())) f->paste();
        });
    }
    return menu;
}

bool OctetRowKeys::eventFilter(QObject* watched, QEvent* event)
{
    const int field = indexOf(watched);
    if (field < 0) return QObject::eventFilter(watched, event);
    QLineEdit* f = fields_[static_cast<std::size_t>(field)];

    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Paste) && !f->isReadOnly())
            return pasteInto(field, QApplication::clipboard()->text());
        const bool dot = key->text() == QStringLiteral(".");
        const bool swallow = dot && enteredByMove_ == field;
        // Any key that produces text clears the mark, so only the very first key after a move can
        // be swallowed; keys without text, such as Shift, leave it set.
        if (!key->text().isEmpty()) enteredByMove_ = -1;
        if (!dot) return false;
        // For example, typing "192" moves to field 1 and marks it; the "." typed next is swallowed
        // instead of moving on to field 2.
        if (!swallow) moveOn(field);
        return true; // a "." never goes into an octet field
    }
    case QEvent::MouseButtonRelease: {
        // The X11 selection paste of the middle button.
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::MiddleButton || f->isReadOnly()) return false;
        QClipboard* clipboard = QApplication::clipboard();
        // With no selection support, or a selection without ".", this returns false and the field
        // does its own middle-click paste.
        return clipboard->supportsSelection() &&
               pasteInto(field, clipboard->text(QClipboard::Selection));
    }
    case QEvent::ContextMenu: {
        // contextMenu hands over ownership, so the unique_ptr deletes the menu once exec returns.
        std::unique_ptr<QMenu> menu(contextMenu(field));
        menu->exec(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    case QEvent::FocusOut:
        if (enteredByMove_ == field) enteredByMove_ = -1;
        return false;
    default:
        return false;
    }
}
