#pragma once

#include <QSize>

class QWidget;

// Narrows a dialog that its own size hint makes wider than the handheld's screen (`screen`, the
// size of the window it opens over) to that width, with the height its wrapped texts then need,
// never taller than the screen either.
void fitWithinScreen(QWidget& dialog, QSize screen);
