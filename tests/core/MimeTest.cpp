/*
 * Checks the encodings a mail message is built from, and the MD5 functions behind the CRAM-MD5
 * login answer. A codec joins a TMemoryStream and a TMailLines: Encode reads the stream and fills
 * the lines, Decode goes the other way. The helper Encode runs one codec over a string and returns
 * its lines, which most layout tests compare in full. Digest functions return raw bytes, so their
 * results pass through HexText before they are compared with the RFC values.
 */
#include "core/Mime.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

std::string Letters(size_t n, char c = 'A') { return std::string(n, c); }

// Binary test data: 3, 10, 17 and so on, modulo 256. As 7 is odd, 256 bytes in a row contain each
// byte value once, zero and the values above 127 included.
std::string Bytes(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 7 + 3);
  return s;
}

// Checks with EXPECT and not ASSERT, because a gtest ASSERT returns without a value and so can't
// stand in a function that returns the lines.
template <class Codec>
TMailLines Encode(const std::string& source) {
  TMemoryStream stream(source);
  TMailLines lines;
  Codec codec(stream, lines);
  EXPECT_TRUE(codec.Encode());
  return lines;
}

}  // namespace

// Base64 line layout: 57 bytes a line, "=" padding, the empty last line.
TEST(MailEncBase64, LineLayout) {
  struct Case {
    size_t Size;
    std::vector<size_t> LineLengths;
    size_t Padding;  // "=" at the end of the last non-empty line
  };
  // 57 bytes are 19 groups of 3 and give 76 characters. 200 bytes are three such lines and 29
  // bytes, which need 10 groups: 40 characters, one of them padding. When the size is a multiple
  // of 57, 0 included, an empty line comes last.
  const Case cases[] = {
      {0, {0}, 0},        {1, {4}, 2},         {2, {4}, 1},          {3, {4}, 0},
      {57, {76, 0}, 0},   {58, {76, 4}, 2},    {114, {76, 76, 0}, 0}, {200, {76, 76, 76, 40}, 1},
  };
  for (const Case& c : cases) {
    const TMailLines lines = Encode<TBase64>(Bytes(c.Size));
    std::vector<size_t> lengths;
    for (const auto& line : lines) lengths.push_back(line.size());
    EXPECT_EQ(lengths, c.LineLengths) << c.Size;
    std::string last;
    for (const auto& line : lines)
      if (!line.empty()) last = line;
    // For size 0 there is no non-empty line and find_last_not_of returns npos; the unsigned
    // arithmetic then wraps round to 0, the padding expected there.
    EXPECT_EQ(last.size() - last.find_last_not_of('=') - 1, c.Padding) << c.Size;
  }
  EXPECT_EQ(Encode<TBase64>("ABC"), TMailLines{"QUJD"});
}

TEST(MailEncBase64, DecodeRoundTripAndRefusal) {
  TMemoryStream decoded;
  TMailLines lines{"QUJD"};
  TBase64 decoder(decoded, lines);
  ASSERT_TRUE(decoder.Decode());
  EXPECT_EQ(decoded.Data(), "ABC");

  // 1000 bytes are 17 full lines and 31 bytes, so the round trip covers both full lines and a
  // short one with two padding characters.
  const std::string source = Bytes(1000);
  TMailLines encoded = Encode<TBase64>(source);
  TMemoryStream back;
  TBase64 roundTrip(back, encoded);
  ASSERT_TRUE(roundTrip.Decode());
  EXPECT_EQ(back.Data(), source);

  // A character outside the alphabet stops decoding; what came before it stays.
  TMemoryStream partial;
  TMailLines bad{"QUJD", "QU*D"};
  TBase64 refusing(partial, bad);
  EXPECT_FALSE(refusing.Decode());
  EXPECT_EQ(refusing.ErrorText(), "Invalid character in the input file");
  // Compares just the first three bytes, so the test leaves open whether the refused line adds
  // anything after them.
  EXPECT_EQ(partial.Data().substr(0, 3), "ABC");
}

// The string functions work without lines: 300 bytes become 400 characters in one piece. The row
// with zero bytes gives its length of 7 explicitly, because a string built from the bare literal
// would end at the first zero.
TEST(MailEncBase64, TextForms) {
  struct Case {
    std::string Bytes, Text;
  };
  const Case cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"},
                        {std::string("\0tim\0pw", 7), "AHRpbQBwdw=="}};
  for (const Case& c : cases) {
    EXPECT_EQ(Base64EncodeText(c.Bytes), c.Text);
    std::string back;
    ASSERT_TRUE(Base64DecodeText(c.Text, back)) << c.Text;
    EXPECT_EQ(back, c.Bytes);
  }
  // A long text stays on one line.
  EXPECT_EQ(Base64EncodeText(Bytes(300)).size(), 400u);
  std::string out;
  // A blank inside the text is refused, not skipped.
  EXPECT_FALSE(Base64DecodeText("Zm9v YmFy", out));
}

