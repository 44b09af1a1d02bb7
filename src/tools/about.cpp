#include "tools/about.h"

#include "app/FormHelpers.h"
#include "platform/VersionResource.h"
#include "tools/AboutText.h"

#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace
{
// Creates a label with no visible text. The caption goes only to its accessible description, and
// ShowVersion supplies the text later.
QLabel* ValueLabel(QWidget* parent, const QString& name, const QString& caption, const QRect& at)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setAccessibleDescription(caption);
    l->setGeometry(at);
    return l;
}
} // namespace

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About...."));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowIcon(QIcon(QStringLiteral(":/images/app.png")));
    // All geometry below is absolute and sized to fit this box: for example, the 321-pixel rule
    // and stamp span x = 8 to 329, leaving 8 pixels on each side of 337.
    setFixedSize(337, 193);
    QFont f = font();
    f.setPixelSize(11);
    setFont(f);
    setStyleSheet(QStringLiteral("QLabel { color: black; }"));

    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("ProgramIcon_Frame"));
    frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    frame->setLineWidth(2);
    // The 81-pixel frame holds the 64-pixel picture at an 8-pixel inset. The picture is scaled to
    // 64 by 64 without keeping its proportions.
    frame->setGeometry(8, 8, 81, 81);
    ProgramIcon = new QLabel(frame);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setAccessibleName(QStringLiteral("Program picture"));
    ProgramIcon->setGeometry(8, 8, 64, 64);
    ProgramIcon->setPixmap(QPixmap(QStringLiteral(":/images/app.png"))
                               .scaled(64, 64, Qt::IgnoreAspectRatio, Qt::FastTransformation));

    ProductName = ValueLabel(this, QStringLiteral("ProductName"), QStringLiteral("Program"),
                             QRect(104, 12, 222, 25));
    ProductName->setWordWrap(true);
    Version = ValueLabel(this, QStringLiteral("Version"), QStringLiteral("Version"),
                         QRect(104, 44, 222, 17));
    Copyright = ValueLabel(this, QStringLiteral("Copyright"), QStringLiteral("Copyright"),
                           QRect(104, 68, 222, 17));

    auto* line = new QFrame(this);
    line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    line->setGeometry(8, 148, 321, 4);
    auto* ok = MakeButton(this, QStringLiteral("AboutOK_Btn"), QStringLiteral("OK"));
    ok->setDefault(true);
    ok->setAutoDefault(true);
    // Centred horizontally: (337 - 75) / 2 = 131.
    ok->setGeometry(131, 160, 75, 25);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    // Over everything above the line, letting clicks through.
    BetaStamp = new QLabel(this);
    BetaStamp->setObjectName(QStringLiteral("BetaStamp"));
    BetaStamp->setAccessibleName(QStringLiteral("Pre-release"));
    BetaStamp->setGeometry(8, 8, 321, 137);
    BetaStamp->setAlignment(Qt::AlignCenter);
    BetaStamp->setPixmap(QPixmap(QStringLiteral(":/images/beta.png")));
    BetaStamp->setAttribute(Qt::WA_TransparentForMouseEvents);
    BetaStamp->raise();
    BetaStamp->hide();

    ShowVersion(ProgramVersionResource());
}

void TAboutBox::ShowVersion(const VersionResource& resource)
{
    const AboutText t = AboutTextFor(resource);
    ProductName->setText(t.title);
    Version->setText(t.version);
    Copyright->setText(t.copyright);
    BetaStamp->setVisible(t.beta);
}
