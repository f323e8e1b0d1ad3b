// A text control going away: its parts (view, scene, documents) are freed
// after its own destructor, when it is a text control no more; nothing they
// signal then may reach its handlers or the bars listening to it.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "ControlInput.h"
#include "WpTestSupport.h"

TEST(WpControlLifetime, NoSignalArrivesWhileTheControlIsFreed) {
  QTemporaryDir dir;
  const QString path = dir.filePath("text.txt");
  QByteArray text;
  for (int line = 0; line < 400; ++line) text += "A line of plain text to scroll through.\n";
  ASSERT_TRUE(WriteBytes(path, text));
  int late = 0;
  QObject listener;
  {
    auto control = ShownControl();
    ASSERT_TRUE(control->Load(path, 0, kWpFormatText));
    control->SetScrollPosY(20000);
    ASSERT_GT(control->ScrollPosY(), 0);
    TTXTextControl* raw = control.get();
    // A listener as a ruler is one: it reads the control when told.
    const auto check = [&late, raw] {
      if (!qobject_cast<TTXTextControl*>(static_cast<QObject*>(raw))) ++late;
    };
    QObject::connect(raw, &TTXTextControl::ViewChanged, &listener, check);
    QObject::connect(raw, &TTXTextControl::StateChanged, &listener, check);
    QObject::connect(raw, &TTXTextControl::Change, &listener, check);
  }
  EXPECT_EQ(late, 0) << "signals of a control that is being freed";
}
