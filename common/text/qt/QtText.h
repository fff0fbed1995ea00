#pragma once

#include <QString>

#include <string>

// Narrow texts of files and protocols: each 16-bit code unit becomes its low byte.
std::string narrowToLowBytes(const QString& text);
// Bytes of files widened one to one (Latin-1), so a narrowed ASCII text comes back unchanged.
QString widenBytes(const std::string& bytes);
