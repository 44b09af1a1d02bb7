#pragma once
#include <QObject>

class AppContext;
class BacnetPage;
class EntryFilter;
class QWidget;

// What the "BACnet" page does: its Get and Send through the page-request protocol,
// the change handler behind its changed mark, and the hints of its check boxes.
class BacnetPageLogic : public QObject
{
    Q_OBJECT
public:
    BacnetPageLogic(AppContext& app, BacnetPage* page, QObject* parent = nullptr);

    void GetClick();
    void SendClick();
    void BACnetChange();
    // The dispatcher's actions for the page's two requests.
    void GetSettings();
    void SendSettings();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool readBlocks();
    QWidget* field(int index) const;

    AppContext& app_;
    BacnetPage* page_;
    EntryFilter* nameFilter_;
};
