/*
 * Parses a mailto URL into its parts and splits each address list into single recipients of the
 * job.
 */
#include "browser/viewer/MailtoJob.h"

#include "core/UrlUtils.h"

namespace {
// A header's addresses, split at commas and semicolons, blanks trimmed.
void AddAddresses(TMailtoJob& job, TMailRecipientKind kind, const std::string& list) {
  // Collects one address until a separator or the end flushes it. Blank pieces are dropped: "a, ;
  // b" gives "a" and "b".
  std::string address;
  auto flush = [&] {
    const size_t first = address.find_first_not_of(" \t");
    if (first != std::string::npos)
      job.Recipients.emplace_back(kind, address.substr(first, address.find_last_not_of(" \t") - first + 1));
    address.clear();
  };
  for (char c : list) {
    if (c == ',' || c == ';') flush();
    else address += c;
  }
  flush();
}
}  // namespace

bool MailtoJobOf(const std::string& url, TMailtoJob& job) {
  // Cleared first, so a refused link leaves an empty job and not the previous one.
  job = {};
  TMailtoParts parts;
  if (URLSchemeOf(url) != usMailto || !ParseMailtoURL(url, parts)) return false;
  AddAddresses(job, TMailRecipientKind::Cc, parts.Cc);
  AddAddresses(job, TMailRecipientKind::Bcc, parts.Bcc);
  job.Subject = parts.Subject;
  job.Body = parts.Body;
  AddAddresses(job, TMailRecipientKind::To, parts.Address);
  return true;
}
