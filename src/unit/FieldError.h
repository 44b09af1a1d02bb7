#pragma once
#include <QString>

// The first field a Send refuses, by its place in the page's own field order
// (0-based), and the page's message for it.
struct FieldError {
    int field = 0;
    QString message;
};
