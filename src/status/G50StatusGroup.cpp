/*
 * Builds the G50 Status group box with two bold, centred labels stacked vertically, whose texts
 * and colours StatusDisplay::Show replaces on each poll.
 */
#include "status/G50StatusGroup.h"

#include <QLabel>
#include <QVBoxLayout>

G50StatusGroup::G50StatusGroup(QWidget* parent) : QGroupBox(QStringLiteral(" G50 Status "), parent)
{
    setObjectName(QStringLiteral("G50Status_Grp"));
    G50LinkLabel = new QLabel(QStringLiteral("G50 Comms Link"), this);
    G50LinkLabel->setObjectName(QStringLiteral("G50Link_Lab"));
    // Holds this placeholder until the first status block is shown.
    MnetLabel = new QLabel(QStringLiteral("Mnet Comms State Unknown"), this);
    MnetLabel->setObjectName(QStringLiteral("Mnet_Lab"));
    // Their texts are the values; these say what they are about.
    G50LinkLabel->setAccessibleDescription(QStringLiteral("G50 Comms Link"));
    MnetLabel->setAccessibleDescription(QStringLiteral("Mnet Comms State"));
    // The font is copied, made bold and set back, since font() returns the label's font by value.
    for (QLabel* l : {G50LinkLabel, MnetLabel}) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        l->setAlignment(Qt::AlignCenter);
    }
    auto* v = new QVBoxLayout(this);
    v->addWidget(G50LinkLabel);
    v->addWidget(MnetLabel);
}
