#include "browser/viewer/BackgroundImage.h"

#include <QUrl>

#include "core/UrlUtils.h"

namespace {

// Not parsable (a scheme the program does not know), http, https or file.
bool OfferedScheme(const std::string& schemeWithColon) {
  const int scheme = URLSchemeOf(schemeWithColon);
  return scheme == usNone || scheme == usHttp || scheme == usHttps || scheme == usFile;
}

}  // namespace

std::string BackgroundImageUrl(const std::string& backgroundAttribute, const std::string& pageUrl) {
  if (backgroundAttribute.empty() || pageUrl.empty()) return {};
  if (const size_t colon = backgroundAttribute.find(':'); colon != std::string::npos)
    if (!OfferedScheme(backgroundAttribute.substr(0, colon + 1))) return {};
  const QUrl page(QString::fromStdString(pageUrl));
  const QUrl image(QString::fromStdString(backgroundAttribute).trimmed());
  if (!page.isValid() || !image.isValid()) return {};
  const QUrl resolved = page.resolved(image);
  if (!resolved.isValid()) return {};
  // A relative attribute takes the page's scheme, which must pass as well.
  const std::string result = resolved.toString().trimmed().toStdString();
  const size_t colon = result.find(':');
  return colon == std::string::npos || OfferedScheme(result.substr(0, colon + 1)) ? result : std::string();
}
