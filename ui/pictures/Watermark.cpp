/*
 * Decodes a compiled-in GIF and flattens it onto an opaque image of the same size.
 */
#include "ui/pictures/Watermark.h"

#include <QFile>
#include <QPainter>

#include "core/Streams.h"
#include "ui/pictures/CGIFImage.h"

QImage WatermarkBitmap() {
  QFile resource(":/watermark/watermark.gif");
  if (!resource.open(QIODevice::ReadOnly)) return QImage();
  TMemoryStream stream(resource.readAll().toStdString());
  const auto picture = GifToBitmap(stream);
  if (!picture || picture->IsEmpty()) return QImage();
  QImage image(picture->Width(), picture->Height(), QImage::Format_RGB32);
  // The image has no alpha channel, so parts the GIF leaves undrawn show this white.
  image.fill(Qt::white);
  QPainter painter(&image);
  picture->Draw(painter, nullptr, image.rect(), false);
  return image;
}
