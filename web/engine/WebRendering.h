// How the web views of this process are drawn: through the display's
// OpenGL, or, where that OpenGL is itself a software renderer (Mesa's
// llvmpipe on a virtual machine, under Xvfb or on a remote X display),
// through Qt Quick's software backend. On emulated OpenGL a window holding
// a web view is composed through textures on every redraw, 7 to 12 ms for
// a small change and over 30 ms for a whole window; drawn in software the
// window goes to the screen as an image, as windows without a web view do.
// The choice is the process's and is made once, before its first web view:
// Qt Quick reads it when it makes its first window and the engine when it
// starts.
#pragma once

#include <string>

// Whether an OpenGL renderer string (GL_RENDERER) names a renderer that
// draws on the processor.
bool IsSoftwareGlRenderer(const std::string& renderer);

// The renderer string of the display's OpenGL; empty where the display
// offers none.
std::string DisplayGlRenderer();

// Chooses how web views are drawn, once per process and before the first
// web view exists; needs the application object. A backend the user chose
// (QT_QUICK_BACKEND, QSG_RHI_BACKEND) stays. Later calls change nothing.
void ChooseWebRendering();

// Whether web views are drawn by Qt Quick's software backend.
bool WebRenderingInSoftware();
