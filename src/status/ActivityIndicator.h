#pragma once
#include <QWidget>

class QLabel;

// One activity lamp: a 16 by 16 picture over a small sunken frame, and its caption.
// The caption stays readable to screen readers whether the lamp is lit or not.
class ActivityIndicator : public QWidget
{
    Q_OBJECT
public:
    ActivityIndicator(const QString& objectName, const QString& caption, QWidget* parent);

    void setLit(bool lit);
    bool isLit() const { return lit_; }
    void setCaptionEnabled(bool enabled);
    bool isCaptionEnabled() const;
    QLabel* captionLabel() const { return caption_; }

private:
    QLabel* picture_;
    QLabel* caption_;
    bool lit_ = false;
};
