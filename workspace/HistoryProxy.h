// The two interfaces every history view adapter offers, and the types they
// share: a window drives any list or tree of the research workspace through
// IHistoryProxy (settings, selection, navigation, find, tips) and asks
// IProxyInfo what a view shows (its kind tag and the project of its data).
//
// Lifetime: adapters count no references. _AddRef and _Release answer 1 and
// do nothing; the window that creates an adapter frees it, and every holder
// of one of its interface pointers (window fields, TNodeFolder::ProxyInfo,
// a finder) drops the pointer first.
//
// Events are std::function members set by the adapter's owner; an event that
// is not set is skipped. GUI thread only.
#pragma once

#include <QPoint>
#include <QRect>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/Guid.h"
#include "core/records/HistoryConfig.h"

class QTreeWidgetItem;
class QWidget;
class TEnumBookmark;
class TEnumTour;
struct TEnumResource;
struct TEnumSnippet;
struct TEnumUrl;
struct TTourSiteRef;

// ---- interface identities -------------------------------------------------

// The same type as the drop machinery's (ui/dragdrop/ClipboardFormats.h), so
// the drop adapters can include both.
using THResult = int32_t;
constexpr THResult kS_OK = 0;
constexpr THResult kE_NOINTERFACE = static_cast<THResult>(0x80004002u);

inline constexpr TGuid IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr TGuid IID_IHistoryProxy{0xB8D567C0, 0x43B6, 0x11D5, {0x8A, 0xD2, 0x00, 0x40, 0x05, 0x69, 0xA2, 0x70}};
inline constexpr TGuid IID_IProxyInfo{0x384DC7E1, 0x4605, 0x11D5, {0x8A, 0xD3, 0x00, 0x40, 0x05, 0x69, 0xA2, 0x70}};

class IUnknown {
 public:
  virtual THResult QueryInterface(const TGuid& iid, void** object) = 0;
  virtual int32_t _AddRef() = 0;
  virtual int32_t _Release() = 0;

 protected:
  ~IUnknown() = default;  // the owner frees the adapter, never an interface pointer
};

// ---- settings -------------------------------------------------------------

// Which rating sorts and shows: the five keyword measures, or the relevance
// the user gave a bookmark. URL views only get 0 to 4.
enum TRatingMode : int32_t {
  rmFrequency = 0,
  rmProximity = 1,
  rmMatches = 2,
  rmDensity = 3,
  rmAutoRank = 4,
  rmUserRelevance = 255,
};
enum TSortMode : int32_t { smDate = 1, smName = 2, smRating = 3, smPopularity = 4 };
enum TViewMode : int32_t { vmByCategory = 0, vmBySite = 1, vmByVisit = 2, vmByDate = 3 };
enum TFontSize : int32_t { fsSmall = 0, fsMedium = 1, fsLarge = 2 };

// The kind tags the creators give their adapters (adapters never read their own).
enum TProxyKind : int32_t {
  pkBookmarkTree = 0,
  pkUrlTree = 1,
  pkBookmarkList = 2,
  pkTrailList = 3,
  pkHistoryList = 4,
  pkResourceTree = 5,
  pkToursTree = 6,
  pkSnippetTree = 7,
  pkContentsTree = 8,
};

// List rows are 17, 19 or 21 pixels high with a font of the height less 9
// points; trees take 8, 10 or 12 points. Any other size counts as small.
int32_t ListRowHeight(int32_t fontSize);
int32_t ListFontPoints(int32_t fontSize);
int32_t TreeFontPoints(int32_t fontSize);

// ---- selection ------------------------------------------------------------

// The selected item as the window remembers it. Mark is carried unchanged;
// Stamp is a bookmark's date (URL views leave it 0).
struct TProxySelection {
  int32_t Id = -1;
  uint8_t Mark = 0;
  double Stamp = 0;
  bool operator==(const TProxySelection&) const = default;
};

// The saved form: Id in Value, Mark in Flag, Stamp's eight bytes in Data
// (little-endian on every machine).
THistorySelection ToHistorySelection(const TProxySelection& selection);
TProxySelection FromHistorySelection(const THistorySelection& saved);

// ---- what rows, nodes and events carry --------------------------------------

// A node's or event's record always says what it is, so no host guesses the
// type behind a pointer.
enum class TProxyRecordKind : uint8_t { None, Folder, Url, Bookmark, Resource, Snippet, Tour, TourSite };

struct TNodeFolder;

struct TProxyRecord {
  TProxyRecordKind Kind = TProxyRecordKind::None;
  const void* Ptr = nullptr;

  TProxyRecord() = default;
  TProxyRecord(const TNodeFolder* p) : Kind(p ? TProxyRecordKind::Folder : TProxyRecordKind::None), Ptr(p) {}
  TProxyRecord(const TEnumUrl* p) : Kind(p ? TProxyRecordKind::Url : TProxyRecordKind::None), Ptr(p) {}
  TProxyRecord(const TEnumBookmark* p) : Kind(p ? TProxyRecordKind::Bookmark : TProxyRecordKind::None), Ptr(p) {}
  TProxyRecord(const TEnumResource* p) : Kind(p ? TProxyRecordKind::Resource : TProxyRecordKind::None), Ptr(p) {}
  TProxyRecord(const TEnumSnippet* p) : Kind(p ? TProxyRecordKind::Snippet : TProxyRecordKind::None), Ptr(p) {}
  TProxyRecord(const TEnumTour* p) : Kind(p ? TProxyRecordKind::Tour : TProxyRecordKind::None), Ptr(p) {}
  TProxyRecord(const TTourSiteRef* p) : Kind(p ? TProxyRecordKind::TourSite : TProxyRecordKind::None), Ptr(p) {}

