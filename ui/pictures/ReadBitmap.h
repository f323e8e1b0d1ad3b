// Reading the program's BMP strips.
#pragma once

#include <QImage>
#include <QString>

// Reads a BMP file or ":/" resource as BMP only: the reader then never
// probes (and loads) every image plugin of the system, which the first time
// takes longer than a frame. Null when it cannot be read.
QImage ReadBitmap(const QString& path);
