// What outside text can do to the snippet pages: names that would leave the
// folder, hostile titles and contents, and the addresses pages are served
// under.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TempFolderTest.h"
#include "snippets/PageSanitiser.h"
#include "snippets/SnippetPageNames.h"
#include "snippets/SnippetPages.h"
#include "snippets/SnippetScheme.h"

namespace {

// Checks what happens to outside text on its way to a displayed snippet page. Category names are
// turned into file names and addresses back into file names, the folder's files are served by
// address, and snippet HTML is cleaned before a category page is built from it. The naming tests
// compare exact strings, the scheme test works on real files in a temporary folder, and the last
// test passes hostile values through the whole page builder. An address that is refused gives an
// empty name or false, not an error.
TEST(SnippetPageNames, CategoryNamesStayInsideTheFolderAndRoundTripThroughTheirAddress) {
  // A percent sign in a name is itself escaped, so "R&D 50%" gives "R%26D 50%25" and the escapes
  // stay unambiguous. In "../x" the dots remain but the slash becomes %2F, leaving a single file
  // name. Ö is escaped as its two UTF-8 bytes. The id in brackets still identifies the file when
  // the name is empty.
  const std::pair<const char*, const char*> names[] = {
      {"Optics", "!snipOptics[3].htm"},
      {"R&D 50%", "!snipR%26D 50%25[3].htm"},
      {"../x", "!snip..%2Fx[3].htm"},
      {"a\\b:c*?\"<>|", "!snipa%5Cb%3Ac%2A%3F%22%3C%3E%7C[3].htm"},
      {"Line\r\nbreak", "!snipLine%0D%0Abreak[3].htm"},
      {"Ökonomie", "!snip%C3%96konomie[3].htm"},
      {"", "!snip[3].htm"},
  };
  for (const auto& [name, file] : names) {
    const std::string made = snippet_names::CategoryPageFile(name, 3);
    EXPECT_EQ(file, made) << name;
    EXPECT_EQ(std::string::npos, made.find('/')) << name;
    // The file name already contains escapes, so its address must escape their percent signs
    // again; otherwise reading the address back would turn %26 into & and name another file.
    EXPECT_EQ(made, snippet_names::FileOfUrl(snippet_names::FileUrl(made))) << name;
  }
}

// Escaped forms are refused like plain ones: %2E%2E is "..", %2F and %5C are separators, %00 is a
// zero byte. A nested path, another host and another scheme also give the empty name. A fragment
// such as "#top" is dropped and the file is still found.
TEST(SnippetPageNames, AddressesThatNameNoPlainFileOfTheFolderNameNothing) {
  const char* refused[] = {"corvallumen://snippets/",        "corvallumen://snippets/..",
                           "corvallumen://snippets/%2E%2E",  "corvallumen://snippets/a%2Fb.htm",
                           "corvallumen://snippets/a/b.htm", "corvallumen://snippets/%5C..%5Cx",
                           "corvallumen://display/1.htm",    "file:///etc/passwd",
                           "corvallumen://snippets/a%00b"};
  for (const char* url : refused) EXPECT_EQ("", snippet_names::FileOfUrl(url)) << url;
  EXPECT_EQ("sniplist.htm", snippet_names::FileOfUrl("corvallumen://snippets/sniplist.htm#top"));
}

class SnippetScheme : public TTempFolderTest {};

TEST_F(SnippetScheme, ServesPlainFilesOfTheFolderOnly) {
  Write("!snipR%26D 50%25[7].htm", "<HTML>page</HTML>");
  Write("move.gif", "GIF89a");
  std::filesystem::create_directories(fDir / "sub");
  // A real file beside the served folder, so that the link and the "..%2F" address below are
  // refused although their target exists.
  std::ofstream(fDir.parent_path() / "outside.htm") << "secret";
  std::filesystem::create_symlink(fDir.parent_path() / "outside.htm", fDir / "link.htm");

  std::string mime, body;
  ASSERT_TRUE(ServeSnippetFile(fDir.string(),
                               "corvallumen://snippets/" + snippet_names::LinkTarget("!snipR%26D 50%25[7].htm"), mime,
                               body));
  EXPECT_EQ("<HTML>page</HTML>", body);
  EXPECT_EQ("text/html; charset=utf-8", mime);
  ASSERT_TRUE(ServeSnippetFile(fDir.string(), "corvallumen://snippets/move.gif", mime, body));
  EXPECT_EQ("image/gif", mime);
  // A subfolder, a symbolic link, an escaped parent path and a missing file: each must be refused,
  // though the first two do exist inside the folder.
  for (const char* url : {"corvallumen://snippets/sub", "corvallumen://snippets/link.htm",
                          "corvallumen://snippets/..%2Foutside.htm", "corvallumen://snippets/missing.htm"})
    EXPECT_FALSE(ServeSnippetFile(fDir.string(), url, mime, body)) << url;
}

TEST(SnippetSanitiser, ActiveContentStaysInert) {
  const std::pair<const char*, const char*> cases[] = {
      {"<P>kept <B>bold</B></P>", "<P>kept <B>bold</B></P>"},
      {"before<script>alert(1)</script>after", "beforeafter"},
      {"a<SCRIPT src=x>never closed", "a"},
      {"<img src=x onerror=\"alert(1)\">", "<IMG>"},
      {"<img src=\"http://127.0.0.1/p.gif\" alt=\"p\">", "<IMG SRC=\"http://127.0.0.1/p.gif\" ALT=\"p\">"},
      {"<a href=\"javascript:alert(1)\">x</a>", "<A>x</A>"},
      {"<a href=\" JaVa&#115;cript:alert(1)\">x</a>", "<A>x</A>"},
      {"<a href='https://h/p?a=1&amp;b=2'>x</a>", "<A HREF=\"https://h/p?a=1&amp;b=2\">x</A>"},
      {"<a href=\"mailto:a@b\">m</a>", "<A HREF=\"mailto:a@b\">m</A>"},
      {"<meta http-equiv=\"refresh\" content=\"0;url=http://h/\">t", "t"},
      {"<iframe src=\"http://h/\"></iframe><object data=x></object><embed src=x>", "" },
      {"<style>body{display:none}</style>s", "s"},
      {"<div style=\"position:absolute\" id=\"x\" name=\"snippetid\">d</div>", "<DIV>d</DIV>"},
      {"<form action=http://h/><input name=q></form>", ""},
      {"<!-- <script>x</script> -->c", "c"},
      {"1 < 2 and 3 > 2", "1 &lt; 2 and 3 &gt; 2"},
      {"<p title=\"a\"b\">q</p>", "<P TITLE=\"a\">q</P>"},
      {"<base href=\"http://h/\"><svg onload=alert(1)><script>x</script></svg>z", "z"},
      {"a</TD></TR></TABLE></SPAN>b", "ab"},
      {"<div><table><tr><td>x", "<DIV><TABLE><TR><TD>x</TD></TR></TABLE></DIV>"},
      {"<b><i>x</b>y</i>", "<B><I>x</I></B>y"},
      {"<p>one<br>two<hr><img src=\"http://h/a.gif\"></p>", "<P>one<BR>two<HR><IMG SRC=\"http://h/a.gif\"></P>"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(out, SanitiseSnippetHtml(in)) << in;
}

TEST(SnippetSanitiser, AHostileSnippetMakesAnInertPage) {
  TEnumSnippet hostile;
  hostile.Id = 3;
  hostile.CategoryId = 4;
  hostile.Caption = "</TITLE><script>alert('t')</script>";
  hostile.SourceUrl = "javascript:alert(1)";
  hostile.NoteText = "<img src=x onerror=alert(1)>";
  hostile.Content = "<meta http-equiv=refresh content=0><a href=\"javascript:x\">j</a>";
  snippet_pages::TPageContext context;
  // The user name comes from a callback, not from the snippet, and has to be escaped as well.
  context.UserName = [](int32_t) { return std::string("<b onclick=x>"); };
  const std::string page =
      snippet_pages::CategoryPage(context, 4, "<script>c</script>", {&hostile}, true);
  // The search is case-sensitive, which is why the script tag is listed in both spellings.
  for (const char* active : {"<script", "<SCRIPT", "onerror", "<b onclick", "javascript:", "<meta http-equiv=refresh"})
    EXPECT_EQ(std::string::npos, page.find(active)) << active;
  // Position 0 means kCsp stands directly after the opening head tag, ahead of the title and
  // everything taken from the snippet.
  EXPECT_EQ(0u, page.find(std::string("<HTML><HEAD>") + snippet_pages::kCsp));
  // The caption is escaped, not removed, so the reader sees it as typed.
  EXPECT_NE(std::string::npos, page.find("&lt;/TITLE&gt;&lt;script&gt;"));
}

}  // namespace
