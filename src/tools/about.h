#pragma once
#include <QDialog>

class QLabel;
struct VersionResource;

// The about box: the program's picture, title, version and copyright, and a BETA
// stamp over it all for a pre-release build.
class TAboutBox : public QDialog
{
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);
    // Fills the box from a version resource; the constructor uses the program's own.
    void ShowVersion(const VersionResource& resource);

    QLabel* ProgramIcon = nullptr;
    QLabel* ProductName = nullptr;
    QLabel* Version = nullptr;
    QLabel* Copyright = nullptr;
    QLabel* BetaStamp = nullptr;
};
