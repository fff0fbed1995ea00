#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdint>

class RoundTripHistory;

// Draws a run's echoes over time: each echo's round trip, lost ones marked along the top, and
// the run's figures (least, mean, greatest, deviation, loss) above. It paints only the history
// it is handed and never more often than a frame, however fast the echoes come, so a run of one
// echo per millisecond costs it one drawing per frame rather than one per echo. Colours come from
// the window's palette, so it reads in a dark desktop as in a light one.
class CRoundTripGraph : public QWidget {
    Q_OBJECT
public:
    explicit CRoundTripGraph(int controlId, QWidget* parent = nullptr);

    // The history to draw; it must outlive the graph or be replaced first. nullptr draws nothing.
    void setHistory(const RoundTripHistory* history);
    // The history changed: it is drawn again within a frame.
    void historyChanged();

    // What the graph shows, as it last painted it (and as a screen reader reads it): the figures
    // line, and the round trip at the top of its scale.
    QString figuresText() const;
    std::uint32_t scaleTopMs() const { return scaleTopMs_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void drawEchoes(class QPainter& painter, const QRect& plot, std::uint32_t top) const;

    const RoundTripHistory* history_ = nullptr;
    QTimer frame_;
    std::uint32_t scaleTopMs_ = 0;
};

// The figures line of a history: "min/avg/max/mdev 1/2.5/4/1.1 ms, 1 of 4 lost (25%)", or a
// line saying no echo yet.
QString roundTripFiguresText(const RoundTripHistory& history);
// The top of a graph's scale for a greatest round trip: a round 1, 2 or 5 times a power of ten
// at or above it, at least 1 ms.
std::uint32_t roundTripScaleTop(std::uint32_t worstMs);
