#pragma once
#include <QObject>
#include <array>

class QLineEdit;
class QMenu;

// Lets a row of four octet fields take an address typed or pasted the natural way:
// "." moves on to the next field, a field that reaches three digits moves on by
// itself, and a dotted quad pasted into any field fills the whole row. The fields
// keep their three-character limit.
class OctetRowKeys : public QObject
{
    Q_OBJECT
public:
    OctetRowKeys(const std::array<QLineEdit*, 4>& fields, QObject* parent);

    // Spreads a dotted text over the row; false when it holds no "." (an ordinary
    // paste then goes into the field).
    bool pasteInto(int field, const QString& text);

    // The field's own context menu, its Paste spreading an address over the row.
    // The caller owns it.
    QMenu* contextMenu(int field);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int indexOf(QObject* field) const;
    void moveOn(int from);
    void textEdited(int field);

    std::array<QLineEdit*, 4> fields_;
    // The field that a full field's move just led to: a "." typed as its first key
    // is the one the user meant for the field before, and is swallowed.
    int enteredByMove_ = -1;
};
