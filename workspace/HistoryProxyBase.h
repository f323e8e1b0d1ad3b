// What every history view adapter does alike, built once:
//
// TProxyInfoBase (every adapter): follows one collection on the hub (sender
// check, brackets and the loaded replay come from THubAdapter), answers
// IProxyInfo and QueryInterface, and routes the change codes by the
// adapter's family:
//
//   | Code          | Lists       | Trees       | Item trees  |
//   |---------------|-------------|-------------|-------------|
//   | 0x300 clear   | ClearView   | ignored     | ignored     |
//   | 0x1100 pre-clear | ignored  | ClearView   | ClearView   |
//   | 0x0F00 complete | SelectRemembered | SelectRemembered | ignored |
//   | 0x1000, bulk  | ignored     | ignored     | ignored     |
//
// Trees clear on pre-clear because the collection frees its records between
// pre-clear and clear. Attaching another collection always empties the view.
//
// THistoryProxyBase (the adapters that offer IHistoryProxy as well): the
// stored settings with their rebuild rules, the user set, AssignSettings,
// and the end-of-view report.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/adapters/HubAdapter.h"
#include "workspace/HistoryProxy.h"

enum class TChangeRules { Lists, Trees, ItemTrees };

class TProxyInfoBase : public THubAdapter, public IProxyInfo {
 public:
  TProxyInfoBase(TChangeRules rules, THooks* hub);
  ~TProxyInfoBase() override;

  THResult QueryInterface(const TGuid& iid, void** object) override;
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }

  int32_t GetKind() override { return fKind; }
  void SetKind(int32_t kind) override { fKind = kind; }
  int32_t GetSourceKey() override;

  // The adapter as its events name it.
  TProxySender Sender(QWidget* control = nullptr) { return {static_cast<IProxyInfo*>(this), control}; }

 protected:
  // Reads the project id of a replica (a collection without one answers 0).
  using TSourceKeyReader = std::function<int32_t()>;
  template <class C>
  static TSourceKeyReader SourceKeyOf(const C* collection) {
    if constexpr (requires { collection->ProjectId; }) {
      return [collection] { return static_cast<int32_t>(collection->ProjectId); };
    } else {
      return {};
    }
  }
  // Follows the collection (null detaches) under the hook id it carries,
  // else `defaultHookId`; the replay of 0x600 builds the view.
  template <class C>
  void AttachCollection(const C* collection, int32_t defaultHookId) {
    const int32_t hookId = collection && collection->HookId ? static_cast<int32_t>(collection->HookId) : defaultHookId;
    AttachTo(collection, hookId, SourceKeyOf(collection));
  }
  void AttachTo(const void* collection, int32_t hookId, TSourceKeyReader sourceKey);
  // For destructors (while the adapter's own steps still exist): the view
  // empties by the attach rule, whatever the family, and the hub's change
  // event reaches nobody.
  void DetachCollection();

  // --- the adapter's steps
  virtual void ClearView() = 0;
  virtual void SelectRemembered() {}
  // Routes 0x1100 and 0x0F00; an adapter with codes of its own overrides
  // this and passes the rest on.
  void OtherChange(int32_t change, intptr_t data, const std::string& text) override;

  TChangeRules Rules() const { return fRules; }
  // True while another collection is being attached (the view empties).
  bool Attaching() const { return fAttaching; }

 private:
  void Cleared() final;

  TChangeRules fRules;
  int32_t fKind = 0;
  TSourceKeyReader fSourceKey;
  bool fAttaching = false;
};

class THistoryProxyBase : public TProxyInfoBase, public IHistoryProxy {
 public:
  // control: the driven control, GetControl's first answer (null for trees).
  THistoryProxyBase(TChangeRules rules, QWidget* control, int32_t viewMode, THooks* hub);

  THResult QueryInterface(const TGuid& iid, void** object) override;
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }

  // --- stored settings (each may rebuild, see the .cpp)
  void SetUserFilterOn(bool on) override;
  bool GetUserFilterOn() override { return fUserFilterOn; }
  void SetUserFilter(const std::vector<std::string>& list) override;
  const std::vector<std::string>& GetUserFilter() override { return fUserFilter; }
  void SetRatingMode(int32_t mode) override;
  int32_t GetRatingMode() override { return fRatingMode; }
  void SetViewMode(int32_t mode) override;
  int32_t GetViewMode() override { return fViewMode; }
  QWidget* GetControl() override { return fControl; }
  void SetControl(QWidget* control) override { fControl = control; }
  void SetSortMode(int32_t mode) override;
  int32_t GetSortMode() override { return fSortMode; }
  void SetFontSize(int32_t size) override;
  int32_t GetFontSize() override { return fFontSize; }
  std::string GetCaption() override { return fCaption; }
  void SetCaption(const std::string& text) override { fCaption = text; }
  bool GetMatchCase() override { return fMatchCase; }
  void SetMatchCase(bool on) override { fMatchCase = on; }
  bool GetWholeWord() override { return fWholeWord; }
  void SetWholeWord(bool on) override { fWholeWord = on; }
  void SetOnChange(TProxyNotifyEvent handler) override { fOnChange = std::move(handler); }
  TProxyNotifyEvent GetOnChange() override { return fOnChange; }
  void AssignSettings(IHistoryProxy* source) override;
  bool HasUser(int32_t userId) override;

  // The users of every item that reached the adapter, ascending.
  const std::vector<int32_t>& UserSet() const { return fUserSet; }

  TProxyRecordEvent OnSelect;
  TProxyRecordEvent OnOpen;
  TProxyProgressEvent OnProgress;

 protected:
  virtual void Rebuild() = 0;
  virtual void ApplyFontSize(int32_t size) = 0;

  int32_t CurrentSortMode() const { return fSortMode; }
  int32_t CurrentRatingMode() const { return fRatingMode; }

  // Ids of 0 and below never enter; the set only grows until EmptyUserSet.
  void AddUser(int32_t userId);
  void EmptyUserSet() { fUserSet.clear(); }
  // Whether the user filter lets the user's items show.
  bool UserShown(int32_t userId) const;

  // The end (or start) of the view: an information box with the text, then
  // hub event 203 with data 0 and no text.
  void ReportViewEnd(const std::string& text);

  void RaiseOnChange() {
    if (fOnChange) fOnChange(Sender());
  }
  void RaiseSelect(const TProxyRecord& record, QWidget* control = nullptr) {
    if (OnSelect) OnSelect(Sender(control), record, nullptr);
  }
  void RaiseOpen(const TProxyRecord& record, void* param) {
    if (OnOpen) OnOpen(Sender(), record, param);
  }
  void RaiseProgress(int32_t stage, const std::string& text, int32_t percent) {
    if (OnProgress) OnProgress(Sender(), stage, text, percent);
  }

  TProxySelection fSelection;  // the remembered selection

 private:
  int32_t fRatingMode = rmFrequency;
  std::vector<std::string> fUserFilter;  // sorted, no duplicates
  std::vector<int32_t> fUserFilterIds;   // its lines that are plain decimal ids
  bool fUserFilterOn = false;
  int32_t fSortMode = smDate;
  int32_t fViewMode;
  int32_t fFontSize = fsSmall;
  QWidget* fControl;
  std::string fCaption;
  bool fMatchCase = false;
  bool fWholeWord = false;
  TProxyNotifyEvent fOnChange;
  std::vector<int32_t> fUserSet;
};
