// How web views are drawn: the rule that tells a software OpenGL renderer
// from the string it names itself by, and, on a real X display (Xvfb, whose
// OpenGL is Mesa's llvmpipe), a tab's page drawn through the choice made for
// that display: it reaches the screen, scrolls under a key, takes typed
// text and prints.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdlib>
#include <memory>
#include <string>

#include "../../TestHome.h"
#include "platform/Messages.h"
#include "web/engine/WebEngine.h"
#include "web/engine/WebRendering.h"

namespace {

bool WaitFor(const std::function<bool()>& condition, int ms = 20000) { return ProcessMessagesUntil(condition, ms); }

TEST(SoftwareGlRule, NamesTheRenderersThatDrawOnTheProcessor) {
  const struct {
    const char* renderer;
    bool software;
  } cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Software Rasterizer", true},
      {"Mesa X11 swrast", true},
      {"Google SwiftShader", true},
      {"ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero)), SwiftShader driver)", true},
      {"D3D12 (Microsoft Basic Render Driver)", true},
      {"LLVMPIPE (LLVM 16.0.6, 128 bits)", true},
      // Hardware, also where the string names LLVM (a Radeon's shader
      // compiler) or a virtual machine's pass-through to the host's card.
      {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
      {"virgl (Intel(R) UHD Graphics 630)", false},
      {"SVGA3D; build: RELEASE;  LLVM;", false},
      {"D3D12 (NVIDIA GeForce RTX 3070)", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsSoftwareGlRenderer(c.renderer), c.software) << c.renderer;
}

// A page taller than the view: a green band on top, blue below, and a text
// field whose typed text becomes the title.
constexpr const char* kPageUrl = "corvallumen://test/rendering.htm";
constexpr const char* kPage =
    "<html><head><title>ready</title></head><body style='margin:0'>"
    "<input id='field' style='position:absolute;left:0;top:0;width:200px;height:30px'>"
    "<div style='height:600px;background:#12ab34'></div><div style='height:1200px;background:#3412ab'></div>"
    "<script>document.getElementById('field').addEventListener('input',"
    "function(e){document.title='typed:'+e.target.value;});</script></body></html>";
const QColor kTop(0x12, 0xab, 0x34), kBelow(0x34, 0x12, 0xab);

TEST(WebRenderingOnDisplay, ATabsPageDrawsScrollsTakesKeysAndPrints) {
  if (!std::getenv("CV_ON_DISPLAY") || !std::getenv("DISPLAY")) GTEST_SKIP() << "runs on a display (label xvfb)";
  const std::string renderer = DisplayGlRenderer();
  if (renderer.empty()) GTEST_SKIP() << "the display offers no OpenGL";
  std::unique_ptr<IBrowserEngine> engine = CreateWebEngine();
  // Xvfb's OpenGL is llvmpipe: the page below is drawn in software.
  EXPECT_EQ(WebRenderingInSoftware(), IsSoftwareGlRenderer(renderer)) << renderer;
  engine->SetSchemeHandler("corvallumen", [](const std::string& url, std::string& mime, std::string& body) {
    if (url != kPageUrl) return false;
    mime = "text/html";
    body = kPage;
    return true;
  });
  {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    std::unique_ptr<IBrowserHost> host = engine->CreateHost(&window, nullptr, TDisplayMode::Tab);
    layout->addWidget(host->Widget());
    window.setGeometry(0, 0, 640, 480);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    host->Navigate({kPageUrl, {}, {}});
    ASSERT_TRUE(WaitFor([&] { return !host->Busy() && host->Title() == "ready"; })) << host->Title();

    // What the X server shows at a point inside the view, below the field.
    const QPoint probe(300, 200);
    auto onScreen = [&] {
      return window.screen()->grabWindow(window.winId()).toImage().pixelColor(probe);
    };
    QColor seen;
    EXPECT_TRUE(WaitFor([&] { return (seen = onScreen()) == kTop; })) << seen.name().toStdString();

    QWidget* input = host->Widget()->focusProxy() ? host->Widget()->focusProxy() : host->Widget();
    // The engine may drop the first mouse events of a view that just got its page.
    ASSERT_TRUE(WaitFor([&] {
      QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(100, 15));
      QTest::keyClicks(input, "abc");
      return WaitFor([&] { return host->Title().rfind("typed:", 0) == 0; }, 1000);
    }));
    EXPECT_TRUE(WaitFor([&] { return host->Title() == "typed:abc"; })) << host->Title();

    QTest::mouseClick(input, Qt::LeftButton, {}, probe);
    QTest::keyClick(input, Qt::Key_End);
    EXPECT_TRUE(WaitFor([&] { return (seen = onScreen()) == kBelow; })) << seen.name().toStdString();

    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("page.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    int printed = 0;
    host->Print(printer, [&](bool ok) { printed = ok ? 1 : -1; });
    // Laying out a page for print is the engine's slowest job on a busy machine.
    ASSERT_TRUE(WaitFor([&] { return printed != 0; }, 120000));
    EXPECT_EQ(printed, 1);
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5) == "%PDF-");
    EXPECT_GT(file.size(), 1000);
  }
  engine.reset();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string home = MakeTestHome();
  if (home.empty()) return 2;
  testing::InitGoogleTest(&argc, argv);
  IBrowserEngine::RegisterSchemes();
  int rc = 0;
  {
    QApplication app(argc, argv);
    rc = RUN_ALL_TESTS();
  }
  RemoveTestHome(home);
  return rc;
}
