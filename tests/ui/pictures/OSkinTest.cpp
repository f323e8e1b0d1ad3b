/*
 * Exercises skins, where a picture is tiled from the window's origin and shows through the
 * controls. SelectSkin reads a picture file and makes it the current skin, Skin() returns it, and
 * SetSkin(nullptr) takes it away; TSkinStyle is the Qt style installed along the way. The fixture
 * writes pictures to a temporary directory, TKindsForm puts many kinds of widget on one form, and
 * the tests grab widgets into images and compare pixels with the picture. The skin is shared by
 * the whole program, so the fixture drops it after each test.
 */
#include "ui/pictures/OSkin.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyleFactory>
#include <QTabWidget>
#include <QToolButton>
#include <functional>
#include <memory>

#include "core/ErrorRec.h"
#include "ui/controls/OwnerDrawTabBar.h"
#include "ui/forms/FBase.h"

namespace {

// Every pixel of the picture differs from its neighbours and from the greys
// of the plain style.
QRgb PicturePixel(int x, int y) { return qRgb(x * 2 + 10, y * 3, (x * 7 + y * 5) % 256); }

// Gives each test a fresh directory and a 100 x 80 picture. gtest builds a new fixture object per
// test, so fDir starts from its template again.
class SkinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(mkdtemp(fDir), nullptr);
    fPicture = QImage(100, 80, QImage::Format_RGB32);
    // Red is x * 2 + 10 and green is y * 3, at most 208 and 237 here, so neither wraps and a
    // colour names one position.
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 100; ++x) fPicture.setPixel(x, y, PicturePixel(x, y));
  }
  void TearDown() override {
    // Without this the next test would start with this one's picture.
    SetSkin(nullptr);
    std::system(("rm -rf '" + std::string(fDir) + "'").c_str());
  }
  std::string Save(const QImage& image, const char* name) {
    const std::string path = std::string(fDir) + "/" + name;
    EXPECT_TRUE(image.save(QString::fromStdString(path), "BMP"));
    return path;
  }
  // The picture's pixel that lands on point p of a window.
  QRgb Tiled(QPoint p) const { return fPicture.pixel(p.x() % 100, p.y() % 80); }

  char fDir[32] = "/tmp/cvskin-XXXXXX";
  QImage fPicture;
};

// RGB32 makes alpha equal everywhere, so pixels compare by colour alone.
QImage Grab(QWidget& w) { return w.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// One of every kind the skin knows about, on a window of its own.
struct TKindsForm {
  // Owns the widgets below, directly or through their parents; the raw pointers are valid as long
  // as the form lives.
  TBaseForm Form;
  QWidget* Panel;
  QLabel* Opaque;
  QLabel* Clear;
  QLineEdit* Edit;
  QGroupBox* Group;
  QCheckBox* Check;
  QRadioButton* Radio;
  QToolButton* Raised;
  QToolButton* Flat;
  QPushButton* IconButton;
  QPushButton* TextButton;
  QTabWidget* Tabs;
  QSpinBox* Spin;
  QComboBox* Combo;
  QListWidget* List;
  QScrollBar* Bar;
  TKindsForm() {
    Form.SetSizeable(true);
    Form.resize(420, 320);
    Panel = new QFrame(&Form);
    // The panel and the first label fill their own background; the label named Clear does not, so
    // what lies behind it shows.
    Panel->setAutoFillBackground(true);
    Panel->setGeometry(30, 50, 150, 90);
    Opaque = new QLabel("Hi", Panel);
    Opaque->setAutoFillBackground(true);
    Opaque->setGeometry(5, 5, 120, 20);
    Clear = new QLabel("Clear", Panel);
    Clear->setGeometry(5, 60, 120, 20);
    Edit = new QLineEdit(Panel);
    Edit->setGeometry(5, 30, 120, 24);
    Group = new QGroupBox("Group", &Form);
    Group->setGeometry(200, 10, 200, 100);
    Check = new QCheckBox("Check", Group);
    Check->setGeometry(10, 25, 120, 20);
    Radio = new QRadioButton("Radio", Group);
    Radio->setGeometry(10, 50, 120, 20);
    QPixmap glyph(12, 12);
    glyph.fill(Qt::blue);
    Raised = new QToolButton(&Form);
    Raised->setIcon(QIcon(glyph));
    Raised->setGeometry(10, 150, 40, 40);
    Flat = new QToolButton(&Form);
    // An auto-raise button has no face while the mouse is elsewhere.
    Flat->setAutoRaise(true);
    Flat->setIcon(QIcon(glyph));
    Flat->setGeometry(60, 150, 40, 40);
    // Has an icon, unlike TextButton; the two are expected to paint differently under a skin.
    IconButton = new QPushButton(QIcon(glyph), "OK", &Form);
    IconButton->setGeometry(110, 150, 90, 40);
    TextButton = new QPushButton("Cancel", &Form);
    TextButton->setGeometry(210, 150, 90, 40);
    Tabs = new QTabWidget(&Form);
    Tabs->addTab(new QWidget, "Page");
    Tabs->setGeometry(10, 200, 190, 110);
    Spin = new QSpinBox(&Form);
    Spin->setGeometry(210, 200, 80, 24);
    Combo = new QComboBox(&Form);
    Combo->addItem("Item");
    Combo->setGeometry(210, 230, 80, 24);
    List = new QListWidget(&Form);
    List->addItem("Row");
    List->setGeometry(300, 200, 100, 60);
    Bar = new QScrollBar(Qt::Horizontal, &Form);
    Bar->setGeometry(210, 280, 190, 16);
    // Shown after all children exist, because a child added to a visible parent stays hidden until
    // it is shown itself.
    Form.show();
  }
  QPoint At(QWidget* w, QPoint p) const { return w->mapTo(const_cast<TBaseForm*>(&Form), p); }
};

}  // namespace

