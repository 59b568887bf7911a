#pragma once
// The built-in meshes a MeshFilter can name (eng::PrimitiveMesh), generated in code with smooth
// normals, plus normals for meshes that game code builds itself.
//
// Winding: a triangle (a, b, c) faces the side that cross(b - a, c - a) points to, which is
// clockwise as seen from that side in our left-handed world (x right, y up, z forward). The GL
// renderer culls with that rule.

#include <cstdint>
#include <vector>

#include "platform/Render.h"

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

// An empty mesh for PrimitiveMesh::None.
MeshData MakePrimitiveMesh(PrimitiveMesh kind, float cornerRadius = 0.1f);

// A game-built mesh with per-vertex normals averaged from the faces around each vertex. Indices
// outside the vertex list and incomplete triangles are dropped rather than trusted.
MeshData MeshDataFromMesh(const Mesh& mesh);

}  // namespace eng
