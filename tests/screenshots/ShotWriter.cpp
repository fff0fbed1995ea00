#include "tests/screenshots/ShotWriter.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <cstdio>

bool ShotWriter::save(QWidget& window, const std::string& name)
{
    QApplication::processEvents();
    window.repaint();
    // The same pixels whatever scale a screen would have: the windows' own logical size.
    QImage image = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    image.setDevicePixelRatio(1.0);
    const std::string path = folder_ + "/" + name + ".png";
    // Quality 0 asks for the strongest compression; the pictures are committed.
    if (image.isNull() || !image.save(QString::fromStdString(path), "PNG", 0)) {
        fail(name, "could not write " + path);
        return false;
    }
    std::printf("%s.png %dx%d\n", name.c_str(), image.width(), image.height());
    std::fflush(stdout);
    written_.push_back(name);
    return true;
}

void ShotWriter::fail(const std::string& name, const std::string& why)
{
    std::fprintf(stderr, "%s: %s\n", name.c_str(), why.c_str());
    failures_.push_back(name);
}
