// The behaviour every history view adapter shares, through a probe adapter
// that builds nothing but counts what the shared base asks of it: the
// interface identities, the settings and their rebuild rules, the user set,
// the change codes of each adapter family and the end-of-view report.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ErrorRec.h"
#include "core/records/EnumURLs.h"
#include "ui/adapters/AdapterFixture.h"
#include "workspace/HistoryProxyBase.h"

namespace {

// Runs the rules shared by the history adapters through a probe with no rows of its own. Its
// overridden setters log their name and pass the call to the base, and its hooks count the
// rebuilds, clears and reselections the base requests. The tests put records into a collection or
// fire change codes on the fixture's hub; an attached probe receives them as hook calls, and the
// tests compare the counters and the user set afterwards. Counters are not reset by an attach, so
// several tests take a baseline first and check the difference.
class TProbeProxy : public THistoryProxyBase {
 public:
  explicit TProbeProxy(TChangeRules rules = TChangeRules::Lists)
      : THistoryProxyBase(rules, nullptr, vmByVisit, nullptr) {}
  // Shutdown runs here rather than being left to the base destructor because virtual calls made
  // from a base destructor no longer reach the probe's overrides.
  ~TProbeProxy() override { Shutdown(); }

  // A template so that AttachCollection receives the collection's own type and can see a ProjectId
  // that a derived collection adds. A bare nullptr gives nothing to deduce C from, so callers cast
  // it to a collection pointer.
  template <class C>
  void SetUrls(const C* urls) {
    // Stored before attaching, because attaching replays a load at once and the resulting Rebuild
    // reads fUrls.
    fUrls = urls;
    AttachCollection(urls, hidURLs);
  }

  std::vector<std::string> Calls;  // setters in the order they ran
  int Rebuilds = 0;
  int Clears = 0;
  int Reselects = 0;
  // -1 means that ApplyFontSize has not been called; the sizes the base passes on are 0 to 2.
  int AppliedFont = -1;

  using THistoryProxyBase::DetachCollection;
  using THistoryProxyBase::ReportViewEnd;
  using THistoryProxyBase::UserShown;

  // This and the four setters below log first and then forward. Without the forward the base would
  // neither store the value nor decide about a rebuild, and AssignSettings would have nothing to
  // copy into.
  void SetUserFilterOn(bool on) override {
    Calls.push_back("UserFilterOn");
    THistoryProxyBase::SetUserFilterOn(on);
  }
  void SetUserFilter(const std::vector<std::string>& list) override {
    Calls.push_back("UserFilter");
    THistoryProxyBase::SetUserFilter(list);
  }
  void SetRatingMode(int32_t mode) override {
    Calls.push_back("RatingMode");
    THistoryProxyBase::SetRatingMode(mode);
  }
  void SetSortMode(int32_t mode) override {
    Calls.push_back("SortMode");
    THistoryProxyBase::SetSortMode(mode);
  }
  void SetFontSize(int32_t size) override {
    Calls.push_back("FontSize");
    THistoryProxyBase::SetFontSize(size);
  }

  // The methods from here to GetItemTip answer as an empty view would: no rows, no selection,
  // nothing to step to or open.
  void GetSelection(TProxySelection&) override {}
  void SetSelection(const TProxySelection&) override {}
  std::string GetSelectedUrl() override { return {}; }
  int32_t GetCount() override { return 0; }
  void GoNext() override {}
  void GoPrevious() override {}
  void GetNextHint(std::string&) override {}
  void GetPreviousHint(std::string&) override {}
  bool FindNext() override { return false; }
  bool FindPrevious() override { return false; }
  bool OpenSelected(void*) override { return false; }
  const void* GetSelectedItem(int32_t& kind) override {
    kind = kSelectedNone;
    return nullptr;
  }
  void GetItemTip(const QPoint&, QRect&, std::string&) override {}

 protected:
  // Counted even without a collection, so a rebuild requested too early would show up in the
  // tests. The set is emptied before it is refilled, which is what drops users whose items have
  // gone. The user filter is not consulted, so hidden users are collected too.
  void Rebuild() override {
    ++Rebuilds;
    if (!fUrls) return;
    EmptyUserSet();
    for (int i = 0; i < fUrls->Count(); ++i) AddUser(fUrls->GetItem(i)->UserId);
  }
  void ClearView() override {
    ++Clears;
    EmptyUserSet();
  }
  void SelectRemembered() override { ++Reselects; }
  void ApplyFontSize(int32_t size) override { AppliedFont = size; }
  // A load is handled as a full rebuild, so each ccLoaded that reaches the probe raises Rebuilds
  // by one.
  void Loaded() override { Rebuild(); }
  // The event's data is the address of the added record carried as an integer. The cast holds
  // because the probe attaches only URL collections. Adding extends the user set without a
  // rebuild.
  void ItemAdded(intptr_t data) override { AddUser(reinterpret_cast<const TEnumUrl*>(data)->UserId); }

