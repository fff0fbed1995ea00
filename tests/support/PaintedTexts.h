#pragma once

#include <QEvent>
#include <QLabel>

#include <vector>

// Records a label's text every time it is painted with a new text: what the user saw, in order.
class PaintedTexts : public QObject {
public:
    explicit PaintedTexts(QLabel* label) : label_(label) { label->installEventFilter(this); }
    std::vector<QString> texts;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == label_ && event->type() == QEvent::Paint && (texts.empty() || texts.back() != label_->text()))
            texts.push_back(label_->text());
        return false;
    }

private:
    QLabel* label_;
};