// Progress is reported at multiples of 10 and once more with 100; an abort
// between lines leaves no lines.
TEST(MailEncBase64, ProgressAndAbort) {
  // 20 lines of input make each line worth 5 percent, so the multiples of 10 are all reached
  // exactly.
  TMemoryStream stream(Bytes(57 * 20));
  TMailLines lines;
  TBase64 codec(stream, lines);
  std::vector<int> seen;
  int starts = 0, ends = 0;
  codec.OnStart = [&](TMailCodec&) { ++starts; };
  codec.OnEnd = [&](TMailCodec&) { ++ends; };
  codec.OnProgress = [&](TMailCodec& c) { seen.push_back(c.Percent()); };
  ASSERT_TRUE(codec.Encode());
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(ends, 1);
  // A set, because a percentage may be reported more than once.
  std::set<int> multiples(seen.begin(), seen.end());
  for (int p = 10; p <= 100; p += 10) EXPECT_TRUE(multiples.count(p)) << p;
  for (int p : seen) EXPECT_EQ(p % 10, 0);
  EXPECT_EQ(seen.back(), 100);

  TMemoryStream big(Bytes(57 * 100));
  TMailLines aborted;
  TBase64 stopping(big, aborted);
  stopping.OnProgress = [](TMailCodec& c) {
    if (c.Percent() >= 30) c.Aborted = true;
  };
  // An abort is not an error: Encode still returns true, and the caller sees it from the empty
  // lines. The position short of the end shows that reading really stopped.
  ASSERT_TRUE(stopping.Encode());
  EXPECT_TRUE(aborted.empty());
  EXPECT_LT(big.Position(), big.Size());
}

TEST(MailEncQuotedPrintable, ParagraphCutting) {
  // The blank is the 60th character. The cut falls before it, so the first line has 59 letters and
  // "=", and the blank opens the next line.
  std::string blankAt60 = Letters(100, 'b');
  blankAt60[59] = ' ';
  std::string blanks = Letters(70, 'c');
  blanks[10] = ' ';
  blanks[40] = ' ';
  struct Case {
    const char* Name;
    std::string Source;
    TMailLines Lines;
  };
  // A line is cut once 65 characters are there, at the last blank among them or else after the
  // 65th. So 65 letters leave an empty line behind the "=", while 64 stay uncut. An empty
  // paragraph survives between CR LF pairs but not between two bare LFs, and a break at the very
  // end adds no line.
  const Case cases[] = {
      {"100 letters", Letters(100), {Letters(65) + "=", Letters(35)}},
      {"blank at 60", blankAt60, {Letters(59, 'b') + "=", " " + Letters(40, 'b')}},
      {"last blank of the window", blanks, {Letters(10, 'c') + " " + Letters(29, 'c') + "=", " " + Letters(29, 'c')}},
      {"exactly 65", Letters(65), {Letters(65) + "=", ""}},
      {"64 stay whole", Letters(64), {Letters(64)}},
      {"escapes", "a=b\tc", {"a=3Db=09c"}},
      {"latin-1 letter", "caf\xE9", {"caf=E9"}},
      {"paragraphs", "one\r\ntwo\nthree", {"one", "two", "three"}},
      {"empty paragraph", "one\r\n\r\nthree\r\n", {"one", "", "three"}},
      {"double LF is one break", "one\n\nthree", {"one", "three"}},
      {"empty stream", "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Encode<TQuotedPrintable>(c.Source), c.Lines) << c.Name;
}

TEST(MailEncQuotedPrintable, ParagraphLimit) {
  TMailLines lines;
  // Letters without blanks are cut after every 65, so 379 lines mean 378 full ones and a rest of 0
  // to 64 letters. The limit itself is still accepted; one byte more is refused below.
  EXPECT_EQ(Encode<TQuotedPrintable>(Letters(TQuotedPrintable::kMaxParagraph)).size(), 379u);
  TMemoryStream stream(Letters(TQuotedPrintable::kMaxParagraph + 1));
  TQuotedPrintable codec(stream, lines);
  EXPECT_FALSE(codec.Encode());
  EXPECT_EQ(codec.ErrorText(), "Paragraph is too large");
  EXPECT_EQ(codec.ErrorClass(), "EMIMEError");
}

TEST(MailEncUUCode, LineLayout) {
  // A line starts with the character for 32 plus its byte count: 45 gives 77, "M". The 45 bytes
  // then take 60 characters, 61 in all, without the extra character of short lines.
  const TMailLines full = Encode<TUUCode>(Bytes(45));
  ASSERT_EQ(full.size(), 2u);
  EXPECT_EQ(full[0][0], 'M');
  EXPECT_EQ(full[0].size(), 61u);
  EXPECT_EQ(full[1], "``");  // the line for 0 bytes
  // The classic example, with the one character the short-line length adds.
  EXPECT_EQ(Encode<TUUCode>("Cat"), TMailLines{"#0V%T`"});
  EXPECT_EQ(Encode<TUUCode>("A"), TMailLines{"!00"});
  // The second line holds 5 bytes: the length character, 20 / 3 = 6 in whole numbers, and one
  // more, so 8 characters.
  EXPECT_EQ(Encode<TUUCode>(Bytes(50)).back().size(), 1u + 4 * 5 / 3 + 1);
}

// Digits are lower case and a small byte keeps its leading zero. The CRAM-MD5 answer is built on
// this form.
TEST(MailEncHex, HexText) {
  EXPECT_EQ(HexText(std::string("\x0a\xff", 2)), "0aff");
  EXPECT_EQ(HexText(""), "");
}

TEST(MailEncMime, ContentTypeAndBoundary) {
  EXPECT_EQ(MimeContentType("/tmp/picture.png"), "image/png");
  EXPECT_EQ(MimeContentType("notes.txt"), "text/plain");
  // An extension without a known type falls back to the general binary type, so the caller gets a
  // usable type for this file too.
  EXPECT_EQ(MimeContentType("blob.cv-unknown-ext"), "application/octet-stream");
  const std::string boundary = MakeBoundary();
  EXPECT_EQ(boundary.size(), 8u);
  // Finding no character outside the digits means that the boundary is purely decimal.
  EXPECT_EQ(boundary.find_first_not_of("0123456789"), std::string::npos);
}

// RFC 1321's test suite.
TEST(Md5Digest, Rfc1321Vectors) {
  struct Case {
    std::string Text, Hex;
  };
  const Case cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HexText(MD5Text(c.Text)), c.Hex) << c.Text;
    // The same digest fed in pieces that cross the 64-byte blocks.
    TMD5Context context;
    MD5Init(context);
    // 7 does not divide 64, so in the 80-byte text the piece with bytes 63 to 69 spans two blocks.
    // The empty text gets no MD5Update at all, just MD5Init and MD5Final.
    for (size_t i = 0; i < c.Text.size(); i += 7) MD5Update(context, std::string_view(c.Text).substr(i, 7));
    EXPECT_EQ(HexText(MD5Final(context)), c.Hex) << c.Text;
  }
}

