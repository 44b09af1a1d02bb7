#pragma once
#include <QValidator>

// Lets a field take only the characters a user may type, typed or pasted, while
// keeping whatever the unit's own text brought: those characters may stay (or be
// deleted), so a text from the unit goes back unchanged.
class EntryFilter : public QValidator
{
public:
    using Admits = bool (*)(QChar);
    EntryFilter(Admits admits, QObject* parent);

    // The text the program (not the user) put into the field.
    void setBaseline(const QString& text) { baseline_ = text; }

    State validate(QString& input, int& pos) const override;

private:
    Admits admits_;
    QString baseline_;
};
