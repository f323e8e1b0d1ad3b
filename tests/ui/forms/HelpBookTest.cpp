// The help book installed beside the program: every help context the code
// can ask for has its page, the contents link every one of them, and every
// link of the book and of the questions page leads to a file (and anchor)
// that is there. The book is offline and has no scripts.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include "ui/forms/HelpContexts.h"
#include "ui/forms/HtmlHelp.h"

namespace {

QString HelpBookText(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

// Every page of the book, and the questions page beside the program.
QStringList HelpBookPages() {
  const QDir help(HtmlHelpFolder());
  QStringList pages;
  for (const QString& name : help.entryList({"*.html", "*.htm"}, QDir::Files)) pages << help.filePath(name);
  pages << QDir::cleanPath(HtmlHelpFolder() + "/../faqkvr.htm");
  return pages;
}

QStringList HelpBookLinks(const QString& html) {
  static const QRegularExpression link(R"re((?:href|src)\s*=\s*"([^"]*)")re", QRegularExpression::CaseInsensitiveOption);
  QStringList found;
  for (auto it = link.globalMatch(html); it.hasNext();) found << it.next().captured(1);
  return found;
}

}  // namespace

TEST(HelpBook, EveryHelpContextHasItsPageAndTheContentsLinkIt) {
  const QDir help(HtmlHelpFolder());
  const QString contents = HelpBookText(help.filePath("index.html"));
  ASSERT_FALSE(contents.isEmpty()) << help.filePath("index.html").toStdString();
  for (THelpContext context : kHelpContexts) {
    const QString page = QString::number(context) + ".html";
    EXPECT_TRUE(QFileInfo(help.filePath(page)).isFile()) << "no page for help context " << context;
    EXPECT_TRUE(contents.contains("href=\"" + page + "\"")) << "the contents do not link " << page.toStdString();
  }
  EXPECT_TRUE(QFileInfo(help.filePath("getting-started.html")).isFile());
}

TEST(HelpBook, EveryLinkLeadsToAFileAndAnchorThatAreThere) {
  const QStringList pages = HelpBookPages();
  ASSERT_GT(pages.size(), static_cast<qsizetype>(std::size(kHelpContexts)));
  for (const QString& page : pages) {
    const QString html = HelpBookText(page);
    ASSERT_FALSE(html.isEmpty()) << page.toStdString();
    EXPECT_FALSE(html.contains("<script", Qt::CaseInsensitive)) << page.toStdString();
    EXPECT_TRUE(html.contains("<title>")) << page.toStdString();
    for (const QString& link : HelpBookLinks(html)) {
      const QUrl url(link);
      // Only pages of the book itself: nothing fetched from outside.
      EXPECT_TRUE(url.scheme().isEmpty() && !link.isEmpty()) << page.toStdString() << ": " << link.toStdString();
      const QString target =
          url.path().isEmpty() ? page : QDir::cleanPath(QFileInfo(page).dir().filePath(url.path()));
      const QString targetHtml = HelpBookText(target);
      EXPECT_TRUE(QFileInfo(target).isFile()) << page.toStdString() << ": " << link.toStdString();
      if (url.hasFragment())
        EXPECT_TRUE(targetHtml.contains("id=\"" + url.fragment() + "\"")) << page.toStdString() << ": " << link.toStdString();
    }
  }
}
