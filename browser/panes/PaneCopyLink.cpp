/*
 * Both panes share one path: a template takes the link of a lone selected row, and a helper puts
 * it on the clipboard unless it is empty. The commands for a single item skip the selection step
 * but end in the same helper, so true means the same from each command.
 */
#include "browser/panes/PaneCopyLink.h"

#include <QClipboard>
#include <QGuiApplication>

#include "ui/adapters/ResourceRVProxy.h"
#include "ui/adapters/SnippetRVProxy.h"

namespace {

template <class TProxy, class TLinkOf>
std::string OnlyLink(const TProxy& pane, TLinkOf linkOf) {
  const auto selected = pane.GetSelectedList();
  // One empty string stands for no row, several rows, a null row and a row without a link, so
  // callers need a single test.
  return selected.size() == 1 && selected.front() ? std::string(linkOf(*selected.front())) : std::string();
}

bool ToClipboard(const std::string& link) {
  if (link.empty()) return false;
  QGuiApplication::clipboard()->setText(QString::fromStdString(link));
  return true;
}

}  // namespace

std::string SnippetLinkToCopy(const TSnippetRVProxy& pane) {
  return OnlyLink(pane, [](const TEnumSnippet& snippet) { return snippet.SourceUrl; });
}

std::string ResourceLinkToCopy(const TResourceRVProxy& pane) {
  return OnlyLink(pane, [](const TEnumResource& resource) { return ResourceSourceUrl(resource); });
}

bool CopySnippetLink(const TSnippetRVProxy& pane) { return ToClipboard(SnippetLinkToCopy(pane)); }

bool CopyResourceLink(const TResourceRVProxy& pane) { return ToClipboard(ResourceLinkToCopy(pane)); }

bool CopySnippetLink(const TEnumSnippet* snippet) { return snippet && ToClipboard(snippet->SourceUrl); }

bool CopyResourceLink(const TEnumResource* resource) {
  return resource && ToClipboard(ResourceSourceUrl(*resource));
}
