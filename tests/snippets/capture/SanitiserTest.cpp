/*
 * Checks SanitiseSnippetHtml through pairs of input and expected output: formatting stays, while
 * scripts, event handlers, embedded objects, forms and script addresses go. A second test feeds it
 * very deep nesting and a long attribute value.
 */
#include <gtest/gtest.h>

#include "snippets/SnippetSanitiser.h"

// A script address must be recognised behind a character reference, a leading space, mixed case or
// a tab inside the word. Only the attribute goes then; the A element and its text stay.
TEST(SnippetSanitiser, KeepsFormattingAndDropsActiveContent) {
  struct TCase {
    const char* Html;
    const char* Expected;
  } cases[] = {
      {"<P ALIGN=center>Hi <B>there</B></P>", "<P align=\"center\">Hi <B>there</B></P>"},
      {"<img src=x onerror=alert(1)>", "<img src=\"x\">"},
      {"<a href=\"javascript:alert(1)\">j</a>", "<a>j</a>"},
      {"<a href=\"java&#115;cript:alert(1)\">j</a>", "<a>j</a>"},
      {"<a href=\" JaVa\tScRiPt:x\">j</a>", "<a>j</a>"},
      {"<a href=\"https://x/?a=1&amp;b=2\" target=_blank>l</a>", "<a href=\"https://x/?a=1&amp;b=2\">l</a>"},
      {"<a href=mailto:a@b.c>m</a>", "<a href=\"mailto:a@b.c\">m</a>"},
      {"<img src=\"data:image/png;base64,xx\">", "<img>"},
      {"<meta http-equiv=refresh content=\"0;url=http://x/\">t", "t"},
      {"a<script>alert(1)</script>b<style>p{}</style>c", "abc"},
      {"<iframe src=x></iframe><object></object><embed src=y><form action=z><input></form>d", "d"},
      {"<base href=http://evil/><title>x</title>e", "e"},
      {"<!-- <script>x</script> -->f", "f"},
      {"1 < 2 > 0 &amp; <3", "1 &lt; 2 &gt; 0 &amp; &lt;3"},
      {"<b title='say \"hi\"'>q</b>", "<b title=\"say &quot;hi&quot;\">q</b>"},
      {"<div style=\"width:expression(alert(1))\">s</div>", "<div>s</div>"},
      {"<svg><script>alert(1)</script></svg>v", "v"},
      {"<b unclosed onclick=x", ""},
      {"bad \xff\xfe bytes", "bad ?? bytes"},
  };
  for (const TCase& c : cases) EXPECT_EQ(SanitiseSnippetHtml(c.Html), c.Expected) << c.Html;
}

TEST(SnippetSanitiser, DeepNestingAndLongInputStayBounded) {
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<div>";
  EXPECT_EQ(SanitiseSnippetHtml(deep), deep);
  const std::string quotes = "<b title='" + std::string(10000, '"') + "'>";
  // Each double quote inside the value becomes &quot;, six characters for one, so six times the
  // input is the upper limit.
  EXPECT_LE(SanitiseSnippetHtml(quotes).size(), quotes.size() * 6);
}
