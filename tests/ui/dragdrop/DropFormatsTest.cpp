// The byte formats of drops: file-list blocks, "HTML Format" blocks, the
// text of a block and the file name of a dropped mail message. Golden
// blocks are written out field by field.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ByteBuilder.h"
#include "ui/dragdrop/ClipboardFormats.h"
#include "ui/dragdrop/HDropData.h"
#include "ui/dragdrop/HtmlClipFormat.h"
#include "ui/dragdrop/MailSubjectFileName.h"

namespace {

// Writes the code units one by one and adds no terminator, so the lists below append their zero
// units themselves. A character beyond 16 bits, such as U+1F600, goes out as its two surrogate
// units.
std::string Utf16Le(const std::u16string& text) {
  TByteBuilder b;
  for (char16_t c : text) b.U16(c);
  return b.Bytes;
}

TGlobalHandle Block(std::string bytes) { return MakeGlobal(std::move(bytes)); }

}  // namespace

TEST(HDropData, MakeWritesTheHeaderAndTheNamesEndedByAnEmptyOne) {
  TFormatEtc format;
  const std::string block = MakeHDropData({"/tmp/a.txt", "/b", "/c/ü"}, format);
  // Five 32-bit fields make the 20-byte header: the first is the offset of the list, the last the
  // flag for wide names, here 0. The list is 10 + 1, 2 + 1 and 5 + 1 bytes, as ü takes two, and
  // one more NUL for the empty name that ends it: 21.
  const std::string golden =
      TByteBuilder().U32(20).U32(0).U32(0).U32(0).U32(0).Bytes + std::string("/tmp/a.txt\0/b\0/c/ü\0\0", 21);
  EXPECT_EQ(block, golden);
  EXPECT_EQ(block.size(), 20u + 11 + 3 + 6 + 1);
  EXPECT_EQ(format, (TFormatEtc{CF_HDROP, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}));
}

TEST(HDropData, ReadsEightBitAndWideLists) {
  std::vector<std::string> files;
  // The 16 zero bytes also cover the last header field, so the names are read as 8-bit text.
  const std::string narrow = TByteBuilder().U32(20).Zeros(16).Bytes + std::string("/x/a\0/y b\0\0", 11);
  ASSERT_TRUE(DropFilesToList(Block(narrow), files));
  EXPECT_EQ(files, (std::vector<std::string>{"/x/a", "/y b"}));

  // The 5 and the 7 fill the drop point, which must not affect the names; the final 1 selects wide
  // names. The single zero unit ends the first name, the two at the end close the second name and
  // the list.
  const std::string wide = TByteBuilder().U32(20).U32(5).U32(7).U32(0).U32(1).Bytes +
                           Utf16Le(u"/x/Grüße") + Utf16Le(std::u16string(1, u'\0')) + Utf16Le(u"/\U0001F600") +
                           Utf16Le(std::u16string(2, u'\0'));
  ASSERT_TRUE(DropFilesToList(Block(wide), files));
  EXPECT_EQ(files, (std::vector<std::string>{"/x/Grüße", "/\U0001F600"}));

  // Names are taken as they are, also one that starts like a byte-order mark.
  const std::string marks = TByteBuilder().U32(20).Zeros(12).U32(1).Bytes + Utf16Le(u"\uFFFEa") +
                            Utf16Le(std::u16string(1, u'\0')) + Utf16Le(u"\uFEFF") + Utf16Le(std::u16string(2, u'\0'));
  // A decoder that looks for a byte-order mark would swallow U+FEFF or swap the bytes after
  // U+FFFE, and the second name would then be empty.
  ASSERT_TRUE(DropFilesToList(Block(marks), files));
  EXPECT_EQ(files, (std::vector<std::string>{"\uFFFEa", "\uFEFF"}));
  const std::string utf8Mark = TByteBuilder().U32(20).Zeros(16).Bytes + std::string("\xEF\xBB\xBF\0\0", 5);
  ASSERT_TRUE(DropFilesToList(Block(utf8Mark), files));
  EXPECT_EQ(files, (std::vector<std::string>{"\xEF\xBB\xBF"}));
  // Malformed 8-bit names are replaced, never dropped or emptied.
  const std::string malformed = TByteBuilder().U32(20).Zeros(16).Bytes + std::string("\xFC\0a\xC3\0\0", 6);
  // The lone 0xFC becomes one replacement character, and the name cut off after 0xC3 keeps its
  // "a". Each stays a name of its own, so the count of files is unchanged.
  ASSERT_TRUE(DropFilesToList(Block(malformed), files));
  EXPECT_EQ(files, (std::vector<std::string>{"\uFFFD", "a\uFFFD"}));

  // A list offset beyond the header skips what lies between.
  const std::string later = TByteBuilder().U32(24).Zeros(16).Bytes + std::string("junk/z\0\0", 8);
  // Offset 24 lies four bytes after the 20-byte header, so "junk" is passed over and the list
  // begins at "/z".
  ASSERT_TRUE(DropFilesToList(Block(later), files));
  EXPECT_EQ(files, (std::vector<std::string>{"/z"}));
}

