#pragma once

#include <QProgressBar>

// Sets the bar's value and leaves its painting to the window's next paint. A progress bar paints
// itself at once whenever a new value moves it, which, for a run that steps it hundreds of times
// a second, costs the window's thread more than the steps themselves.
inline void setProgressValue(QProgressBar& bar, int value)
{
    const bool updates = bar.updatesEnabled();
    bar.setUpdatesEnabled(false);
    bar.setValue(value);
    bar.setUpdatesEnabled(updates); // asks for the paint, if the bar paints at all
}
