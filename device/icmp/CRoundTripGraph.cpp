#include "device/icmp/CRoundTripGraph.h"

#include "device/icmp/RoundTripHistory.h"

#include <QEvent>
#include <QPainter>
#include <QPaintEvent>

#include <algorithm>
#include <vector>

namespace {

// A frame: echoes that arrive faster than this are drawn together.
constexpr int kFrameMs = 40;
// Lost echoes are marked in red, which stands out on a light and on a dark base alike; every
// other colour is the palette's.
const QColor kLostMark(220, 50, 50);

QString figure(double value)
{
    return QString::number(value, 'f', value < 10 ? 2 : 1);
}

} // namespace

QString roundTripFiguresText(const RoundTripHistory& history)
{
    const RoundTripStatistics& s = history.statistics();
    const QString loss = QStringLiteral("%1 of %2 lost (%3%)")
                             .arg(s.lost())
                             .arg(s.sent())
                             .arg(QString::number(s.lossPercent(), 'f', s.lossPercent() == 0 ? 0 : 1));
    if (!s.mean())
        return s.sent() == 0 ? QStringLiteral("no echo yet") : loss;
    return QStringLiteral("min/avg/max/mdev %1/%2/%3/%4 ms, %5")
        .arg(*s.best())
        .arg(figure(*s.mean()))
        .arg(*s.worst())
        .arg(figure(*s.standardDeviation()))
        .arg(loss);
}

std::uint32_t roundTripScaleTop(std::uint32_t worstMs)
{
    std::uint64_t power = 1;
    for (;;) {
        for (std::uint64_t step : {1, 2, 5}) {
            if (step * power >= worstMs)
                return static_cast<std::uint32_t>(std::min<std::uint64_t>(step * power, UINT32_MAX));
        }
        power *= 10;
    }
}

CRoundTripGraph::CRoundTripGraph(int controlId, QWidget* parent) : QWidget(parent)
{
    setProperty("controlId", controlId);
    setAccessibleName(QStringLiteral("Round-trip graph"));
    setAccessibleDescription(QStringLiteral("Round trips of the echoes over time"));
    setFocusPolicy(Qt::TabFocus);
    setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    frame_.setSingleShot(true);
    frame_.setInterval(kFrameMs);
    connect(&frame_, &QTimer::timeout, this, [this] { update(); });
}

void CRoundTripGraph::setHistory(const RoundTripHistory* history)
{
    history_ = history;
    historyChanged();
}

void CRoundTripGraph::historyChanged()
{
    // A hidden graph draws when it is shown; a shown one at the end of the frame.
    if (isVisible() && !frame_.isActive())
        frame_.start();
}

QString CRoundTripGraph::figuresText() const
{
    return history_ ? roundTripFiguresText(*history_) : QString();
}

QSize CRoundTripGraph::sizeHint() const
{
    return {200, 120};
}

QSize CRoundTripGraph::minimumSizeHint() const
{
    return {fontMetrics().averageCharWidth() * 12, fontMetrics().height() * 5};
}

void CRoundTripGraph::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        update();
    QWidget::changeEvent(event);
}

void CRoundTripGraph::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette& colours = palette();
    painter.fillRect(rect(), colours.base());
    painter.setPen(colours.color(QPalette::Text));
    const QString figures = figuresText();
    setAccessibleDescription(figures);

    const QFontMetrics metrics = fontMetrics();
    const int margin = 2;
    const QRect textBox(margin, margin, width() - 2 * margin, height());
    const QRect figuresBox =
        painter.boundingRect(textBox, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, figures);
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, figures);
    if (!history_)
        return;

    const std::optional<std::uint32_t> worst = history_->statistics().worst();
    scaleTopMs_ = roundTripScaleTop(worst.value_or(1));
    const QString topLabel = QString::number(scaleTopMs_) + QStringLiteral(" ms");
    const int labelWidth = metrics.horizontalAdvance(topLabel) + margin;
    const int top = figuresBox.bottom() + margin + metrics.height() / 2;
    const QRect plot(labelWidth + margin, top, width() - labelWidth - 3 * margin, height() - top - metrics.height() - margin);
    if (plot.width() < 2 || plot.height() < 2)
        return;
    painter.drawText(QRect(0, plot.top() - metrics.height() / 2, labelWidth, metrics.height()),
                     Qt::AlignRight | Qt::AlignVCenter, topLabel);
    painter.drawText(QRect(0, plot.bottom() - metrics.height() / 2, labelWidth, metrics.height()),
                     Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("0"));
    const QString first = QString::number(history_->firstNumber() + 1);
    const QString last = QString::number(history_->firstNumber() + std::max<std::size_t>(history_->size(), 1));
    painter.drawText(QRect(plot.left(), plot.bottom() + 1, plot.width(), metrics.height()),
                     Qt::AlignLeft | Qt::AlignTop, first);
    painter.drawText(QRect(plot.left(), plot.bottom() + 1, plot.width(), metrics.height()),
                     Qt::AlignRight | Qt::AlignTop, last);
    painter.setPen(colours.color(QPalette::Mid));
    painter.drawRect(plot.adjusted(0, 0, -1, -1));
    drawEchoes(painter, plot.adjusted(1, 1, -1, -1), scaleTopMs_);
}

// Each pixel column shows the least and the greatest round trip of the echoes that fall into
// it, so the drawing costs the same for ten thousand echoes as for a hundred, and a single spike
// is never averaged away.
void CRoundTripGraph::drawEchoes(QPainter& painter, const QRect& plot, std::uint32_t top) const
{
    const std::size_t count = history_->size();
    if (count == 0 || plot.width() <= 0)
        return;
    const int columns = plot.width();
    struct Column {
        std::uint32_t least = UINT32_MAX;
        std::uint32_t greatest = 0;
        bool answered = false;
        bool lost = false;
    };
    std::vector<Column> shown(static_cast<std::size_t>(columns));
    // Fewer echoes than columns spread out: echo i at column i * (columns - 1) / (count - 1).
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t column = count == 1 ? 0 : i * static_cast<std::size_t>(columns - 1) / (count - 1);
        Column& c = shown[column];
        if (const auto rtt = history_->at(i)) {
            c.answered = true;
            c.least = std::min(c.least, *rtt);
            c.greatest = std::max(c.greatest, *rtt);
        } else {
            c.lost = true;
        }
    }
    const auto yOf = [&plot, top](std::uint32_t rtt) {
        const double share = std::min(1.0, static_cast<double>(rtt) / top);
        return plot.bottom() - static_cast<int>(share * (plot.height() - 1));
    };
    QPen line(palette().color(QPalette::Highlight));
    line.setWidth(1);
    QPen lost(kLostMark);
    lost.setWidth(1);
    int previousX = -1;
    int previousY = 0;
    for (int x = 0; x < columns; ++x) {
        const Column& c = shown[static_cast<std::size_t>(x)];
        if (c.lost) {
            painter.setPen(lost);
            painter.drawLine(plot.left() + x, plot.top(), plot.left() + x, plot.top() + 4);
        }
        if (!c.answered)
            continue;
        painter.setPen(line);
        const int yLeast = yOf(c.least);
        const int yGreatest = yOf(c.greatest);
        // Joined to the column before, so sparse echoes read as a line rather than dots.
        if (previousX >= 0 && x - previousX > 1)
            painter.drawLine(plot.left() + previousX, previousY, plot.left() + x, yLeast);
        painter.drawLine(plot.left() + x, yLeast, plot.left() + x, yGreatest);
        previousX = x;
        previousY = yGreatest;
    }
}
