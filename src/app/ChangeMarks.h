#pragma once
#include <array>

class QPushButton;
class QTabWidget;

enum class ConfigPageId { Network, G50, BACnet, Names };

// The record of unsent edits: a page carries the mark exactly while its tab is
// highlighted, and its "Send To Unit" button is enabled together with it.
class ChangeMarks
{
public:
    explicit ChangeMarks(QTabWidget* tabs);

    void attach(ConfigPageId page, int tabIndex, QPushButton* send);
    void setMarked(ConfigPageId page, bool marked);
    bool isMarked(ConfigPageId page) const;
    bool anyMarked() const;
    void clearAll();

private:
    struct Entry {
        int tab = -1;
        QPushButton* send = nullptr;
        bool marked = false;
    };
    static std::size_t index(ConfigPageId p) { return static_cast<std::size_t>(p); }

    QTabWidget* tabs_;
    std::array<Entry, 4> entries_{};
};