 private:
  // Not owned; the collection must stay alive for as long as the probe may rebuild from it.
  const TEnumURLs* fUrls = nullptr;
};

// A collection that is bound to a project, as the client's replicas are.
struct TProjectUrls : TEnumURLs {
  // Public and changeable, so a test can switch the project under an attached adapter.
  int32_t ProjectId = 77;
};

class HistoryProxyBase : public adaptertest::TAdapterFixture {
 protected:
  // The collection announces under this id, which must match the one SetUrls attaches with.
  HistoryProxyBase() { Urls.HookId = hidURLs; }
  // Returns the collection's own copy, not the local record, so the result can be passed to
  // Urls.Remove.
  TEnumUrl* AddUrl(int32_t id, uint16_t user) {
    TEnumUrl rec;
    rec.Id = id;
    rec.UserId = user;
    rec.Url = "http://127.0.0.1/" + std::to_string(id);
    return Urls.AddCopy(rec);
  }
  TEnumURLs Urls;
};

// The expected pointers are cast to the interface before they become void pointers, since the two
// interface bases of one object can have different addresses. IUnknown must give the same address
// whichever interface is asked, and here that is the IProxyInfo one.
TEST_F(HistoryProxyBase, AnswersItsTwoInterfacesAndIUnknownOnlyAndCountsNoReferences) {
  TProbeProxy proxy;
  struct Case {
    TGuid Iid;
    THResult Result;
    void* Object;
  };
  const TGuid other{0xB8D567C0, 0x43B6, 0x11D5, {0x8A, 0xD2, 0x00, 0x40, 0x05, 0x69, 0xA2, 0x71}};
  const Case cases[] = {
      {IID_IHistoryProxy, kS_OK, static_cast<IHistoryProxy*>(&proxy)},
      {IID_IProxyInfo, kS_OK, static_cast<IProxyInfo*>(&proxy)},
      {IID_IUnknown, kS_OK, static_cast<IProxyInfo*>(&proxy)},
      {other, kE_NOINTERFACE, nullptr},
      {TGuid{}, kE_NOINTERFACE, nullptr},
  };
  for (const Case& c : cases) {
    // Starts as a non-null pointer, so the refused ids prove that QueryInterface writes null
    // instead of leaving the caller's value.
    void* object = &proxy;
    // Asked through either interface, the answer is the same.
    EXPECT_EQ(static_cast<IHistoryProxy&>(proxy).QueryInterface(c.Iid, &object), c.Result);
    EXPECT_EQ(object, c.Object);
    object = &proxy;
    EXPECT_EQ(static_cast<IProxyInfo&>(proxy).QueryInterface(c.Iid, &object), c.Result);
    EXPECT_EQ(object, c.Object);
  }
  EXPECT_EQ(0x80004002u, static_cast<uint32_t>(kE_NOINTERFACE));
  // Release comes first and is repeated: the probe lives on the stack, so a real count would reach
  // zero on the first pass.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(static_cast<IHistoryProxy&>(proxy)._Release(), 1);
    EXPECT_EQ(static_cast<IProxyInfo&>(proxy)._AddRef(), 1);
  }
  proxy.SetKind(pkHistoryList);
  EXPECT_EQ(proxy.GetKind(), 4);
}

