#pragma once

#include "device/info/CMibBrowserView.h"

#include <QLineEdit>

#include <string>
#include <utility>
#include <vector>

// The MIB browser worked by its control ids, for its window and lab tests: its fields, Browse, the
// end of a run and the rows shown.
class MibBrowserDriver {
public:
    // A row as the list shows it: the object's name and its value.
    using Row = std::pair<std::string, std::string>;
    using Rows = std::vector<Row>;

    explicit MibBrowserDriver(CMibBrowserView& window) : window_(window) {}

    QLineEdit* field(int controlId) const;
    // Enters the Object ID (and the community, when given) and presses Browse.
    void browse(const char* objectId, const char* community = nullptr) const;
    // True once the run has ended and the list holds every row it handed over, within `ms`.
    bool waitForEnd(int ms) const;
    Rows rows() const;

private:
    CMibBrowserView& window_;
};