TEST_F(SkinTest, ThePictureContinuesFromTheWindowOriginThroughPanelAndLabel) {
  ASSERT_TRUE(SelectSkin(Save(fPicture, "skin.bmp")));
  ASSERT_NE(Skin(), nullptr);
  EXPECT_EQ(Skin()->Bitmap().size(), QSize(100, 80));
  TKindsForm f;
  const QImage form = Grab(f.Form);
  EXPECT_EQ(form.pixel(30, 50), fPicture.pixel(30, 50));  // the panel's client point (0, 0)
  EXPECT_EQ(form.pixel(0, 0), fPicture.pixel(0, 0));
  EXPECT_EQ(form.pixel(250, 130), fPicture.pixel(50, 50));  // tiles repeat
  // The panel and the opaque label on their own show the same continuation.
  EXPECT_EQ(Grab(*f.Panel).pixel(0, 0), fPicture.pixel(30, 50));
  const QImage label = Grab(*f.Opaque);
  // The points lie clear of the text. The label starts at (35, 55) in the form, so its (100, 2) is
  // form point (135, 57) and shows picture pixel (35, 57).
  for (QPoint p : {QPoint(100, 2), QPoint(119, 19), QPoint(60, 0)})
    EXPECT_EQ(label.pixel(p), Tiled(f.At(f.Opaque, p))) << p.x() << "," << p.y();
  for (QPoint p : {QPoint(100, 2), QPoint(119, 19)}) {
    EXPECT_EQ(form.pixel(f.At(f.Opaque, p)), Tiled(f.At(f.Opaque, p)));
    EXPECT_EQ(form.pixel(f.At(f.Clear, p)), Tiled(f.At(f.Clear, p)));  // a clear label shows what lies behind
  }
  // The edit inside keeps its base colour.
  EXPECT_EQ(form.pixel(f.At(f.Edit, QPoint(110, 12))), f.Edit->palette().color(QPalette::Base).rgb());
}

TEST_F(SkinTest, SkinnedKindsShowThePictureNeverSkinnedKindsDoNot) {
  ASSERT_TRUE(SelectSkin(Save(fPicture, "skin.bmp")));
  TKindsForm f;
  const QImage form = Grab(f.Form);
  // Points are in the widget's own coordinates and must avoid text and glyphs, where the picture
  // would not show even on a skinned widget.
  struct Probe {
    const char* Name;
    QWidget* Widget;
    QPoint Point;
    bool Skinned;
  } probes[] = {
      {"group box inside", f.Group, QPoint(190, 90), true},
      {"group box caption line", f.Group, QPoint(195, 3), true},
      {"check box", f.Check, QPoint(110, 10), true},
      {"radio button", f.Radio, QPoint(110, 10), true},
      {"raised tool button face", f.Raised, QPoint(5, 20), true},
      {"icon push button face", f.IconButton, QPoint(5, 20), true},
      {"tab page", f.Tabs->widget(0), QPoint(20, 20), true},
      {"flat tool button", f.Flat, QPoint(5, 20), true},  // no face: the window shows through
      {"text push button face", f.TextButton, QPoint(5, 20), false},
      {"edit", f.Edit, QPoint(110, 12), false},
      {"spin box", f.Spin, QPoint(10, 12), false},
      {"combo box", f.Combo, QPoint(10, 12), false},
      {"list", f.List->viewport(), QPoint(80, 40), false},
      {"scroll bar", f.Bar, QPoint(95, 8), false},
  };
  for (const Probe& p : probes) {
    const QPoint at = f.At(p.Widget, p.Point);
    // Comparing the match with the flag tests both ways: an unskinned kind fails if it shows the
    // tile.
    EXPECT_EQ(form.pixel(at) == Tiled(at), p.Skinned) << p.Name;
  }
}

