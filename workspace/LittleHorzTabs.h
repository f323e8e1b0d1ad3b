// The small numbered tab strip that steps through a bookmark's comments:
// one tab per comment plus a "+" tab, one current item (the cursor).
//
// ILittleHorzTabs is what its users need of it. The cursor is -1 exactly
// when there are no items; changing the count clamps the cursor, and every
// change of the cursor (by code or by the user) fires OnCursor once.
//
// TTabBarLittleTabs carries the interface on a QTabBar until the strip's
// own drawn control exists; captions and hints are the tabs' texts and
// tool tips.
#pragma once

#include <functional>
#include <string>

class QTabBar;
class QWidget;

class ILittleHorzTabs {
 public:
  virtual ~ILittleHorzTabs() = default;

  virtual int NumItems() const = 0;
  // Negative counts become 0; items beyond the count go, new ones start empty.
  virtual void SetNumItems(int count) = 0;
  virtual int CursorItem() const = 0;
  // Clamped to the items (-1 without items).
  virtual void SetCursorItem(int index) = 0;
  virtual std::string ItemCaption(int index) const = 0;
  virtual void SetItemCaption(int index, const std::string& text) = 0;
  virtual std::string ItemHint(int index) const = 0;
  virtual void SetItemHint(int index, const std::string& text) = 0;
  virtual QWidget* Widget() = 0;

  std::function<void()> OnCursor;
};

class TTabBarLittleTabs : public ILittleHorzTabs {
 public:
  explicit TTabBarLittleTabs(QWidget* parent);

  int NumItems() const override;
  void SetNumItems(int count) override;
  int CursorItem() const override;
  void SetCursorItem(int index) override;
  std::string ItemCaption(int index) const override;
  void SetItemCaption(int index, const std::string& text) override;
  std::string ItemHint(int index) const override;
  void SetItemHint(int index, const std::string& text) override;
  QWidget* Widget() override;
  QTabBar* Bar() const { return fBar; }

 private:
  void CursorMoved();

  QTabBar* fBar;
  int fCursor = -1;   // the cursor OnCursor last reported
  bool fQuiet = false;  // the bar's own signals while the count changes
};
