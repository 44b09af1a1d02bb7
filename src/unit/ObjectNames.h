#pragma once
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

// The names of the unit's 100 objects (unit 26): ten registers a name, a length
// byte and then the characters, one byte each.
struct ObjectNames {
    static constexpr int Count = 100;
    static constexpr int MaxLength = 19;
    using Registers = std::array<std::uint16_t, 10>;

    // At most 19 characters, whatever the length byte says.
    static QByteArray decode(const Registers& r);
    static Registers encode(const QByteArray& name);

    // The characters the name editor lets a user type (Backspace included).
    static bool editorAdmits(QChar c);
    // "001" to "100" and the defaults "Unit001" to "Unit100".
    static QString addressText(int n);
    static QString defaultName(int n);
};
