#pragma once
#include "unit/FilledNameRows.h"

#include <QObject>

class AppContext;
class EntryFilter;
class NamesPage;
class QKeyEvent;

// What the "Unit Names" page does: the 100 names read and written one exchange
// each, the defaults, and the name editor laid over the grid with its keys,
// character filter and focus handling. Rows count 1 to 105 as on the page.
class NamesPageLogic : public QObject
{
    Q_OBJECT
public:
    NamesPageLogic(AppContext& app, NamesPage* page, QObject* parent = nullptr);

    void GetClick();
    void SendClick();
    void DefaultsClick();
    void NameChange();
    // The page's part of the display reset: no row holds a name of this connection.
    void ForgetFilledRows() { filled_.clear(); }
    // The dispatcher's actions for the page's two requests.
    void GetNames();
    void SendNames();
    // The exchanges, one a name, with the busy window's percentage; true when every
    // one went through. A Get reads all 100 names, a Send writes the filled ones.
    bool ReadNames();
    bool WriteNames();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SelectCell(int row, int column, int previousRow, int previousColumn);
    void placeEditor(int row);
    void commitEditor();
    bool editorKey(QKeyEvent* key);
    void followScroll();

    AppContext& app_;
    NamesPage* page_;
    EntryFilter* filter_;
    FilledNameRows filled_;
};
