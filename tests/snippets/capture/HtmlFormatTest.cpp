/*
 * Checks how ParseHtmlFormat splits a clipboard "HTML Format" block into offsets, content, source
 * address and title. The input runs from complete headers, built by MakeHtmlFormat, to incomplete
 * ones and offsets that point outside the text, both written out by hand. The last test covers
 * ExtractSnippetTitle and SnippetTextToHtml, which take plain strings and need no header.
 */
#include <gtest/gtest.h>

#include "HtmlFormatText.h"
#include "snippets/HtmlFormat.h"

using snippettest::MakeHtmlFormat;
using snippettest::THtmlFormatParts;

TEST(HtmlFormatParse, CutsTheBodyOutWithOrWithoutSelectionOffsets) {
  for (bool selection : {true, false}) {
    THtmlFormatParts parts;
    parts.Fragment = "<p>Lasers <b>bright</b></p>";
    parts.Selection = selection;
    const THtmlFormatParse parse = ParseHtmlFormat(MakeHtmlFormat(parts));
    ASSERT_TRUE(parse.HeaderComplete) << selection;
    // Holds in both rounds: when the header has no selection lines, the fragment's offsets stand
    // in for them.
    EXPECT_EQ(parse.Offsets.StartSelection, parse.Offsets.StartFragment);
    EXPECT_EQ(parse.Offsets.EndSelection, parse.Offsets.EndFragment);
    // From behind BODY up to the end of the last tag before </body>.
    EXPECT_EQ(parse.Content, "\r\n<!--StartFragment-->" + parts.Fragment + "<!--EndFragment-->");
    EXPECT_EQ(parse.SourceUrl, "http://h/d/p.htm");
    EXPECT_EQ(parse.Title, "Optics page");
  }
}

// The first text lacks EndHTML and the second has a StartHTML that is no number. Either is enough
// to give up on the header, and Content then keeps the header lines too.
TEST(HtmlFormatParse, AnIncompleteHeaderOrNoLinesGivesTheWholeText) {
  const std::string cases[] = {
      "Version:0.9\r\nStartHTML:10\r\nStartFragment:20\r\nEndFragment:30\r\n<html><body>x</body></html>",
      "Version:0.9\r\nStartHTML:abc\r\nEndHTML:1\r\nStartFragment:1\r\nEndFragment:1\r\n<b>x</b>",
      "<b>just markup</b>",
      "",
  };
  for (const std::string& raw : cases) {
    const THtmlFormatParse parse = ParseHtmlFormat(raw);
    EXPECT_FALSE(parse.HeaderComplete) << raw;
    EXPECT_EQ(parse.Content, raw);
  }
}

TEST(HtmlFormatParse, OffsetsOutsideTheTextStayInside) {
  struct TCase {
    const char* Offsets;
    const char* Expected;
  } cases[] = {
      {"StartHTML:-5\r\nEndHTML:-1\r\nStartFragment:-3\r\nEndFragment:-2", ""},  // negative: incomplete
      {"StartHTML:0\r\nEndHTML:99999\r\nStartFragment:99999\r\nEndFragment:99998", ""},
      {"StartHTML:0\r\nEndHTML:10\r\nStartFragment:60\r\nEndFragment:5", ""},  // reversed
  };
  for (const TCase& c : cases) {
    const std::string raw = std::string("Version:0.9\r\n") + c.Offsets + "\r\nSourceURL:http://h/\r\n<b>no body</b>";
    const THtmlFormatParse parse = ParseHtmlFormat(raw);
    // Either outcome passes: a header taken as complete must give the row's Expected, any other
    // the raw text unchanged.
    if (parse.HeaderComplete) EXPECT_EQ(parse.Content, c.Expected) << c.Offsets;
    else EXPECT_EQ(parse.Content, raw);
  }
}

TEST(HtmlFormatParse, TitleAndPlainText) {
  EXPECT_EQ(ExtractSnippetTitle("<html><TiTlE>Lasers\r\n and optics</title>"), "Lasers and optics");
  EXPECT_EQ(ExtractSnippetTitle("<html><body>no title</body>"), "");
  struct TCase {
    const char* Text;
    const char* Html;
  } cases[] = {
      {"a<b>&c", "a&lt;b&gt;&c"},
      {"1\r\n2\n3\r4", "1<BR>2<BR>3<BR>4"},
      {"x\n\ry", "x<BR><BR>y"},
  };
  // CR LF counts as one break, while LF CR counts as two. An ampersand stays as it is; the angle
  // brackets are escaped.
  for (const TCase& c : cases) EXPECT_EQ(SnippetTextToHtml(c.Text), c.Html) << c.Text;
}
