/*
 * Checks the HTML scanner and the conversions between HTML and text. The scanning functions take a
 * cursor into a zero-terminated string and move it, so most cases compare the remaining text as
 * well as the result. Many expected values record how lenient scanning treats malformed input, and
 * callers may depend on them. An abort flag, set from outside, ends the next scan and is then
 * cleared.
 */
#include "core/HtmlScan.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// One input with the expected tag. more is the function's result and tells whether text is left,
// not whether a tag was found: for "text first <p>" it is false although the name is P.
struct TagCase {
  const char* html;
  const char* name;
  bool closing;
  std::vector<std::pair<std::string, std::string>> attributes;
  const char* rest;  // text at the cursor afterwards
  bool more;
};

}  // namespace

TEST(HtmlScanTags, ReadHtmlTag) {
  // Names come back in upper case, but only ASCII letters are changed. A > ends the tag even
  // inside quotes, a < ends it without being consumed, and a slash directly after the name stays
  // part of it, as in BR/.
  const TagCase cases[] = {
      {"<a href=\"x y\" target=_blank>rest", "A", false, {{"HREF", "x y"}, {"TARGET", "_blank"}}, "rest", true},
      {"text first <p>", "P", false, {}, "", false},
      {"</B >z", "B", true, {}, "z", true},
      {"<br/>z", "BR/", false, {}, "z", true},
      {"<!-- c -->z", "!--", false, {}, " c -->z", true},
      {"<a title=\"x>y\">z", "A", false, {{"TITLE", "x"}}, "y\">z", true},
      {"<a Title='it''s' ALT = v  >z", "A", false, {{"TITLE", "it"}, {"'S'", ""}, {"ALT", "v"}}, "z", true},
      {"<a =v checked>z", "A", false, {{"", "v"}, {"CHECKED", ""}}, "z", true},
      {"<a b=c<p>z", "A", false, {{"B", "c"}}, "<p>z", true},
      {"<unterminated x=1", "UNTERMINATED", false, {{"X", "1"}}, "", false},
      {"<\xC3\xA9l\xC3\xA9ment attr=\xC3\xA9t\xC3\xA9>", "\xC3\xA9L\xC3\xA9MENT", false, {{"ATTR", "\xC3\xA9t\xC3\xA9"}}, "", false},
      {"no tag here", "", false, {}, "", false},
  };
  for (const TagCase& c : cases) {
    std::string html = c.html;
    const char* p = html.c_str();
    THTMLTagRec tag;
    EXPECT_EQ(ReadHtmlTag(p, tag), c.more) << c.html;
    EXPECT_EQ(tag.Name, c.name) << c.html;
    EXPECT_EQ(tag.Closing, c.closing ? 1 : 0) << c.html;
    ASSERT_EQ(tag.Count, c.attributes.size()) << c.html;
    for (size_t i = 0; i < c.attributes.size(); ++i) {
      EXPECT_EQ(tag.Attributes[i].Name, c.attributes[i].first) << c.html;
      EXPECT_EQ(tag.Attributes[i].Value, c.attributes[i].second) << c.html;
    }
    EXPECT_STREQ(p, c.rest) << c.html;
  }
  // A null cursor is accepted and simply reports that nothing is left.
  const char* nil = nullptr;
  THTMLTagRec tag;
  EXPECT_FALSE(ReadHtmlTag(nil, tag));
}

// The record has room for 50 attributes. Of the 60 given, a0 to a49 are stored and the other ten
// are read and dropped, so the cursor still ends up behind the tag.
TEST(HtmlScanTags, FiftyAttributesKeptAllReadPast) {
  std::string html = "<x";
  for (int i = 0; i < 60; ++i) html += " a" + std::to_string(i) + "=" + std::to_string(i);
  html += ">after";
  const char* p = html.c_str();
  THTMLTagRec tag;
  EXPECT_TRUE(ReadHtmlTag(p, tag));
  EXPECT_EQ(tag.Count, 50);
  EXPECT_EQ(tag.Attributes[49].Name, "A49");
  EXPECT_EQ(tag.Attributes[49].Value, "49");
  EXPECT_STREQ(p, "after");
  // A reused record holds only the new tag.
  html = "<y>";
  p = html.c_str();
  ReadHtmlTag(p, tag);
  EXPECT_EQ(tag.Count, 0);
  EXPECT_EQ(tag.Attributes[0].Name, "");
}

