// Pictures as JPEG: snapshots and pasted images are stored as JPEG with an
// optional thumbnail; bitmaps travel as the bytes of a BMP file.
//
// Streams are read from their current position to their end and written at
// their current position. A stream that holds no valid picture, a picture
// larger than kMaxJpegPixels, or a failed write gives false; a corrupt or
// truncated JPEG is refused, never partly decoded.
#pragma once

#include <cstdint>

#include "core/Streams.h"

class QImage;

constexpr int64_t kMaxJpegPixels = int64_t(1) << 25;  // about 33 million
// The longest side a JPEG file can hold.
constexpr int kMaxJpegSide = 65500;

// The bitmap as JPEG of the quality (0..100) and, when `thumbnail` is given,
// a thumbnail `thumbWidth` pixels wide whose height keeps the proportion
// (rounded, at least 1, at most kMaxJpegSide so that a very tall, narrow
// picture still gets one), stretched from the picture and compressed with the
// same quality.
bool BitmapToJPEG(TStream& bitmap, TStream& jpeg, TStream* thumbnail, int quality, int thumbWidth);
// Decodes a JPEG into a 24-bit BMP file's bytes.
bool JPEGToBitmap(TStream& jpeg, TStream& bitmap);
// As BitmapToJPEG from a picture in memory; it only reads the image, so it
// may run on any thread.
bool ImageToJPEG(const QImage& image, TStream& jpeg, TStream* thumbnail, int quality, int thumbWidth);
// As BitmapToJPEG from the clipboard's image; false when the clipboard holds
// no image of at least 1 x 1 pixel (or there is no GUI application).
bool ClipboardToJPEG(TStream* thumbnail, TStream& jpeg, int thumbWidth, int quality);