TEST(HDropData, RoundTripsNamesAndLeavesOutThoseThatWouldEndTheList) {
  TFormatEtc format;
  // An empty name would read as the end of the list, and "/b", NUL, "c" would come back as two
  // names. Both are left out whole, so "/d/é f" after them still arrives.
  const std::vector<std::string> names{"/a", "", std::string("/b\0c", 4), "/d/é f"};
  std::vector<std::string> files;
  ASSERT_TRUE(DropFilesToList(Block(MakeHDropData(names, format)), files));
  EXPECT_EQ(files, (std::vector<std::string>{"/a", "/d/é f"}));
}

TEST(HDropData, MalformedBlocksReadAsNoNames) {
  const std::string header = TByteBuilder().U32(20).Zeros(16).Bytes;
  const std::string wideHeader = TByteBuilder().U32(20).Zeros(12).U32(1).Bytes;
  // Each block breaks one rule of the layout. 19 bytes are one short of the header, and an offset
  // of 8 would read header fields as names. With "/a" complete but "/b" unterminated the whole
  // list is refused, not just its last name. The odd wide list has 4 bytes of name and 3 zeros, so
  // the unit that should end the list is only half there.
  struct Case {
    const char* Name;
    std::string Bytes;
  } cases[] = {
      {"shorter than the header", std::string(19, '\0')},
      {"list offset past the block", TByteBuilder().U32(40).Zeros(16).Bytes + std::string("/a\0\0", 4)},
      {"list offset inside the header", TByteBuilder().U32(8).Zeros(16).Bytes + std::string("/a\0\0", 4)},
      {"list offset far past the block", TByteBuilder().U32(0xFFFFFFFF).Zeros(16).Bytes},
      {"unterminated name", header + "/a"},
      {"second name unterminated", header + std::string("/a\0/b", 5)},
      {"no names", header + std::string(1, '\0')},
      {"nothing after the header", header},
      {"wide list of odd length", wideHeader + Utf16Le(u"/a") + std::string(3, '\0')},
      {"unterminated wide name", wideHeader + Utf16Le(u"/a")},
  };
  for (const Case& c : cases) {
    // The list starts with a stale entry to show that a failed read empties it, so callers cannot
    // mistake old names for new ones.
    std::vector<std::string> files{"stale"};
    EXPECT_FALSE(DropFilesToList(Block(c.Bytes), files)) << c.Name;
    EXPECT_TRUE(files.empty()) << c.Name;
  }
  std::vector<std::string> files{"stale"};
  EXPECT_FALSE(DropFilesToList(nullptr, files));
  EXPECT_TRUE(files.empty());
}

TEST(GlobalToStr, TextUpToTheFirstNul) {
  // The block holds 7 bytes, yet the text stops at the NUL; in the next line no NUL exists and the
  // block's size ends the text.
  EXPECT_EQ(GlobalToStr(Block(std::string("abc\0def", 7))), "abc");
  EXPECT_EQ(GlobalToStr(Block("no nul")), "no nul");
  EXPECT_EQ(GlobalToStr(Block(std::string())), "");
  EXPECT_EQ(GlobalToStr(nullptr), "");
}

