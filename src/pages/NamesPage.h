#pragma once
#include "pages/ConfigPage.h"

#include <QStringList>

class QLineEdit;
class QTableWidget;

// The "Unit Names" page: the names of the unit's 100 objects in a grid, edited
// through an edit box laid over the cell, and the five fixed system names.
class NamesPage : public ConfigPage
{
    Q_OBJECT
public:
    static constexpr int ObjectRows = 100;
    static constexpr int SystemRows = 5;
    static constexpr int AddressColumn = 0;
    static constexpr int NameColumn = 1;

    explicit NamesPage(QWidget* parent = nullptr);

    // Grid rows count from 1 under the header row, as the page numbers them.
    void setAddress(int row, const QString& text);
    void setName(int row, const QString& text);
    QString name(int row) const;
    int totalRows() const { return ObjectRows + SystemRows + 1; } // header included
    void scrollToFirstRow();

    QTableWidget* Grid = nullptr;
    QLineEdit* Editor = nullptr;
    QPushButton* DefaultsButton = nullptr;
    QStringList NameList; // entries 1..105 mirror the Name column; entry 0 unused
};
