#include "gles/PrimitiveMeshes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace eng {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// How finely each level of detail cuts the curves: steps round a quarter of a rounded edge, and
// segments round the y axis (spheres get half as many rings pole to pole).
struct Cuts {
    int edgeSteps, segments;
};
constexpr Cuts kCuts[kPrimitiveDetailLevels] = {{1, 8}, {2, 12}, {4, 24}, {6, 32}};

float Dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec3 Normalized(Vec3 v) {
    float len = Length(v);
    return len > 1e-12f ? v * (1 / len) : Vec3{0, 0, 0};
}

class Builder {
  public:
    explicit Builder(MeshData& out) : out_(out) {}

    uint32_t Vertex(Vec3 p, Vec3 n, float u, float uvV) {
        // Grown and written in place: g++ 12 at -O3 misreads an initializer-list insert here.
        size_t at = out_.vertices.size();
        out_.vertices.resize(at + MeshData::kStride);
        float* v = &out_.vertices[at];
        v[0] = p.x, v[1] = p.y, v[2] = p.z, v[3] = n.x, v[4] = n.y, v[5] = n.z, v[6] = u, v[7] = uvV;
        return static_cast<uint32_t>(out_.VertexCount() - 1);
    }
    Vec3 Position(uint32_t i) const {
        const float* v = &out_.vertices[i * MeshData::kStride];
        return {v[0], v[1], v[2]};
    }
    Vec3 Normal(uint32_t i) const {
        const float* v = &out_.vertices[i * MeshData::kStride];
        return {v[3], v[4], v[5]};
    }

    // Adds the triangle facing the way its vertices' normals point, so every generator below can
    // list corners in whatever order is natural to it. Degenerate triangles (at poles) are dropped.
    void Triangle(uint32_t a, uint32_t b, uint32_t c) {
        Vec3 face = Cross(Position(b) - Position(a), Position(c) - Position(a));
        if (Length(face) < 1e-9f) return;
        Vec3 n = Normal(a) + Normal(b) + Normal(c);
        if (Dot(face, n) < 0) std::swap(b, c);
        out_.indices.insert(out_.indices.end(), {a, b, c});
    }
    // A grid of rows × columns vertices, row-major from `first`, stitched into quads.
    void Grid(uint32_t first, int rows, int columns) {
        for (int r = 0; r + 1 < rows; ++r)
            for (int c = 0; c + 1 < columns; ++c) {
                uint32_t i00 = first + static_cast<uint32_t>(r * columns + c), i01 = i00 + 1;
                uint32_t i10 = i00 + static_cast<uint32_t>(columns), i11 = i10 + 1;
                Triangle(i00, i10, i11);
                Triangle(i00, i11, i01);
            }
    }

  private:
    MeshData& out_;
};

// One face of a unit cube for each of the six axis directions: normal and two in-face axes.
struct CubeFace {
    Vec3 n, u, v;
};
constexpr CubeFace kCubeFaces[6] = {
    {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
};

// A box with rounded edges: every point of a grid on the cube's faces is pushed out from the
// inner box (the cube shrunk by the radius) to the radius, which rounds the edges and corners and
// leaves the faces flat. radius 0 gives the plain box with hard edges.
void RoundedBox(Builder& b, float radius, int edgeSteps) {
    radius = std::clamp(radius, 0.0f, 0.5f);
    const float inner = 0.5f - radius;
    std::vector<float> ts;  // grid coordinates along one face axis
    const int band = radius > 0 ? edgeSteps : 1;
    // The band of each edge runs from the face's rim in to the flat part, ending exactly on it.
    for (int i = 0; i <= band; ++i)
        ts.push_back(-0.5f + radius * static_cast<float>(i) / static_cast<float>(band));
    for (int i = band; i >= 0; --i)
        ts.push_back(0.5f - radius * static_cast<float>(i) / static_cast<float>(band));
    if (radius <= 0) ts = {-0.5f, 0.5f};
    const int n = static_cast<int>(ts.size());
    for (const CubeFace& f : kCubeFaces) {
        uint32_t first = 0;
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c) {
                Vec3 p = f.n * 0.5f + f.u * ts[c] + f.v * ts[r];
                Vec3 core{std::clamp(p.x, -inner, inner), std::clamp(p.y, -inner, inner),
                          std::clamp(p.z, -inner, inner)};
                Vec3 normal = radius > 0 ? Normalized(p - core) : f.n;
                if (Length(normal) == 0) normal = f.n;
                // Seen from outside, u runs along the face axis that points right (a face
                // whose u axis and normal turn the other way is mirrored back).
                float u = ts[c] + 0.5f, v = ts[r] + 0.5f;
                if (Dot(Cross(f.v, f.u), f.n) < 0) u = 1 - u;
                uint32_t i = b.Vertex(radius > 0 ? core + normal * radius : p, normal, u, v);
                if (r == 0 && c == 0) first = i;
            }
        b.Grid(first, n, n);
    }
}

