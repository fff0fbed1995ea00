// The windows in the desktop's palette, light or dark: every text stands out from what it is
// drawn on, so nothing the program paints keeps a colour of its own that vanishes in the other
// palette; the round-trip graph draws on the palette's own base.
#include "device/app/CMainFrame.h"
#include "device/icmp/CRoundTripGraph.h"
#include "device/icmp/RoundTripHistory.h"
#include "setup/frContainer.h"
#include "tests/gui/EveryWindow.h"
#include "tests/support/DarkPalette.h"
#include "tests/support/FakeSoftInputPanel.h"
#include "tests/support/RecordingUserDialogs.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPalette>
#include <QStyle>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

double luminance(const QColor& c)
{
    const auto channel = [](double v) {
        v /= 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

// The contrast ratio of two colours (1 to 21).
double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What a widget's text is drawn on: its own background where it fills it, else its parent's.
QColor shownBackground(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->autoFillBackground() || w->isWindow())
            return w->palette().color(w->backgroundRole());
    }
    return widget->palette().color(widget->backgroundRole());
}

// Every text of `window` stands out at least 4.5 to 1 (what legible small text needs).
void expectLegible(QWidget& window)
{
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        const bool hasText = qobject_cast<const QLabel*>(widget) || qobject_cast<const QAbstractButton*>(widget)
                             || qobject_cast<const QLineEdit*>(widget) || widget->property("controlId").isValid();
        if (!hasText || widget->window() != &window || !widget->isEnabled())
            continue;
        SCOPED_TRACE(std::string(widget->metaObject()->className()) + " " + widget->objectName().toStdString());
        const QColor text = widget->palette().color(widget->foregroundRole());
        QColor ground = shownBackground(widget);
        // A field paints its own base under its text.
        if (qobject_cast<const QLineEdit*>(widget))
            ground = widget->palette().color(QPalette::Base);
        EXPECT_GE(contrast(text, ground), 4.5) << text.name().toStdString() << " on " << ground.name().toStdString();
    }
}

class PaletteTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        light_ = QApplication::palette();
        QApplication::setPalette(GetParam() ? darkPalette() : QApplication::style()->standardPalette());
    }
    void TearDown() override { QApplication::setPalette(light_); }

    QPalette light_;
};

} // namespace

TEST_P(PaletteTest, EveryWindowsTextStandsOutFromWhatItIsDrawnOn)
{
    FakeSoftInputPanel panel;
    RecordingUserDialogs dialogs;
    CMainFrame owner;
    owner.show();
    for (const WindowCase& c : kEveryWindow) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QDialog> window = c.make(&owner);
        window->show();
        QApplication::processEvents();
        expectLegible(*window);
        window->hide();
    }
    SCOPED_TRACE("main window");
    expectLegible(owner);
}

TEST_P(PaletteTest, TheSetupsTitleBandStandsOutToo)
{
    TfrmContainter container(nullptr);
    container.show();
    QApplication::processEvents();
    expectLegible(container);
}

TEST_P(PaletteTest, TheGraphDrawsOnThePalettesBase)
{
    RoundTripHistory history;
    for (std::uint32_t rtt : {3u, 9u, 4u})
        history.addReply(rtt);
    history.addLoss();
    CRoundTripGraph graph(1);
    graph.resize(200, 120);
    graph.setHistory(&history);
    graph.show();
    const QImage drawn = graph.grab().toImage();
    const QColor base = QApplication::palette().color(QPalette::Base);
    EXPECT_EQ(drawn.pixelColor(drawn.width() - 1, drawn.height() - 1), base);
    // Its text is drawn in the palette's text colour.
    bool textSeen = false;
    const QColor text = QApplication::palette().color(QPalette::Text);
    for (int y = 0; y < drawn.height() && !textSeen; ++y) {
        for (int x = 0; x < drawn.width() && !textSeen; ++x)
            textSeen = contrast(drawn.pixelColor(x, y), text) < 1.2;
    }
    EXPECT_TRUE(textSeen);
}

INSTANTIATE_TEST_SUITE_P(LightAndDark, PaletteTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& palette) { return palette.param ? "Dark" : "Light"; });
