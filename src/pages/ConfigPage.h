#pragma once
#include <QWidget>

class QPushButton;
class QBoxLayout;

// What the four configuration pages have in common: a "Get From Unit" and a
// "Send To Unit" button; the send button is enabled only with the changed mark.
class ConfigPage : public QWidget
{
    Q_OBJECT
public:
    QPushButton* GetButton() const { return get_; }
    QPushButton* SendButton() const { return send_; }

protected:
    ConfigPage(const QString& objectName, const QString& prefix, QWidget* parent);
    // Adds the two buttons, and any extra ones, at the bottom of layout.
    void addButtonRow(QBoxLayout* layout, QWidget* extra = nullptr);

private:
    QPushButton* get_;
    QPushButton* send_;
};
