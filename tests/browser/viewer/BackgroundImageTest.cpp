// The page's background image as an address: which schemes pass and how a
// relative attribute resolves against the page.
#include <gtest/gtest.h>

#include "browser/viewer/BackgroundImage.h"

TEST(BackgroundImage, OnlyRelativeAndWebOrFileImagesResolveAgainstThePage) {
  const std::string page = "http://127.0.0.1:8080/dir/page.html?q=1";
  const struct {
    const char* Attribute;
    const char* Page;
    const char* Expected;
  } cases[] = {
      {"", page.c_str(), ""},
      {"bg.gif", page.c_str(), "http://127.0.0.1:8080/dir/bg.gif"},
      {"../img/bg.gif", page.c_str(), "http://127.0.0.1:8080/img/bg.gif"},
      {"/root.png", page.c_str(), "http://127.0.0.1:8080/root.png"},
      {"  bg.gif  ", page.c_str(), "http://127.0.0.1:8080/dir/bg.gif"},
      {"HTTPS://127.0.0.1/x.png", page.c_str(), "https://127.0.0.1/x.png"},
      {"http://127.0.0.1/x.png", page.c_str(), "http://127.0.0.1/x.png"},
      {"file:///srv/bg.gif", page.c_str(), "file:///srv/bg.gif"},
      // Schemes other than http, https and file give nothing.
      {"javascript:alert(1)", page.c_str(), ""},
      {"JavaScript:void(0)", page.c_str(), ""},
      {"vbscript:x", page.c_str(), ""},
      {"mailto:ann@127.0.0.1", page.c_str(), ""},
      {"ftp://127.0.0.1/bg.gif", page.c_str(), ""},
      {"news:group", page.c_str(), ""},
      // A scheme the program does not know is not parsable and passes.
      {"data:image/gif;base64,R0lG", page.c_str(), "data:image/gif;base64,R0lG"},
      // Without the page's address there is nothing to resolve against.
      {"bg.gif", "", ""},
      {"file:///srv/bg.gif", "", ""},
      {"bg.gif", "file:///home/ann/page.html", "file:///home/ann/bg.gif"},
      // A relative attribute takes the page's scheme, which must pass too.
      {"bg.gif", "javascript:void(0)", ""},
      {"bg.gif", "ftp://127.0.0.1/dir/", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Attribute) + " on " + c.Page);
    EXPECT_EQ(BackgroundImageUrl(c.Attribute, c.Page), c.Expected);
  }
}
