// "&Link By Email..." and "&Page By Email...": the current browser tab's
// link, or its page with every frame's document attached, as a mail job
// (TSendFileParams) fired on the hub as event 219 (hkSendEmail) with the
// kind text "emaillink" or "emailpage". The composer takes it from there.
//
// The page's documents arrive asynchronously; the mail goes out when the
// last one has come, or never when the page changed meanwhile. Documents
// are attached under their titles made into one safe file name each.
//
// GUI thread only. The port and the hub must outlive the object; a page
// mail still waiting when the object goes is dropped.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class THooks;

constexpr const char* kNoUrlToEmail = "No URL to email";

// What the mail commands read of the view frame's current browser tab.
class IPageEmailPort {
 public:
  virtual ~IPageEmailPort() = default;
  virtual bool HasCurrentTab() const = 0;
  // The current tab's URL; empty without a tab or a URL.
  virtual std::string CurrentUrl() const = 0;
  // The current tab's caption.
  virtual std::string CurrentCaption() const = 0;
  // The current tab's documents (the page, then its frames) as (title,
  // HTML) pairs; `done` runs once, later, or never when the page changed.
  using TDocuments = std::vector<std::pair<std::string, std::string>>;
  virtual void SaveDocuments(std::function<void(bool ok, const TDocuments& documents)> done) = 0;
  // The main window, owner of the mail dialogs.
  virtual uintptr_t WindowHandle() const = 0;
};

class TPageEmail {
 public:
  TPageEmail(IPageEmailPort& port, THooks& hub);
  ~TPageEmail();

  void EmailLink();
  void EmailPage();

 private:
  IPageEmailPort& fPort;
  THooks& fHub;
  // Gone with the object: an answer arriving later is dropped.
  std::shared_ptr<bool> fAlive;
};