namespace {

// An "HTML Format" block: the header lines, in which {SH} {EH} {SF} {EF}
// stand for 8-digit offsets of the document and of the fragment marked by
// [[ and ]] in `document`, followed by the document without the marks.
std::string HtmlBlock(std::string header, std::string document) {
  const size_t fragmentStart = document.find("[[");
  // The opening mark goes first, so the closing one is looked up in the shortened text and both
  // positions fit the document without marks. For kDocument the fragment starts at 12, after
  // "<html><body>", and ends at 26, since "<b>Grüße</b>" is 14 bytes.
  document.erase(fragmentStart, 2);
  const size_t fragmentEnd = document.find("]]");
  document.erase(fragmentEnd, 2);
  // The placeholders are 4 characters, the numbers 8: count the placeholders first.
  size_t placeholders = 0;
  for (const char* p : {"{SH}", "{EH}", "{SF}", "{EF}"})
    for (size_t at = header.find(p); at != std::string::npos; at = header.find(p, at + 1)) ++placeholders;
  // Every placeholder grows by 4 characters when its number goes in, so the final header length is
  // known before any replacement. A header of 80 characters with four placeholders puts the
  // document at 96.
  const size_t documentStart = header.size() + placeholders * 4;
  // The padding to 8 digits is what the length above relies on: a number of another width would
  // shift the document away from its offsets.
  auto number = [](size_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08zu", value);
    return std::string(text);
  };
  // Offsets count bytes from the start of the whole block, header included, so documentStart is
  // added to each position in the document.
  const std::pair<const char*, size_t> values[] = {{"{SH}", documentStart},
                                                   {"{EH}", documentStart + document.size()},
                                                   {"{SF}", documentStart + fragmentStart},
                                                   {"{EF}", documentStart + fragmentEnd}};
  // A placeholder may occur more than once, as the selection lines reuse {SF} and {EF}, so each is
  // replaced until none is left. The digits put in contain no placeholder, which lets the search
  // end.
  for (const auto& [placeholder, value] : values)
    for (size_t at; (at = header.find(placeholder)) != std::string::npos;) header.replace(at, 4, number(value));
  return header + document;
}

// The same document with and without the marks; the two must be changed together. Its two-byte
// letters make byte offsets differ from character counts, so a reader that counted characters
// would cut in the wrong place.
const std::string kDocument = "<html><body>[[<b>Grüße</b>]]</body></html>";
const std::string kDocumentText = "<html><body><b>Grüße</b></body></html>";

}  // namespace

TEST(HtmlClipFormat, FullHeaderGivesTheDocumentAndTheSourceUrl) {
  const TGlobalHandle block = Block(HtmlBlock(
      "Version:0.9\r\nStartHTML:{SH}\r\nEndHTML:{EH}\r\nStartFragment:{SF}\r\nEndFragment:{EF}\r\n"
      "StartSelection:{SF}\r\nEndSelection:{EF}\r\nSourceURL:https://example.org/a?b=1\r\n",
      kDocument));
  EXPECT_EQ(HtmlFormatToHtml(block), kDocumentText);
  EXPECT_EQ(HtmlFormatSourceURL(block), "https://example.org/a?b=1");
}

