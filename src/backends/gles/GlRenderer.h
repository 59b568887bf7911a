#pragma once
// The OpenGL ES 3.0 renderer (the subset WebGL2 also has, so the web build can share it).
//
// Each frame it draws, into the framebuffer bound at the time of Render:
//   1. black over the whole framebuffer, then the canvas's area (the reference resolution fitted
//      and centred, as eng::CanvasScaler places it) cleared to the main camera's background;
//   2. from the main camera (perspective), the enabled mesh renderers with a mesh filter: opaque
//      ones first, lit by the first directional light and the ambient colour; then, far to near
//      and depth-tested against them, transparent meshes (main colour alpha below 1), world
//      sprites, 3D text and particles (soft round spots, added or blended);
//      objects under a DrawLayer get a slice of the depth range of their own, nearer for higher
//      layers, so a higher layer shows over a lower one whatever their depth;
//      with a BlurEffect or ColorAdjustEffect on the camera's object, this view is drawn into a
//      texture first and brought to the screen through a separable blur and the colour grading;
//   3. every active canvas in sortingOrder, each in hierarchy order: images (colour × picture,
//      horizontal fill) and text labels.
// A material's texture ("checker", "stripes" or a picture name) is made once on first use and
// multiplied by its main colour.
// A picture named by Image::sprite (or SpriteRenderer::sprite) that one of the scene's texture
// painters knows is drawn as its painted texture, times the image's colour. The renderer's own
// pictures are plain shapes, drawn by the fragment shader from distance functions so they are
// sharp at any size: "" (a rounded button face), "rect", "circle", "ring" and "star"; any other
// name draws a plain rectangle and is logged once.

#include <memory>
#include <string>

#include "engine/Renderer.h"

namespace eng {

// Needs a current OpenGL ES 3 context (an offscreen eng::GlContext or a window's). Returns null
// when the context cannot run our shaders; `error`, when given, then says why.
std::unique_ptr<Renderer> CreateGlRenderer(std::string* error = nullptr);

// The context a GL renderer drew with was lost (a browser drops a page's WebGL context when
// memory runs short): from now on the renderer makes no GL call, and destroying it deletes
// nothing, since after a restore its old names belong to nobody or to a new renderer. To draw
// again, create a new renderer on the restored context: it builds every program, buffer, vertex
// array, texture, mesh, framebuffer and the font atlas afresh, the same way the first one did.
void AbandonGlContext(Renderer& renderer);

}  // namespace eng
