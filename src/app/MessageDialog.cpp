/*
 * Routes every message through show(), which beeps according to the kind when asked. If a hook is
 * installed, show() passes it a MessageRecord and returns the hook's answer. Otherwise it runs a
 * modal QMessageBox over the active window with the kind's icon and title. Either way the result
 * is a MsgAnswer code, not a QMessageBox value.
 */
#include "app/MessageDialog.h"

#include "platform/Beep.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace
{

MessageHook& hook()
{
    // A function-local static, created on first use; it stays empty until SetMessageHook gives it
    // a function.
    static MessageHook h;
    return h;
}

BeepKind beepFor(MsgKind kind)
{
    switch (kind) {
    case MsgKind::Warning:
        return BeepKind::Exclamation;
    case MsgKind::Error:
        return BeepKind::Hand;
    case MsgKind::Information:
        return BeepKind::Default;
    case MsgKind::Confirmation:
        return BeepKind::Question;
    case MsgKind::Custom:
        break;
    }
    // Custom, and any value outside the enum, falls through to the asterisk beep.
    return BeepKind::Asterisk;
}

QMessageBox::Icon iconFor(MsgKind kind)
{
    switch (kind) {
    case MsgKind::Warning:
        return QMessageBox::Warning;
    case MsgKind::Error:
        return QMessageBox::Critical;
    case MsgKind::Information:
        return QMessageBox::Information;
    case MsgKind::Confirmation:
        return QMessageBox::Question;
    case MsgKind::Custom:
        break;
    }
    return QMessageBox::NoIcon;
}

int show(const QString& text, MsgKind kind, MsgButtons buttons, bool beep)
{
    // The beep comes before the hook check, so it still sounds while a hook is installed, and the
    // record reports it as beeped.
    if (beep) MessageBeep(beepFor(kind));
    // The hook gets the raw text with its "\r" breaks; only the real box converts them.
    if (hook()) return hook()(MessageRecord{text, kind, buttons, beep});

    QMessageBox box(iconFor(kind), MessageTitle(kind), DisplayText(text), QMessageBox::NoButton,
                    QApplication::activeWindow());
    box.setObjectName(QStringLiteral("MessageDialog"));
    if (buttons == MsgButtons::Ok) {
        box.addButton(QMessageBox::Ok);
    } else {
        // Both buttons get "&" texts, so Alt+Y and Alt+N work whatever the standard button
        // captions are.
        box.addButton(QMessageBox::Yes)->setText(QObject::tr("&Yes"));
        box.addButton(QMessageBox::No)->setText(QObject::tr("&No"));
    }
    const int r = box.exec();
    // An OK box returns Ok whatever exec gave, even when closed by Escape; in a Yes/No box any
    // result other than Yes counts as No.
    if (buttons == MsgButtons::Ok) return MsgAnswer::Ok;
    return r == QMessageBox::Yes ? MsgAnswer::Yes : MsgAnswer::No;
}

} // namespace

int ShowMessageDialog(const QString& text, MsgKind kind, MsgButtons buttons)
{
    return show(text, kind, buttons, true);
}

int ShowMessageDialogSilent(const QString& text, MsgKind kind, MsgButtons buttons)
{
    return show(text, kind, buttons, false);
}

void SetMessageHook(MessageHook h)
{
    hook() = std::move(h);
}

QString MessageTitle(MsgKind kind)
{
    switch (kind) {
    case MsgKind::Warning:
        return QStringLiteral("Warning");
    case MsgKind::Error:
        return QStringLiteral("Error");
    case MsgKind::Information:
        return QStringLiteral("Information");
    case MsgKind::Confirmation:
        return QStringLiteral("Confirm");
    case MsgKind::Custom:
        break;
    }
    // A Custom box is titled with the application name.
    return QApplication::applicationName();
}

QString DisplayText(const QString& text)
{
    QString t = text;
    // "\r\n" is replaced first so that the pair becomes one break instead of two.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}
