// The web-search bar: a captioned page control with one page per tab of the
// user's engine table. Each page offers two engine lists (a radio button,
// a label and a drop-down each), the search box with its history, a button
// that pastes the project's keywords and Go. Go fills the chosen engine's
// template with the encoded search words and hands the address (and, for a
// posted template, the form body) to the owner, which opens it.
//
// The bar works on the table it is given (the client's): the engines chosen
// and the list in use are kept in the table's tabs, so they survive a tab
// change. GUI thread only.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QToolButton;
class QWidget;
class TCaptionPageControl;
class TSearchSettings;
class TSearchSettingsItem;
class TTargetManager;
class IDataObject;

class TSearchProxy : public QObject {
 public:
  using TSearchEvent = std::function<void(const std::string& address, bool newTab, const std::string& formBody)>;
  using TRightClickEvent = std::function<void()>;

  static constexpr int kHistoryMax = 16;

  // Builds the bar's controls on the page control (their parent) and lays them out.
  explicit TSearchProxy(TCaptionPageControl& pages);
  ~TSearchProxy() override;

  // Binds the bar to a (re)loaded table: one page per tab, tab 0 active.
  // Null unbinds it (no pages).
  void SetSettings(TSearchSettings* settings);
  // The search box's history, newest first.
  std::vector<std::string> GetSearchHistory() const;
  void SetSearchHistory(const std::vector<std::string>& history);
  std::string GetSearchText() const;  // trimmed

  TSearchEvent OnSearch;
  TRightClickEvent OnRightClick;
  // The open project's keyword text ("a, b"); none when unset.
  std::function<std::string()> ProjectKeywords;

  // The controls, in tab order.
  QRadioButton* RadioButton1;
  QComboBox* List1;
  QRadioButton* RadioButton2;
  QComboBox* List2;
  QComboBox* SearchBox;
  QPushButton* GoButton;
  QLabel* Label1;
  QLabel* Label2;
  QLabel* SearchLabel;
  QToolButton* KeywordsButton;
  // The "current or new tab" question while it is open.
  QMenu* TabPrompt() const { return fTabPrompt; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TSearchSettingsItem* CurrentTab() const;
  void TabChanged();
  void FillList(QComboBox* list, int side);
  void ChooseList(int side);
  void SetHint(int side);
  void Go(bool fromButton);
  void Search(const std::string& address, const std::string& formBody, bool fromButton);
  void PasteKeywords();
  void LayoutControls();
  QList<QWidget*> Controls() const;
  void FitControlFont();
  void SetControlFont(int pixels);
  bool ControlsFit() const;
  int RowNeeds(int side) const;
  int RowSplit() const;
  void RegisterDrop();
  // Whether a drag's data may be dropped (text or HTML, never files), and its text.
  bool DropKind(IDataObject& data, bool& html) const;
  void DropData(IDataObject& data, uint32_t& effect);
  void AppendText(const std::string& text);

  TCaptionPageControl& fPages;
  TSearchSettings* fSettings = nullptr;
  std::unique_ptr<TTargetManager> fDrops;
  bool fDropAllowed = false;
  QPointer<QMenu> fTabPrompt;
};
