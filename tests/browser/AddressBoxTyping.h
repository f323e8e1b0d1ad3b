// The user types an address into the main window's address box and presses
// Return (the window made active and the box clicked first).
#pragma once

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <functional>
#include <string>

#include "browser/viewer/FHtmlViewer.h"
#include "browser/window/FBrowser.h"
#include "ui/controls/CBrowserComboBox.h"

inline void TypeIntoAddressBox(TBrowserForm& window, const std::string& url,
                               const std::function<bool(const std::function<bool()>&)>& runUntil) {
  TBrowserComboBox& box = window.Viewer()->UrlBox();
  ASSERT_TRUE(runUntil([&] { return box.isVisible(); }));
  // A box or a page may have had the focus last: the user comes back to the window.
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QTest::mouseClick(box.lineEdit(), Qt::LeftButton, Qt::NoModifier, box.lineEdit()->rect().center());
  ASSERT_TRUE(runUntil([&] { return box.lineEdit()->hasFocus(); }));
  QTest::keyClick(box.lineEdit(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(box.lineEdit(), Qt::Key_Delete);
  QTest::keyClicks(box.lineEdit(), QString::fromStdString(url));
  QTest::keyClick(box.lineEdit(), Qt::Key_Return);
}
