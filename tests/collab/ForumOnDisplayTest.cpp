// The forum page on a real display: a topic tree with a selected message and
// its thread, captured into test-artefacts/collaboration-forum.png.
#include "../documents/OnDisplayShots.h"
#include "ForumLive.h"
#include "ui/controls/CURLRichEdit.h"

class TForumOnDisplay : public TForumLive {};

TEST_F(TForumOnDisplay, TopicTreeAndThread) {
  if (!ondisplay::OnDisplay()) GTEST_SKIP() << "needs the display of scripts/on-display.sh";
  ASSERT_NO_FATAL_FAILURE(OpenForums());
  const int32_t optics = AddTopicByApi(*Admin, "Optics");
  ASSERT_GT(AddTopicByApi(*Admin, "Lenses"), 0);
  const int32_t message = AddMessageByApi(*Bob, optics, "Prisms", "Which glass bends most?");
  ASSERT_GT(message, 0);
  Forum->tvProjectForumTopics->expandAll();
  ClickPost(*Forum, message);
  ASSERT_TRUE(RunUntil([&] { return Forum->richProjectForumPosts->toPlainText().contains("Which glass"); }));

  // Bob's page was shown at the same place; on the display it would stand
  // in front of the page the picture is of.
  BobForum->hide();
  Forum->raise();
  const QImage shot = ondisplay::Capture(*Forum);
  ondisplay::SaveArtefact(shot, "collaboration-forum.png");
  auto area = [&](QWidget* widget) { return QRect(widget->mapTo(Forum.get(), QPoint(0, 0)), widget->size()); };
  // The tree draws three nodes with their icons and the selection bar.
  EXPECT_GT(ondisplay::Colours(shot, area(Forum->tvProjectForumTopics)), 8);
  EXPECT_GT(ondisplay::CountPixels(shot, area(Forum->tvProjectForumTopics),
                                   [&](QRgb pixel) {
                                     return QColor(pixel) == Forum->tvProjectForumTopics->palette().color(
                                                                 QPalette::Active, QPalette::Highlight) ||
                                            QColor(pixel) == Forum->tvProjectForumTopics->palette().color(
                                                                 QPalette::Inactive, QPalette::Highlight);
                                   }),
            100)
      << "the selected message's bar";
  // The thread's navy title is drawn in the view.
  EXPECT_GT(ondisplay::CountPixels(shot, area(Forum->richProjectForumPosts),
                                   [](QRgb pixel) { return qBlue(pixel) > 90 && qRed(pixel) < 60 && qGreen(pixel) < 60; }),
            20)
      << "navy title text";
}
