// The go-menus' URL items as a menu opens, over a table of clipboard texts.
#include <gtest/gtest.h>

#include <QAction>

#include "browser/chrome/GoMenuUrlItems.h"

TEST(GoMenuUrlItems, TheClipboardItemShowsOnlyForAUrlAndBothNameTheirAddress) {
  const std::string fifty(50, 'x');
  const struct {
    const char* Clipboard;
    bool Visible;
    std::string Caption, Opens;
  } cases[] = {
      {" HTTP://Example.test/a?b&c ", true, "Clipboard URL: Example.test/a?b&&c", "HTTP://Example.test/a?b&c"},
      {"ftp://files.test/x", true, "Clipboard URL: files.test/x", "ftp://files.test/x"},
      {"file:///home/ann/page.html", true, "Clipboard URL: /home/ann/page.html", "file:///home/ann/page.html"},
      {"www.example.test", false, "", ""},
      {"mailto:ann@example.test", false, "", ""},
      {"", false, "", ""},
  };
  for (const auto& c : cases) {
    QAction url, clipboard;
    clipboard.setText("Clipboard URL");
    UpdateGoMenuUrlItems(&url, &clipboard, "https://example.test/" + QString::fromStdString(fifty), c.Clipboard);
    EXPECT_EQ(clipboard.isVisible(), c.Visible) << c.Clipboard;
    if (c.Visible) EXPECT_EQ(clipboard.text().toStdString(), c.Caption) << c.Clipboard;
    EXPECT_EQ(ClipboardUrlToOpen(c.Clipboard), c.Opens) << c.Clipboard;
    // The address is cut at 50 letters with "...".
    EXPECT_EQ(url.text().toStdString(), "URL: example.test/" + fifty.substr(0, 50 - 13) + "...");
  }
  // A menu without the clipboard item is fine.
  QAction url;
  UpdateGoMenuUrlItems(&url, nullptr, "http://a.test/", "http://b.test/");
  EXPECT_EQ(url.text().toStdString(), "URL: a.test/");
}