// RFC 2202's HMAC-MD5 test cases.
TEST(Md5Hmac, Rfc2202Vectors) {
  struct Case {
    std::string Key, Data, Hex;
  };
  const Case cases[] = {
      {std::string(16, '\x0b'), "Hi There", "9294727a3638bb1c13f48ef8158bfc9d"},
      {"Jefe", "what do ya want for nothing?", "750c783e6ab0b503eaa86e310a5db738"},
      {std::string(16, '\xaa'), std::string(50, '\xdd'), "56be34521d144c88dbb8c733f0e8b3f6"},
      {"\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19",
       std::string(50, '\xcd'), "697eaf0aca3a3aea3a75164746ffaa79"},
      {std::string(16, '\x0c'), "Test With Truncation", "56461ef2342edc00f9bab995690efd4c"},
      {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},
      {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
       "6f630fad67cda0ee1fb1f562db3aa53e"},
  };
  // HMACMD5 takes the data first and the key second, the reverse of the table's columns. The
  // 80-byte keys are longer than the 64-byte block and so must be hashed before use.
  for (const Case& c : cases) EXPECT_EQ(HexText(HMACMD5(c.Data, c.Key)), c.Hex) << c.Data;
}

// RFC 2195's example exchange.
TEST(Md5CramMd5, Rfc2195Example) {
  std::string challenge;
  ASSERT_TRUE(Base64DecodeText("PDE4OTYuNjk3MTcwOTUyQHBvc3RvZmZpY2UucmVzdG9uLm1jaS5uZXQ+", challenge));
  EXPECT_EQ(challenge, "<1896.697170952@postoffice.reston.mci.net>");
  // The answer is the user name, a blank and the hex digest. The HMAC is keyed with the password
  // and runs over the decoded challenge, angle brackets included.
  const std::string answer = "tim " + HexText(HMACMD5(challenge, "tanstaaftanstaaf"));
  EXPECT_EQ(answer, "tim b913a602c7eda7a495b4e6e7334d3890");
  EXPECT_EQ(Base64EncodeText(answer), "dGltIGI5MTNhNjAyYzdlZGE3YTQ5NWI0ZTZlNzMzNGQzODkw");
}
