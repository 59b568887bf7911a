#pragma once
// The built-in meshes a MeshFilter can name (eng::PrimitiveMesh), generated in code with smooth
// normals, plus normals for meshes that game code builds itself.
//
// Winding: a triangle (a, b, c) faces the side that cross(b - a, c - a) points to, which is
// clockwise as seen from that side in our left-handed world (x right, y up, z forward). The GL
// renderer culls with that rule.

#include <cstdint>
#include <vector>

#include "engine/Render.h"

namespace eng {

// Texture coordinates: each box face and the quad run 0..1 left to right and bottom to top as
// seen from outside; spheres, capsules and cylinders wrap u once round y and run v up; cylinder
// caps map the disc onto the square.
struct MeshData {
    static constexpr size_t kStride = 8;  // floats per vertex: x y z nx ny nz u v
    std::vector<float> vertices;
    std::vector<uint32_t> indices;
    size_t VertexCount() const { return vertices.size() / kStride; }
};

// Levels of detail of the curved primitives, from the coarsest (0) to the finest, which is what a
// mesh gets when nobody asks: 8, 12, 24 or 32 segments round spheres, capsules and cylinders
// (half as many rings), 1, 2, 4 or 6 steps round a quarter of a rounded box's edge.
constexpr int kPrimitiveDetailLevels = 4;
constexpr int kFinestPrimitiveDetail = kPrimitiveDetailLevels - 1;
// How far, in screen pixels, a cut curve may stand inside the true one.
constexpr float kPrimitiveDetailTolerancePixels = 1.0f;

// An empty mesh for PrimitiveMesh::None.
MeshData MakePrimitiveMesh(PrimitiveMesh kind, float cornerRadius = 0.1f,
                           int detail = kFinestPrimitiveDetail);

// The coarsest level whose curves stand within the tolerance of the true shape when the shape's
// curve radius (a rounded box's corner, a sphere's or cylinder's radius) shows `curvePixels`
// pixels across on screen. Shapes without curves always get the finest level (all are the same).
int PrimitiveDetailFor(PrimitiveMesh kind, float curvePixels);

// A game-built mesh with per-vertex normals averaged from the faces around each vertex. Indices
// outside the vertex list and incomplete triangles are dropped rather than trusted.
MeshData MeshDataFromMesh(const Mesh& mesh);

}  // namespace eng
