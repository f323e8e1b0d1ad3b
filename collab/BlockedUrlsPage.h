// The "Blocked URLs" list: a self-contained widget (the options dialog
// hosts it as a page) showing the client's blocked URLs and its context
// menu menuBlockedUrls. It never changes the list itself: it sends
// BanUrlUpdate, BanUrlDelete or BanUrlAddBlock for the open project and
// shows the server's changes as they come back.
//
// Menu state follows the user's rights on blocked URLs in the open project;
// with no project open only "&Copy" and "&Select All" can be used (the three
// requests need a project).
#pragma once

#include <QWidget>
#include <memory>

class QAction;
class QListWidget;
class QMenu;
class TBannedUrlsLBProxy;
class TBrowserClient;

class TBlockedUrlsPage : public QWidget {
  Q_OBJECT

 public:
  explicit TBlockedUrlsPage(TBrowserClient& client, QWidget* parent = nullptr);
  ~TBlockedUrlsPage() override;

  QListWidget* List() const { return lbBlockedUrls; }
  QMenu* Menu() const { return menuBlockedUrls; }
  TBannedUrlsLBProxy& Proxy() const { return *fProxy; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void UpdateMenu();
  void AddClick();
  void EditClick();
  void DeleteClick();
  void CopyClick();
  void PasteClick();

  bool MayUse(uint8_t rights) const;

  TBrowserClient& fClient;
  QListWidget* lbBlockedUrls = nullptr;
  QMenu* menuBlockedUrls = nullptr;
  QAction *miAdd = nullptr, *miDelete = nullptr, *miEdit = nullptr, *miCopy = nullptr, *miPaste = nullptr,
          *miSelectAll = nullptr;
  std::unique_ptr<TBannedUrlsLBProxy> fProxy;
};
