// A session's end closes the windows it leaves open; a window that frees
// another as it closes (a window with windows of its own) takes that one
// with it, and the end passes over the one freed instead of closing it a
// second time.
#include <QCloseEvent>
#include <QPointer>

#include "LoggedOnWindowTest.h"
#include "WorldMovesLive.h"

namespace {

// A top-level window that frees its partner as it closes.
class TPartnerWindow : public QWidget {
 public:
  QPointer<QWidget> Partner;

 protected:
  void closeEvent(QCloseEvent* event) override {
    QWidget* partner = Partner.data();
    Partner.clear();
    if (auto* other = dynamic_cast<TPartnerWindow*>(partner)) other->Partner.clear();
    delete partner;
    QWidget::closeEvent(event);
  }
};

class SessionEndWindowsLive : public TLoggedOnWindowTest {
 protected:
  SessionEndWindowsLive() : TLoggedOnWindowTest("session-end-windows") {}
};

}  // namespace

TEST_F(SessionEndWindowsLive, AWindowFreedByAnotherAsItClosesIsPassedOver) {
  ASSERT_NO_FATAL_FAILURE(OpenLoggedOnWindow());
  // Which of the two the end comes to first is the application's order:
  // either frees the other.
  auto* first = new TPartnerWindow;
  auto* second = new TPartnerWindow;
  first->Partner = second;
  second->Partner = first;
  QPointer<QWidget> one(first), two(second);
  for (QWidget* w : {static_cast<QWidget*>(first), static_cast<QWidget*>(second)}) {
    w->resize(200, 100);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
  }
  ASSERT_TRUE(worldmoves::LoseConnection(*Window));
  ASSERT_TRUE(RunUntil([&] { return (!one || !one->isVisible()) && (!two || !two->isVisible()); }));
  EXPECT_EQ(int(!one) + int(!two), 1) << "one was freed by the other's closing, the other closed";
  delete one.data();
  delete two.data();
}
