#pragma once
#include "pages/ConfigPage.h"

#include <array>

class QLineEdit;
class QVBoxLayout;

// The "G50" page: the address of the G50 the unit polls. The G50 status group of
// the status display sits below it.
class G50Page : public ConfigPage
{
    Q_OBJECT
public:
    explicit G50Page(QWidget* parent = nullptr);
    void addStatusGroup(QWidget* group);

    std::array<QLineEdit*, 4> Octets{};

private:
    QVBoxLayout* layout_;
};
