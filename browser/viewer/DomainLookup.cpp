/*
 * Builds a lookup address from a typed address and a template, checking the address, its host and
 * the template in that order; the first failure decides the message shown.
 */
#include "browser/viewer/DomainLookup.h"

#include "core/TextCase.h"
#include "core/TextUtils.h"
#include "core/UrlUtils.h"
#include "ui/forms/FBase.h"

namespace {

constexpr std::string_view kPlaceholder = "<DOMAIN>";

}  // namespace

bool DomainLookupUrl(const std::string& addressText, const std::string& whoIsUrl, std::string& lookupUrl,
                     std::string& message) {
  lookupUrl.clear();
  const std::string address = Trim(addressText);
  if (address.empty()) {
    message = kNoUrlForLookup;
    return false;
  }
  TURLParts parts;
  std::string host = CrackURL(address, parts) ? parts.Host : std::string();
  if (SameText(std::string_view(host).substr(0, 4), "www.")) host.erase(0, 4);
  if (host.empty()) {
    message = kNoHostForLookup;
    return false;
  }
  // The upper-cased copy keeps every byte's offset, so matches found in it
  // are valid in the original.
  const std::string upper = UpperCase(whoIsUrl);
  size_t at = upper.find(kPlaceholder);
  if (at == std::string::npos) {
    message = kNoDomainPlaceholder;
    return false;
  }
  // Text between matches is copied from the original, so its case is kept: with host "abc",
  // "Q=<domain>&T=1" gives "Q=abc&T=1". The search resumes behind each match and runs on the
  // template, so an inserted host is never scanned.
  size_t from = 0;
  for (; at != std::string::npos; at = upper.find(kPlaceholder, from)) {
    lookupUrl += whoIsUrl.substr(from, at - from) + host;
    from = at + kPlaceholder.size();
  }
  lookupUrl += whoIsUrl.substr(from);
  return true;
}

void frmHtmlViewerbtnWhoIsClick(const std::string& addressText, const std::string& whoIsUrl,
                                const std::function<void(const std::string& url)>& openInNewTab) {
  std::string url, message;
  if (DomainLookupUrl(addressText, whoIsUrl, url, message))
    openInNewTab(url);
  else
    MessageDlg(message, TMsgDlgType::Information, QMessageBox::Ok);
}
