#include "device/shell/window/ScreenFit.h"

#include <QWidget>

#include <algorithm>

void fitWithinScreen(QWidget& dialog, QSize screen)
{
    if (dialog.width() <= screen.width() && dialog.height() <= screen.height())
        return;
    const int width = std::min(dialog.width(), screen.width());
    int height = dialog.hasHeightForWidth() ? dialog.heightForWidth(width) : dialog.height();
    height = std::min(std::max(height, dialog.minimumSizeHint().height()), screen.height());
    dialog.resize(width, height);
}
