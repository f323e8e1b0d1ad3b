// What the history list tests share: the hub fixture, a list view the
// adapter drives, the two collections announcing on the hub, record
// makers, an event log of what the adapter tells its window, and a text
// dump of the rows as the list shows them.
#pragma once

#include <gtest/gtest.h>

#include <QItemSelectionModel>
#include <QListView>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/records/EnumBookmarks.h"
#include "core/records/EnumURLs.h"
#include "ui/adapters/AdapterFixture.h"
#include "workspace/HistoryListModel.h"
#include "workspace/HistoryListProxy.h"

namespace historylisttest {

// What an adapter told its window, one line per event.
struct TEventLog {
  std::vector<std::string> Lines;

  static std::string IdOf(const TProxyRecord& record) {
    if (const TEnumUrl* url = record.Url()) return "url " + std::to_string(url->Id);
    if (const TEnumBookmark* b = record.Bookmark()) return "bookmark " + std::to_string(b->Id);
    return "none";
  }
  void Follow(THistoryProxyBase& proxy) {
    proxy.SetOnChange([this](const TProxySender&) { Lines.push_back("change"); });
    proxy.OnSelect = [this](const TProxySender& sender, const TProxyRecord& record, void*) {
      Lines.push_back("select " + IdOf(record) + (sender.Control ? " by the list" : ""));
    };
    proxy.OnOpen = [this](const TProxySender&, const TProxyRecord& record, void* param) {
      Lines.push_back("open " + IdOf(record) + (param ? " with param" : ""));
    };
    proxy.OnProgress = [this](const TProxySender&, int32_t stage, const std::string& text, int32_t percent) {
      Lines.push_back(fmt::format("progress {} '{}' {}", stage, text, percent));
    };
  }
  int Count(const std::string& line) const {
    int n = 0;
    for (const std::string& l : Lines) n += l == line;
    return n;
  }
  void Clear() { Lines.clear(); }
};

// The rows as shown: "*" for the selected one, caption, image, overlay
// (state image) and "same site" for a row painted in the disabled colour.
inline std::string DumpList(const QListView& view) {
  std::string out;
  const QAbstractItemModel* model = view.model();
  const QItemSelectionModel* selection = view.selectionModel();
  for (int row = 0; model && row < model->rowCount(); ++row) {
    const QModelIndex index = model->index(row, 0);
    out += selection && selection->isSelected(index) ? "*" : " ";
    out += index.data(Qt::DisplayRole).toString().toStdString();
    out += " | " + std::to_string(index.data(THistoryListModel::ImageRole).toInt());
    const int state = index.data(THistoryListModel::StateImageRole).toInt();
    if (state >= 0) out += " ovl " + std::to_string(state);
    if (index.data(THistoryListModel::SameSiteRole).toBool()) out += " same site";
    out += "\n";
  }
  return out;
}

class THistoryListFixture : public adaptertest::TAdapterFixture {
 protected:
  THistoryListFixture() {
    Urls.HookId = hidURLs;
    Bookmarks.HookId = hidBookmarks;
    View.resize(300, 200);
  }

  static std::unique_ptr<TEnumUrl> NewUrl(int32_t id, const std::string& title, const std::string& url,
                                          double time = 0, uint16_t user = 1) {
    auto rec = std::make_unique<TEnumUrl>();
    rec->Id = id;
    rec->Title = title;
    rec->Url = url;
    rec->Time = time;
    rec->UserId = user;
    return rec;
  }
  TEnumUrl* Url(int32_t id, const std::string& title, const std::string& url, double time = 0, uint16_t user = 1) {
    return Urls.Merge(NewUrl(id, title, url, time, user));
  }
  static std::unique_ptr<TEnumBookmark> NewMark(int32_t id, const std::string& description, double date = 0,
                                                 int32_t creator = 1) {
    auto rec = std::make_unique<TEnumBookmark>();
    rec->Id = id;
    rec->Description = description;
    rec->Url = "http://127.0.0.1/b" + std::to_string(id);
    rec->LastModified = date;
    rec->CreatorId = creator;
    rec->Visits = 1;
    return rec;
  }
  TEnumBookmark* Mark(int32_t id, const std::string& description, double date = 0, int32_t creator = 1) {
    return Bookmarks.Merge(NewMark(id, description, date, creator));
  }
  // A changed record announced as the replicas do: changed in place, then
  // the update event.
  template <class C, class T>
  void Announce(C& collection, T* rec, int32_t change) {
    Hub.FireFrom(&collection, static_cast<int32_t>(collection.HookId) | change, reinterpret_cast<intptr_t>(rec));
  }

  std::string Dump() const { return DumpList(View); }
  // The captions in display order.
  std::vector<std::string> Captions() const {
    std::vector<std::string> out;
    const QAbstractItemModel* model = View.model();
    for (int row = 0; model && row < model->rowCount(); ++row)
      out.push_back(model->index(row, 0).data().toString().toStdString());
    return out;
  }
  QPoint RowCentre(int row) const { return View.visualRect(View.model()->index(row, 0)).center(); }

  QListView View;
  TEnumURLs Urls;
  TEnumBookmarks Bookmarks;
  TEventLog Log;
};

}  // namespace historylisttest
