/*
 * Creates form controls that each carry an object name and an accessible name. MakeOctetRow builds
 * four short centred MakeField fields joined by "." labels, and attaches OctetRowKeys to handle
 * typing and pasting across them.
 */
#include "app/FormHelpers.h"

#include "app/MessageDialog.h"
#include "app/OctetRowKeys.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

OctetRow MakeOctetRow(QWidget* parent, const QString& objectPrefix, const QString& caption,
                      bool boldDots)
{
    OctetRow r;
    r.row = new QWidget(parent);
    auto* h = new QHBoxLayout(r.row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            auto* dot = new QLabel(QStringLiteral("."), r.row);
            if (boldDots) {
                QFont f = dot->font();
                f.setBold(true);
                dot->setFont(f);
            }
            h->addWidget(dot);
        }
        // For example, the prefix "ConnIP_Edit" gives "ConnIP_Edit1".."ConnIP_Edit4", and every
        // field takes at most 3 characters.
        auto* e = MakeField(r.row, objectPrefix + QString::number(i + 1),
                            caption + QStringLiteral(" octet ") + QString::number(i + 1), 3);
        // The width fits four "0" characters plus 10 pixels, a little more than the three digits
        // allowed.
        e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 10);
        e->setAlignment(Qt::AlignCenter);
        r.fields[static_cast<std::size_t>(i)] = e;
        h->addWidget(e);
    }
    h->addStretch(1);
    // The key handler is parented to the row widget, so it is deleted with the row.
    new OctetRowKeys(r.fields, r.row);
    return r;
}

QLineEdit* MakeField(QWidget* parent, const QString& objectName, const QString& caption,
                     int maxLength)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(objectName);
    e->setAccessibleName(caption);
    // Zero or a negative value keeps QLineEdit's default length limit.
    if (maxLength > 0) e->setMaxLength(maxLength);
    return e;
}

QPushButton* MakeButton(QWidget* parent, const QString& objectName, const QString& caption)
{
    auto* b = new QPushButton(Caption(caption), parent);
    b->setObjectName(objectName);
    // Turning off auto-default stops the button from becoming a dialog's default button when it
    // has focus.
    b->setAutoDefault(false);
    return b;
}

QString Caption(const QString& text)
{
    // Turns "\r" line breaks into "\n" through DisplayText, so captions break lines the way Qt
    // expects.
    return DisplayText(text);
}