TEST(HtmlScanTags, AbortEndsTheTagAndIsCleared) {
  std::string html = "<a b=1 c=2>text";
  const char* p = html.c_str();
  THTMLTagRec tag;
  SetHtmlScanAbort(true);
  // The abort takes effect after the name: no attribute is stored, the cursor stops at the first
  // one, and the result is still true because text remains.
  EXPECT_TRUE(ReadHtmlTag(p, tag));
  EXPECT_EQ(tag.Name, "A");
  EXPECT_EQ(tag.Count, 0);
  EXPECT_STREQ(p, "b=1 c=2>text");
  ReadHtmlTag(p, tag);  // the flag was taken: this one reads on
  // What is left has no < in it, so the search for a tag runs to the end of the string.
  EXPECT_STREQ(p, "");

  SetHtmlScanAbort(true);
  // An aborted conversion returns nothing at all instead of the part done so far; the same call
  // right after it works normally.
  EXPECT_EQ(HtmlToPlainText("abc<b>def"), "");
  EXPECT_EQ(HtmlToPlainText("abc<b>def"), "abcdef");
}

TEST(HtmlScanBlocks, CommentsScriptsAndPre) {
  // A comment ends at --> only, and an extra dash before it is dropped. A script block stops at
  // the first <, whatever follows; if that is not the script end tag, closed is false and the
  // cursor stays on the < so that the caller can go on from there.
  struct Case {
    const char* what;
    const char* html;
    int routine;  // 0 comment, 1 script, 2 pre
    const char* text;
    bool closed;
    const char* rest;
  } cases[] = {
      {"comment", " abc --->z", 0, " abc ", true, "z"},
      {"dashes inside", "a - b -- c -- >d -->z", 0, "a - b -- c -- >d ", true, "z"},
      {"unclosed comment", " abc", 0, " abc", false, ""},
      {"script", "if (a < b) x();</SCRIPT >z", 1, "", true, "z"},
      {"end tag inside script", "s = '</b>'; </script>z", 1, "", false, "</b>'; </script>z"},
      {"first < wins", "a<b; c='</i>';</script>", 1, "", false, "<b; c='</i>';</script>"},
      {"unclosed script", "x = 1;", 1, "", false, ""},
      {"pre", "keep <b>bold</b> </i></PRE>z", 2, "", true, "z"},
      {"unclosed pre", "keep <b>bold</b>", 2, "", true, ""},
  };
  for (const Case& c : cases) {
    std::string html = c.html, text;
    const char* p = html.c_str();
    // SkipToPreEnd does not report whether it found the end, so for those cases this starting
    // value is what gets compared.
    bool closed = true;
    if (c.routine == 0) {
      ReadHtmlComment(p, text, closed);
      EXPECT_EQ(text, c.text) << c.what;
    } else if (c.routine == 1) {
      SkipScriptBlock(p, closed);
    } else {
      SkipToPreEnd(p);
    }
    EXPECT_EQ(closed, c.closed) << c.what;
    EXPECT_STREQ(p, c.rest) << c.what;
  }
}

// The decoys inside the script body and the comment come before the first real link, so finding
// "first" shows that both are skipped. The script tag's own src is still found.
TEST(HtmlScanBlocks, FindHtmlAttribute) {
  const std::string page =
      "<html><script src=s.js>var x='<a href=in-script>';</script><!-- <a href=in-comment> -->"
      "<A HREF=first>1</a href=closing><img href='second'><frame href=\"last\">";
  struct Case {
    const char* name;
    bool last;
    bool found;
    const char* value;
  } cases[] = {{"href", false, true, "first"}, {"HREF", true, true, "last"}, {"src", false, true, "s.js"},
               {"alt", false, false, ""}};
  for (const Case& c : cases) {
    const char* p = page.c_str();
    // A failed search must clear the old value, not leave it standing.
    std::string value = "old";
    EXPECT_EQ(FindHtmlAttribute(p, c.name, value, c.last), c.found) << c.name;
    EXPECT_EQ(value, c.value) << c.name;
  }
}