TEST_F(SkinTest, NeverSkinnedKindsPaintAlikeWithAndWithoutTheSkin) {
  TKindsForm f;
  // Installs the skin style without a picture, so both grabs go through the same style.
  SetSkin(nullptr);
  std::vector<QImage> plain;
  const std::vector<QWidget*> kinds = {f.Edit, f.Spin, f.Combo, f.List, f.Bar};
  for (QWidget* w : kinds) plain.push_back(Grab(*w));
  ASSERT_TRUE(SelectSkin(Save(fPicture, "skin.bmp")));
  for (size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(Grab(*kinds[i]), plain[i]) << kinds[i]->metaObject()->className();
}

TEST_F(SkinTest, WithoutASkinEveryKindPaintsAsThePlainStyle) {
  // Replaces a skin style that an earlier test may have left installed, so the reference is true
  // Fusion.
  QApplication::setStyle(QStyleFactory::create("Fusion"));
  QImage plain;
  {
    TKindsForm f;
    plain = Grab(f.Form);
  }
  SetSkin(nullptr);  // installs the skin style, without a picture
  ASSERT_NE(qobject_cast<TSkinStyle*>(QApplication::style()), nullptr);
  TKindsForm f;
  EXPECT_EQ(Grab(f.Form), plain);
}

TEST_F(SkinTest, IndexedPicturesKeepTheirColoursAndIgnoreTheirResolution) {
  for (int colours : {16, 256}) {
    SCOPED_TRACE(colours);
    QImage indexed(32, 8, QImage::Format_Indexed8);
    QList<QRgb> table;
    for (int i = 0; i < colours; ++i) table.append(qRgb(i * 37 % 256, 255 - i, i * 11 % 256));
    indexed.setColorTable(table);
    // With 256 colours each index occurs once in the 32 x 8 picture; with 16 each row runs through
    // the table twice.
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 32; ++x) indexed.setPixel(x, y, (x + y * 32) % colours);
    indexed.setDotsPerMeterX(11811);  // 300 dpi, which must not change the size
    indexed.setDotsPerMeterY(11811);
    const std::string path = Save(indexed, "indexed.bmp");
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Byte 28 of a BMP file is the low byte of its bit count; this makes sure that both depths
    // really get written.
    EXPECT_EQ(static_cast<unsigned char>(file.readAll().at(28)), colours == 16 ? 4 : 8);  // bits per pixel

    ASSERT_TRUE(SelectSkin(path));
    EXPECT_EQ(Skin()->Bitmap().size(), QSize(32, 8));
    QWidget window;
    window.resize(70, 20);
    window.show();
    const QImage shown = Grab(window);
    // The window is larger than the tile: (40, 2) wraps to (8, 2), which is index 72, or 8 with 16
    // colours.
    for (QPoint p : {QPoint(0, 0), QPoint(5, 3), QPoint(31, 7), QPoint(40, 2), QPoint(66, 17)})
      EXPECT_EQ(shown.pixel(p), table[(p.x() % 32 + (p.y() % 8) * 32) % colours]) << p.x() << "," << p.y();
  }
}

TEST_F(SkinTest, UnreadablePicturesLeaveNoSkin) {
  const std::string garbage = std::string(fDir) + "/garbage.bmp";
  std::system(("printf 'BM this is no picture' > '" + garbage + "'").c_str());
  // A header that asks for 30000 x 30000 pixels of 32 bits.
  const std::string huge = std::string(fDir) + "/huge.bmp";
  {
    // 14 bytes of file header, 40 of info header and 16 of pixels, where the sizes below would
    // need 3.6 billion bytes.
    QByteArray bytes(54 + 16, '\0');
    auto put32 = [&](int at, int32_t v) { memcpy(bytes.data() + at, &v, 4); };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, bytes.size());
    put32(10, 54);
    put32(14, 40);
    put32(18, 30000);
    put32(22, 30000);
    bytes[26] = 1;
    bytes[28] = 32;
    QFile out(QString::fromStdString(huge));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
  }
  for (const std::string& file : {std::string(fDir) + "/missing.bmp", garbage, huge}) {
    // A good skin comes first in each round, so the null Skin() below proves that the failed load
    // took it away.
    ASSERT_TRUE(SelectSkin(Save(fPicture, "skin.bmp")));
    ClearLastErr();
    EXPECT_FALSE(SelectSkin(file)) << file;
    EXPECT_EQ(Skin(), nullptr);
    EXPECT_EQ(LastErr().Code, kSkinLoadError);
    EXPECT_NE(LastErr().Text.find(file), std::string::npos) << LastErr().Text;
    EXPECT_NE(LastErr().Text.find("("), std::string::npos) << LastErr().Text;  // and the reason
    EXPECT_EQ(TSkin::Create(file), nullptr);
  }
  // An empty name: nothing to read, no skin, no error.
  ClearLastErr();
  EXPECT_TRUE(SelectSkin(""));
  EXPECT_EQ(Skin(), nullptr);
  EXPECT_EQ(LastErr().Code, 0);
  TSkin skin;
  EXPECT_TRUE(skin.LoadFromFile(""));
  EXPECT_TRUE(skin.Bitmap().isNull());
}

