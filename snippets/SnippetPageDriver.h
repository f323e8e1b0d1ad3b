// The browser's side of the snippet pages: which page the snippet tab shows
// and the categories that links and addresses name.
//
// The window owns one driver. Showing the pages is the window's job (it
// opens or activates its snippet tab: OnSnippetsClick); the driver decides
// what a category link or a "snippet://<id>" address asks for and answers
// with the category it stands for. A category asked for while the contents
// frame cannot yet be told to show it stays pending.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class TSnippetManager;

class TSnippetPageDriver {
 public:
  // Answers of OpenCategoryUrl.
  enum : int { kCategoryOpened = 0, kCategoryInvalid = 1, kCategoryEmpty = 2, kCategoryDeleted = 3 };

  // `manager` answers the window's snippet manager, null while there is none.
  explicit TSnippetPageDriver(std::function<TSnippetManager*()> manager);

  // The window opens or activates its snippet tab.
  std::function<void()> OnSnippetsClick;

  // The address the snippet tab shows: the frameset under "corvallumen://snippets/".
  static std::string SnippetsFile();

  void ShowSnippets();
  // Makes the category pending and shows the pages.
  void OpenCategory(int32_t categoryId);
  // The category named in a link ("...[12]"): opens it when it holds live
  // snippets; `name` gets its name when it exists.
  int OpenCategoryUrl(const std::string& link, std::string& name);
  // Opens the category of a "snippet://<id>" address; "Snippet category does
  // not exist" when the address names none.
  void SetSnippetUrl(const std::string& url);

  // -1 when none.
  int32_t PendingCategory() const { return fPendingCategory; }

 private:
  std::function<TSnippetManager*()> fManager;
  int32_t fPendingCategory = -1;
};
