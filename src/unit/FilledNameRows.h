#pragma once
#include "unit/ObjectNames.h"

#include <bitset>

// Which of the 100 names the grid really holds: read from the unit, loaded as a
// default or edited by the user since the connection opened. A Send writes only
// those, so a row nobody filled never blanks the unit's name.
class FilledNameRows
{
public:
    void clear() { rows_.reset(); }
    void fillAll() { rows_.set(); }
    // n counts 1 to 100 as the grid does; other rows are ignored.
    void fill(int n)
    {
        if (n >= 1 && n <= ObjectNames::Count) rows_.set(std::size_t(n - 1));
    }
    bool isFilled(int n) const
    {
        return n >= 1 && n <= ObjectNames::Count && rows_.test(std::size_t(n - 1));
    }
    int count() const { return int(rows_.count()); }

private:
    std::bitset<ObjectNames::Count> rows_;
};