// Shows which setter calls cost a rebuild, one step at a time.
TEST_F(HistoryProxyBase, SettingsRebuildOnlyWhenTheRulesSaySo) {
  TProbeProxy proxy;
  // Without a collection, view and sort modes are only stored.
  proxy.SetViewMode(vmBySite);
  proxy.SetSortMode(smName);
  EXPECT_EQ(proxy.Rebuilds, 0);
  proxy.SetUrls(&Urls);
  const int afterAttach = proxy.Rebuilds;
  EXPECT_EQ(afterAttach, 1);  // the replayed 0x600

  struct Step {
    const char* What;
    std::function<void()> Do;
    int Rebuilds;  // expected rebuilds by the step
  };
  const Step steps[] = {
      {"sort 7 stores 1 without a rebuild", [&] { proxy.SetSortMode(7); }, 0},
      {"sort 1 again", [&] { proxy.SetSortMode(1); }, 0},
      {"sort 3", [&] { proxy.SetSortMode(3); }, 1},
      {"sort 0", [&] { proxy.SetSortMode(0); }, 0},
      {"view mode 0", [&] { proxy.SetViewMode(vmByCategory); }, 1},
      {"view mode 0 again", [&] { proxy.SetViewMode(vmByCategory); }, 0},
      {"rating 2", [&] { proxy.SetRatingMode(2); }, 1},
      {"rating 2 again", [&] { proxy.SetRatingMode(2); }, 0},
      {"filter lines", [&] { proxy.SetUserFilter({"7", "3", "3"}); }, 1},
      {"filter in the sorted order", [&] { proxy.SetUserFilter({"3", "7"}); }, 0},
      {"filter on", [&] { proxy.SetUserFilterOn(true); }, 1},
      {"filter on again", [&] { proxy.SetUserFilterOn(true); }, 0},
      {"filter off", [&] { proxy.SetUserFilterOn(false); }, 1},
      {"font 2", [&] { proxy.SetFontSize(2); }, 0},
      {"caption and find options", [&] {
         proxy.SetCaption("c");
         proxy.SetMatchCase(true);
         proxy.SetWholeWord(true);
       }, 0},
  };
  for (const Step& step : steps) {
    const int before = proxy.Rebuilds;
    step.Do();
    EXPECT_EQ(proxy.Rebuilds - before, step.Rebuilds) << step.What;
  }
  EXPECT_EQ(proxy.GetSortMode(), 1);
  EXPECT_EQ(proxy.GetRatingMode(), 2);
  EXPECT_TRUE(proxy.GetUserFilter().empty()) << "switching the filter off empties it";
  EXPECT_EQ(proxy.AppliedFont, 2);
  EXPECT_EQ(proxy.GetCaption(), "c");
  EXPECT_TRUE(proxy.GetMatchCase());
  EXPECT_TRUE(proxy.GetWholeWord());
}

// Size 1 is set first so that 5, which becomes 0, is a real change and reaches ApplyFontSize.
TEST_F(HistoryProxyBase, FontSizesOutsideTheThreeCountAsSmall) {
  TProbeProxy proxy;
  proxy.SetFontSize(1);
  proxy.SetFontSize(5);
  EXPECT_EQ(proxy.GetFontSize(), 0);
  EXPECT_EQ(proxy.AppliedFont, 0);
  proxy.AppliedFont = -1;
  proxy.SetFontSize(0);
  EXPECT_EQ(proxy.AppliedFont, -1) << "an equal size does nothing";
  struct Case {
    int32_t Size, Row, ListPoints, TreePoints;
  };
  // Sizes 5 and -1 expect the same figures as size 0, so the helpers apply the fallback themselves
  // and accept a raw size.
  for (const Case& c : {Case{0, 17, 8, 8}, Case{1, 19, 10, 10}, Case{2, 21, 12, 12}, Case{5, 17, 8, 8}, Case{-1, 17, 8, 8}}) {
    EXPECT_EQ(ListRowHeight(c.Size), c.Row) << c.Size;
    EXPECT_EQ(ListFontPoints(c.Size), c.ListPoints) << c.Size;
    EXPECT_EQ(TreeFontPoints(c.Size), c.TreePoints) << c.Size;
  }
}

// The switch has to be copied before the lines, because switching the filter off empties the list;
// in the other order a target whose filter was on would lose lines just copied.
TEST_F(HistoryProxyBase, AssignSettingsCopiesFiveSettingsInOrderThroughTheSetters) {
  TProbeProxy source, target;
  source.SetRatingMode(3);
  source.SetUserFilterOn(true);
  source.SetUserFilter({"12", "4"});
  source.SetSortMode(smPopularity);
  source.SetFontSize(fsLarge);
  source.SetViewMode(vmBySite);
  source.SetCaption("Source");
  source.SetMatchCase(true);
  source.SetWholeWord(true);

  target.AssignSettings(&source);
  EXPECT_EQ(target.Calls, (std::vector<std::string>{"RatingMode", "UserFilterOn", "UserFilter", "SortMode", "FontSize"}));
  EXPECT_EQ(target.GetRatingMode(), 3);
  EXPECT_TRUE(target.GetUserFilterOn());
  // The order is that of text, not of numbers: "12" sorts before "4".
  EXPECT_EQ(target.GetUserFilter(), (std::vector<std::string>{"12", "4"}));
  EXPECT_EQ(target.GetSortMode(), smPopularity);
  EXPECT_EQ(target.GetFontSize(), fsLarge);
  // Nothing else travels.
  EXPECT_EQ(target.GetViewMode(), vmByVisit);
  EXPECT_EQ(target.GetCaption(), "");
  EXPECT_FALSE(target.GetMatchCase());
  EXPECT_FALSE(target.GetWholeWord());

  target.Calls.clear();
  target.AssignSettings(nullptr);
  EXPECT_TRUE(target.Calls.empty());
}

