/*
 * Recognises snippet pages by their address prefix alone.
 */
#include "web/tab/SnippetPageAddress.h"

#include <QString>

bool IsSnippetPageAddress(const std::string& url) {
  // The bare base also matches; an empty address does not.
  return QString::fromStdString(url).startsWith(QLatin1String(kSnippetPagesUrlBase), Qt::CaseInsensitive);
}
