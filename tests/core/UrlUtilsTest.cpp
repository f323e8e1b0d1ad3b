#include "core/UrlUtils.h"

#include <gtest/gtest.h>

TEST(UrlCrack, SplitsKnownSchemes) {
  struct Case {
    const char* url;
    int scheme;
    const char *host, *user, *password;
    int port;
    const char *path, *extra;
  } cases[] = {
      {"http://www.example.com/a/b.htm?x=1#top", usHttp, "www.example.com", "", "", 80, "/a/b.htm", "?x=1#top"},
      {"HTTPS://Host:8443", usHttps, "Host", "", "", 8443, "", ""},
      {"ftp://joe:secret@files.example.com:2121/pub/", usFtp, "files.example.com", "joe", "secret", 2121, "/pub/", ""},
      {"ftp://anon@files/", usFtp, "files", "anon", "", 21, "/", ""},
      {"file:///home/user/a%20b.htm", usFile, "", "", "", 0, "/home/user/a%20b.htm", ""},
      {"mailto:joe@example.com?subject=Hi", usMailto, "", "", "", 0, "joe@example.com", "?subject=Hi"},
      {"news:comp.lang.c", usNews, "", "", "", 0, "comp.lang.c", ""},
      {"javascript:void(0)", usJavascript, "", "", "", 0, "void(0)", ""},
      {"http://[::1]:5423/x", usHttp, "[::1]", "", "", 5423, "/x", ""},
      {"http://host:/x", usHttp, "host", "", "", 80, "/x", ""},
      {"gopher://g#frag", usGopher, "g", "", "", 70, "", "#frag"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    TURLParts parts;
    ASSERT_TRUE(CrackURL(c.url, parts));
    EXPECT_EQ(parts.SchemeNo, c.scheme);
    EXPECT_EQ(parts.Host, c.host);
    EXPECT_EQ(parts.User, c.user);
    EXPECT_EQ(parts.Password, c.password);
    EXPECT_EQ(parts.Port, c.port);
    EXPECT_EQ(parts.Path, c.path);
    EXPECT_EQ(parts.Extra, c.extra);
    EXPECT_EQ(URLSchemeOf(c.url), c.scheme);
  }
}

TEST(UrlCrack, RefusesOtherText) {
  for (const char* text : {"", "www.example.com", "Note: this is text", "about:blank", "qdlfile://x",
                           "http://host:99999/", "http://host:8o/", "http://[::1/", ":http", "c:\\dir\\file"}) {
    TURLParts parts;
    parts.Host = "stale";
    EXPECT_FALSE(CrackURL(text, parts)) << text;
    EXPECT_EQ(parts.Host, "") << text;
    EXPECT_EQ(URLSchemeOf(text), usNone) << text;
  }
}

TEST(UrlCrack, HostAndPath) {
  EXPECT_EQ(URLHostAndPath("http://joe:pw@example.com:81/a/b?c#d"), "example.com/a/b?c#d");
  EXPECT_EQ(URLHostAndPath("not a url"), "not a url");
}

TEST(UrlNormalise, Table) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"  http://Example.COM  ", "http://example.com/"},
      {"example.com", "http://example.com/"},
      {"localhost:8080", "http://localhost:8080/"},
      {"ftp.example.com", "ftp://ftp.example.com/"},
      {"http://example.com/a b/%41?q=1 2#f", "http://example.com/a%20b/A?q=1%202#f"},
      {"/home/user/a b.htm", "file:///home/user/a%20b.htm"},
      {"file:///home/user/x.htm", "file:///home/user/x.htm"},
      {"mailto:joe@example.com", "mailto:joe@example.com"},
      {"QDLFILE://Some Thing ", "QDLFILE://Some Thing"},  // the program's own scheme stays as it is
      {"http://exa mple.com/", "http://exa mple.com/"},  // does not parse: kept, not given a second scheme
      {"", ""},
      {"   ", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(NormaliseURL(c.in), c.out) << c.in;
}