  bool Empty() const { return Ptr == nullptr; }
  // The record when it is of that kind, else null.
  const TNodeFolder* Folder() const { return As<TNodeFolder>(TProxyRecordKind::Folder); }
  const TEnumUrl* Url() const { return As<TEnumUrl>(TProxyRecordKind::Url); }
  const TEnumBookmark* Bookmark() const { return As<TEnumBookmark>(TProxyRecordKind::Bookmark); }
  const TEnumResource* Resource() const { return As<TEnumResource>(TProxyRecordKind::Resource); }
  const TEnumSnippet* Snippet() const { return As<TEnumSnippet>(TProxyRecordKind::Snippet); }
  const TEnumTour* Tour() const { return As<TEnumTour>(TProxyRecordKind::Tour); }
  const TTourSiteRef* TourSite() const { return As<TTourSiteRef>(TProxyRecordKind::TourSite); }
  bool operator==(const TProxyRecord&) const = default;

 private:
  template <class T>
  const T* As(TProxyRecordKind kind) const {
    return Kind == kind ? static_cast<const T*>(Ptr) : nullptr;
  }
};

class IProxyInfo;

// Who raised an event: always the adapter; Control is set too when the
// event came straight from the control (a click on a list row).
struct TProxySender {
  IProxyInfo* Adapter = nullptr;
  QWidget* Control = nullptr;
};

using TProxyNotifyEvent = std::function<void(const TProxySender& sender)>;
// A selection change (record empty: cleared) or an open request.
using TProxyRecordEvent = std::function<void(const TProxySender& sender, const TProxyRecord& record, void* param)>;
// Rebuild progress: stage 1 start (with a text), 3 percent, 2 end.
using TProxyProgressEvent =
    std::function<void(const TProxySender& sender, int32_t stage, const std::string& text, int32_t percent)>;

constexpr int32_t kProgressStart = 1;
constexpr int32_t kProgressEnd = 2;
constexpr int32_t kProgressStep = 3;

// A folder node's object: its caption and key as the folder callback gave
// them, its node, the adapter that owns it, and its child nodes in display
// order. A node is a folder exactly when its data is one of these.
struct TNodeFolder {
  std::string Name;
  int32_t Key = 0;  // a category id, a day number, ...: sort key and identity
  QTreeWidgetItem* Node = nullptr;
  IProxyInfo* ProxyInfo = nullptr;  // not counted
  int32_t BuiltIn = 0;              // the host's own mark (the fallback category folder)
  std::vector<QTreeWidgetItem*> Children;
};

// ---- the interfaces ---------------------------------------------------------

class IProxyInfo : public IUnknown {
 public:
  virtual int32_t GetKind() = 0;
  virtual void SetKind(int32_t kind) = 0;
  // The project the shown collection is bound to; 0 without a collection.
  virtual int32_t GetSourceKey() = 0;

 protected:
  ~IProxyInfo() = default;
};

// What GetSelectedItem answers in its kind.
constexpr int32_t kSelectedNone = 0;
constexpr int32_t kSelectedFolder = 1;
constexpr int32_t kSelectedItem = 2;

class IHistoryProxy : public IUnknown {
 public:
  virtual void SetUserFilterOn(bool on) = 0;
  virtual bool GetUserFilterOn() = 0;
  virtual void SetUserFilter(const std::vector<std::string>& list) = 0;  // user ids as decimal texts
  virtual const std::vector<std::string>& GetUserFilter() = 0;
  virtual void SetRatingMode(int32_t mode) = 0;
  virtual int32_t GetRatingMode() = 0;
  virtual void SetViewMode(int32_t mode) = 0;
  virtual int32_t GetViewMode() = 0;
  virtual QWidget* GetControl() = 0;
  virtual void SetControl(QWidget* control) = 0;
  virtual void SetSortMode(int32_t mode) = 0;
  virtual int32_t GetSortMode() = 0;
  virtual void GetSelection(TProxySelection& selection) = 0;
  virtual void SetSelection(const TProxySelection& selection) = 0;
  virtual std::string GetSelectedUrl() = 0;
  virtual void SetFontSize(int32_t size) = 0;
  virtual int32_t GetFontSize() = 0;
  virtual std::string GetCaption() = 0;
  virtual void SetCaption(const std::string& text) = 0;
  virtual bool GetMatchCase() = 0;
  virtual void SetMatchCase(bool on) = 0;
  virtual bool GetWholeWord() = 0;
  virtual void SetWholeWord(bool on) = 0;
  virtual int32_t GetCount() = 0;
  virtual void SetOnChange(TProxyNotifyEvent handler) = 0;
  virtual TProxyNotifyEvent GetOnChange() = 0;
  virtual void GoNext() = 0;
  virtual void GoPrevious() = 0;
  virtual void GetNextHint(std::string& text) = 0;
  virtual void GetPreviousHint(std::string& text) = 0;
  virtual bool FindNext() = 0;
  virtual bool FindPrevious() = 0;
  virtual bool OpenSelected(void* param) = 0;
  // kSelectedNone and null, kSelectedFolder and its TNodeFolder, or
  // kSelectedItem and the collection record.
  virtual const void* GetSelectedItem(int32_t& kind) = 0;
  virtual void AssignSettings(IHistoryProxy* source) = 0;
  virtual bool HasUser(int32_t userId) = 0;
  virtual void GetItemTip(const QPoint& point, QRect& rect, std::string& text) = 0;

 protected:
  ~IHistoryProxy() = default;
};
