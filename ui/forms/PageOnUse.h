// TPageOnUse: a tab page whose controls are made when it is first shown or
// first read, not with its window. A window's hidden pages cost several
// milliseconds each to make; made all at once they stand the loop still
// when the window opens. The page is made before it becomes visible, so a
// page switch shows it whole.
//
// TOnUse<T>: a control of such a page as its window publishes it. It reads
// as the control's pointer; reading it makes the page first, so code and
// tests that read a control right after the window is made still get it.
// IfMade() reads without making (for closing and key handling, which must
// not make pages).
//
// Controls made later join the window's tab order where the page stands,
// as if they had been made with the window. GUI thread only.
#pragma once

#include <QWidget>
#include <functional>

class TPageOnUse : public QWidget {
 public:
  using TBuild = std::function<void(TPageOnUse& page)>;
  TPageOnUse(QWidget* parent, const char* name, TBuild build);

  // Makes the page's controls now, once; nothing when they are made. A
  // reader's first look makes them: to it they were always there.
  void Make() const;
  bool Made() const { return !fBuild; }

  void setVisible(bool visible) override;

 private:
  mutable TBuild fBuild;
};

template <class T>
class TOnUse {
 public:
  // `page`: the window's pointer to the page, set when the window makes it.
  explicit TOnUse(TPageOnUse* const& page) : fPage(page) {}
  TOnUse(const TOnUse&) = delete;
  TOnUse& operator=(const TOnUse&) = delete;

  TOnUse& operator=(T* control) {
    fControl = control;
    return *this;
  }
  operator T*() const {
    if (fPage) fPage->Make();
    return fControl;
  }
  T* operator->() const { return *this; }
  T* IfMade() const { return fControl; }

 private:
  TPageOnUse* const& fPage;
  T* fControl = nullptr;
};
