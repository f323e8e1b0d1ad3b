// The age of a tab's page, as the status bar shows it.
#include <QLocale>
#include <cmath>

#include "core/BrowserVersion.h"
#include "web/tab/OBrowserTab.h"
#include "web/tab/ZTWWebBrowser.h"
#include <fmt/printf.h>

namespace {
// The engine gives document.lastModified as "MM/DD/YYYY hh:mm:ss", local
// time; the two-digit year is the older form of the same text.
QDateTime ParseLastModified(const std::string& text) {
  const QString trimmed = QString::fromStdString(text).trimmed();
  for (const char* format : {"MM/dd/yyyy hh:mm:ss", "MM/dd/yy hh:mm:ss", "MM/dd/yyyy", "MM/dd/yy"}) {
    QDateTime when = QLocale::c().toDateTime(trimmed, QString::fromLatin1(format));
    if (when.isValid()) return when;
  }
  return {};
}

// An engine that has no Last-Modified header gives the time the page was
// loaded: such a page has no age to tell.
constexpr qint64 kLoadTimeSlackSeconds = 2;
}  // namespace

std::string TBrowserTabSheet::GetPageAge() {
  if (!fBrowser || fBrowser->Host().Busy() || BrowserControlVersion() < 5.0f) return std::string();
  if (!fPageAge.empty()) return fPageAge;
  if (fFrames.empty() || !fFrames.front()->IsTop()) return std::string();
  TFrameSnapshot top;
  if (!fBrowser->Host().Frame(fFrames.front()->FrameId(), top) || top.LastModified.empty()) return std::string();
  const QDateTime modified = ParseLastModified(top.LastModified);
  if (!modified.isValid()) return std::string();
  const QDateTime loaded = fFrames.front()->Entry().VisitTime.toLocalTime();
  if (std::llabs(modified.secsTo(loaded)) <= kLoadTimeSlackSeconds) return std::string();
  // Halves round to even, as the days of the status bar always have.
  const double days = std::nearbyint(double(modified.secsTo(QDateTime::currentDateTime())) / 86400.0);
  fPageAge = days <= 0 ? std::string("< 1 day old") : fmt::sprintf("%d day(s) old", int(days));
  return fPageAge;
}
