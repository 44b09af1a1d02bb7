#pragma once
#include <QWidget>

class QLabel;
class LampPicture;

// One activity lamp: a 16 by 16 picture over a small sunken frame, and its caption.
// The caption stays readable to screen readers whether the lamp is lit or not; the
// picture reads as a check box named after the caption, checked while lit.
class ActivityIndicator : public QWidget
{
    Q_OBJECT
public:
    ActivityIndicator(const QString& objectName, const QString& caption, QWidget* parent);

    void setLit(bool lit);
    bool isLit() const;
    void setCaptionEnabled(bool enabled);
    bool isCaptionEnabled() const;
    QLabel* captionLabel() const { return caption_; }

private:
    LampPicture* picture_;
    QLabel* caption_;
};
