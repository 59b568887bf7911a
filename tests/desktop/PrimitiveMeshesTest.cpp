/*
 * Checks the meshes built for the primitive shapes by measuring their vertices and triangles, not
 * by comparing them with stored data. Small readers take positions, normals and texture
 * coordinates out of the interleaved vertex array, and the tests work out extents, facing and
 * curve error from them. For the levels of detail, the error measured on each real mesh is held
 * against the level the chooser picks for a size on screen. Meshes built from the game's own
 * vertices and triangles are checked for kept coordinates, computed normals and dropped triangles.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "gles/PrimitiveMeshes.h"

namespace {

using eng::MeshData;
using eng::PrimitiveMesh;
using eng::Vec3;

// The stride counts floats, not bytes: within a vertex 0 to 2 are the position, 3 to 5 the normal
// and 6 to 7 the texture coordinates. The readers below do no bounds check, so indices must be
// checked first.
constexpr size_t kStride = MeshData::kStride;
Vec3 Position(const MeshData& m, uint32_t i) {
    return {m.vertices[i * kStride], m.vertices[i * kStride + 1], m.vertices[i * kStride + 2]};
}
Vec3 Normal(const MeshData& m, uint32_t i) {
    return {m.vertices[i * kStride + 3], m.vertices[i * kStride + 4], m.vertices[i * kStride + 5]};
}
eng::Vec2 Uv(const MeshData& m, uint32_t i) {
    return {m.vertices[i * kStride + 6], m.vertices[i * kStride + 7]};
}
float Dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// With edges b - a and c - a this gives the side a triangle faces under the winding used here. For
// (0,0,0), (0,1,0), (1,0,0) the edges are (0,1,0) and (1,0,0) and the result is (0,0,-1):
// clockwise as seen from -z faces -z.
Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

TEST(PrimitiveMeshesTest, ShapesHaveTheirSizeUnitNormalsAndFaceOutwards) {
    struct Case {
        const char* name;
        PrimitiveMesh kind;
        Vec3 half;  // half extent along each axis
    };
    // Cylinder and capsule are two units tall and one wide, hence the 1 in y; the quad is flat, so
    // its z extent is 0.
    const Case cases[] = {
        {"box", PrimitiveMesh::Box, {0.5f, 0.5f, 0.5f}},
        {"rounded box", PrimitiveMesh::RoundedBox, {0.5f, 0.5f, 0.5f}},
        {"sphere", PrimitiveMesh::Sphere, {0.5f, 0.5f, 0.5f}},
        {"cylinder", PrimitiveMesh::Cylinder, {0.5f, 1, 0.5f}},
        {"capsule", PrimitiveMesh::Capsule, {0.5f, 1, 0.5f}},
        {"quad", PrimitiveMesh::Quad, {0.5f, 0.5f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeshData m = eng::MakePrimitiveMesh(c.kind, 0.15f);
        ASSERT_GT(m.indices.size(), 0u);
        ASSERT_EQ(m.indices.size() % 3, 0u);
        // The limits start inside out, so the first vertex replaces all of them.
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
            // Checked before the positions are read, since an index past the end would read
            // outside the vertex array.
            ASSERT_LT(std::max({a, b, cc}), m.VertexCount());
            Vec3 face = Cross(Position(m, b) - Position(m, a), Position(m, cc) - Position(m, a));
            Vec3 centroid = (Position(m, a) + Position(m, b) + Position(m, cc)) * (1.0f / 3);
            // The centroid serves as the outward direction because the solids are centred on the
            // origin. The quad's centroid lies in its own plane, where the dot product would be 0,
            // so it needs a fixed direction.
            Vec3 outward = c.kind == PrimitiveMesh::Quad ? Vec3{0, 0, -1} : centroid;
            // Zero counts as wrong too, which also catches triangles without area, whose cross
            // product is the zero vector.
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
        for (uint32_t i = 0; i < m.VertexCount(); ++i)
            farthest = std::max(farthest, eng::Length(Position(m, i)));
        // The corner sits on a sphere of `radius` round the inner box's corner.
        float inner = 0.5f - radius;
        // For a radius of 0.25 the inner corner is 0.25 out on each axis, so the farthest point is
        // 1.732 * 0.25 + 0.25 = 0.683. At 0.5 the inner box shrinks to a point and the shape is a
        // sphere of radius 0.5.
        EXPECT_NEAR(farthest, std::sqrt(3.0f) * inner + radius, 1e-3);
    }
}

TEST(PrimitiveMeshesTest, TextureCoordinatesSpanEachFaceAsSeenFromOutside) {
    for (PrimitiveMesh kind : {PrimitiveMesh::Box, PrimitiveMesh::RoundedBox, PrimitiveMesh::Sphere,
                               PrimitiveMesh::Capsule, PrimitiveMesh::Cylinder, PrimitiveMesh::Quad}) {
        SCOPED_TRACE(static_cast<int>(kind));
        MeshData m = eng::MakePrimitiveMesh(kind, 0.2f);
        float uLo = 1, uHi = 0, vLo = 1, vHi = 0;
        for (uint32_t i = 0; i < m.VertexCount(); ++i) {
            eng::Vec2 uv = Uv(m, i);
            uLo = std::min(uLo, uv.x), uHi = std::max(uHi, uv.x), vLo = std::min(vLo, uv.y),
            vHi = std::max(vHi, uv.y);
        }
        EXPECT_FLOAT_EQ(uLo, 0);
        EXPECT_FLOAT_EQ(uHi, 1);
        EXPECT_FLOAT_EQ(vLo, 0);
        EXPECT_FLOAT_EQ(vHi, 1);
    }
    // On the box, u follows x on the face the camera sees (-z) and runs the other way on the back;
    // v follows y on both.
    MeshData box = eng::MakePrimitiveMesh(PrimitiveMesh::Box);
    int checked = 0;
    for (uint32_t i = 0; i < box.VertexCount(); ++i) {
        Vec3 p = Position(box, i), n = Normal(box, i);
        eng::Vec2 uv = Uv(box, i);
        // The normal and not the position picks the face, because a corner of the box belongs to
        // three faces with the same position.
        if (n.z < -0.5f) {
            EXPECT_FLOAT_EQ(uv.x, p.x + 0.5f);
            EXPECT_FLOAT_EQ(uv.y, p.y + 0.5f);
            ++checked;
        } else if (n.z > 0.5f) {
            // Seen from behind, +x is on the left, so u has to fall as x grows for a texture to
            // read the right way round: x = 0.5 gives 0 and x = -0.5 gives 1.
            EXPECT_FLOAT_EQ(uv.x, 0.5f - p.x);
            EXPECT_FLOAT_EQ(uv.y, p.y + 0.5f);
            ++checked;
        }
    }
    // Four vertices on each of the two faces; without this count the loop could pass without
    // having compared anything.
    EXPECT_EQ(checked, 8);
    // A sphere's v runs from the bottom pole up.
    MeshData sphere = eng::MakePrimitiveMesh(PrimitiveMesh::Sphere);
    for (uint32_t i = 0; i < sphere.VertexCount(); ++i) {
        Vec3 p = Position(sphere, i);
        // The poles are at y = 0.5 and -0.5, and the limit is close enough to them to leave the
        // other rings out.
        if (std::abs(p.y) > 0.4999f) {
            EXPECT_FLOAT_EQ(Uv(sphere, i).y, p.y > 0 ? 1.0f : 0.0f);
        }
    }
    // A game-built mesh keeps its own coordinates when it has one per vertex.
    eng::Mesh mesh;
    mesh.vertices = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
    mesh.triangles = {0, 1, 2};
    mesh.uv = {{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}};
    MeshData game = eng::MeshDataFromMesh(mesh);
    EXPECT_FLOAT_EQ(Uv(game, 2).x, 0.5f);
    EXPECT_FLOAT_EQ(Uv(game, 1).y, 0.4f);
}

// Extents, unit normals and outward faces of a convex primitive (the quad faces -z).
void ExpectWholeShape(const MeshData& m, PrimitiveMesh kind, Vec3 half) {
    // A failed ASSERT leaves only this helper, not the test that called it, so the caller goes on
    // with its own checks.
    ASSERT_GT(m.indices.size(), 0u);
    ASSERT_EQ(m.indices.size() % 3, 0u);
    Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    for (uint32_t i = 0; i < m.VertexCount(); ++i) {
        Vec3 p = Position(m, i);
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        ASSERT_NEAR(eng::Length(Normal(m, i)), 1, 1e-4) << "vertex " << i;
    }
    EXPECT_NEAR(hi.x, half.x, 1e-4);
    EXPECT_NEAR(hi.y, half.y, 1e-4);
    EXPECT_NEAR(hi.z, half.z, 1e-4);
    EXPECT_NEAR(lo.x, -half.x, 1e-4);
    EXPECT_NEAR(lo.y, -half.y, 1e-4);
    EXPECT_NEAR(lo.z, -half.z, 1e-4);
    int wrong = 0;
    for (size_t t = 0; t < m.indices.size(); t += 3) {
        uint32_t a = m.indices[t], b = m.indices[t + 1], cc = m.indices[t + 2];
        ASSERT_LT(std::max({a, b, cc}), m.VertexCount());
        Vec3 face = Cross(Position(m, b) - Position(m, a), Position(m, cc) - Position(m, a));
        Vec3 centroid = (Position(m, a) + Position(m, b) + Position(m, cc)) * (1.0f / 3);
        Vec3 outward = kind == PrimitiveMesh::Quad ? Vec3{0, 0, -1} : centroid;
        wrong += Dot(face, outward) <= 0 || Dot(face, Normal(m, a)) <= 0;
    }
    EXPECT_EQ(wrong, 0);
}

// How far, as a share of the curve's radius, the mesh's cut curve stands inside the true one at
// worst: round the top rim of a cylinder, round a sphere's or capsule's equator, round the
// +x +y edge of a rounded box (its cross-section through z = 0.5 - radius).
float WorstSagitta(const MeshData& m, PrimitiveMesh kind, float cornerRadius) {
    // Points are gathered in the plane of the curve: x and y for the rounded box's edge, x and z
    // for the round shapes. A cylinder's points must also lie away from the axis, which drops the
    // middle of the cap; a capsule is measured at y = 0.5, where its upper dome begins.
    std::vector<eng::Vec2> arc;  // points of the curve, relative to its centre
    float radius = 0.5f;
    for (uint32_t i = 0; i < m.VertexCount(); ++i) {
        Vec3 p = Position(m, i);
        if (kind == PrimitiveMesh::RoundedBox) {
            const float inner = 0.5f - cornerRadius;
            if (std::abs(p.z - inner) < 1e-5f && p.x >= inner - 1e-5f && p.y >= inner - 1e-5f)
                arc.push_back({p.x - inner, p.y - inner});
        } else if ((kind == PrimitiveMesh::Cylinder && p.y > 0.999f &&
                    eng::Length(p - Vec3{0, p.y, 0}) > 0.49f) ||
                   (kind != PrimitiveMesh::Cylinder &&
                    std::abs(p.y - (kind == PrimitiveMesh::Capsule ? 0.5f : 0)) < 1e-5f)) {
            arc.push_back({p.x, p.z});
        }
    }
    if (kind == PrimitiveMesh::RoundedBox) radius = cornerRadius;
    // Sorting by angle makes neighbours in the list the two ends of one cut. Vertices that share a
    // position become a cut of no length, whose middle is on the curve and adds no error.
    std::sort(arc.begin(), arc.end(),
              [](eng::Vec2 a, eng::Vec2 b) { return std::atan2(a.y, a.x) < std::atan2(b.y, b.x); });
    float worst = 0;
    for (size_t i = 0; i + 1 < arc.size(); ++i) {
        // A straight cut is farthest from its arc at the middle. With eight cuts round a radius of
        // 0.5 the middle is at 0.5 * cos 22.5 = 0.462, which is 0.038 inside, or 0.076 of the
        // radius.
        eng::Vec2 mid{(arc[i].x + arc[i + 1].x) / 2, (arc[i].y + arc[i + 1].y) / 2};
        worst = std::max(worst, radius - std::sqrt(mid.x * mid.x + mid.y * mid.y));
    }
    // Fewer than two points means no curve was found; the huge value keeps that from passing as a
    // perfect fit.
    return arc.size() >= 2 ? worst / radius : 1e9f;
}

TEST(PrimitiveMeshesTest, EveryLevelOfDetailIsTheWholeShapeWithFewerTrianglesTheCoarserItIs) {
    struct Case {
        const char* name;
        PrimitiveMesh kind;
        Vec3 half;
    };
    const Case cases[] = {
        {"rounded box", PrimitiveMesh::RoundedBox, {0.5f, 0.5f, 0.5f}},
        {"sphere", PrimitiveMesh::Sphere, {0.5f, 0.5f, 0.5f}},
        {"cylinder", PrimitiveMesh::Cylinder, {0.5f, 1, 0.5f}},
        {"capsule", PrimitiveMesh::Capsule, {0.5f, 1, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        size_t finer = 0;
        // Runs from the finest level down, so each mesh is compared with the one just above it;
        // the finest has nothing to be compared with.
        for (int level = eng::kFinestPrimitiveDetail; level >= 0; --level) {
            SCOPED_TRACE(level);
            MeshData m = eng::MakePrimitiveMesh(c.kind, 0.15f, level);
            ExpectWholeShape(m, c.kind, c.half);
            if (level < eng::kFinestPrimitiveDetail) {
                EXPECT_LT(m.indices.size(), finer);
            }
            finer = m.indices.size();
        }
        // Nobody asking for a level gets the finest, vertex for vertex.
        MeshData byDefault = eng::MakePrimitiveMesh(c.kind, 0.15f);
        MeshData finest = eng::MakePrimitiveMesh(c.kind, 0.15f, eng::kFinestPrimitiveDetail);
        EXPECT_EQ(byDefault.vertices, finest.vertices);
        EXPECT_EQ(byDefault.indices, finest.indices);
    }
}

TEST(PrimitiveMeshesTest, DetailIsTheCoarsestLevelWhoseCurvesStayWithinTheToleranceOnScreen) {
    const float tolerance = eng::kPrimitiveDetailTolerancePixels;
    for (PrimitiveMesh kind : {PrimitiveMesh::RoundedBox, PrimitiveMesh::Sphere, PrimitiveMesh::Cylinder,
                               PrimitiveMesh::Capsule}) {
        SCOPED_TRACE(static_cast<int>(kind));
        std::vector<float> sagitta;  // by level, as a share of the radius, measured on the meshes
        // Filled from level 0 upwards so that the level is also the index into the list.
        for (int level = 0; level <= eng::kFinestPrimitiveDetail; ++level)
            sagitta.push_back(WorstSagitta(eng::MakePrimitiveMesh(kind, 0.2f, level), kind, 0.2f));
        int previous = 0;
        // The sizes must rise, since each chosen level is checked against the one for the size
        // before.
        for (float pixels : {0.5f, 1.0f, 2.0f, 4.0f, 7.0f, 12.0f, 20.0f, 40.0f, 60.0f, 100.0f, 400.0f}) {
            SCOPED_TRACE(pixels);
            // The size is the curve's radius in pixels, so a share of the radius times the size is
            // the gap on screen: 0.076 at 4 pixels is about 0.3 pixels.
            const int level = eng::PrimitiveDetailFor(kind, pixels);
            ASSERT_GE(level, 0);
            ASSERT_LE(level, eng::kFinestPrimitiveDetail);
            EXPECT_GE(level, previous) << "a bigger curve never gets a coarser cut";
            previous = level;
            // The finest level is left out because a large enough curve exceeds the tolerance even
            // there, with no finer cut to turn to.
            if (level < eng::kFinestPrimitiveDetail) {
                EXPECT_LE(sagitta[static_cast<size_t>(level)] * pixels, tolerance * 1.01f);
            }
            if (level > 0) {
                // The next coarser level must miss the tolerance, which is what proves the choice
                // to be the coarsest that will do. The one percent on either side allows for
                // rounding in the measured error.
                EXPECT_GT(sagitta[static_cast<size_t>(level) - 1] * pixels, tolerance * 0.99f);
            }
        }
        EXPECT_EQ(eng::PrimitiveDetailFor(kind, 0), 0);
        EXPECT_EQ(eng::PrimitiveDetailFor(kind, 1e6f), eng::kFinestPrimitiveDetail);
        // NaN fails every ordered comparison, so it must end at the finest level and not at an
        // arbitrary one.
        EXPECT_EQ(eng::PrimitiveDetailFor(kind, std::nanf("")), eng::kFinestPrimitiveDetail);
    }
    // Nothing curved, nothing to choose: the one mesh there is.
    for (PrimitiveMesh kind : {PrimitiveMesh::Box, PrimitiveMesh::Quad, PrimitiveMesh::None})
        EXPECT_EQ(eng::PrimitiveDetailFor(kind, 1), eng::kFinestPrimitiveDetail);
}

TEST(PrimitiveMeshesTest, GameMeshGetsFaceNormalsAndLosesBadTriangles) {
    eng::Mesh mesh;
    mesh.vertices = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
    // Three vertices allow indices 0 to 2, so 5 is past the end and -1 is before the start. Ten
    // indices make three triangles with two left over, and only the first triangle survives.
    mesh.triangles = {0, 1, 2, 0, 1, 5, -1, 0, 1, 2};  // a good one, two bad ones, a leftover pair
    MeshData m = eng::MeshDataFromMesh(mesh);
    ASSERT_EQ(m.indices, (std::vector<uint32_t>{0, 1, 2}));
    // The mesh brings no normals of its own, so these have to come from the winding of its one
    // good triangle.
    for (uint32_t i = 0; i < 3; ++i) {
        Vec3 n = Normal(m, i);
        EXPECT_NEAR(n.z, -1, 1e-6) << "clockwise as seen from -z faces -z";
    }
}

}  // namespace