TEST(HtmlClipFormat, HeaderCases) {
  // Html and Url are what the two readers must give for the same block. A bad offset empties both,
  // even when it stands in a fragment or selection line and the document's own offsets are good.
  // Without the selection lines the document is still found, but a SourceURL line that follows is
  // not used.
  struct Case {
    const char* Name;
    std::string Header;
    std::string Html;
    std::string Url;
  } cases[] = {
      {"no selection lines: the fragment's values serve for the document",
       "Version:1.0\r\nStartHTML:{SH}\r\nEndHTML:{EH}\r\nStartFragment:{SF}\r\nEndFragment:{EF}\r\n", kDocumentText,
       ""},
      {"no selection lines: no source URL either",
       "StartHTML:{SH}\r\nEndHTML:{EH}\r\nStartFragment:{SF}\r\nEndFragment:{EF}\r\nSourceURL:http://a/\r\n",
       kDocumentText, ""},
      {"no fragment start", "StartHTML:{SH}\r\nEndHTML:{EH}\r\nEndFragment:{EF}\r\nSourceURL:http://a/\r\n", "", ""},
      {"no fragment end and no selection end", "StartHTML:{SH}\r\nEndHTML:{EH}\r\nStartFragment:{SF}\r\n", "", ""},
      {"no source URL line",
       "StartHTML:{SH}\r\nEndHTML:{EH}\r\nStartFragment:{SF}\r\nEndFragment:{EF}\r\nStartSelection:{SF}\r\n"
       "EndSelection:{EF}\r\n",
       kDocumentText, ""},
      {"keys in any case, LF line ends",
       "starthtml:{SH}\nENDHTML:{EH}\nstartfragment:{SF}\nendfragment:{EF}\nstartselection:{SF}\n"
       "endselection:{EF}\nsourceurl:http://b/\n",
       kDocumentText, "http://b/"},
      {"CR line ends, blanks around numbers",
       "StartHTML: {SH}\rEndHTML:{EH} \rStartFragment:{SF}\rEndFragment:{EF}\rStartSelection:{SF}\r"
       "EndSelection:{EF}\rSourceURL:http://c/\r",
       kDocumentText, "http://c/"},
      {"lines after the source URL are not read",
       "StartFragment:{SF}\r\nEndFragment:{EF}\r\nStartSelection:{SF}\r\nEndSelection:{EF}\r\nSourceURL:x\r\n"
       "StartHTML:{SH}\r\nEndHTML:{EH}\r\n",
       "", ""},
      {"document start not a number",
       "StartHTML:1x\r\nEndHTML:{EH}\r\nStartFragment:{SF}\r\nEndFragment:{EF}\r\nStartSelection:{SF}\r\n"
       "EndSelection:{EF}\r\nSourceURL:u\r\n",
       "", ""},
      {"negative document start",
       "StartHTML:-5\r\nEndHTML:{EH}\r\nStartFragment:{SF}\r\nEndFragment:{EF}\r\nStartSelection:{SF}\r\n"
       "EndSelection:{EF}\r\nSourceURL:u\r\n",
       "", ""},
      {"document end before its start",
       "StartHTML:{EH}\r\nEndHTML:{SH}\r\nStartFragment:{SF}\r\nEndFragment:{EF}\r\nStartSelection:{SF}\r\n"
       "EndSelection:{EF}\r\nSourceURL:u\r\n",
       "", ""},
      {"document end past the block",
       "StartHTML:{SH}\r\nEndHTML:99999999\r\nStartFragment:{SF}\r\nEndFragment:{EF}\r\nStartSelection:{SF}\r\n"
       "EndSelection:{EF}\r\nSourceURL:u\r\n",
       "", ""},
      {"selection reversed",
       "StartHTML:{SH}\r\nEndHTML:{EH}\r\nStartFragment:{SF}\r\nEndFragment:{EF}\r\nStartSelection:{EF}\r\n"
       "EndSelection:{SF}\r\nSourceURL:u\r\n",
       "", ""},
      {"fragment start past the block",
       "StartHTML:{SH}\r\nEndHTML:{EH}\r\nStartFragment:88888888\r\nEndFragment:{EF}\r\nStartSelection:{SF}\r\n"
       "EndSelection:{EF}\r\nSourceURL:u\r\n",
       "", ""},
      {"number too large for 32 bits",
       "StartHTML:4294967296\r\nEndHTML:{EH}\r\nStartFragment:{SF}\r\nEndFragment:{EF}\r\n", "", ""},
  };
  for (const Case& c : cases) {
    // The document is the same for each row, so only the header decides the result. In the last
    // row 4294967296 is 2 to the power of 32: cut to 32 bits it would become 0, a start inside the
    // block, so it must be refused and not wrapped.
    const TGlobalHandle block = Block(HtmlBlock(c.Header, kDocument));
    EXPECT_EQ(HtmlFormatToHtml(block), c.Html) << c.Name;
    EXPECT_EQ(HtmlFormatSourceURL(block), c.Url) << c.Name;
  }
}

TEST(HtmlClipFormat, TheByteAtTheEndIsLeftOutAndTheTextIsUtf8) {
  // Offsets written by hand: the header is 56 bytes long.
  const std::string header = "StartHTML:56\nEndHTML:60\nStartFragment:56\nEndFragment:60\n";
  // The offsets are fixed text, so any change to a header line moves the document. Stopping here
  // keeps the checks below from failing for a misleading reason.
  ASSERT_EQ(header.size(), 56u);
  // Bytes 56 to 59 are the document; byte 60, the "e", is the first one left out.
  EXPECT_EQ(HtmlFormatToHtml(Block(header + "abcdef")), "abcd");
  // The document may end with the block.
  EXPECT_EQ(HtmlFormatToHtml(Block(header + "abcd")), "abcd");

  // Malformed UTF-8 is replaced; a NUL inside the document ends its text.
  const std::string document = std::string("<p>\xC3(</p>\0tail", 13);
  // The end is 56 + 13 = 69, two digits like the other offsets, so this header is 56 bytes long
  // too. A document of 44 bytes or more would need three digits and break that. The fragment from
  // 56 to 56 is empty, which is allowed.
  const std::string blockText = "StartHTML:56\nEndHTML:" + std::to_string(56 + document.size()) +
                                "\nStartFragment:56\nEndFragment:56\n";
  ASSERT_EQ(blockText.size(), 56u);
  // 0xC3 announces a second byte, but "(" cannot be one: only 0xC3 is replaced and the bracket
  // stays.
  EXPECT_EQ(HtmlFormatToHtml(Block(blockText + document)), "<p>\xEF\xBF\xBD(</p>");
  EXPECT_EQ(HtmlFormatToHtml(nullptr), "");
  EXPECT_EQ(HtmlFormatSourceURL(nullptr), "");
}