// Filter lines are compared as plain decimal text. User 7 is written "7", which equals neither
// "x7" nor "007", so the filter shows user 5 alone.
TEST_F(HistoryProxyBase, UserSetKeepsEveryUserUntilTheNextRebuild) {
  TProbeProxy proxy;
  proxy.SetUserFilter({"5", "x7", "007"});  // junk lines match nobody
  proxy.SetUserFilterOn(true);
  proxy.SetUrls(&Urls);
  AddUrl(1, 9);
  AddUrl(2, 0);  // no user
  TEnumUrl* last = AddUrl(3, 5);
  AddUrl(4, 9);
  // Users arrived as 9, 0, 5, 9; the set is ascending, holds 9 once and leaves out 0.
  EXPECT_EQ(proxy.UserSet(), (std::vector<int32_t>{5, 9}));
  EXPECT_TRUE(proxy.HasUser(9)) << "a user the filter hides still counts";
  EXPECT_FALSE(proxy.HasUser(0));
  EXPECT_TRUE(proxy.UserShown(5));
  EXPECT_FALSE(proxy.UserShown(9));
  EXPECT_FALSE(proxy.UserShown(7));

  Urls.Remove(last);
  EXPECT_TRUE(proxy.HasUser(5)) << "the set never shrinks when items go";
  // The load triggers a rebuild from the remaining records of users 9, 0 and 9, and only then does
  // user 5 disappear.
  Hub.FireFrom(&Urls, hidURLs | ccLoaded);
  EXPECT_FALSE(proxy.HasUser(5));
  EXPECT_TRUE(proxy.HasUser(9));
}

// Lists empty themselves on ccClear, both tree families already on ccPreClear. Lists and Trees
// select the remembered item again when a download completes; ItemTrees do not.
TEST_F(HistoryProxyBase, ChangeCodesActByAdapterFamily) {
  struct Case {
    TChangeRules Rules;
    int32_t Code;
    int Clears, Reselects;
  };
  const Case cases[] = {
      {TChangeRules::Lists, ccClear, 1, 0},          {TChangeRules::Lists, ccPreClear, 0, 0},
      {TChangeRules::Lists, ccDownloadComplete, 0, 1}, {TChangeRules::Lists, ccPreUpdate, 0, 0},
      {TChangeRules::Trees, ccClear, 0, 0},          {TChangeRules::Trees, ccPreClear, 1, 0},
      {TChangeRules::Trees, ccDownloadComplete, 0, 1}, {TChangeRules::Trees, ccPreUpdate, 0, 0},
      {TChangeRules::ItemTrees, ccClear, 0, 0},      {TChangeRules::ItemTrees, ccPreClear, 1, 0},
      {TChangeRules::ItemTrees, ccDownloadComplete, 0, 0}, {TChangeRules::ItemTrees, ccBlockAdded, 0, 0},
  };
  for (const Case& c : cases) {
    TProbeProxy proxy(c.Rules);
    proxy.SetUrls(&Urls);
    const int clears = proxy.Clears;
    // An event code is the hook id combined with the change bits, and the sender must be the
    // attached collection for the adapter to act.
    Hub.FireFrom(&Urls, hidURLs | c.Code);
    EXPECT_EQ(proxy.Clears - clears, c.Clears) << static_cast<int>(c.Rules) << " code " << std::hex << c.Code;
    EXPECT_EQ(proxy.Reselects, c.Reselects) << static_cast<int>(c.Rules) << " code " << std::hex << c.Code;
  }
}

// Both replacing a collection and detaching it clear the view once, in every family, while the
// first attach clears nothing.
TEST_F(HistoryProxyBase, AttachingEmptiesOnlyAViewThatShowedACollection) {
  for (TChangeRules rules : {TChangeRules::Lists, TChangeRules::Trees, TChangeRules::ItemTrees}) {
    TProbeProxy proxy(rules);
    proxy.SetUrls(&Urls);
    EXPECT_EQ(proxy.Clears, 0) << "nothing was shown before";
    TEnumURLs other;
    other.HookId = hidURLs;
    proxy.SetUrls(&other);
    EXPECT_EQ(proxy.Clears, 1) << static_cast<int>(rules);
    proxy.DetachCollection();
    EXPECT_EQ(proxy.Clears, 2) << static_cast<int>(rules);
    const int rebuilds = proxy.Rebuilds;
    Hub.FireFrom(&other, hidURLs | ccLoaded);
    EXPECT_EQ(proxy.Rebuilds, rebuilds) << "detached";
  }
}

