#pragma once
#include <QString>
#include <array>

class QLineEdit;
class QWidget;
class QPushButton;

// A row of four octet fields of up to 3 characters with "." labels between them.
struct OctetRow {
    QWidget* row = nullptr;
    std::array<QLineEdit*, 4> fields{};
};
// Object names are objectPrefix + 1..4; accessible names caption + " octet " + 1..4.
OctetRow MakeOctetRow(QWidget* parent, const QString& objectPrefix, const QString& caption,
                      bool boldDots = false);

QLineEdit* MakeField(QWidget* parent, const QString& objectName, const QString& caption,
                     int maxLength);
QPushButton* MakeButton(QWidget* parent, const QString& objectName, const QString& caption);
// Qt breaks a caption's line at "\n"; the system's own texts use "\r".
QString Caption(const QString& text);
