// Which kind of data a drop or a paste into a document editor takes when
// another program offers several.
#include <gtest/gtest.h>

#include <QImage>
#include <QMimeData>
#include <QUrl>

#include <functional>

#include "browser/viewer/DocDropKinds.h"

namespace {

// One row of the table: `fill` puts the formats on offer into an empty QMimeData, and `drop` and
// `paste` are the kinds expected from the same data.
struct TOffer {
  const char* what;
  std::function<void(QMimeData&)> fill;
  int drop;
  int paste;
};

}  // namespace

// The two orders differ where a row expects two kinds: with HTML and RTF together a drop takes the
// HTML and a paste the RTF, and with a picture and text a drop takes the text and a paste the
// picture.
TEST(DocDropKinds, DropAndPasteEachTakeTheFirstKindInTheirOwnOrder) {
  const QUrl file = QUrl::fromLocalFile("/tmp/a.txt");
  QImage image(2, 2, QImage::Format_RGB32);
  const std::vector<TOffer> offers = {
      {"nothing", [](QMimeData&) {}, dkNone, dkNone},
      {"text", [](QMimeData& m) { m.setText("t"); }, dkText, dkText},
      {"HTML and text", [](QMimeData& m) { m.setHtml("<b>h</b>"); m.setText("t"); }, dkHtml, dkHtml},
      {"HTML and RTF", [](QMimeData& m) { m.setHtml("<b>h</b>"); m.setData("text/rtf", "{\\rtf1 r}"); }, dkHtml, dkRtf},
      {"application/rtf", [](QMimeData& m) { m.setData("application/rtf", "{\\rtf1 r}"); }, dkRtf, dkRtf},
      {"a local file and text", [&](QMimeData& m) { m.setUrls({file}); m.setText("t"); }, dkFiles, dkFiles},
      {"a web address only", [](QMimeData& m) { m.setUrls({QUrl("http://127.0.0.1/x")}); }, dkText, dkText},
      {"a picture and text", [&](QMimeData& m) { m.setImageData(image); m.setText("t"); }, dkText, dkBitmap},
      {"a picture", [&](QMimeData& m) { m.setImageData(image); }, dkBitmap, dkBitmap},
  };
  for (const TOffer& offer : offers) {
    // A new object for each row, because formats set on a QMimeData add up and an earlier row's
    // would join the next.
    QMimeData mime;
    offer.fill(mime);
    EXPECT_EQ(DocDropKindOf(mime), offer.drop) << offer.what;
    EXPECT_EQ(DocPasteKindOf(mime), offer.paste) << offer.what;
  }
}

TEST(DocDropKinds, OnlyLocalFilesOfAListAreDropped) {
  QMimeData mime;
  // The web address in the middle is left out, the order of the others stays, and the space comes
  // back as a space, not as %20.
  mime.setUrls({QUrl::fromLocalFile("/tmp/a b.txt"), QUrl("http://127.0.0.1/x"), QUrl::fromLocalFile("/tmp/c.rtf")});
  EXPECT_EQ(DroppedLocalFiles(mime), (std::vector<std::string>{"/tmp/a b.txt", "/tmp/c.rtf"}));
  mime.setData("text/richtext", "{\\rtf1 r}");
  EXPECT_EQ(MimeRtf(mime), "{\\rtf1 r}");
}
