// "Copy Link" of the snippets and the resources panes: the link of the one
// selected row (a snippet's source URL, a resource's source URL) replaces
// the clipboard's contents. The command is enabled exactly when one row
// with a link is selected; without one it does nothing.
//
// GUI thread only.
#pragma once

#include <string>

struct TEnumResource;
struct TEnumSnippet;
class TResourceRVProxy;
class TSnippetRVProxy;

// The link to copy; empty unless exactly one row with a link is selected.
std::string SnippetLinkToCopy(const TSnippetRVProxy& pane);
std::string ResourceLinkToCopy(const TResourceRVProxy& pane);

// The commands: true when a link went to the clipboard.
bool CopySnippetLink(const TSnippetRVProxy& pane);
bool CopyResourceLink(const TResourceRVProxy& pane);
// The same for one item (the Explorer bar's selected line; null: none).
bool CopySnippetLink(const TEnumSnippet* snippet);
bool CopyResourceLink(const TEnumResource* resource);