// Rings of a sphere of `radius`, from the top pole down; the upper half is lifted by `lift` and
// the lower half lowered by it, which turns a sphere into a capsule.
void Sphere(Builder& b, float radius, float lift, int segments) {
    const int poleToPole = segments / 2;
    const int rings = lift > 0 ? poleToPole + 1 : poleToPole;  // a capsule repeats the equator once
    uint32_t first = 0;
    for (int r = 0; r <= rings; ++r) {
        int ring = lift > 0 && r > poleToPole / 2 ? r - 1 : r;
        float theta = kPi * static_cast<float>(ring) / poleToPole;  // from +y
        float offset = lift > 0 ? (r <= poleToPole / 2 ? lift : -lift) : 0;
        for (int s = 0; s <= segments; ++s) {
            float phi = 2 * kPi * static_cast<float>(s) / segments;
            Vec3 n{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
            uint32_t i = b.Vertex(n * radius + Vec3{0, offset, 0}, n, static_cast<float>(s) / segments,
                                  1 - static_cast<float>(r) / static_cast<float>(rings));
            if (r == 0 && s == 0) first = i;
        }
    }
    b.Grid(first, rings + 1, segments + 1);
}

void Cylinder(Builder& b, int segments) {
    const float radius = 0.5f, half = 1.0f;
    uint32_t first = 0;
    for (int r = 0; r < 2; ++r)
        for (int s = 0; s <= segments; ++s) {
            float phi = 2 * kPi * static_cast<float>(s) / segments;
            Vec3 n{std::cos(phi), 0, std::sin(phi)};
            uint32_t i = b.Vertex(n * radius + Vec3{0, r == 0 ? half : -half, 0}, n,
                                  static_cast<float>(s) / segments, r == 0 ? 1.0f : 0.0f);
            if (r == 0 && s == 0) first = i;
        }
    b.Grid(first, 2, segments + 1);
    for (float side : {1.0f, -1.0f}) {
        Vec3 n{0, side, 0};
        uint32_t centre = b.Vertex({0, side * half, 0}, n, 0.5f, 0.5f);
        for (int s = 0; s <= segments; ++s) {
            float phi = 2 * kPi * static_cast<float>(s) / segments;
            float c = std::cos(phi), sn = std::sin(phi);
            b.Vertex({c * radius, side * half, sn * radius}, n, 0.5f + 0.5f * c, 0.5f + 0.5f * sn);
        }
        for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s)
            b.Triangle(centre, centre + 1 + s, centre + 2 + s);
    }
}

void Quad(Builder& b) {
    const Vec3 n{0, 0, -1};
    uint32_t first = b.Vertex({-0.5f, -0.5f, 0}, n, 0, 0);
    b.Vertex({0.5f, -0.5f, 0}, n, 1, 0);
    b.Vertex({-0.5f, 0.5f, 0}, n, 0, 1);
    b.Vertex({0.5f, 0.5f, 0}, n, 1, 1);
    b.Grid(first, 2, 2);
}

}  // namespace

