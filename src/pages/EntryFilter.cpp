#include "pages/EntryFilter.h"

EntryFilter::EntryFilter(Admits admits, QObject* parent) : QValidator(parent), admits_(admits) {}

QValidator::State EntryFilter::validate(QString& input, int&) const
{
    for (qsizetype i = 0; i < input.size(); ++i) {
        const QChar c = input[i];
        // Each character that may not be typed must come from the unit's text, no more
        // often than it stands there.
        if (!admits_(c) && input.left(i + 1).count(c) > baseline_.count(c)) return Invalid;
    }
    return Acceptable;
}
