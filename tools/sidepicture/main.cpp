// make_side_picture: draws the setup wizard's built-in side picture and writes it as a JPEG file,
// and optionally as a C++ source that compiles the file's bytes into the setup. The drawing is
// our own and made of arithmetic only, so the same build makes the same picture every time: a
// blue-to-teal gradient, the product's initial "S", and the rings of a signal below it.
//
// The same drawing at other sizes, in grey or progressive, gives the JPEG decoder's tests and
// fuzz seeds pictures of every kind it meets.

#include "platform/jpeg/JpegEncoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kDesignWidth = 185;
constexpr int kDesignHeight = 294;

struct Options {
    int width = kDesignWidth;
    int height = kDesignHeight;
    bool grey = false;
    bool progressive = false;
    int quality = 90;
    std::string jpegFile;
    std::string sourceFile;
};

struct Colour {
    double r, g, b;
};

Colour mix(Colour a, Colour b, double t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// The initial on a 5 x 7 grid.
constexpr std::array<std::string_view, 7> kLetterS{
    ".###.",
    "#...#",
    "#....",
    ".###.",
    "....#",
    "#...#",
    ".###.",
};

// How much of the point (x, y), in design units, the letter covers: 0 or 1.
double letterCover(double x, double y)
{
    constexpr double cell = 14.0;
    constexpr double left = (kDesignWidth - 5 * cell) / 2;
    constexpr double top = 38.0;
    const double cx = (x - left) / cell;
    const double cy = (y - top) / cell;
    if (cx < 0 || cy < 0 || cx >= 5 || cy >= 7)
        return 0;
    const int column = static_cast<int>(cx);
    const int row = static_cast<int>(cy);
    if (kLetterS[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] != '#')
        return 0;
    // Each cell a square with a small gap, so the letter reads as built from dots of a display.
    const double fx = cx - column;
    const double fy = cy - row;
    return (fx > 0.08 && fx < 0.92 && fy > 0.08 && fy < 0.92) ? 1 : 0;
}

// How much of the point the signal covers: a dot and three rings, their upper halves only.
double signalCover(double x, double y)
{
    constexpr double centreX = kDesignWidth / 2.0;
    constexpr double centreY = 236.0;
    const double distance = std::hypot(x - centreX, y - centreY);
    if (distance <= 7)
        return 1;
    if (y > centreY)
        return 0;
    for (const double radius : {22.0, 38.0, 54.0}) {
        if (std::abs(distance - radius) <= 2.5)
            return 0.7;
    }
    return 0;
}

Colour shade(double x, double y)
{
    const Colour top{12, 42, 92};
    const Colour bottom{24, 138, 150};
    Colour colour = mix(top, bottom, y / kDesignHeight);
    // A soft light from the left edge.
    colour = mix(colour, Colour{255, 255, 255}, 0.10 * (1 - x / kDesignWidth));
    colour = mix(colour, Colour{255, 255, 255}, 0.92 * letterCover(x, y));
    colour = mix(colour, Colour{230, 246, 250}, signalCover(x, y));
    return colour;
}

std::uint8_t toByte(double value)
{
    return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

// Four by four samples a pixel smooth the edges.
std::vector<std::uint8_t> draw(const Options& options)
{
    constexpr int samples = 4;
    const int components = options.grey ? 1 : 3;
    std::vector<std::uint8_t> pixels;
    pixels.reserve(static_cast<std::size_t>(options.width) * static_cast<std::size_t>(options.height) *
                   static_cast<std::size_t>(components));
    const double scaleX = static_cast<double>(kDesignWidth) / options.width;
    const double scaleY = static_cast<double>(kDesignHeight) / options.height;
    for (int py = 0; py < options.height; ++py) {
        for (int px = 0; px < options.width; ++px) {
            Colour sum{0, 0, 0};
            for (int sy = 0; sy < samples; ++sy) {
                for (int sx = 0; sx < samples; ++sx) {
                    const Colour c = shade((px + (sx + 0.5) / samples) * scaleX, (py + (sy + 0.5) / samples) * scaleY);
                    sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
                }
            }
            const double n = samples * samples;
            const Colour c{sum.r / n, sum.g / n, sum.b / n};
            if (options.grey) {
                pixels.push_back(toByte(0.299 * c.r + 0.587 * c.g + 0.114 * c.b));
            } else {
                pixels.push_back(toByte(c.r));
                pixels.push_back(toByte(c.g));
                pixels.push_back(toByte(c.b));
            }
        }
    }
    return pixels;
}

void writeFile(const std::string& name, const std::string& bytes)
{
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + name);
}

std::string compiledSource(const std::vector<std::uint8_t>& jpeg)
{
    std::string text = "// Made by make_side_picture at build time; not to be edited.\n"
                       "#include \"setup/BuiltInSidePicture.h\"\n\n"
                       "namespace {\nconst unsigned char kPicture[] = {";
    char number[8];
    for (std::size_t i = 0; i < jpeg.size(); ++i) {
        text += (i % 16 == 0) ? "\n    " : " ";
        std::snprintf(number, sizeof number, "0x%02x,", jpeg[i]);
        text += number;
    }
    text += "\n};\n} // namespace\n\n"
            "std::span<const unsigned char> BuiltInSidePictureJpeg()\n{\n    return kPicture;\n}\n";
    return text;
}

bool parseSize(std::string_view text, Options& options)
{
    const std::size_t x = text.find('x');
    if (x == std::string_view::npos)
        return false;
    try {
        options.width = std::stoi(std::string(text.substr(0, x)));
        options.height = std::stoi(std::string(text.substr(x + 1)));
    } catch (const std::exception&) {
        return false;
    }
    return options.width > 0 && options.height > 0 && options.width <= 4096 && options.height <= 4096;
}

bool parseArguments(int argc, char** argv, Options& options)
{
    std::vector<std::string_view> files;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--grey")
            options.grey = true;
        else if (arg == "--progressive")
            options.progressive = true;
        else if (arg == "--size" && i + 1 < argc) {
            if (!parseSize(argv[++i], options))
                return false;
        } else if (arg == "--quality" && i + 1 < argc) {
            options.quality = std::atoi(argv[++i]);
            if (options.quality < 1 || options.quality > 100)
                return false;
        } else if (arg.starts_with("-"))
            return false;
        else
            files.push_back(arg);
    }
    if (files.empty() || files.size() > 2)
        return false;
    options.jpegFile = files[0];
    if (files.size() == 2)
        options.sourceFile = files[1];
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parseArguments(argc, argv, options)) {
        std::cerr << "Usage: make_side_picture [--size WxH] [--grey] [--progressive] [--quality N] OUT.jpg [OUT.cpp]\n"
                     "Draws the setup's side picture (185x294 unless told) and writes it as a JPEG file, and\n"
                     "as a C++ source holding the file's bytes when OUT.cpp is given.\n";
        return 2;
    }
    try {
        const int components = options.grey ? 1 : 3;
        const std::vector<std::uint8_t> jpeg = platform::encodeJpeg(
            options.width, options.height, components, draw(options), {options.quality, options.progressive});
        writeFile(options.jpegFile, std::string(jpeg.begin(), jpeg.end()));
        if (!options.sourceFile.empty())
            writeFile(options.sourceFile, compiledSource(jpeg));
    } catch (const std::exception& error) {
        std::cerr << "make_side_picture: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
