// The program's own data object: offered formats, rendering and the drag.
#include <gtest/gtest.h>

#include <QDrag>
#include <QMimeData>

#include <memory>

#include "ui/dragdrop/DragSource.h"

// Exercises the source side of a drag: formats are offered with AddFormat, asked about with
// QueryGetData, rendered with GetData and finally packed into a QDrag. The offers kept by the
// source drive all of these, so their order and their limit of ten show up in the enumerator.
// Being offered is not enough to be delivered: an HTML offer passes the query but renders nothing,
// and so is missing from the drag's MIME data as well.
TEST(TSourceManager, OffersAtMostTenFormatsInOrder) {
  TSourceManager source;
  for (uint16_t f = 0; f < 10; ++f) EXPECT_TRUE(source.AddFormat("t", MakeFormatEtc(0xD000 + f)));
  EXPECT_FALSE(source.AddFormat("eleventh", MakeFormatEtc(CF_TEXT)));
  EXPECT_EQ(source.Count(), 10u);
  std::unique_ptr<TEnumFormatEtc> e;
  ASSERT_EQ(source.EnumFormatEtc(DATADIR_GET, e), S_OK);
  std::vector<TFormatEtc> offered;
  EXPECT_EQ(e->Next(10, offered), S_OK);
  EXPECT_EQ(offered.front().Format, 0xD000);
  EXPECT_EQ(offered.back().Format, 0xD009);
  EXPECT_EQ(source.EnumFormatEtc(DATADIR_SET, e), E_NOTIMPL);
  EXPECT_EQ(source.EnumFormatEtc(0, e), E_INVALIDARG);
  source.ClearFormats();
  EXPECT_EQ(source.Count(), 0u);
  EXPECT_TRUE(source.AddFormat("again", MakeFormatEtc(CF_TEXT)));
}

TEST(TSourceManager, TextAndFileContentsRenderWithTheirNul) {
  TSourceManager source;
  const uint16_t contents = ClipFormats().FileContents;
  source.AddFormat("Grüße", MakeFormatEtc(CF_TEXT));
  source.AddFormat("file body", MakeFormatEtc(contents));
  source.AddFormat("<b>not rendered</b>", MakeFormatEtc(ClipFormats().Html));

  TStgMedium medium;
  ASSERT_EQ(source.GetData(MakeFormatEtc(CF_TEXT), medium), S_OK);
  EXPECT_EQ(medium.Tymed, TYMED_HGLOBAL);
  // In UTF-8 the ü and the ß take two bytes each, so the five letters make 7 bytes and the ending
  // NUL the eighth.
  EXPECT_EQ(*medium.Global, std::string("Grüße\0", 8));
  ASSERT_EQ(source.GetData(MakeFormatEtc(contents), medium), S_OK);
  EXPECT_EQ(*medium.Global, std::string("file body\0", 10));

  // Get and Query differ in the first row alone: the query looks at the offers, while GetData must
  // also be able to render. A request matches when its aspect is the offered one and its media
  // include global memory, so extra medium bits and index 0 against the offered -1 do no harm.
  struct Case {
    const char* Name;
    TFormatEtc Request;
    THResult Get, Query;
  } cases[] = {
      {"offered but not renderable", MakeFormatEtc(ClipFormats().Html), DV_E_FORMATETC, S_OK},
      {"not offered", MakeFormatEtc(CF_HDROP), DV_E_FORMATETC, E_FAIL},
      {"other aspect", {CF_TEXT, 4, -1, TYMED_HGLOBAL}, DV_E_FORMATETC, E_FAIL},
      {"no global memory allowed", {CF_TEXT, DVASPECT_CONTENT, -1, 4}, DV_E_FORMATETC, E_FAIL},
      {"any index, several media", {CF_TEXT, DVASPECT_CONTENT, 0, TYMED_HGLOBAL | 4}, S_OK, S_OK},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(source.GetData(c.Request, medium), c.Get) << c.Name;
    EXPECT_EQ(source.QueryGetData(c.Request), c.Query) << c.Name;
  }

  TFormatEtc canonical;
  EXPECT_EQ(source.GetCanonicalFormatEtc(MakeFormatEtc(CF_TEXT), canonical), DATA_S_SAMEFORMATETC);
  EXPECT_EQ(source.GetDataHere(MakeFormatEtc(CF_TEXT), medium), E_NOTIMPL);
  EXPECT_EQ(source.SetData(MakeFormatEtc(CF_TEXT), medium), E_NOTIMPL);
}

TEST(TSourceManager, DragStateAnswers) {
  EXPECT_EQ(TSourceManager::QueryContinueDrag(true, Qt::LeftButton), DRAGDROP_S_CANCEL);
  // Only the held left button keeps the drag going; the right button alone counts as a release and
  // drops.
  EXPECT_EQ(TSourceManager::QueryContinueDrag(false, Qt::LeftButton), S_OK);
  EXPECT_EQ(TSourceManager::QueryContinueDrag(false, Qt::RightButton), DRAGDROP_S_DROP);
  EXPECT_EQ(TSourceManager::QueryContinueDrag(false, Qt::NoButton), DRAGDROP_S_DROP);
  EXPECT_EQ(TSourceManager::GiveFeedback(DROPEFFECT_COPY), DRAGDROP_S_USEDEFAULTCURSORS);
}

TEST(TSourceManager, TheDragCarriesWhatRenders) {
  TSourceManager source;
  source.AddFormat("plain", MakeFormatEtc(CF_TEXT));
  source.AddFormat("contents", MakeFormatEtc(ClipFormats().FileContents));
  source.AddFormat("<i>x</i>", MakeFormatEtc(ClipFormats().Html));  // renders nothing
  QObject owner;
  QDrag* drag = source.MakeDrag(&owner);
  ASSERT_TRUE(drag->mimeData());
  const QMimeData& mime = *drag->mimeData();
  EXPECT_EQ(mime.text(), "plain");
  // The private type keeps the NUL, 8 letters and one more byte, while text() above comes without
  // it.
  EXPECT_EQ(mime.data("application/x-corvallumen-filecontents"), QByteArray("contents\0", 9));
  EXPECT_FALSE(mime.hasHtml());
  EXPECT_EQ(mime.formats().size(), 2);
}
