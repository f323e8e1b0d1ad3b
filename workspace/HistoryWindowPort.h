// What the history window asks of the main window. The window lives in
// workspace/ and cannot see the main window; the main window implements
// this interface and hands it to the window when it makes it. Methods are
// added at the end as the window's commands need more of the main window.
// GUI thread only.
#pragma once

#include <cstdint>
#include <string>

class QWidget;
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

  // ---- added for the window's item commands
  // The windows and jobs of the main window the item commands hand over to.

  // Downloads the resource of the project and opens it read-only.
  virtual void DownloadAndView(int32_t /*projectId*/, const TEnumResource& /*resource*/) {}

  // The resource properties dialog for a resource of the project, its file
  // name editable or not. True on OK with the dialog's resource and the
  // text of its category box.
  virtual bool EditResourceProperties(int32_t /*projectId*/, TEnumResource& /*resource*/, bool /*fileNameEditable*/,
                                      std::string& /*categoryText*/) {
    return false;
  }

  // The copy-or-move dialog for an item: its kind's name ("bookmark",
  // "snippet", "resource file") and code (2, 4, 3), its category and
  // project. True on OK with the choice.
  struct TTransferChoice {
    int32_t DestProjectId = 0;
    int32_t CategoryId = 0;    // negative: a new category named CategoryText
    std::string CategoryText;  // the category box's text
    bool Copy = false;         // "Copy", else "Move"
  };
  virtual bool ChooseTransfer(const std::string& /*kindName*/, int32_t /*kindCode*/, int32_t /*categoryId*/,
                              int32_t /*sourceProjectId*/, TTransferChoice& /*choice*/) {
    return false;
  }

  // The new-task dialog owned by `owner` for the project, linked to the
  // URL, with its sticky-note option on.
  virtual void AddToDoTask(QWidget* /*owner*/, int32_t /*projectId*/, const std::string& /*url*/) {}

  // The block dialog for the URL. True on OK with the URL and content
  // suffix it ends with.
  virtual bool ChooseBlockedUrl(std::string& /*url*/, std::string& /*content*/) { return false; }

  // Saving a URL as a resource, by the main window's resource manager and
  // dialogs: the URL's content type and file extension ("." and the
  // extension, empty when unknown; false when the type cannot be had);
  // the new resource's properties dialog (true on OK with the project, the
  // resource, its type text and category: negative for a new one named
  // categoryName; and the password typed for it, empty for none); and the
  // upload of the URL's document, enciphered with a password (0 when it
  // started, else a failure code).
  // Until the main window overrides them no type is known.
  virtual bool UrlFileType(const std::string& /*url*/, std::string& /*contentType*/, std::string& /*extension*/) {
    return false;
  }
  virtual bool EditNewResource(int32_t& /*projectId*/, TEnumResource& /*resource*/, std::string& /*typeText*/,
                               int32_t& /*categoryId*/, std::string& /*categoryName*/, std::string& /*password*/) {
    return false;
  }
  virtual int32_t UploadUrl(int32_t /*projectId*/, const std::string& /*url*/, const std::string& /*typeText*/,
                            const TEnumResource& /*resource*/, const std::string& /*categoryName*/,
                            const std::string& /*password*/) {
    return 1;
  }

  // ---- added for the tour commands
  // The tours auto-cycle's interval setting in seconds (values below 1 mean 15).
  virtual int32_t ToursAutoCycleSeconds() { return 0; }
};
