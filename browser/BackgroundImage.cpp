/*
 * Resolves a page's background attribute against the page's own address, and gives an empty string
 * for empty or invalid input or for a scheme other than the few let through.
 */
#include "browser/BackgroundImage.h"

#include <QUrl>

#include "core/UrlUtils.h"

std::string BackgroundImageUrl(const std::string& backgroundAttribute, const std::string& pageUrl) {
  if (backgroundAttribute.empty() || pageUrl.empty()) return {};
  if (const size_t colon = backgroundAttribute.find(':'); colon != std::string::npos) {
    const int scheme = URLSchemeOf(std::string_view(backgroundAttribute).substr(0, colon + 1));
    if (scheme != usNone && scheme != usHttp && scheme != usHttps && scheme != usFile) return {};
  }
  const QUrl page(QString::fromStdString(pageUrl));
  const QUrl image(QString::fromStdString(backgroundAttribute).trimmed());
  if (!page.isValid() || !image.isValid()) return {};
  const QUrl resolved = page.resolved(image);
  if (!resolved.isValid()) return {};
  return resolved.toString().trimmed().toStdString();
}