TEST(HtmlClipFormat, MadeBlocksReadBack) {
  const std::string html = "<p>Überschrift &amp; <a href=\"x\">link</a></p>";
  // The line break in the URL would end its header line early and leave "path" as a line of its
  // own. The maker takes out both characters, so the two parts join.
  const TGlobalHandle block = Block(MakeHtmlFormat(html, "https://example.org/\r\npath"));
  EXPECT_EQ(HtmlFormatToHtml(block), html);
  EXPECT_EQ(HtmlFormatSourceURL(block), "https://example.org/path");
  const TGlobalHandle noUrl = Block(MakeHtmlFormat(html, ""));
  EXPECT_EQ(HtmlFormatToHtml(noUrl), html);
  EXPECT_EQ(HtmlFormatSourceURL(noUrl), "");
  // An empty URL writes no line at all, not a line with an empty value.
  EXPECT_EQ(MakeHtmlFormat("<i>x</i>", "").find("SourceURL"), std::string::npos);
}

TEST(MailSubjectFileName, SubjectLineCases) {
  // An empty FileName means that no subject line was found, while a line with nothing usable gives
  // "unknown_subject.eml". The key is matched with its case. Slashes, backslashes and control
  // characters become underscores and pairs of dots vanish: "../../x" loses both pairs, leaving
  // "//x", which turns into "__x". The colon in "Re:" and letters beyond ASCII are kept. The DEL
  // literal is split because the "e" after it would otherwise be read as a third hex digit.
  struct Case {
    std::string Message;
    std::string FileName;
  } cases[] = {
      {"From: a@example.org\r\nSubject: Re: minutes\r\n\r\nbody", "Re: minutes.eml"},
      {"Subject: \r\nFrom: a", "unknown_subject.eml"},
      {"Subject: ", "unknown_subject.eml"},
      {"From: a\r\n\r\nno subject here", ""},
      {"subject: lower case\r\n", ""},
      {"Subject: to the end", "to the end.eml"},
      {"Subject: first\nSubject: second\n", "first.eml"},
      {std::string("Subject: cut\0 after the nul", 27), "cut.eml"},
      {"Subject: ../../x\r\n", "__x.eml"},
      {"Subject: a/b\\c\td\x7F" "e\r\n", "a_b_c_d_e.eml"},
      {"Subject: ...hidden\r\n", "hidden.eml"},
      {"Subject: ..\r\n", "unknown_subject.eml"},
      {"Subject: v1..2 «ok»\r\n", "v12 «ok».eml"},
  };
  for (const Case& c : cases) EXPECT_EQ(MailSubjectFileName(Block(c.Message)), c.FileName) << c.Message;
  EXPECT_EQ(MailSubjectFileName(nullptr), "");
}

TEST(MailSubjectFileName, LongSubjectsAreCutOnACharacterBorder) {
  const std::string ascii(1000, 'a');
  // The limit of 200 applies to the subject; ".eml" comes on top, so the extension survives the
  // cut.
  EXPECT_EQ(MailSubjectFileName(Block("Subject: " + ascii + "\r\n")), std::string(200, 'a') + ".eml");

  std::string letters = "a";  // then 2-byte letters: byte 200 falls inside one
  while (letters.size() < 1000) letters += "é";
  const std::string name = MailSubjectFileName(Block("Subject: " + letters));
  // After the "a" at byte 0 each letter starts at an odd position, the last one before the limit
  // at 199. Taking 200 bytes would keep half of it, so the cut falls back to 199: 1 + 99 letters
  // of 2 bytes.
  ASSERT_EQ(name.size(), 199u + 4);
  EXPECT_EQ(name.substr(0, 199), letters.substr(0, 199));
  EXPECT_EQ(name.substr(199), ".eml");
}