// Several collections may announce under one hook id, so the adapter has to tell them apart by
// sender. Neither the added record of user 42 nor any of the four codes may reach the probe.
TEST_F(HistoryProxyBase, AnotherCollectionOnTheSameHookIdChangesNothing) {
  TProbeProxy proxy;
  proxy.SetUrls(&Urls);
  TEnumURLs other;
  other.HookId = hidURLs;
  TEnumUrl rec;
  rec.Id = 1;
  rec.UserId = 42;
  other.AddCopy(rec);
  const int rebuilds = proxy.Rebuilds, clears = proxy.Clears;
  for (int32_t code : {ccLoaded, ccClear, ccPreClear, ccDownloadComplete}) Hub.FireFrom(&other, hidURLs | code);
  EXPECT_FALSE(proxy.HasUser(42));
  EXPECT_EQ(proxy.Rebuilds, rebuilds);
  EXPECT_EQ(proxy.Clears, clears);
  EXPECT_EQ(proxy.Reselects, 0);
}

TEST_F(HistoryProxyBase, SourceKeyIsTheBoundProjectWhileAttached) {
  TProbeProxy proxy;
  EXPECT_EQ(proxy.GetSourceKey(), 0);
  TProjectUrls bound;
  bound.HookId = hidURLs;
  proxy.SetUrls(&bound);
  EXPECT_EQ(proxy.GetSourceKey(), 77);
  // No event is fired and nothing is attached again: the key is read from the collection at the
  // time of the call.
  bound.ProjectId = 78;  // the replica switched projects
  EXPECT_EQ(proxy.GetSourceKey(), 78);
  proxy.SetUrls(&Urls);
  EXPECT_EQ(proxy.GetSourceKey(), 0) << "a collection without a project";
  proxy.SetUrls(static_cast<const TEnumURLs*>(nullptr));
  EXPECT_EQ(proxy.GetSourceKey(), 0);
}

TEST_F(HistoryProxyBase, ViewEndIsAnInformationBoxAndHubEvent203) {
  std::vector<TDoErrorRec> reports;
  SetThreadErrorHandler([&](const TDoErrorRec& rec) { reports.push_back(rec); });
  struct Heard {
    int32_t Code;
    intptr_t Data;
    std::string Text;
  };
  std::vector<Heard> heard;
  // Only the address of the tag matters. Together with the fixture pointer it forms the hook's
  // key, so RemoveHook can find the hook below with a null function.
  const char tag = 0;
  Hub.AddHook(hkListEnd, MakeHookFn(this, &tag, [&](int32_t code, intptr_t data, const std::string& text) {
                heard.push_back({code, data, text});
              }));
  TProbeProxy proxy;
  proxy.ReportViewEnd("You have reached the end of navigation history");
  // The handler refers to the local reports vector, so it is taken off before that vector goes out
  // of scope.
  SetThreadErrorHandler(nullptr);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].Code, 0);
  EXPECT_EQ(reports[0].Flags, erfInformation);
  EXPECT_EQ(reports[0].Text, "You have reached the end of navigation history");
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].Code, hkListEnd);
  EXPECT_EQ(heard[0].Data, 0);
  EXPECT_EQ(heard[0].Text, "");
  Hub.RemoveHook(MakeHookFn(this, &tag, nullptr));
}

TEST(HistorySelectionRecord, MapsIdMarkAndTheStampsBytesLittleEndian) {
  struct Case {
    TProxySelection Selection;
    THistorySelection Saved;
  };
  // The stamp is an IEEE double stored lowest byte first: 1.0 is 0x3FF0000000000000, so its bytes
  // end in F0 3F, and -2.5 is 0xC004000000000000, ending in 04 C0. An empty list stands for eight
  // zero bytes, which is 0.0. Each case is checked in both directions, so saving and restoring a
  // selection loses nothing.
  const Case cases[] = {
      {{-1, 0, 0.0}, {-1, 0, {}}},
      {{42, 9, 1.0}, {42, 9, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}}},
      {{7, 255, -2.5}, {7, 255, {0, 0, 0, 0, 0, 0, 0x04, 0xC0}}},
      {{123456, 1, 45721.5}, {123456, 1, {0, 0, 0, 0, 0x30, 0x53, 0xE6, 0x40}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToHistorySelection(c.Selection), c.Saved) << c.Selection.Id;
    EXPECT_EQ(FromHistorySelection(c.Saved), c.Selection) << c.Selection.Id;
  }
}

}  // namespace
