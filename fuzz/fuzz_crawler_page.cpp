// A page as a stranger's server sends it to the link crawler: its header
// lines (up to the first empty line), then its base address (one line), then
// its HTML. Whatever the bytes, the content type holds no ";" and no outer
// blanks, the title has no CR LF pair and no outer blanks, and every link the
// crawler would queue is an http or https address without a fragment, with a
// host, that passes the filter again (the same site as the page when asked).
#include <QUrl>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/OPathferret.h"
#include "core/ogeturl.h"

namespace {

bool OuterBlank(const std::string& text) {
  return !text.empty() &&
         (static_cast<unsigned char>(text.front()) <= 0x20 || static_cast<unsigned char>(text.back()) <= 0x20);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> headers;
  size_t at = 0;
  for (;;) {
    const size_t end = input.find('\n', at);
    if (end == std::string::npos || end == at) break;
    headers.push_back(input.substr(at, end - at));
    at = end + 1;
  }
  at = std::min(input.size(), at + 1);
  const size_t baseEnd = input.find('\n', at);
  const std::string base = input.substr(at, baseEnd == std::string::npos ? std::string::npos : baseEnd - at);
  const std::string html = baseEnd == std::string::npos ? std::string() : input.substr(baseEnd + 1);

  const std::string type = ContentTypeOfHeaders(headers);
  if (type.find(';') != std::string::npos || OuterBlank(type)) abort();
  (void)pathferret::ScansContentType(type);

  const std::string title = pathferret::PageTitle(html);
  if (title.find("\r\n") != std::string::npos || OuterBlank(title)) abort();

  for (const bool siteOnly : {false, true}) {
    std::vector<std::string> links;
    int32_t rejected = 0;
    pathferret::ParseLinks(html, base, siteOnly, links, rejected);
    if (rejected < 0) abort();
    for (const std::string& link : links) {
      const QUrl url(QString::fromStdString(link));
      const QString scheme = url.scheme().toLower();
      if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) abort();
      if (url.host().isEmpty() || url.hasFragment()) abort();
      if (!pathferret::AcceptLink(link, base, siteOnly)) abort();
    }
  }
  return 0;
}