TEST_F(SkinTest, SelectSkinSwapsLive) {
  TKindsForm f;
  ASSERT_TRUE(SelectSkin(Save(fPicture, "first.bmp")));
  // The form existed before the skin was chosen, so the skin must reach widgets already on screen.
  EXPECT_EQ(Grab(f.Form).pixel(5, 5), fPicture.pixel(5, 5));
  QImage second(10, 10, QImage::Format_RGB32);
  second.fill(qRgb(1, 99, 200));
  ASSERT_TRUE(SelectSkin(Save(second, "second.bmp")));
  EXPECT_EQ(Grab(f.Form).pixel(5, 5), qRgb(1, 99, 200));
  EXPECT_EQ(Grab(f.Form).pixel(30, 50), qRgb(1, 99, 200));
}

namespace {

// The bounding box of the pixels that differ from the colour at the area's corner.
QRect InkBox(const QImage& image, const QRect& area) {
  const QRgb ground = image.pixel(area.topLeft());
  // Stays empty when the area has one colour; uniting an empty box with a rectangle gives that
  // rectangle, so the first ink pixel needs no special case. The area's corner has to be free of
  // ink.
  QRect box;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (image.pixel(x, y) != ground) box |= QRect(x, y, 1, 1);
  return box;
}

}  // namespace

TEST_F(SkinTest, OwnerDrawnTabBarCentresItsCaptionWithAndWithoutSkin) {
  // One colour, because InkBox would take a patterned skin for ink.
  QImage plain(6, 6, QImage::Format_RGB32);
  plain.fill(qRgb(250, 240, 180));
  const std::string skinFile = Save(plain, "plain.bmp");
  for (bool skinned : {false, true}) {
    SCOPED_TRACE(skinned);
    ASSERT_TRUE(SelectSkin(skinned ? skinFile : ""));
    TOwnerDrawTabBar bar;
    bar.addTab("Research");
    bar.addTab("Notes");
    bar.resize(300, 40);
    bar.show();
    const QImage image = Grab(bar);
    for (int i = 0; i < bar.count(); ++i) {
      const QRect area = bar.DrawRect(i);
      EXPECT_EQ(image.pixel(area.topLeft()),
                skinned ? qRgb(250, 240, 180) : bar.palette().color(QPalette::Button).rgb());
      const QRect ink = InkBox(image, area);
      ASSERT_FALSE(ink.isEmpty());
      // The tolerances allow for letter shapes, whose ink is not centred exactly in the line.
      EXPECT_NEAR(ink.center().x(), area.center().x(), 2) << i;
      EXPECT_NEAR(ink.center().y(), area.center().y(), 3) << i;
      EXPECT_LE(ink.height(), bar.fontMetrics().height());  // one line
    }
  }
  // A draw handler paints the tab instead of the caption.
  TOwnerDrawTabBar bar;
  bar.addTab("Research");
  std::vector<std::pair<int, bool>> calls;
  bar.SetOnDrawTab([&](QPainter& painter, int index, const QRect& rect, bool active) {
    calls.emplace_back(index, active);
    painter.fillRect(rect, Qt::green);
  });
  bar.show();
  const QImage image = Grab(bar);
  // The bar may paint more than once, so the last call is checked.
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), std::make_pair(0, true));
  // Plain green up to the edges: the caption was not drawn over the handler's fill.
  EXPECT_TRUE(InkBox(image, bar.DrawRect(0)).isEmpty());
  EXPECT_EQ(image.pixel(bar.DrawRect(0).center()), qRgb(0, 255, 0));
}

TEST(SkinStyle, TooltipsWakeAfterTheHintPauseAndOtherHintsAreTheBaseStyles) {
  TSkinStyle style(QStyleFactory::create("Fusion"));
  // A second Fusion instance gives the value that the skin style is expected to pass on.
  std::unique_ptr<QStyle> base(QStyleFactory::create("Fusion"));
  EXPECT_EQ(style.styleHint(QStyle::SH_ToolTip_WakeUpDelay), 500);
  EXPECT_EQ(style.styleHint(QStyle::SH_ToolTip_FallAsleepDelay), base->styleHint(QStyle::SH_ToolTip_FallAsleepDelay));
}
