/*
 * Diverts four URL schemes from the desktop into Urls while an instance lives.
 */
#include "CommandWalk.h"

TWalkDesktop::TWalkDesktop() {
  // Qt finds Open by name, so renaming it breaks this silently.
  for (const char* scheme : {"file", "http", "https", "mailto"}) QDesktopServices::setUrlHandler(scheme, this, "Open");
}

TWalkDesktop::~TWalkDesktop() {
  for (const char* scheme : {"file", "http", "https", "mailto"}) QDesktopServices::unsetUrlHandler(scheme);
}

void TWalkDesktop::Open(const QUrl& url) { Urls << url.toString(); }