MeshData MakePrimitiveMesh(PrimitiveMesh kind, float cornerRadius, int detail) {
    MeshData out;
    Builder b(out);
    const Cuts cuts = kCuts[std::clamp(detail, 0, kFinestPrimitiveDetail)];
    switch (kind) {
        case PrimitiveMesh::None:
            break;
        case PrimitiveMesh::Box:
            RoundedBox(b, 0, 1);
            break;
        case PrimitiveMesh::RoundedBox:
            RoundedBox(b, cornerRadius, cuts.edgeSteps);
            break;
        case PrimitiveMesh::Sphere:
            Sphere(b, 0.5f, 0, cuts.segments);
            break;
        case PrimitiveMesh::Capsule:
            Sphere(b, 0.5f, 0.5f, cuts.segments);
            break;
        case PrimitiveMesh::Cylinder:
            Cylinder(b, cuts.segments);
            break;
        case PrimitiveMesh::Quad:
            Quad(b);
            break;
    }
    return out;
}

int PrimitiveDetailFor(PrimitiveMesh kind, float curvePixels) {
    if (kind == PrimitiveMesh::None || kind == PrimitiveMesh::Box || kind == PrimitiveMesh::Quad)
        return kFinestPrimitiveDetail;                       // nothing curved: every level is the same mesh
    if (!(curvePixels >= 0)) return kFinestPrimitiveDetail;  // NaN: take no chances
    for (int level = 0; level < kFinestPrimitiveDetail; ++level) {
        // A chord spanning an angle a of a circle of radius r stands r (1 - cos(a / 2)) inside
        // the arc at its middle. Round the y axis the steps are equal; a rounded box's edge is
        // met by the grids of its two faces, each reaching 45 degrees round it in steps equal
        // along the face, so the widest is the first, atan(1 / steps).
        const Cuts c = kCuts[level];
        const float widest = kind == PrimitiveMesh::RoundedBox
                                 ? std::atan(1.0f / static_cast<float>(c.edgeSteps))
                                 : 2 * kPi / static_cast<float>(c.segments);
        if (curvePixels * (1 - std::cos(widest / 2)) <= kPrimitiveDetailTolerancePixels) return level;
    }
    return kFinestPrimitiveDetail;
}

MeshData MeshDataFromMesh(const Mesh& mesh) {
    MeshData out;
    const size_t count = mesh.vertices.size();
    std::vector<Vec3> normals(count, Vec3{0, 0, 0});
    for (size_t t = 0; t + 2 < mesh.triangles.size(); t += 3) {
        int a = mesh.triangles[t], b = mesh.triangles[t + 1], c = mesh.triangles[t + 2];
        auto valid = [count](int i) { return i >= 0 && static_cast<size_t>(i) < count; };
        if (!valid(a) || !valid(b) || !valid(c)) continue;
        // Unnormalised: bigger faces weigh more in the vertex normal, which is what looks right.
        Vec3 face = Cross(mesh.vertices[b] - mesh.vertices[a], mesh.vertices[c] - mesh.vertices[a]);
        normals[a] += face;
        normals[b] += face;
        normals[c] += face;
        out.indices.insert(out.indices.end(),
                           {static_cast<uint32_t>(a), static_cast<uint32_t>(b), static_cast<uint32_t>(c)});
    }
    out.vertices.reserve(count * MeshData::kStride);
    const bool hasUv = mesh.uv.size() == count;
    for (size_t i = 0; i < count; ++i) {
        Vec3 p = mesh.vertices[i], n = Normalized(normals[i]);
        Vec2 uv = hasUv ? mesh.uv[i] : Vec2{0, 0};
        out.vertices.insert(out.vertices.end(), {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y});
    }
    return out;
}

}  // namespace eng
