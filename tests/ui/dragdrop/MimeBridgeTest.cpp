// Qt MIME data seen as clipboard formats, and blocks put back into MIME data.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QMimeData>
#include <QUrl>

#include <functional>
#include <memory>

#include "ui/dragdrop/HDropData.h"
#include "ui/dragdrop/HtmlClipFormat.h"
#include "ui/dragdrop/MailSubjectFileName.h"
#include "ui/dragdrop/MimeBridge.h"

namespace {

// Gives one format as plain bytes. A refused request comes back as "<failed>", so the caller's
// comparison reports it. The check is EXPECT because ASSERT cannot be used in a function that
// returns a value.
std::string Get(IDataObject& data, uint16_t format) {
  TStgMedium medium;
  if (data.GetData(MakeFormatEtc(format), medium) != S_OK) return "<failed>";
  EXPECT_EQ(medium.Tymed, TYMED_HGLOBAL);
  return *medium.Global;
}

// The text's UTF-16 units in the machine's byte order, two bytes each and with no terminator. The
// byte array copies them, so it outlives the QString.
QByteArray Utf16(const QString& text) {
  return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

}  // namespace

// The file format is offered ahead of the URL although the web address comes first. The file list
// skips that address, while the URL format takes it: 24 characters and a NUL make the 25 bytes.
TEST(MimeBridge, UriListGivesLocalFilesAndTheFirstUrl) {
  QMimeData mime;
  mime.setUrls({QUrl("https://example.org/page"), QUrl::fromLocalFile("/tmp/a b.txt"),
                QUrl::fromLocalFile("/tmp/c")});
  TMimeDataObject data(&mime);
  EXPECT_EQ(data.OfferedFormats(), (std::vector<uint16_t>{CF_HDROP, ClipFormats().Url}));
  std::vector<std::string> files;
  ASSERT_TRUE(DropFilesToList(MakeGlobal(Get(data, CF_HDROP)), files));
  EXPECT_EQ(files, (std::vector<std::string>{"/tmp/a b.txt", "/tmp/c"}));
  EXPECT_EQ(Get(data, ClipFormats().Url), std::string("https://example.org/page\0", 25));
}

TEST(MimeBridge, UrlsThatNameNoLocalFileAreNoFiles) {
  QMimeData mime;
  // A file URL that names another host counts as no local file here, so none of the three yields a
  // file list and only the URL format remains.
  mime.setUrls({QUrl("https://example.org/"), QUrl("ftp://host/file"), QUrl("file://otherhost/share/x")});
  TMimeDataObject data(&mime);
  EXPECT_EQ(data.OfferedFormats(), (std::vector<uint16_t>{ClipFormats().Url}));
  EXPECT_EQ(data.QueryGetData(MakeFormatEtc(CF_HDROP)), DV_E_FORMATETC);
  TStgMedium medium;
  EXPECT_NE(data.GetData(MakeFormatEtc(CF_HDROP), medium), S_OK);
  EXPECT_FALSE(medium.Global);
}

TEST(MimeBridge, HtmlTakesItsSourceFromTheMozillaUrl) {
  QMimeData mime;
  mime.setHtml("<b>Grüße</b>");
  // This type carries UTF-16 text, the address on one line and the title on the next. Only the
  // address is expected in the HTML source and the URL format.
  mime.setData("text/x-moz-url", Utf16("https://src.example/p\nThe title"));
  mime.setText("Grüße");
  TMimeDataObject data(&mime);
  const TClipFormats& f = ClipFormats();
  EXPECT_EQ(data.OfferedFormats(), (std::vector<uint16_t>{f.Html, f.Url, CF_TEXT}));
  const TGlobalHandle html = MakeGlobal(Get(data, f.Html));
  EXPECT_EQ(HtmlFormatToHtml(html), "<b>Grüße</b>");
  EXPECT_EQ(HtmlFormatSourceURL(html), "https://src.example/p");
  EXPECT_EQ(Get(data, f.Url), std::string("https://src.example/p\0", 22));
  // Lengths count UTF-8 bytes: ü and ß take two each, so the word is 7 bytes and its NUL makes 8.
  EXPECT_EQ(Get(data, CF_TEXT), std::string("Grüße\0", 8));
}

TEST(MimeBridge, MailAndPrivateTypes) {
  const TClipFormats& f = ClipFormats();
  EXPECT_EQ(PrivateMimeType(f.Bookmarks), "application/x-corvallumen-corvallumen-browser-bookmarks");
  EXPECT_EQ(PrivateMimeType(f.ShellIdList), "application/x-corvallumen-shell-idlist-array");
  QMimeData mime;
  mime.setData("message/rfc822", "Subject: Re: minutes\r\n\r\nbody");
  // The explicit length keeps the zero byte in the middle, where a plain literal would end.
  // Private data comes back byte for byte, with no NUL added.
  mime.setData("application/x-corvallumen-corvallumen-browser-bookmarks", QByteArray("\x01\x00\x02", 3));
  // A private name with no format behind it, and below it an image type whose bytes are no
  // picture, must both stay out of the offer.
  mime.setData("application/x-corvallumen-no-such-format", "x");
  mime.setData("image/png", "x");
  TMimeDataObject data(&mime);
  EXPECT_EQ(data.OfferedFormats(), (std::vector<uint16_t>{f.Rfc822, f.Bookmarks}));
  EXPECT_EQ(MailSubjectFileName(MakeGlobal(Get(data, f.Rfc822))), "Re: minutes.eml");
  EXPECT_EQ(Get(data, f.Bookmarks), std::string("\x01\x00\x02", 3));
}

TEST(MimeBridge, RefusesOtherAspectsMediaAndVanishedData) {
  auto mime = std::make_unique<QMimeData>();
  mime->setText("x");
  TMimeDataObject data(mime.get());
  TFormatEtc request = MakeFormatEtc(CF_TEXT);
  TStgMedium medium;
  request.Aspect = 4;
  EXPECT_EQ(data.GetData(request, medium), DV_E_FORMATETC);
  // The request is built afresh so that the medium alone is wrong this time, not the aspect left
  // from the check above.
  request = MakeFormatEtc(CF_TEXT);
  request.Tymed = 4;  // a stream only
  EXPECT_EQ(data.GetData(request, medium), DV_E_FORMATETC);
  std::unique_ptr<TEnumFormatEtc> enumerator;
  EXPECT_EQ(data.EnumFormatEtc(DATADIR_SET, enumerator), E_NOTIMPL);
  EXPECT_EQ(data.EnumFormatEtc(7, enumerator), E_INVALIDARG);

  // The data object must notice that its source is gone. It then offers nothing, yet enumeration
  // still succeeds with an empty list, so skipping one entry gives S_FALSE.
  mime.reset();
  EXPECT_TRUE(data.OfferedFormats().empty());
  EXPECT_NE(data.GetData(MakeFormatEtc(CF_TEXT), medium), S_OK);
  ASSERT_EQ(data.EnumFormatEtc(DATADIR_GET, enumerator), S_OK);
  EXPECT_EQ(enumerator->Skip(1), S_FALSE);
}

TEST(MimeBridge, BlocksGoBackIntoMimeDataAndReadTheSame) {
  const TClipFormats& f = ClipFormats();
  TFormatEtc ignored;
  // Literals with zero bytes need explicit lengths: "plain ü" is 8 bytes in UTF-8 plus a NUL, 9 in
  // all. The last block starts with a zero byte and would be empty without its length.
  const std::pair<uint16_t, std::string> blocks[] = {
      {CF_TEXT, std::string("plain ü\0", 9)},
      {CF_HDROP, MakeHDropData({"/x/1", "/y/zwei"}, ignored)},
      {f.Rfc822, std::string("Subject: s\r\n\r\nb\0", 16)},
      {f.Url, std::string("https://example.org/u\0", 22)},
      {f.ZtwUrls, std::string("\0\1raw", 5)},
  };
  for (const auto& [format, bytes] : blocks) {
    QMimeData mime;
    ASSERT_TRUE(PutFormatIntoMime(format, MakeGlobal(bytes), mime)) << format;
    TMimeDataObject data(&mime);
    EXPECT_EQ(Get(data, format), bytes) << format;
  }
  // HTML is checked by its fragment and not byte for byte, because the clipboard block wraps the
  // markup in a header.
  QMimeData html;
  ASSERT_TRUE(PutFormatIntoMime(f.Html, MakeGlobal(MakeHtmlFormat("<i>i</i>", "")), html));
  EXPECT_EQ(html.html(), "<i>i</i>");

  // One object takes all the refused blocks, so the final check shows that no refusal left
  // anything behind. Text holding only its terminator is refused too.
  QMimeData nothing;
  EXPECT_FALSE(PutFormatIntoMime(CF_HDROP, MakeGlobal("junk"), nothing));
  EXPECT_FALSE(PutFormatIntoMime(f.Html, MakeGlobal("junk"), nothing));
  EXPECT_FALSE(PutFormatIntoMime(CF_TEXT, MakeGlobal(std::string(1, '\0')), nothing));
  EXPECT_FALSE(PutFormatIntoMime(0x1234, MakeGlobal("x"), nothing));
  EXPECT_FALSE(PutFormatIntoMime(CF_TEXT, nullptr, nothing));
  EXPECT_TRUE(nothing.formats().isEmpty());
}

namespace {

QByteArray PictureBytes(const QImage& image, const char* format) {
  QBuffer file;
  return file.open(QIODevice::WriteOnly) && image.save(&file, format) ? file.data() : QByteArray();
}

// One odd pixel in the bottom right corner: a flip in either direction would move it and fail the
// comparison, and its unequal channels would show a swap of red and blue.
QImage TwoColourPicture() {
  QImage image(3, 2, QImage::Format_RGB32);
  image.fill(Qt::white);
  image.setPixel(2, 1, qRgb(200, 10, 30));
  return image;
}

struct TMimeOffer {
  const char* what;
  std::function<void(QMimeData&)> fill;
  std::vector<uint16_t> offered;
  std::string rtf;  // what the RTF format gives, when offered
};

}  // namespace

TEST(MimeBridge, RtfAndPicturesAreOfferedUnderEachOfTheirNames) {
  const TClipFormats& f = ClipFormats();
  const QImage picture = TwoColourPicture();
  const QByteArray png = PictureBytes(picture, "PNG");
  // The picture cases capture the locals above by reference, so the table must not outlive them.
  // PNG bytes labelled as JPEG are still offered: the content decides, not the type's name.
  const std::vector<TMimeOffer> offers = {
      {"text/rtf", [](QMimeData& m) { m.setData("text/rtf", "{\\rtf1 a}"); }, {f.Rtf}, "{\\rtf1 a}"},
      {"application/rtf", [](QMimeData& m) { m.setData("application/rtf", "{\\rtf1 b}"); }, {f.Rtf}, "{\\rtf1 b}"},
      {"text/richtext", [](QMimeData& m) { m.setData("text/richtext", "{\\rtf1 c}"); }, {f.Rtf}, "{\\rtf1 c}"},
      {"an empty RTF type beside a full one",
       [](QMimeData& m) {
         // The empty type comes first, so the bridge has to pass over it and take the RTF from the
         // next name.
         m.setData("text/rtf", "");
         m.setData("application/rtf", "{\\rtf1 d}");
       },
       {f.Rtf},
       "{\\rtf1 d}"},
      {"only an empty RTF type", [](QMimeData& m) { m.setData("text/rtf", ""); }, {}, ""},
      {"HTML, RTF and text in the source's order",
       [](QMimeData& m) {
         m.setHtml("<b>h</b>");
         m.setData("text/rtf", "{\\rtf1 e}");
         m.setText("t");
       },
       {f.Html, f.Rtf, CF_TEXT},
       "{\\rtf1 e}"},
      {"Qt's image data", [&](QMimeData& m) { m.setImageData(picture); }, {CF_BITMAP}, ""},
      {"PNG bytes", [&](QMimeData& m) { m.setData("image/png", png); }, {CF_BITMAP}, ""},
      {"PNG bytes under another image type", [&](QMimeData& m) { m.setData("image/jpeg", png); }, {CF_BITMAP}, ""},
      {"a picture under two types", [&](QMimeData& m) {
         m.setData("image/png", png);
         m.setImageData(picture);
       },
       {CF_BITMAP}, ""},
      {"an image type holding no picture", [](QMimeData& m) { m.setData("image/bmp", "BMnot a picture"); }, {}, ""},
      {"a null image", [](QMimeData& m) { m.setImageData(QImage()); }, {}, ""},
  };
  for (const TMimeOffer& offer : offers) {
    QMimeData mime;
    offer.fill(mime);
    TMimeDataObject data(&mime);
    EXPECT_EQ(data.OfferedFormats(), offer.offered) << offer.what;
    // The RTF comes out with a NUL added that the MIME data did not hold.
    if (!offer.rtf.empty()) EXPECT_EQ(Get(data, f.Rtf), offer.rtf + '\0') << offer.what;
    // A picture comes as a BMP file showing the same pixels.
    if (data.QueryGetData(MakeFormatEtc(CF_BITMAP)) == S_OK) {
      const std::string bmp = Get(data, CF_BITMAP);
      ASSERT_EQ(bmp.substr(0, 2), "BM") << offer.what;
      const QImage back = QImage::fromData(QByteArray::fromStdString(bmp), "BMP");
      ASSERT_EQ(back.size(), picture.size()) << offer.what;
      EXPECT_EQ(back.pixel(2, 1), picture.pixel(2, 1)) << offer.what;
      EXPECT_EQ(back.pixel(0, 0), picture.pixel(0, 0)) << offer.what;
    }
    // This format is accepted on the way into MIME data, but it is not offered on the way out,
    // even where RTF is present.
    EXPECT_EQ(data.QueryGetData(MakeFormatEtc(f.RtfWithoutObjects)), DV_E_FORMATETC) << offer.what;
  }
}

TEST(MimeBridge, RtfAndBitmapBlocksGoIntoMimeData) {
  const TClipFormats& f = ClipFormats();
  // Both RTF formats go in as RTF under the two names programs look for.
  for (uint16_t format : {f.Rtf, f.RtfWithoutObjects}) {
    QMimeData mime;
    // The block is 9 characters and a NUL. The NUL is dropped on the way into the MIME data and
    // added again when the RTF is read back.
    ASSERT_TRUE(PutFormatIntoMime(format, MakeGlobal(std::string("{\\rtf1 r}\0", 10)), mime)) << format;
    EXPECT_EQ(mime.data("text/rtf"), "{\\rtf1 r}");
    EXPECT_EQ(mime.data("application/rtf"), "{\\rtf1 r}");
    TMimeDataObject data(&mime);
    EXPECT_EQ(Get(data, f.Rtf), std::string("{\\rtf1 r}\0", 10));
  }
  // A picture in any format Qt reads becomes image data; the bridge gives it back as BMP.
  const QImage picture = TwoColourPicture();
  for (const char* format : {"BMP", "PNG"}) {
    QMimeData mime;
    ASSERT_TRUE(PutFormatIntoMime(CF_BITMAP, MakeGlobal(PictureBytes(picture, format).toStdString()), mime)) << format;
    ASSERT_TRUE(mime.hasImage()) << format;
    TMimeDataObject data(&mime);
    const QImage back = QImage::fromData(QByteArray::fromStdString(Get(data, CF_BITMAP)), "BMP");
    EXPECT_EQ(back.pixel(2, 1), picture.pixel(2, 1)) << format;
  }
  // "BM junk" starts like a bitmap file but does not decode, so the signature alone is not enough.
  // Again one shared object collects whatever a refusal might leave.
  QMimeData nothing;
  EXPECT_FALSE(PutFormatIntoMime(CF_BITMAP, MakeGlobal("BM junk"), nothing));
  EXPECT_FALSE(PutFormatIntoMime(CF_BITMAP, MakeGlobal(""), nothing));
  EXPECT_FALSE(PutFormatIntoMime(f.Rtf, MakeGlobal(std::string(1, '\0')), nothing));
  EXPECT_TRUE(nothing.formats().isEmpty());
}