// A run of line breaks, with the blanks or <br> before it, becomes one space, and a break at the
// end vanishes. Script bodies and comments are dropped, style text is kept, pre keeps its blanks,
// and entities are not decoded.
TEST(HtmlScanConvert, HtmlToPlainText) {
  struct Case {
    std::string html, text;
  } cases[] = {
      {"a<br>\r\nb", "a b"},
      {"a\r\n", "a"},
      {"a\nb", "a b"},
      {"a \nb", "a b"},
      {"a\n\n\nb", "a b"},
      {"<p>x</p><script>if (a<b) y();</script><!-- note -->z", "xz"},
      {"<style>p {}</style><pre>  keep\tthis</pre>", "p {}  keep\tthis"},
      {"&amp; stays <b>caf\xC3\xA9</b>", "&amp; stays caf\xC3\xA9"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(HtmlToPlainText(c.html), c.text) << c.html;
}

// Two break characters in a row count as one break, be it \r\n, \n\n or \r\r. Apostrophes and
// hyphens become typographic entities, other non-ASCII text passes unchanged, and blank text gives
// an empty result.
TEST(HtmlScanConvert, TextToHtml) {
  struct Case {
    std::string text, html;
  } cases[] = {
      {"R&D\r\nx", "R&amp;D<br>x"},
      {"   ", ""},
      {"", ""},
      {"a<b>\"it's\" - ok", "a&lt;b&gt;&quot;it&rsquo;s&quot; &ndash; ok"},
      {"\n\nx\r\ry", "<br>x<br>y"},
      {"caf\xC3\xA9 \xE2\x84\xA2 \xD0\xB4\xD0\xB0", "caf\xC3\xA9 \xE2\x84\xA2 \xD0\xB4\xD0\xB0"},
  };
  for (const Case& c : cases) EXPECT_EQ(TextToHtml(c.text), c.html) << c.text;
}

// With pad set, each decoded entity is filled up with blanks to its old length in bytes: &trade;
// has 7 bytes, so the 3-byte sign gets 4 blanks. Numbers from the range 128 to 159 are read as
// Windows-1252, which makes &#150; a dash. References that cannot be resolved stay as written.
TEST(HtmlScanConvert, DecodeHtmlText) {
  struct Case {
    std::string text;
    bool pad;
    std::string decoded;
  } cases[] = {
      {"AT&T", false, "AT&T"},
      {"&#x41;&#65;&nbsp;", false, "AA\xC2\xA0"},
      {"&amp;", true, "&    "},
      {"&eacute;t&Eacute;", false, "\xC3\x89t\xC3\x89"},  // the first entry wins, case aside
      {"&rsquo;&ndash;&mdash;", false, "'-\xE2\x80\x94"},
      {"&trade;", true, "\xE2\x84\xA2    "},
      {"&#150;&#128;&#8364;", false, "\xE2\x80\x93\xE2\x82\xAC\xE2\x82\xAC"},
      {"a&#9;b&#10;c&#0;d", false, "a b\nc" "d"},
      {"a&#0;d", true, "a    d"},
      {"&thetasym; &#xD800; &#12a; &; &#; &bogus;", false, "&thetasym; &#xD800; &#12a; &; &#; &bogus;"},
      {"&#99999;", false, "\xF0\x98\x9A\x9F"},
      {"x<BR>y<b>z", false, "x\r\ny<b>z"},
      {"  \t ", false, ""},
      {"&am", false, "&am"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeHtmlText(c.text, c.pad), c.decoded) << c.text;
}

TEST(HtmlScanConvert, PaddingKeepsOffsetsAndEncodingRoundTrips) {
  const char* pieces[] = {"&amp;", "&lt;", "&#233;", "&#x20AC;", "&nbsp;", "&#5;", "&bogus;", "word",
                          " ",     "\xC3\xA9", "&#65536;", "&yuml;", "&", ";", "#"};
  // The fixed seed makes a failing round repeatable.
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    // The leading x keeps the text from being all blank, since blank text decodes to an empty
    // string and would break the length check.
    std::string text = "x";
    // 15 is the number of pieces above and has to change with the table. Single &, # and ; are
    // among them, so that chance neighbours can also form references.
    for (int i = 0; i < 12; ++i) text += pieces[rng() % 15];
    EXPECT_EQ(DecodeHtmlText(text, true).size(), text.size()) << text;
    std::string plain = DecodeHtmlText(text, false);
    // Encoding must turn a literal & into an entity, or leftovers such as &bogus; could decode
    // differently the second time.
    EXPECT_EQ(DecodeHtmlText(TextToHtml(plain), false), plain) << text;
  }
}
