// The set-up wizard's watermark picture.
#pragma once

#include <QImage>

// A new 120 x 360 picture on every call, read from the compiled-in GIF
// "watermark" through the GIF reader; null when it cannot be read.
QImage WatermarkBitmap();
