// What the history window asks of the main window. The window lives in
// workspace/ and cannot see the main window; the main window implements
// this interface and hands it to the window when it makes it. Methods are
// added at the end as the window's commands need more of the main window.
// GUI thread only.
#pragma once

#include <cstdint>
#include <string>

class TEnumBookmark;
struct TEnumResource;
struct TEnumSnippet;

class IHistoryWindowPort {
 public:
  virtual ~IHistoryWindowPort() = default;

  // The main window's history command: shows or hides the history window
  // (opening the current page's view first when none is open) and sets the
  // trail button of the control bar.
  virtual void ToggleHistoryWindow() = 0;

  // The bookmark properties dialog for `bookmark` in the project; `isNew`
  // adds it, `allowProjectChoice` lets the user pick another project;
  // `caption` names the destination in the dialog. True on OK.
  virtual bool EditBookmarkProperties(int32_t projectId, const TEnumBookmark& bookmark, bool isNew,
                                      bool allowProjectChoice, const std::string& caption) = 0;

  // The snippet properties dialog for the snippet. True on OK.
  virtual bool EditSnippetProperties(const TEnumSnippet& snippet) = 0;

  // ---- added for the tour commands
  // The tours auto-cycle's interval setting in seconds (values below 1 mean 15).
  virtual int32_t ToursAutoCycleSeconds() = 0;
  // The resource properties dialog for a resource of the open project. True on OK.
  virtual bool EditResourceProperties(const TEnumResource& resource) = 0;
  // Downloads the resource of the open project and opens it read-only.
  virtual void DownloadAndView(const TEnumResource& resource) = 0;
};