TEST(UrlTitle, Table) {
  const std::string longFallback(60, 'x');
  struct Case {
    const char* url;
    std::string fallback;
    std::string title;
  } cases[] = {
      {"http://example.com/dir/page.htm", "Fallback", "page.htm"},
      {"http://example.com/dir/my%20page.htm#part", "", "my page.htm"},
      {"http://example.com/dir/sub/", "", "sub/"},  // a final "/" stays with the last part
      {"http://example.com/dir\\file.txt", "", "file.txt"},
      {"http://example.com/", "", "example.com"},
      {"http://example.com", "", "example.com"},
      {"http://example.com/", "Home page", "Home page"},
      {"http://example.com/", longFallback, std::string(50, 'x')},
      {"http://example.com/?q=1", "", "example.com"},
      {"mailto:joe@example.com", "", "joe@example.com"},
      {"not a url", "Title", "Title"},
      {"not a url", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(TitleFromURL(c.url, c.fallback), c.title) << c.url;
  // The fallback is cut by characters, not bytes.
  std::string accented;
  for (int i = 0; i < 60; ++i) accented += "\xc3\xa9";
  EXPECT_EQ(TitleFromURL("http://h/", accented), accented.substr(0, 100));
}

TEST(UrlTests, Predicates) {
  EXPECT_TRUE(IsFileURL("FILE:///x"));
  EXPECT_TRUE(IsFileURL("file://server/share"));
  EXPECT_FALSE(IsFileURL("file:/x"));
  EXPECT_FALSE(IsFileURL(" file:///x"));

  EXPECT_TRUE(IsBookmarkFile("/home/u/bookmarks.htm", ".htm"));
  EXPECT_TRUE(IsBookmarkFile("bookmark", ".htm"));
  EXPECT_FALSE(IsBookmarkFile("/home/u/Bookmarks.htm", ".htm"));
  EXPECT_FALSE(IsBookmarkFile("/home/bookmark/x.htm", ".htm"));
  EXPECT_FALSE(IsBookmarkFile("/home/u/bookmarks.html", ".html"));

  struct Case {
    const char* text;
    bool ip;
  } cases[] = {{"127.0.0.1", true}, {"255.255.255.255", true}, {"0.0.0.0", true},  {"256.1.1.1", false},
               {"1.2.3", false},    {"1.2.3.4.5", false},      {"1..2.3", false},  {"1.2.3.4 ", false},
               {"a.b.c.d", false},  {"", false},               {"1.2.3.0004", false}};
  for (const Case& c : cases) EXPECT_EQ(IsIPAddress(c.text), c.ip) << c.text;
}

TEST(UrlEncoding, EncodeTable) {
  struct Case {
    std::string in;
    const char* out;
  } cases[] = {
      {"a b/c", "a+b%2Fc"},
      {"AZaz09-_.*$(),", "AZaz09-_.*$(),"},
      {"!\"#%'<>[]\\^`{}|~&+;=?@", "%21%22%23%25%27%3C%3E%5B%5D%5C%5E%60%7B%7D%7C%7E%26%2B%3B%3D%3F%40"},
      {"\xc3\xa9\t\x7f", "%C3%A9%09%7F"},
      {"\"quoted text/\"", "\"quoted+text%2F\""},
      {"\"open only", "\"open+only"},
      {"\"", "\""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(URLEncode(c.in), c.out) << c.in;
}

TEST(UrlEncoding, DecodeAndRoundTrip) {
  std::string out;
  EXPECT_FALSE(URLDecode("a+b%2Fc%c3%A9%", out));  // a final "%" is a bad escape
  ASSERT_TRUE(URLDecode("a+b%2Fc%c3%A9", out));
  EXPECT_EQ(out, "a b/c\xc3\xa9");
  for (const char* bad : {"%", "%4", "%G1", "x%4g", "%%"}) {
    std::string kept = "kept";
    EXPECT_FALSE(URLDecode(bad, kept)) << bad;
    EXPECT_EQ(kept, "kept");
  }
  std::string all;
  for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
  ASSERT_TRUE(URLDecode(URLEncode(all), out));
  EXPECT_EQ(out, all);
}

TEST(UrlMailto, Parse) {
  TMailtoParts m;
  ASSERT_TRUE(ParseMailtoURL("mailto:joe%40example.com?SUBJECT=Hello+there&cc=a@b&Bcc=c@d&body=Line%0D%0A2&x=y&noequals",
                             m));
  EXPECT_EQ(m.Address, "joe@example.com");
  EXPECT_EQ(m.Subject, "Hello there");
  EXPECT_EQ(m.Cc, "a@b");
  EXPECT_EQ(m.Bcc, "c@d");
  EXPECT_EQ(m.Body, "Line\r\n2");

  ASSERT_TRUE(ParseMailtoURL("mailto:joe@example.com", m));
  EXPECT_EQ(m.Address, "joe@example.com");
  EXPECT_EQ(m.Subject, "");
  ASSERT_TRUE(ParseMailtoURL("mailto:", m));
  EXPECT_EQ(m.Address, "");
  EXPECT_FALSE(ParseMailtoURL("mailto:joe@example.com?subject=100%", m));
}
