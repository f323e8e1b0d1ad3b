/*
 * Sorts a link by its scheme and hands it to the hub only once the checks for that scheme have
 * passed. OpenOutsideLink refuses a text without a scheme first, then settles file links, then
 * asks about unusual schemes. A false answer means that no event was fired.
 */
#include "ui/forms/OutsideLinks.h"

#include <QUrl>
#include <fmt/format.h>

#include "core/HookIds.h"
#include "core/TextUtils.h"
#include "core/ohooks.h"
#include "ui/forms/FBase.h"

namespace {

constexpr size_t kQuestionUrlChars = 200;

bool StartsWithWww(const std::string& url) {
  return url.size() > 4 && (url.compare(0, 4, "www.") == 0 || url.compare(0, 4, "WWW.") == 0);
}

}  // namespace

std::string OutsideLinkScheme(const std::string& url) {
  if (StartsWithWww(url)) return "http";
  return QUrl(QString::fromStdString(url)).scheme().toLower().toStdString();
}

std::string OutsideLinkQuestion(const std::string& url) {
  const std::string shown = Utf8Left(url, kQuestionUrlChars);
  return fmt::format("The link \"{}{}\" does not lead to a web page.\r\n\r\nDo you want to open it anyway?", shown,
                     shown.size() < url.size() ? "..." : "");
}

bool OpenOutsideLink(THooks& hub, const std::string& url, intptr_t openMode, TLinkSource source) {
  const std::string scheme = OutsideLinkScheme(url);
  if (scheme.empty()) return false;
  std::string target = url;
  if (StartsWithWww(url)) target = "http://" + url;
  const bool web = scheme == "http" || scheme == "https" || scheme == "ftp" || scheme == "mailto";
  // Decided before the question, so that a yes cannot open a file link from another user's text.
  if (scheme == "file") {
    if (source != TLinkSource::OwnTaskLink) return false;
  } else if (!web) {
    if (MessageDlg(OutsideLinkQuestion(url), TMsgDlgType::Confirmation, QMessageBox::Yes | QMessageBox::No) !=
        QMessageBox::Yes)
      return false;
  }
  hub.Fire(hkOpenURL, openMode, target);
  return true;
}
