// A document tab made without a window behind it still holds its viewer
// and its editor.
#include <gtest/gtest.h>

#include <QLayout>

#include "browser/viewer/DocTabSheet.h"
#include "documents/DocEditorWindow.h"
#include "documents/FDocViewer.h"

TEST(DocTabSheetBare, MakesItsViewerAndItsEditorInsideIt) {
  for (const bool readOnly : {true, false}) {
    TDocTabSheet tab;
    tab.ReadOnly = readOnly;
    ASSERT_TRUE(tab.CreateDocControl()) << readOnly;
    QWidget* control = readOnly ? static_cast<QWidget*>(tab.Viewer()) : static_cast<QWidget*>(tab.Editor());
    ASSERT_NE(control, nullptr) << readOnly;
    ASSERT_NE(tab.layout(), nullptr);
    EXPECT_GE(tab.layout()->indexOf(control), 0) << readOnly;
  }
}
