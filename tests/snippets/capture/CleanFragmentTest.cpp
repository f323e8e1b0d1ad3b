#include <gtest/gtest.h>

#include "snippets/ActiveContent.h"
#include "snippets/CaptureClean.h"
#include "snippets/HtmlFormat.h"
#include "snippets/PageSanitiser.h"

namespace {
constexpr const char* kCleanPage = "http://h/d/p.htm";
}

TEST(CleanFragment, QualifiesLinksAgainstThePage) {
  struct TCase {
    const char* Html;
    bool QualifyImages;
    const char* Expected;
  } cases[] = {
      {"<a href=x.htm>x</a>", true, "<a HREF=\"http://h/d/x.htm\">x</a>"},
      {"<A HREF='../up.htm' title=t>u</A>", true, "<A HREF=\"http://h/up.htm\" title=t>u</A>"},
      {"<a href=\"http://other/a.htm\">a</a>", true, "<a href=\"http://other/a.htm\">a</a>"},
      {"<a href=\"mailto:a@b.c\">m</a>", true, "<a href=\"mailto:a@b.c\">m</a>"},
      {"<img src=pic.gif>", false, "<img src=pic.gif>"},
      {"<img src=\"pic.gif\" alt=p>", true, "<img SRC=\"http://h/d/pic.gif\" alt=p>"},
      // A later tag's attribute is never taken for this one's.
      {"<a name=n>x</a><b href=y.htm>", true, "<a name=n>x</a><b href=y.htm>"},
  };
  for (const TCase& c : cases) EXPECT_EQ(CleanFragment(c.Html, kCleanPage, c.QualifyImages), c.Expected) << c.Html;
  // Without a page address nothing is resolved.
  EXPECT_EQ(CleanFragment("<a href=x.htm>x</a>", "", true), "<a href=x.htm>x</a>");
}

// Many short links under a long page address: qualifying them adds at most
// kQualifyGrowth times the fragment's length and kQualifyExtraBytes (images
// and anchors together); the first links are qualified, those beyond the
// allowance stay as they are. A single link is qualified under that address.
TEST(CleanFragment, QualifiedLinksAddNoMoreThanTheFragmentsAllowance) {
  const std::string folder = "http://h/" + std::string(2000, 'd') + "/";
  const std::string link = "<a href=x>x</a><img src=y>";
  std::string html;
  for (int i = 0; i < 400; ++i) html += link;
  const std::string clean = CleanFragment(html, folder + "p.htm", true);
  EXPECT_LE(clean.size(), html.size() * (1 + kQualifyGrowth) + kQualifyExtraBytes);
  EXPECT_EQ(clean.rfind("<a href=x>x</a><img SRC=\"" + folder + "y\">", 0), 0u)
      << "the first links are qualified (the images before the anchors)";
  EXPECT_EQ(clean.substr(clean.size() - link.size()), link) << "the last stay as they are";
  EXPECT_EQ(CleanFragment("<a href=x>x</a>", folder + "p.htm", true), "<a HREF=\"" + folder + "x\">x</a>");
}

TEST(CleanFragment, ResolvesOnlyWebAndFileSchemes) {
  struct TCase {
    const char* Link;
    bool Resolves;
    const char* Expected;
  } cases[] = {
      {"x.htm", true, "http://h/d/x.htm"},
      {"/root.htm#top", true, "http://h/root.htm#top"},
      {"HTTPS://s/a", true, "https://s/a"},
      {"mailto:a@b.c", false, ""},
      {"ftp://f/x", false, ""},
      {"javascript:alert(1)", false, ""},
  };
  std::string resolved;
  for (const TCase& c : cases) {
    EXPECT_EQ(ResolveSnippetLink(c.Link, kCleanPage, resolved), c.Resolves) << c.Link;
    if (c.Resolves) EXPECT_EQ(resolved, c.Expected) << c.Link;
  }
}

TEST(CleanFragment, BalancesTagsAtTheEndOnly) {
  struct TCase {
    const char* Html;
    const char* Expected;
  } cases[] = {
      {"<div><table><tr><td>x", "<div><table><tr><td>x</div></table>"},
      {"</span><span>a", "</span><span>a</span>"},
      {"<center><tbody><span><div>", "<center><tbody><span><div></div></span></center></tbody>"},
      {"<div>a</div><!-- <div> -->", "<div>a</div><!-- <div> -->"},
  };
  for (const TCase& c : cases) EXPECT_EQ(BalanceTags(c.Html), c.Expected) << c.Html;
}

TEST(CleanFragment, TakesOutOnlyTheActiveElements) {
  struct TCase {
    const char* Html;
    const char* Expected;
  } cases[] = {
      // An unclosed script is closed, then cut; the text before it stays.
      {"<p>keep<script>alert(1)", "<p>keep"},
      {"<b>a</b> text <script>x()</script> after", "<b>a</b> text  after"},
      {"<p>before <iframe src=x>inner</iframe> behind", "<p>before  behind"},
      {"<object data=x><param></object><applet code=y></applet>z", "z"},
      {"<iframe src=x>no end", "<iframe src=x>no end"},
      {"<SCRIPT>a</SCRIPT><script>b</script>c", "c"},
  };
  for (const TCase& c : cases) EXPECT_EQ(CleanFragment(c.Html, "", true), c.Expected) << c.Html;
}

TEST(CleanFragment, BlanksPositionStyles) {
  struct TCase {
    const char* Html;
    const char* Expected;
  } cases[] = {
      {"<div style=\"position:absolute\">a</div>", "<div style=\"                 \">a</div>"},
      {"<div style=\"color:red;POSITION: relative;top:0\">", "<div style=\"color:red;                   top:0\"></div>"},
      {"<span style='left:1px'>position</span>", "<span style='left:1px'>position</span>"},
  };
  for (const TCase& c : cases) EXPECT_EQ(CleanFragment(c.Html, "", true), c.Expected) << c.Html;
}

TEST(CleanFragment, RepeatedUnclosedElementsStayLinear) {
  // Each of these once made every element search the rest of the text.
  for (const char* unit : {"<script>", "<iframe>", "<object>", "<script><b>", "<!--", "<a href=x>", "<div "}) {
    std::string html;
    while (html.size() < 2 * 1024 * 1024) html += unit;
    const std::string clean = CleanFragment(html, kCleanPage, true);
    EXPECT_LE(clean.size(), 8 * html.size()) << unit;
    const THtmlFormatParse parse =
        ParseHtmlFormat("StartHTML:0\r\nEndHTML:9\r\nStartFragment:0\r\nEndFragment:9\r\n" + html);
    EXPECT_TRUE(parse.HeaderComplete) << unit;
  }
}

TEST(CleanFragment, StrayEndTagsUnderDeepNestingPassTheSanitiser) {
  // Each stray end tag once searched every open element.
  std::string html;
  for (int i = 0; i < 150000; ++i) html += "<b>";
  for (int i = 0; i < 150000; ++i) html += "</i>";
  html += "</b>x";
  const std::string clean = SanitiseSnippetHtml(CleanFragment(html, kCleanPage, true));
  // The stray ends go; every B is closed once: the last end tag closes the
  // innermost, the end of the text the rest.
  EXPECT_EQ(clean.find("</I>"), std::string::npos);
  EXPECT_EQ(clean.size(), 150000u * 3 + 1 + 150000u * 4);
  EXPECT_EQ(clean.substr(150000u * 3, 5), "</B>x");
}
