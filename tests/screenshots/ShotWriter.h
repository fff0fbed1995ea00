#pragma once

#include <string>
#include <vector>

class QWidget;

// Writes what a window shows right now as <folder>/<name>.png, and keeps count of what could not
// be made, so that one failed picture does not stop the others.
class ShotWriter {
public:
    explicit ShotWriter(std::string folder) : folder_(std::move(folder)) {}

    // Serves pending events first, so that the picture holds every row the window has been handed.
    bool save(QWidget& window, const std::string& name);
    // Records a picture that was not made, with why; it is reported at the end.
    void fail(const std::string& name, const std::string& why);

    const std::vector<std::string>& written() const { return written_; }
    const std::vector<std::string>& failures() const { return failures_; }

private:
    std::string folder_;
    std::vector<std::string> written_;
    std::vector<std::string> failures_;
};
