#include <gtest/gtest.h>

#include <cmath>

#include "platform/desktop/PrimitiveMeshes.h"

namespace {

using eng::MeshData;
using eng::PrimitiveMesh;
using eng::Vec3;

Vec3 Position(const MeshData& m, uint32_t i) { return {m.vertices[i * 6], m.vertices[i * 6 + 1], m.vertices[i * 6 + 2]}; }
Vec3 Normal(const MeshData& m, uint32_t i) {
    return {m.vertices[i * 6 + 3], m.vertices[i * 6 + 4], m.vertices[i * 6 + 5]};
}
float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

TEST(PrimitiveMeshesTest, ShapesHaveTheirSizeUnitNormalsAndFaceOutwards) {
    struct Case {
        const char* name;
        PrimitiveMesh kind;
        Vec3 half;  // half extent along each axis
    };
    const Case cases[] = {
        {"box", PrimitiveMesh::Box, {0.5f, 0.5f, 0.5f}},       {"rounded box", PrimitiveMesh::RoundedBox, {0.5f, 0.5f, 0.5f}},
        {"sphere", PrimitiveMesh::Sphere, {0.5f, 0.5f, 0.5f}}, {"cylinder", PrimitiveMesh::Cylinder, {0.5f, 1, 0.5f}},
        {"capsule", PrimitiveMesh::Capsule, {0.5f, 1, 0.5f}},  {"quad", PrimitiveMesh::Quad, {0.5f, 0.5f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeshData m = eng::MakePrimitiveMesh(c.kind, 0.15f);
        ASSERT_GT(m.indices.size(), 0u);
        ASSERT_EQ(m.indices.size() % 3, 0u);
        Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
        for (uint32_t i = 0; i < m.VertexCount(); ++i) {
            Vec3 p = Position(m, i);
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
            ASSERT_NEAR(eng::Length(Normal(m, i)), 1, 1e-4) << "vertex " << i;
        }
        EXPECT_NEAR(hi.x, c.half.x, 1e-4);
        EXPECT_NEAR(hi.y, c.half.y, 1e-4);
        EXPECT_NEAR(hi.z, c.half.z, 1e-4);
        EXPECT_NEAR(lo.x, -c.half.x, 1e-4);
        EXPECT_NEAR(lo.y, -c.half.y, 1e-4);
        EXPECT_NEAR(lo.z, -c.half.z, 1e-4);
        // Every triangle faces (by the winding rule) the way its normals point, and for these
        // convex shapes that is away from the centre; the quad faces -z.
        int wrong = 0;
        for (size_t t = 0; t < m.indices.size(); t += 3) {
            uint32_t a = m.indices[t], b = m.indices[t + 1], cc = m.indices[t + 2];
            ASSERT_LT(std::max({a, b, cc}), m.VertexCount());
            Vec3 face = Cross(Position(m, b) - Position(m, a), Position(m, cc) - Position(m, a));
            Vec3 centroid = (Position(m, a) + Position(m, b) + Position(m, cc)) * (1.0f / 3);
            Vec3 outward = c.kind == PrimitiveMesh::Quad ? Vec3{0, 0, -1} : centroid;
            wrong += Dot(face, outward) <= 0 || Dot(face, Normal(m, a)) <= 0;
        }
        EXPECT_EQ(wrong, 0);
    }
    EXPECT_TRUE(eng::MakePrimitiveMesh(PrimitiveMesh::None).indices.empty());
}

TEST(PrimitiveMeshesTest, RoundedBoxCornersAreCutByTheRadius) {
    for (float radius : {0.05f, 0.25f, 0.5f}) {
        SCOPED_TRACE(radius);
        MeshData m = eng::MakePrimitiveMesh(PrimitiveMesh::RoundedBox, radius);
        float farthest = 0;
        for (uint32_t i = 0; i < m.VertexCount(); ++i) farthest = std::max(farthest, eng::Length(Position(m, i)));
        // The corner sits on a sphere of `radius` round the inner box's corner.
        float inner = 0.5f - radius;
        EXPECT_NEAR(farthest, std::sqrt(3.0f) * inner + radius, 1e-3);
    }
}

TEST(PrimitiveMeshesTest, GameMeshGetsFaceNormalsAndLosesBadTriangles) {
    eng::Mesh mesh;
    mesh.vertices = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
    mesh.triangles = {0, 1, 2, 0, 1, 5, -1, 0, 1, 2};  // a good one, two bad ones, a leftover pair
    MeshData m = eng::MeshDataFromMesh(mesh);
    ASSERT_EQ(m.indices, (std::vector<uint32_t>{0, 1, 2}));
    for (uint32_t i = 0; i < 3; ++i) {
        Vec3 n = Normal(m, i);
        EXPECT_NEAR(n.z, -1, 1e-6) << "clockwise as seen from -z faces -z";
    }
}

}  // namespace
