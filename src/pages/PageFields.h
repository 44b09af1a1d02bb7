#pragma once
#include "app/ChangeMarks.h"
#include "app/Requests.h"

#include <QLineEdit>
#include <QString>
#include <array>

class AppContext;

// What the configuration pages do alike with their fields and their changed mark.
namespace PageFields
{

// A page's change handler: an edit marks the page, except the page's own Get
// filling its fields and the reset to the disconnected state.
void NoteChange(AppContext& app, Request pageGet, ConfigPageId page);

// Limits what the user types to texts that match pattern in full (a character
// that would break it is discarded). Unlike a maximum length, it never cuts a
// text the program puts in the field, so a value read from the unit is shown,
// and sent back, whole.
void LimitTyping(QLineEdit* field, const QString& pattern);
// An octet field: up to three characters typed.
inline void LimitOctetTyping(QLineEdit* field)
{
    LimitTyping(field, QStringLiteral(".{0,3}"));
}

template <std::size_t N> std::array<QString, N> Texts(const std::array<QLineEdit*, N>& fields)
{
    std::array<QString, N> t;
    for (std::size_t i = 0; i < N; ++i)
        t[i] = fields[i]->text();
    return t;
}

template <std::size_t N>
void SetTexts(const std::array<QLineEdit*, N>& fields, const std::array<QString, N>& texts)
{
    for (std::size_t i = 0; i < N; ++i)
        fields[i]->setText(texts[i]);
}

} // namespace PageFields
