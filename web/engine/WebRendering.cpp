#include "web/engine/WebRendering.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "core/debug.h"

namespace {

// Parts of the renderer strings of OpenGL drawn on the processor: Mesa's
// llvmpipe, softpipe and its older swrast ("Software Rasterizer"), Google's
// SwiftShader, and Windows' WARP behind Mesa's D3D12 driver (WSL). Hardware
// renderers may name LLVM (a Radeon's shader compiler), so "llvm" alone is
// not one of them.
constexpr const char* kSoftwareRenderers[] = {"llvmpipe", "softpipe", "software rasterizer", "swrast",
                                              "swiftshader", "basic render driver"};

bool UserChoseBackend() {
  for (const char* name : {"QT_QUICK_BACKEND", "QSG_RHI_BACKEND"})
    if (const char* value = std::getenv(name); value && *value) return true;
  return false;
}

}  // namespace

bool IsSoftwareGlRenderer(const std::string& renderer) {
  std::string lower = renderer;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return std::any_of(std::begin(kSoftwareRenderers), std::end(kSoftwareRenderers),
                     [&](const char* part) { return lower.find(part) != std::string::npos; });
}

std::string DisplayGlRenderer() {
  // The context the application made to share with every other (the web
  // engine wants one) answers without a context of our own.
  QOpenGLContext own;
  QOpenGLContext* context = QOpenGLContext::globalShareContext();
  if (!context || !context->isValid()) {
    if (!own.create()) return std::string();
    context = &own;
  }
  QOffscreenSurface surface;
  surface.setFormat(context->format());
  surface.create();
  if (!surface.isValid() || !context->makeCurrent(&surface)) return std::string();
  const auto* text = reinterpret_cast<const char*>(context->functions()->glGetString(GL_RENDERER));
  std::string renderer = text ? text : "";
  context->doneCurrent();
  return renderer;
}

void ChooseWebRendering() {
  static bool chosen = false;
  if (chosen) return;
  chosen = true;
  if (UserChoseBackend() || QQuickWindow::graphicsApi() != QSGRendererInterface::OpenGL) return;
  const std::string renderer = DisplayGlRenderer();
  if (!IsSoftwareGlRenderer(renderer)) return;
  QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  DSA("Web views drawn in software: the display's OpenGL is %s", renderer);
}

bool WebRenderingInSoftware() {
  // Chosen by the backend's name (QT_QUICK_BACKEND), the API need not read
  // as software: the name says it.
  return QQuickWindow::graphicsApi() == QSGRendererInterface::Software ||
         QQuickWindow::sceneGraphBackend() == QLatin1String("software");
}
