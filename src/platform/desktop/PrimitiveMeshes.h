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

struct MeshData {
    std::vector<float> vertices;  // x y z nx ny nz per vertex
    std::vector<uint32_t> indices;
    size_t VertexCount() const { return vertices.size() / 6; }
};

// An empty mesh for PrimitiveMesh::None.
MeshData MakePrimitiveMesh(PrimitiveMesh kind, float cornerRadius = 0.1f);

// A game-built mesh with per-vertex normals averaged from the faces around each vertex. Indices
// outside the vertex list and incomplete triangles are dropped rather than trusted.
MeshData MeshDataFromMesh(const Mesh& mesh);

}  // namespace eng
