// The GL renderer. Sections:
//   [matrices]   a small column-major 4×4 matrix, enough for transforms and a perspective view
//   [shaders]    the mesh shader (one directional light + ambient) and the UI shader (pictures
//                from distance functions, glyphs from the atlas)
//   [meshes]     GPU buffers of the primitive meshes and of game-built meshes
//   [frame]      Render: clear, letterbox, meshes, canvases
//   [ui]         the canvas pass: images and labels batched into one vertex stream

#include "gles/GlRenderer.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "engine/CameraRig.h"
#include "engine/Log.h"
#include "engine/Particles.h"
#include "engine/Render.h"
#include "engine/Ui.h"
#include "gles/PrimitiveMeshes.h"
#include "gles/TextLayout.h"

namespace eng {

namespace {

// ---------------------------------------------------------------------------------------------
// [matrices]

struct Mat4 {
    std::array<float, 16> m{};  // column-major, as GL takes it
    float& at(int row, int col) { return m[static_cast<size_t>(col * 4 + row)]; }
    float at(int row, int col) const { return m[static_cast<size_t>(col * 4 + row)]; }
    static Mat4 Identity() {
        Mat4 r;
        for (int i = 0; i < 4; ++i) r.at(i, i) = 1;
        return r;
    }
    Mat4 operator*(const Mat4& o) const {
        Mat4 r;
        for (int c = 0; c < 4; ++c)
            for (int row = 0; row < 4; ++row) {
                float s = 0;
                for (int k = 0; k < 4; ++k) s += at(row, k) * o.at(k, c);
                r.at(row, c) = s;
            }
        return r;
    }
    Vec3 Translation() const { return {at(0, 3), at(1, 3), at(2, 3)}; }
};

// Translation × rotation × scale. The rotation's columns are the rotated axes, taken from
// Quat::Rotate itself so the renderer can never disagree with the engine about a rotation.
Mat4 Trs(Vec3 t, Quat q, Vec3 s) {
    Mat4 r = Mat4::Identity();
    const Vec3 axes[3] = {q.Rotate({s.x, 0, 0}), q.Rotate({0, s.y, 0}), q.Rotate({0, 0, s.z})};
    for (int c = 0; c < 3; ++c) {
        r.at(0, c) = axes[c].x;
        r.at(1, c) = axes[c].y;
        r.at(2, c) = axes[c].z;
    }
    r.at(0, 3) = t.x;
    r.at(1, 3) = t.y;
    r.at(2, 3) = t.z;
    return r;
}

Mat4 WorldMatrix(const GameObject& o) {
    Mat4 local = Trs(o.localPosition(), o.localRotation(), o.localScale());
    return o.parent() ? WorldMatrix(*o.parent()) * local : local;
}

// The view of a camera at `eye` turned by `q`: camera space has x right, y up and z forward.
Mat4 ViewMatrix(Vec3 eye, Quat q) {
    Quat inv = q.Inverse();
    return Trs(inv.Rotate(-eye), inv, Vec3::One());
}

// Perspective onto GL's clip space: view-space depth near..far maps to -1..1; a camera looking
// along +z needs no axis flip, since GL's normalised device space is left-handed too.
Mat4 Perspective(float fovYDegrees, float aspect, float zNear, float zFar) {
    float f = 1.0f / std::tan(fovYDegrees * 3.14159265f / 360.0f);
    Mat4 p;
    p.at(0, 0) = f / aspect;
    p.at(1, 1) = f;
    p.at(2, 2) = (zFar + zNear) / (zFar - zNear);
    p.at(2, 3) = -2 * zFar * zNear / (zFar - zNear);
    p.at(3, 2) = 1;
    return p;
}

// The cofactor matrix of the upper 3×3, for normals: proportional to the inverse transpose,
// which is all the shader needs since it normalises. Signed so normals keep pointing out of a
// mirrored object.
std::array<float, 9> NormalMatrix(const Mat4& m, float& determinant) {
    auto a = [&](int r, int c) { return m.at(r, c); };
    std::array<float, 9> n{};  // column-major 3×3
    auto set = [&](int r, int c, float v) { n[static_cast<size_t>(c * 3 + r)] = v; };
    set(0, 0, a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1));
    set(0, 1, a(1, 2) * a(2, 0) - a(1, 0) * a(2, 2));
    set(0, 2, a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0));
    set(1, 0, a(0, 2) * a(2, 1) - a(0, 1) * a(2, 2));
    set(1, 1, a(0, 0) * a(2, 2) - a(0, 2) * a(2, 0));
    set(1, 2, a(0, 1) * a(2, 0) - a(0, 0) * a(2, 1));
    set(2, 0, a(0, 1) * a(1, 2) - a(0, 2) * a(1, 1));
    set(2, 1, a(0, 2) * a(1, 0) - a(0, 0) * a(1, 2));
    set(2, 2, a(0, 0) * a(1, 1) - a(0, 1) * a(1, 0));
    determinant = a(0, 0) * n[0] + a(0, 1) * n[3] + a(0, 2) * n[6];
    if (determinant < 0)
        for (float& v : n) v = -v;
    return n;
}

// ---------------------------------------------------------------------------------------------
// [shaders]

// The mesh shader comes in two builds: plain, and with TEXTURED defined for materials with a
// texture. Keeping texture sampling and cut-outs out of the plain one keeps its fragments cheap
// and its depth test early. Both are linked after a "#version" line.
const char* kMeshVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
#ifdef TEXTURED
layout(location = 2) in vec2 a_uv;
out vec2 v_uv;
#endif
#ifdef INSTANCED
// One copy of the mesh per instance, each with its own placing and material.
layout(location = 3) in mat4 i_model;
layout(location = 7) in vec3 i_normal0;
layout(location = 8) in vec3 i_normal1;
layout(location = 9) in vec3 i_normal2;
layout(location = 10) in vec4 i_color;
layout(location = 11) in vec4 i_emissionGloss;
uniform mat4 u_viewProj;
flat out vec4 v_color;
flat out vec4 v_emissionGloss;
#else
uniform mat4 u_mvp;
uniform mat4 u_model;
uniform mat3 u_normalMatrix;
#endif
out vec3 v_normal;
out vec3 v_world;
void main() {
#ifdef TEXTURED
    v_uv = a_uv;
#endif
#ifdef INSTANCED
    vec4 world = i_model * vec4(a_position, 1.0);
    v_world = world.xyz;
    v_normal = mat3(i_normal0, i_normal1, i_normal2) * a_normal;
    v_color = i_color;
    v_emissionGloss = i_emissionGloss;
    gl_Position = u_viewProj * world;
#else
    v_world = (u_model * vec4(a_position, 1.0)).xyz;
    v_normal = u_normalMatrix * a_normal;
    gl_Position = u_mvp * vec4(a_position, 1.0);
#endif
}
)";

const char* kMeshFragment = R"(
precision highp float;
in vec3 v_normal;
in vec3 v_world;
#ifdef TEXTURED
in vec2 v_uv;
uniform sampler2D u_texture;
uniform float u_cutoff;  // coverage below this is cut away; below zero: none
#endif
#ifdef INSTANCED
flat in vec4 v_color;
flat in vec4 v_emissionGloss;
#define COLOR v_color
#define EMISSION v_emissionGloss.xyz
#define GLOSS v_emissionGloss.w
#else
uniform vec4 u_color;
uniform vec3 u_emission;
uniform float u_gloss;
#define COLOR u_color
#define EMISSION u_emission
#define GLOSS u_gloss
#endif
uniform vec3 u_toLight;
uniform vec3 u_lightColor;
uniform vec3 u_ambient;
uniform vec3 u_eye;
out vec4 o_color;
void main() {
#ifdef TEXTURED
    vec4 base = COLOR * texture(u_texture, v_uv);
    if (base.a < u_cutoff) discard;
#else
    vec4 base = COLOR;
#endif
    vec3 n = normalize(v_normal);
    float diffuse = max(dot(n, u_toLight), 0.0);
    vec3 h = normalize(u_toLight + normalize(u_eye - v_world));
    // A soft highlight, stronger and tighter on glossier materials.
    float spec = diffuse > 0.0 ? pow(max(dot(n, h), 0.0), mix(8.0, 96.0, GLOSS)) * GLOSS : 0.0;
    vec3 rgb = base.rgb * (u_ambient + u_lightColor * diffuse) + u_lightColor * (spec * 0.4) + EMISSION;
    o_color = vec4(rgb, base.a);
}
)";

// Picture kinds, shared by the C++ side and the UI shader.
enum PictureKind : int {
    kPlain = 0,
    kRoundRect,
    kCircle,
    kRing,
    kStar,
    kGlyph,
    kSoftSpot,
    // A picture one of the scene's texture painters painted, in its own colours (times the image's).
    kPainted,
};

const char* kUiVertex = R"(#version 300 es
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_local;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec4 a_shape;
layout(location = 4) in vec2 a_uv;
uniform vec2 u_screen;
out vec2 v_local;
out vec4 v_color;
out vec4 v_shape;
out vec2 v_uv;
void main() {
    v_local = a_local;
    v_color = a_color;
    v_shape = a_shape;
    v_uv = a_uv;
    gl_Position = vec4(a_position / u_screen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// World sprites, 3D text and particles: the same pictures on quads placed in the world.
const char* kWorldVertex = R"(#version 300 es
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec2 a_local;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec4 a_shape;
layout(location = 4) in vec2 a_uv;
uniform mat4 u_viewProj;
out vec2 v_local;
out vec4 v_color;
out vec4 v_shape;
out vec2 v_uv;
void main() {
    v_local = a_local;
    v_color = a_color;
    v_shape = a_shape;
    v_uv = a_uv;
    gl_Position = u_viewProj * vec4(a_position, 1.0);
}
)";

// Every picture is a signed distance (negative inside) from the rectangle's centre, v_local;
// coverage is then exact to a pixel at any size, with no textures to load. On the canvas the
// distances are in pixels; in the world (WORLD defined) they are in world units and turned into
// pixels by the screen-space derivative. v_shape = (kind, half width, half height, corner radius).
// Linked after a "#version" line and, for the world, "#define WORLD". With "#define COMMON_ONLY" it
// draws only the common pictures (plain and round rectangles, circles, rings, soft spots, glyphs):
// a software rasteriser runs every branch of a shader for every fragment, so the full shader would
// cost all its distance functions on every pixel of every panel and letter; quads of those kinds
// are drawn with that build instead.
const char* kPictureFragment = R"(
precision highp float;
in vec2 v_local;
in vec4 v_color;
in vec4 v_shape;
in vec2 v_uv;
uniform sampler2D u_atlas;
uniform sampler2D u_picture;
out vec4 o_color;
const float PI = 3.14159265;

float sdBox(vec2 p, vec2 b) {
    vec2 d = abs(p) - b;
    return length(max(d, 0.0)) + min(max(d.x, d.y), 0.0);
}
float sdRoundBox(vec2 p, vec2 b, float r) {
    r = min(r, min(b.x, b.y));
    return sdBox(p, b - vec2(r)) - r;
}
// Five points, one straight up; the inner corners at 0.45 of the outer radius.
float sdStar(vec2 p, float R) {
    float sector = 2.0 * PI / 5.0;
    float a = abs(mod(atan(p.x, p.y) + sector * 0.5, sector) - sector * 0.5);
    vec2 q = length(p) * vec2(sin(a), cos(a));
    vec2 tip = vec2(0.0, R);
    vec2 e = 0.45 * R * vec2(sin(PI / 5.0), cos(PI / 5.0)) - tip;
    return dot(q - tip, normalize(vec2(-e.y, e.x)));
}
#ifdef WORLD
float cover(float d) { return clamp(0.5 - d / max(fwidth(d), 1e-6), 0.0, 1.0); }
#else
float cover(float d) { return clamp(0.5 - d, 0.0, 1.0); }
#endif

void main() {
    int kind = int(v_shape.x + 0.5);
    vec2 p = v_local;
    vec2 halfSize = v_shape.yz;
    float R = min(halfSize.x, halfSize.y);
    vec4 c = v_color;
    if (kind == 0) {
        o_color = c;
    } else if (kind == 1) {
        o_color = vec4(c.rgb, c.a * cover(sdRoundBox(p, halfSize, v_shape.w)));
    } else if (kind == 2) {
        o_color = vec4(c.rgb, c.a * cover(length(p) - R));
    } else if (kind == 3) {
        o_color = vec4(c.rgb, c.a * cover(abs(length(p) - 0.8 * R) - 0.2 * R));
    } else if (kind == 6) {
        // A soft round spot (particles): full at the centre, fading smoothly to nothing at the rim.
        float t = clamp(1.0 - length(p) / R, 0.0, 1.0);
        o_color = vec4(c.rgb, c.a * t * t * (3.0 - 2.0 * t));
    }
#ifndef COMMON_ONLY
    else if (kind == 4) {
        o_color = vec4(c.rgb, c.a * cover(sdStar(p, R)));
    } else if (kind == 7) {
        o_color = c * texture(u_picture, v_uv);
    }
#endif
    else {
        o_color = vec4(c.rgb, c.a * texture(u_atlas, v_uv).r);
    }
}
)";

// Whether the COMMON_ONLY build of kPictureFragment draws this kind.
bool IsSimplePicture(PictureKind kind) {
    return kind == kPlain || kind == kRoundRect || kind == kCircle || kind == kRing || kind == kSoftSpot ||
           kind == kGlyph;
}

// Image effects: full-view passes over the 3D view drawn into a texture. One triangle covers
// the target; its corners come from the vertex index, so no buffer is needed.
const char* kPostVertex = R"(#version 300 es
out vec2 v_uv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    v_uv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// One direction of a separable Gaussian blur: u_taps samples each side, u_step apart.
const char* kBlurFragment = R"(#version 300 es
precision highp float;
in vec2 v_uv;
uniform sampler2D u_image;
uniform vec2 u_step;
uniform int u_taps;
uniform float u_sigma;
out vec4 o_color;
void main() {
    vec4 sum = texture(u_image, v_uv);
    float total = 1.0;
    for (int i = 1; i <= u_taps; ++i) {
        float w = exp(-0.5 * float(i * i) / (u_sigma * u_sigma));
        vec2 d = u_step * float(i);
        sum += w * (texture(u_image, v_uv + d) + texture(u_image, v_uv - d));
        total += 2.0 * w;
    }
    o_color = sum / total;
}
)";

// The view copied to the screen with its colours adjusted (all ones and white: unchanged).
const char* kAdjustFragment = R"(#version 300 es
precision highp float;
in vec2 v_uv;
uniform sampler2D u_image;
uniform float u_brightness;
uniform float u_contrast;
uniform float u_saturation;
uniform vec3 u_tint;
out vec4 o_color;
void main() {
    vec3 c = texture(u_image, v_uv).rgb * u_brightness;
    c = (c - 0.5) * u_contrast + 0.5;
    float grey = dot(c, vec3(0.2126, 0.7152, 0.0722));
    c = mix(vec3(grey), c, u_saturation) * u_tint;
    o_color = vec4(clamp(c, 0.0, 1.0), 1.0);
}
)";

// The sky behind the 3D view: a vertical gradient, bottom colour at the view's foot, top colour
// at its head, mixed in the colours' own (sRGB) values as a designer picks them.
const char* kSkyFragment = R"(#version 300 es
precision highp float;
in vec2 v_uv;
uniform vec3 u_top;
uniform vec3 u_bottom;
out vec4 o_color;
void main() {
    vec3 c = mix(u_bottom, u_top, clamp(v_uv.y, 0.0, 1.0));
    // Half a step of 8-bit noise: a slow gradient over a tall screen would otherwise show bands.
    float n = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));
    o_color = vec4(c + (n - 0.5) / 255.0, 1.0);
}
)";

GLuint Compile(GLenum type, const char* source, std::string& error) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

GLuint Link(const char* vertex, const char* fragment, std::string& error) {
    GLuint vs = Compile(GL_VERTEX_SHADER, vertex, error);
    if (!vs) return 0;
    GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, error);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        error = std::string("shader link: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// ---------------------------------------------------------------------------------------------
// [meshes]

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    Vec3 low{}, high{};  // the box round its vertices, in its own frame

    void Upload(const MeshData& data) {
        low = high = Vec3{0, 0, 0};
        for (size_t v = 0; v + 2 < data.vertices.size(); v += MeshData::kStride) {
            const Vec3 p{data.vertices[v], data.vertices[v + 1], data.vertices[v + 2]};
            if (v == 0) low = high = p;
            low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
            high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
        }
        if (!vao) {
            glGenVertexArrays(1, &vao);
            glGenBuffers(1, &vbo);
            glGenBuffers(1, &ibo);
        }
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(float)),
                     data.vertices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32_t)),
                     data.indices.data(), GL_STATIC_DRAW);
        constexpr GLsizei stride = MeshData::kStride * sizeof(float);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(3 * sizeof(float)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(6 * sizeof(float)));
        glBindVertexArray(0);
        indexCount = static_cast<GLsizei>(data.indices.size());
    }
    void Release() {
        if (!vao) return;
        glDeleteVertexArrays(1, &vao);
        glDeleteBuffers(1, &vbo);
        glDeleteBuffers(1, &ibo);
        vao = vbo = ibo = 0;
    }
};

// A game-built mesh, uploaded again whenever its contents change.
struct CustomMesh {
    GpuMesh gpu;
    uint32_t generation = 0;
    uint64_t hash = 0;
    uint64_t lastUsedFrame = 0;
};

uint64_t HashMesh(const Mesh& mesh) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* data, size_t bytes) {
        auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < bytes; ++i) h = (h ^ p[i]) * 1099511628211ull;
    };
    mix(mesh.vertices.data(), mesh.vertices.size() * sizeof(Vec3));
    mix(mesh.triangles.data(), mesh.triangles.size() * sizeof(int));
    mix(mesh.uv.data(), mesh.uv.size() * sizeof(Vec2));
    size_t sizes[3] = {mesh.vertices.size(), mesh.triangles.size(), mesh.uv.size()};
    mix(sizes, sizeof sizes);
    return h;
}

struct MeshDraw {
    const GpuMesh* mesh;
    Mat4 model;
    GLuint texture;
    float cutoff;
    Rgba color;
    Vec3 emission;
    float gloss;
    float depth;            // view-space distance of the object's origin, for sorting transparent ones
    int layer = 0;          // its DrawLayer
    bool mirrored = false;  // its placing turns the faces' winding round
    Vec3 centre{}, half{};  // a box round all of it in the world (axis-aligned): middle, half sizes
};

struct WorldVertex {
    float x, y, z;  // world units
    float lx, ly;   // from the picture's centre, world units
    float r, g, b, a;
    float kind, hw, hh, radius;
    float u, v;
};

// Something drawn in the transparent pass, far to near: a transparent mesh or a run of world quads.
struct BlendedDraw {
    float depth;
    int sortingOrder;
    bool isMesh;
    bool additive;
    uint32_t first, count;     // a mesh: its index in transparent_; quads: the first and how many
    int layer = 0;             // its DrawLayer
    bool fullPicture = false;  // quads with a picture only the full picture shader draws
    GLuint painted = 0;        // quads of a painted picture: its texture
};

// A picture shader: the common pictures only ([0], kPictureFragment built COMMON_ONLY) or all of them ([1]).
struct PictureProgram {
    GLuint program = 0;
    GLint place = -1;  // u_screen on the canvas, u_viewProj in the world
    GLint atlas = -1;
};

// Consecutive canvas quads drawn by one picture shader, with one painted picture (0: none).
struct UiRun {
    uint32_t firstQuad, count;
    bool fullPicture;
    GLuint painted = 0;
};

struct UiVertex {
    float x, y;    // framebuffer pixels
    float lx, ly;  // from the picture's centre, pixels
    float r, g, b, a;
    float kind, hw, hh, radius;
    float u, v;
};

constexpr int kMaxQuadsPerBatch = 16384;  // 4 vertices each: fits 16-bit indices
constexpr Rgba kNoCameraBackground{0.10f, 0.13f, 0.22f, 1};
constexpr Rgba kDisabledButtonTint{0.78f, 0.78f, 0.78f, 0.5f};
constexpr float kButtonCornerRadius = 24;  // canvas units, at most 30% of the shorter side

// Adds the time from its making to its end to a frame's count of the renderer's own work.
class OwnWork {
  public:
    explicit OwnWork(double& ms) : ms_(ms), start_(std::chrono::steady_clock::now()) {}
    ~OwnWork() {
        ms_ += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
    }
    OwnWork(const OwnWork&) = delete;
    OwnWork& operator=(const OwnWork&) = delete;

  private:
    double& ms_;
    std::chrono::steady_clock::time_point start_;
};

// Whether a vertex stream is byte for byte the one a buffer was last given.
template <class V>
bool SameVertices(const std::vector<V>& stream, const std::vector<V>& uploaded) {
    return stream.size() == uploaded.size() &&
           (stream.empty() || std::memcmp(stream.data(), uploaded.data(), stream.size() * sizeof(V)) == 0);
}

// A stable merge sort through a scratch list the caller keeps: std::stable_sort takes a fresh
// buffer from the heap on every call, and these sorts run every frame.
template <class T, class Less>
void StableSort(std::vector<T>& items, std::vector<T>& scratch, Less less) {
    const size_t n = items.size();
    if (n < 2) return;
    constexpr size_t kRun = 8;  // short runs are put in order by insertion first
    for (size_t b = 0; b < n; b += kRun) {
        const size_t e = std::min(n, b + kRun);
        for (size_t i = b + 1; i < e; ++i)
            for (size_t j = i; j > b && less(items[j], items[j - 1]); --j) std::swap(items[j], items[j - 1]);
    }
    if (n <= kRun) return;
    scratch.resize(n);
    std::vector<T>* from = &items;
    std::vector<T>* to = &scratch;
    for (size_t width = kRun; width < n; width *= 2) {
        for (size_t b = 0; b < n; b += 2 * width) {
            const size_t m = std::min(n, b + width), e = std::min(n, b + 2 * width);
            std::merge(from->begin() + static_cast<std::ptrdiff_t>(b),
                       from->begin() + static_cast<std::ptrdiff_t>(m),
                       from->begin() + static_cast<std::ptrdiff_t>(m),
                       from->begin() + static_cast<std::ptrdiff_t>(e),
                       to->begin() + static_cast<std::ptrdiff_t>(b), less);
        }
        std::swap(from, to);
    }
    if (from != &items) items.swap(scratch);
}

// ---------------------------------------------------------------------------------------------
// [frame]

class GlRenderer final : public Renderer {
  public:
    bool Init(std::string& error);
    ~GlRenderer() override;

    void Render(Scene& scene, int width, int height) override;
    void SetRenderScale(float scale) override { renderScale_ = std::clamp(scale, 0.25f, 1.0f); }
    FrameImage ReadPixels(int width, int height) override;
    RenderStats LastFrameStats() const override { return stats_; }
    RenderResources HeldResources() const override;
    // The context is gone: every name this renderer holds means nothing now, or something else's.
    void Abandon() { abandoned_ = true; }

  private:
    bool abandoned_ = false;  // destroyed without a GL call: the names are not ours to delete
    struct Viewport {
        int x, y, w, h;
    };
    Camera* MainCamera(const Scene& scene);
    void DrawSky(const Material& sky, const Viewport& vp);
    void DrawMeshes(const Scene& scene, const Camera& camera, const Viewport& vp);
    // The filter's mesh; a primitive cut as finely as `detail` (a PrimitiveDetailFor level).
    const GpuMesh* MeshFor(const MeshFilter& filter, int detail);
    void EvictUnusedMeshes();

    void DrawCanvases(const Scene& scene, int width, int height);
    void DrawUiObject(const GameObject& o, const CanvasScaler& scaler, bool isCanvasRoot);
    void DrawImage(const Image& image, const RectTransform& rt, const CanvasScaler& scaler);
    void DrawText(const Text& text, const RectTransform& rt, const CanvasScaler& scaler);
    PictureKind PictureFor(const std::string& sprite);
    // The texture a scene's painter paints for an image's sprite, uploaded once; 0 when no painter
    // knows the name.
    GLuint PaintedPicture(const std::string& sprite);
    void PushQuad(float x0, float y0, float x1, float y1, Vec2 centre, Vec2 halfSize, PictureKind kind,
                  float radius, Rgba color, float u0 = 0, float v0 = 0, float u1 = 0, float v1 = 0);
    void FlushUi();
    void UploadAtlas();

    bool EnsurePostTargets(int w, int h);
    // The colour grading changes nothing at its resting values: no pass is spent on it then.
    static bool Changes(const ColorAdjustEffect& adjust);
    void ApplyEffects(const BlurEffect* blur, const ColorAdjustEffect* adjust, const Viewport& vp,
                      GLuint screenFbo);
    void CollectWorld(const Scene& scene, const Mat4& view, const GameObject& camObj,
                      float pixelsPerUnitAtOne);
    void PushWorldQuad(const Vec3 corners[4], Vec2 half, PictureKind kind, float radius, Rgba c, float u0 = 0,
                       float v0 = 0, float u1 = 0, float v1 = 0);
    void AddWorldRun(uint32_t firstQuad, float depth, int sortingOrder, bool additive, int layer,
                     bool fullPicture = false, GLuint painted = 0);
    // Draw layers: which objects carry one, the layer an object draws on, and the slice of the
    // depth range each layer present this frame gets (higher layers nearer, so they show over
    // lower ones whatever their depth).
    void CollectDrawLayers(const Scene& scene);
    int LayerOf(const GameObject& o) const;
    void UseDepthSlice(int layer);
    std::vector<std::pair<const GameObject*, int>> drawLayerOf_, sortScratchLayers_;  // sorted by object
    std::vector<int> layersInUse_;
    int depthSliceLayer_ = 0;

    GLuint uiProgram_ = 0, worldProgram_ = 0;
    std::array<PictureProgram, 2> uiPictures_{}, worldPictures_{};  // [1]: uiProgram_, worldProgram_
    std::vector<UiRun> uiRuns_;
    GLuint paintedNow_ = 0;  // the painted picture the quads being pushed are drawn with
    // What the UI and world vertex buffers hold: a frame that builds the same stream again does
    // not send it to the driver again.
    std::vector<UiVertex> uiUploaded_;
    std::vector<WorldVertex> worldUploaded_;
    GLint worldViewProj_ = -1, worldAtlas_ = -1;
    GLuint worldVao_ = 0, worldVbo_ = 0;
    GLuint blurProgram_ = 0, adjustProgram_ = 0, skyProgram_ = 0, postVao_ = 0;
    GLint skyTop_ = -1, skyBottom_ = -1;
    struct {
        GLint image, step, taps, sigma;
    } bu_{};
    struct {
        GLint image, brightness, contrast, saturation, tint;
    } au_{};
    // The 3D view drawn offscreen when the camera has image effects: [0] with depth, [1] for the
    // blur's middle pass.
    struct {
        GLuint fbo[2] = {0, 0}, tex[2] = {0, 0}, depth = 0;
        int w = 0, h = 0;
    } post_;
    // The blur's two passes, at half the view's width and height (a quarter of its pixels): the
    // first reads the full view through the linear filter, which averages it down on the way.
    struct {
        GLuint fbo[2] = {0, 0}, tex[2] = {0, 0};
        int w = 0, h = 0;
    } blurTargets_;
    bool EnsureBlurTargets(int w, int h);
    std::vector<WorldVertex> worldVertices_;
    std::vector<BlendedDraw> blended_;
    bool warnedWorldFull_ = false;
    struct MeshUniforms {
        GLuint program;
        GLint mvp, model, normalMatrix, color, emission, gloss, toLight, lightColor, ambient, eye, texture,
            cutoff;
    };
    std::array<MeshUniforms, 2> meshPrograms_{};  // plain, textured
    MeshUniforms mu_{};                           // the one in use
    // Material textures by name, made on first use; the flag: it has a picture's transparent outside.
    struct MaterialTexture {
        GLuint id = 0;
        bool cutout = false;
    };
    const MaterialTexture& TextureFor(const std::string& name);
    std::map<std::string, MaterialTexture, std::less<>> textures_;
    const TexturePainters* painters_ = nullptr;                   // the scene's, while Render runs
    std::map<std::string, GLuint, std::less<>> paintedPictures_;  // 0: no painter knows the name
    MaterialTexture white_;
    GLint uiScreen_ = -1, uiAtlas_ = -1, uiPicture_ = -1;
    // The primitives by PrimitiveMesh and level of detail, each built and uploaded the first time
    // it is drawn and kept; rounded boxes by radius and level (a deque, so a mesh never moves).
    std::array<std::array<GpuMesh, kPrimitiveDetailLevels>, 7> primitives_{};
    struct RoundedBoxMesh {
        float radius;
        int detail;
        GpuMesh mesh;
    };
    std::deque<RoundedBoxMesh> roundedBoxes_;
    RenderStats stats_;
    void CountDraw(int64_t vertices) {
        ++stats_.drawCalls;
        stats_.vertices += vertices;
    }
    void CountFullViewPass(int w, int h) {
        ++stats_.fullViewPasses;
        stats_.pixelsDrawn += static_cast<int64_t>(w) * h;
    }
    // Adds the screen area of `count` quads of `stream` from `first` (4 corners each, in the
    // order the index buffer stitches them), `place` taking a corner to framebuffer pixels.
    template <class V, class Place>
    void CountQuadPixels(const std::vector<V>& stream, uint32_t first, uint32_t count, Place place) {
        double area = 0;
        for (size_t q = first, end = std::min<size_t>(first + count, stream.size() / 4); q < end; ++q) {
            Vec2 p[4];
            bool seen = true;
            for (int i = 0; i < 4; ++i) seen = place(stream[q * 4 + static_cast<size_t>(i)], p[i]) && seen;
            if (!seen) continue;
            auto cross = [](Vec2 a, Vec2 b, Vec2 c) {
                return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
            };
            area += 0.5 * (std::abs(cross(p[0], p[1], p[2])) + std::abs(cross(p[1], p[3], p[2])));
        }
        stats_.pixelsDrawn += static_cast<int64_t>(area);
    }
    std::unordered_map<uint32_t, CustomMesh> customMeshes_;  // by MeshFilter slot
    uint64_t frame_ = 0;

    GLuint uiVao_ = 0, uiVbo_ = 0, uiIbo_ = 0, atlasTexture_ = 0;
    std::vector<UiVertex> uiVertices_;
    std::vector<Vec3> arcPoints_, arcScratch_;  // an electric arc's points, reused
    // Turns of the canvas objects being drawn, outermost first.
    struct UiTurn {
        Vec2 pivot;
        float cos, sin;
    };
    std::vector<UiTurn> uiTurns_;
    std::vector<GlyphQuad> glyphs_;
    // Labels as they were last laid out, by a hash of everything the layout depends on, so a label
    // that shows the same text in the same place as before is not shaped and broken into lines
    // again. An entry holds for as long as the atlas keeps its glyphs (its generation).
    struct LaidOutText {
        std::string text, font;
        float pixelSize = 0;
        Rect rect;
        TextAnchor alignment = TextAnchor::UpperLeft;
        uint64_t atlasGeneration = 0;
        uint64_t lastUsedFrame = 0;
        std::vector<GlyphQuad> glyphs;
    };
    std::unordered_map<uint64_t, LaidOutText> laidOut_;
    // Points `glyphs` at the box's glyphs; false when the atlas ran out of room on the way (the
    // glyphs are then those that fit, and nothing is kept).
    bool LayOut(const TextBox& box, const std::vector<GlyphQuad>*& glyphs);
    std::vector<MeshDraw> opaque_, transparent_;
    // Opaque untextured meshes drawn as instances of one mesh: the program, made on first use
    // (0 and tried: the driver would not, and each is drawn on its own), and the frame's
    // instances, sent again only when they change.
    struct InstancedProgram {
        GLuint program = 0;
        GLint viewProj, toLight, lightColor, ambient, eye;
    } instanced_{};
    bool instancedTried_ = false;
    bool EnsureInstancedProgram();
    GLuint instanceVbo_ = 0;
    std::vector<float> instances_, instancesUploaded_;
    struct OpaqueRun {
        uint32_t first, count, instance;  // in opaque_; the first instance's index in instances_
        bool mirrored;
        bool instanced;  // false: opaque_[first] on its own
    };
    std::vector<OpaqueRun> opaqueRuns_;
    // Opaque draws gathered into groups drawn as one call each: the first and last draw of the
    // group in opaque_ (the rest chained through nextInGroup_) and how many it holds.
    struct OpaqueGroup {
        uint32_t head, tail, count;
        bool joinable;  // untextured: later copies of its mesh may join it
    };
    std::vector<OpaqueGroup> groups_;
    std::vector<uint32_t> nextInGroup_;
    // Which later draws on its layer each draw touches (touches_ from touchStart_[i] up to
    // touchStart_[i + 1]), how many earlier ones each still waits for, and those free to go.
    std::vector<uint32_t> touchStart_, touches_, waiting_, ready_;
    static constexpr uint32_t kNoDraw = 0xffffffffu;
    static constexpr size_t kInstanceFloats = 36;
    // The main camera, or the first enabled camera at all when none is tagged.
    MainCameraLookup mainCamera_{/*orAnyCamera=*/true};
    // The scene's searches and sorts, kept from frame to frame so drawing a frame allocates nothing.
    std::vector<MeshRenderer*> meshRenderers_;
    std::vector<Light*> lights_;
    std::vector<DrawLayer*> drawLayers_;
    std::vector<SpriteRenderer*> sprites_;
    std::vector<TextMesh*> textMeshes_;
    std::vector<ElectricArc*> arcs_;
    std::vector<ParticleSystem*> particleSystems_;
    std::vector<Canvas*> canvases_, sortScratchCanvases_;
    std::vector<BlendedDraw> sortScratchBlended_;
    std::vector<MeshDraw> sortScratchOpaque_;
    FontAtlas fonts_;
    std::set<std::string, std::less<>> warnedSprites_;
    bool warnedNoFont_ = false;
    int fbWidth_ = 0, fbHeight_ = 0;
    float canvasScale_ = 1;
    float renderScale_ = 1;  // of the view's pixels each way, for the 3D view
    float viewScale_ = 1;    // this frame's: what the view is drawn at over its screen area
};

bool GlRenderer::Init(std::string& error) {
    if (!glGetString(GL_VERSION)) {
        error = "no current GL context";
        return false;
    }
    for (int textured = 0; textured < 2; ++textured) {
        std::string head = textured ? "#version 300 es\n#define TEXTURED 1\n" : "#version 300 es\n";
        GLuint p = Link((head + kMeshVertex).c_str(), (head + kMeshFragment).c_str(), error);
        if (!p) return false;
        meshPrograms_[static_cast<size_t>(textured)] = {p,
                                                        glGetUniformLocation(p, "u_mvp"),
                                                        glGetUniformLocation(p, "u_model"),
                                                        glGetUniformLocation(p, "u_normalMatrix"),
                                                        glGetUniformLocation(p, "u_color"),
                                                        glGetUniformLocation(p, "u_emission"),
                                                        glGetUniformLocation(p, "u_gloss"),
                                                        glGetUniformLocation(p, "u_toLight"),
                                                        glGetUniformLocation(p, "u_lightColor"),
                                                        glGetUniformLocation(p, "u_ambient"),
                                                        glGetUniformLocation(p, "u_eye"),
                                                        glGetUniformLocation(p, "u_texture"),
                                                        glGetUniformLocation(p, "u_cutoff")};
    }
    uiProgram_ = Link(kUiVertex, (std::string("#version 300 es\n") + kPictureFragment).c_str(), error);
    if (!uiProgram_) return false;
    worldProgram_ = Link(
        kWorldVertex, (std::string("#version 300 es\n#define WORLD 1\n") + kPictureFragment).c_str(), error);
    if (!worldProgram_) return false;
    worldViewProj_ = glGetUniformLocation(worldProgram_, "u_viewProj");
    GLuint uiSimple =
        Link(kUiVertex, (std::string("#version 300 es\n#define COMMON_ONLY 1\n") + kPictureFragment).c_str(),
             error);
    if (!uiSimple) return false;
    GLuint worldSimple = Link(
        kWorldVertex,
        (std::string("#version 300 es\n#define WORLD 1\n#define COMMON_ONLY 1\n") + kPictureFragment).c_str(),
        error);
    if (!worldSimple) {
        glDeleteProgram(uiSimple);
        return false;
    }
    uiPictures_[0] = {uiSimple, glGetUniformLocation(uiSimple, "u_screen"),
                      glGetUniformLocation(uiSimple, "u_atlas")};
    worldPictures_[0] = {worldSimple, glGetUniformLocation(worldSimple, "u_viewProj"),
                         glGetUniformLocation(worldSimple, "u_atlas")};
    blurProgram_ = Link(kPostVertex, kBlurFragment, error);
    if (!blurProgram_) return false;
    adjustProgram_ = Link(kPostVertex, kAdjustFragment, error);
    if (!adjustProgram_) return false;
    skyProgram_ = Link(kPostVertex, kSkyFragment, error);
    if (!skyProgram_) return false;
    skyTop_ = glGetUniformLocation(skyProgram_, "u_top");
    skyBottom_ = glGetUniformLocation(skyProgram_, "u_bottom");
    bu_ = {glGetUniformLocation(blurProgram_, "u_image"), glGetUniformLocation(blurProgram_, "u_step"),
           glGetUniformLocation(blurProgram_, "u_taps"), glGetUniformLocation(blurProgram_, "u_sigma")};
    au_ = {
        glGetUniformLocation(adjustProgram_, "u_image"), glGetUniformLocation(adjustProgram_, "u_brightness"),
        glGetUniformLocation(adjustProgram_, "u_contrast"),
        glGetUniformLocation(adjustProgram_, "u_saturation"), glGetUniformLocation(adjustProgram_, "u_tint")};
    glGenVertexArrays(1, &postVao_);
    // Meshes without a texture sample this one white texel, so one shader serves both.
    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_.id);
    glBindTexture(GL_TEXTURE_2D, white_.id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    worldAtlas_ = glGetUniformLocation(worldProgram_, "u_atlas");
    uiScreen_ = glGetUniformLocation(uiProgram_, "u_screen");
    uiAtlas_ = glGetUniformLocation(uiProgram_, "u_atlas");
    uiPicture_ = glGetUniformLocation(uiProgram_, "u_picture");
    // Painted pictures are bound to unit 2 when drawn; the sampler keeps pointing there.
    glUseProgram(uiProgram_);
    glUniform1i(uiPicture_, 2);
    glUseProgram(worldProgram_);
    glUniform1i(glGetUniformLocation(worldProgram_, "u_picture"), 2);
    uiPictures_[1] = {uiProgram_, uiScreen_, uiAtlas_};
    worldPictures_[1] = {worldProgram_, worldViewProj_, worldAtlas_};

    // The UI stream: one index buffer of quads, reused by every batch.
    glGenVertexArrays(1, &uiVao_);
    glGenBuffers(1, &uiVbo_);
    glGenBuffers(1, &uiIbo_);
    glBindVertexArray(uiVao_);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
    std::vector<uint16_t> quadIndices;
    quadIndices.reserve(kMaxQuadsPerBatch * 6);
    for (int q = 0; q < kMaxQuadsPerBatch; ++q) {
        auto b = static_cast<uint16_t>(q * 4);
        quadIndices.insert(quadIndices.end(), {b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2),
                                               static_cast<uint16_t>(b + 2), static_cast<uint16_t>(b + 1),
                                               static_cast<uint16_t>(b + 3)});
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(quadIndices.size() * sizeof(uint16_t)),
                 quadIndices.data(), GL_STATIC_DRAW);
    const GLsizei stride = sizeof(UiVertex);
    const std::pair<int, size_t> attribs[] = {{2, offsetof(UiVertex, x)},
                                              {2, offsetof(UiVertex, lx)},
                                              {4, offsetof(UiVertex, r)},
                                              {4, offsetof(UiVertex, kind)},
                                              {2, offsetof(UiVertex, u)}};
    for (GLuint i = 0; i < 5; ++i) {
        glEnableVertexAttribArray(i);
        glVertexAttribPointer(i, attribs[i].first, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(attribs[i].second));
    }
    // The world's quads: the same attributes with a third coordinate, the same index buffer.
    glGenVertexArrays(1, &worldVao_);
    glGenBuffers(1, &worldVbo_);
    glBindVertexArray(worldVao_);
    glBindBuffer(GL_ARRAY_BUFFER, worldVbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo_);
    const std::pair<int, size_t> worldAttribs[] = {{3, offsetof(WorldVertex, x)},
                                                   {2, offsetof(WorldVertex, lx)},
                                                   {4, offsetof(WorldVertex, r)},
                                                   {4, offsetof(WorldVertex, kind)},
                                                   {2, offsetof(WorldVertex, u)}};
    for (GLuint i = 0; i < 5; ++i) {
        glEnableVertexAttribArray(i);
        glVertexAttribPointer(i, worldAttribs[i].first, GL_FLOAT, GL_FALSE, sizeof(WorldVertex),
                              reinterpret_cast<const void*>(worldAttribs[i].second));
    }
    glBindVertexArray(0);

    glGenTextures(1, &atlasTexture_);
    glBindTexture(GL_TEXTURE_2D, atlasTexture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Storage only: the rows are sent as glyphs land in them (UploadAtlas), so the first frame
    // does not wait for megabytes of empty atlas to be copied.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, FontAtlas::kSize, FontAtlas::kSize, 0, GL_RED, GL_UNSIGNED_BYTE,
                 nullptr);
    // Glyphs are drawn at exactly the size they were rasterised for, pixel on pixel.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    fonts_.ClearDirty();
    uiVertices_.reserve(4096);
    worldVertices_.reserve(4096);
    return true;
}

GlRenderer::~GlRenderer() {
    // The context may already be gone (a window closed first); GL ignores names it does not know.
    // A lost and restored context (a browser's) still answers, but its names are no longer ours.
    if (abandoned_ || !glGetString(GL_VERSION)) return;
    for (auto& levels : primitives_)
        for (auto& m : levels) m.Release();
    for (auto& r : roundedBoxes_) r.mesh.Release();
    for (auto& [slot, m] : customMeshes_) m.gpu.Release();
    if (uiVao_) glDeleteVertexArrays(1, &uiVao_);
    if (uiVbo_) glDeleteBuffers(1, &uiVbo_);
    if (uiIbo_) glDeleteBuffers(1, &uiIbo_);
    if (atlasTexture_) glDeleteTextures(1, &atlasTexture_);
    for (auto& m : meshPrograms_)
        if (m.program) glDeleteProgram(m.program);
    if (uiProgram_) glDeleteProgram(uiProgram_);
    if (worldProgram_) glDeleteProgram(worldProgram_);
    if (uiPictures_[0].program) glDeleteProgram(uiPictures_[0].program);
    if (worldPictures_[0].program) glDeleteProgram(worldPictures_[0].program);
    if (worldVao_) glDeleteVertexArrays(1, &worldVao_);
    if (worldVbo_) glDeleteBuffers(1, &worldVbo_);
    if (blurProgram_) glDeleteProgram(blurProgram_);
    if (adjustProgram_) glDeleteProgram(adjustProgram_);
    if (skyProgram_) glDeleteProgram(skyProgram_);
    if (postVao_) glDeleteVertexArrays(1, &postVao_);
    for (auto& [name, t] : textures_) glDeleteTextures(1, &t.id);
    for (auto& [name, id] : paintedPictures_)
        if (id) glDeleteTextures(1, &id);
    if (white_.id) glDeleteTextures(1, &white_.id);
    EnsurePostTargets(0, 0);
    EnsureBlurTargets(0, 0);
    if (instanced_.program) glDeleteProgram(instanced_.program);
    if (instanceVbo_) glDeleteBuffers(1, &instanceVbo_);
}

// The scene's sky material, when it has both gradient colours; read afresh every frame, so a
// recoloured shared material shows at once.
const Material* SkyMaterial(const Scene& scene) {
    auto* settings = scene.FindObjectOfType<RenderSettings>();
    if (!settings || !settings->enabled() || !settings->skybox) return nullptr;
    const Material& m = *settings->skybox;
    return m.HasColor("_TopColor") && m.HasColor("_BottomColor") ? &m : nullptr;
}

Camera* GlRenderer::MainCamera(const Scene& scene) {
    // The camera found is kept from frame to frame and looked for again only once it stops
    // qualifying, so an unchanged scene is not searched every frame.
    return mainCamera_.Get(scene);
}

void GlRenderer::Render(Scene& scene, int width, int height) {
    if (abandoned_ || width <= 0 || height <= 0) return;
    // Textures first named in this frame are painted by the scene's painters.
    painters_ = &scene.texturePainters();
    struct ForgetPainters {
        const TexturePainters*& painters;
        ~ForgetPainters() { painters = nullptr; }
    } forgetPainters{painters_};
    ++frame_;
    stats_ = {};
    GLint screenFbo = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &screenFbo);
    fbWidth_ = width;
    fbHeight_ = height;

    // The canvas's area, fitted and centred; the rest of the framebuffer stays black.
    CanvasScaler scaler{static_cast<float>(width), static_cast<float>(height)};
    canvasScale_ = scaler.Scale();
    Vec2 lo = scaler.CanvasToScreen({0, 0}), hi = scaler.CanvasToScreen(Canvas::kReferenceResolution);
    Viewport vp{static_cast<int>(std::lround(lo.x)), static_cast<int>(std::lround(lo.y)), 0, 0};
    vp.w = std::max(1, static_cast<int>(std::lround(hi.x)) - vp.x);
    vp.h = std::max(1, static_cast<int>(std::lround(hi.y)) - vp.y);

    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    Camera* camera = MainCamera(scene);
    Rgba bg = camera ? camera->backgroundColor : kNoCameraBackground;
    glEnable(GL_SCISSOR_TEST);
    glScissor(vp.x, vp.y, vp.w, vp.h);
    glClearColor(bg.r, bg.g, bg.b, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    if (camera) {
        const Material* sky = SkyMaterial(scene);
        const GameObject& camObj = *camera->gameObject();
        const BlurEffect* blur = camObj.GetComponent<BlurEffect>();
        if (blur && (!blur->enabled() || blur->radius * canvasScale_ < 0.5f)) blur = nullptr;
        viewScale_ = 1;
        const ColorAdjustEffect* adjust = camObj.GetComponent<ColorAdjustEffect>();
        if (adjust && (!adjust->enabled() || !Changes(*adjust))) adjust = nullptr;
        // At a render scale below one the view is drawn smaller, into the effects' texture, and
        // stretched to the screen by their last pass.
        const int sw = std::max(1, static_cast<int>(std::lround(static_cast<float>(vp.w) * renderScale_)));
        const int sh = std::max(1, static_cast<int>(std::lround(static_cast<float>(vp.h) * renderScale_)));
        const bool scaled = sw < vp.w || sh < vp.h;
        viewScale_ = scaled ? renderScale_ : 1.0f;
        if ((blur || adjust || scaled) && EnsurePostTargets(sw, sh)) {
            // The view goes into a texture first; the effects then bring it to the screen.
            glDisable(GL_SCISSOR_TEST);
            glBindFramebuffer(GL_FRAMEBUFFER, post_.fbo[0]);
            glViewport(0, 0, sw, sh);
            glClearColor(bg.r, bg.g, bg.b, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            if (sky) DrawSky(*sky, {0, 0, sw, sh});
            DrawMeshes(scene, *camera, {0, 0, sw, sh});
            ApplyEffects(blur, adjust, vp, static_cast<GLuint>(screenFbo));
        } else {
            if (sky) DrawSky(*sky, vp);
            DrawMeshes(scene, *camera, vp);
        }
    }
    DrawCanvases(scene, width, height);

    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, width, height);
    if (frame_ % 120 == 0) EvictUnusedMeshes();
}

// "checker" and "stripes" are painted here, light and dark grey so the main colour shows through
// both; a name one of the scene's texture painters knows comes painted by it (the game's art, in
// full colour); anything else is the canvas picture of that name, drawn once by the UI shader
// into a texture (white inside, transparent outside).
const GlRenderer::MaterialTexture& GlRenderer::TextureFor(const std::string& name) {
    if (auto it = textures_.find(name); it != textures_.end()) return it->second;
    constexpr int kPattern = 64, kCell = 8, kPicture = 128;
    constexpr uint8_t kLight = 255, kDark = 90;
    MaterialTexture t;
    glGenTextures(1, &t.id);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, t.id);
    std::optional<PaintedTexture> painted;
    if (painters_ && !name.empty() && name != "checker" && name != "stripes")
        painted = painters_->Paint(name);
    if (painted && !painted->pixels.Empty()) {
        const TexturePixels& art = painted->pixels;
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, art.width, art.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     art.rgba.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S,
                        painted->repeatsAcross ? GL_REPEAT : GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    } else if (name == "checker" || name == "stripes") {
        std::vector<uint8_t> texels(kPattern * kPattern * 4);
        for (int y = 0; y < kPattern; ++y)
            for (int x = 0; x < kPattern; ++x) {
                bool light = name == "checker" ? (x / kCell + y / kCell) % 2 == 0 : (x / kCell) % 2 == 0;
                uint8_t* px = &texels[static_cast<size_t>(y * kPattern + x) * 4];
                px[0] = px[1] = px[2] = light ? kLight : kDark;
                px[3] = 255;
            }
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kPattern, kPattern, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     texels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    } else {
        PictureKind kind = PictureFor(name);
        t.cutout = kind != kPlain;
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kPicture, kPicture, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Drawn mid-frame: keep the frame's target, viewport and scissor as they were.
        GLint fbo = 0, viewport[4] = {}, scissorOn = glIsEnabled(GL_SCISSOR_TEST),
              blendOn = glIsEnabled(GL_BLEND);
        GLfloat clear[4] = {};
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
        glGetIntegerv(GL_VIEWPORT, viewport);
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
        GLuint target = 0;
        glGenFramebuffers(1, &target);
        glBindFramebuffer(GL_FRAMEBUFFER, target);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.id, 0);
        glViewport(0, 0, kPicture, kPicture);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_BLEND);  // straight alpha: the colour stays white out to the rim
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glClearColor(1, 1, 1, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glUseProgram(uiProgram_);
        glUniform2f(uiScreen_, kPicture, kPicture);
        glUniform1i(uiAtlas_, 0);
        constexpr float h = kPicture * 0.5f;
        PushQuad(0, 0, kPicture, kPicture, {h, h}, {h, h}, kind, 0.15f * kPicture, {1, 1, 1, 1});
        FlushUi();
        glDeleteFramebuffers(1, &target);
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(fbo));
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        glClearColor(clear[0], clear[1], clear[2], clear[3]);
        if (scissorOn) glEnable(GL_SCISSOR_TEST);
        if (blendOn) glEnable(GL_BLEND);
        glEnable(GL_DEPTH_TEST);
        glBindVertexArray(0);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, t.id);
    }
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    return textures_.emplace(name, t).first->second;
}

// Covers the view with the sky's gradient, in place of the camera's plain background.
void GlRenderer::DrawSky(const Material& sky, const Viewport& vp) {
    Rgba top = sky.GetColor("_TopColor"), bottom = sky.GetColor("_BottomColor");
    glViewport(vp.x, vp.y, vp.w, vp.h);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glUseProgram(skyProgram_);
    glUniform3f(skyTop_, top.r, top.g, top.b);
    glUniform3f(skyBottom_, bottom.r, bottom.g, bottom.b);
    glBindVertexArray(postVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    CountDraw(3);
    CountFullViewPass(vp.w, vp.h);
    glBindVertexArray(0);
}

// Sizes the offscreen view to w × h; (0, 0) frees it. False when the driver cannot make it.
bool GlRenderer::EnsurePostTargets(int w, int h) {
    if (post_.w == w && post_.h == h && post_.fbo[0]) return true;
    if (post_.fbo[0]) {
        glDeleteFramebuffers(2, post_.fbo);
        glDeleteTextures(2, post_.tex);
        glDeleteRenderbuffers(1, &post_.depth);
        post_ = {};
    }
    if (w <= 0 || h <= 0) return false;
    glGenFramebuffers(2, post_.fbo);
    glGenTextures(2, post_.tex);
    glGenRenderbuffers(1, &post_.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, post_.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    bool complete = true;
    for (int i = 0; i < 2; ++i) {
        glBindTexture(GL_TEXTURE_2D, post_.tex[i]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindFramebuffer(GL_FRAMEBUFFER, post_.fbo[i]);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, post_.tex[i], 0);
        if (i == 0)
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                      post_.depth);
        complete = complete && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    post_.w = w;
    post_.h = h;
    if (!complete) {
        Log::Error("Renderer: cannot make the offscreen view for image effects; drawing without them");
        EnsurePostTargets(0, 0);
        return false;
    }
    return true;
}

bool GlRenderer::EnsureInstancedProgram() {
    if (instanced_.program) return true;
    if (instancedTried_) return false;
    instancedTried_ = true;
    std::string error;
    const std::string head = "#version 300 es\n#define INSTANCED 1\n";
    const GLuint p = Link((head + kMeshVertex).c_str(), (head + kMeshFragment).c_str(), error);
    if (!p) {
        Log::Error("Renderer: no instanced meshes (" + error + "); each is drawn on its own");
        return false;
    }
    instanced_ = {p,
                  glGetUniformLocation(p, "u_viewProj"),
                  glGetUniformLocation(p, "u_toLight"),
                  glGetUniformLocation(p, "u_lightColor"),
                  glGetUniformLocation(p, "u_ambient"),
                  glGetUniformLocation(p, "u_eye")};
    glGenBuffers(1, &instanceVbo_);
    return true;
}

bool GlRenderer::Changes(const ColorAdjustEffect& adjust) {
    return adjust.brightness != 1 || adjust.contrast != 1 || adjust.saturation != 1 || adjust.tint.r != 1 ||
           adjust.tint.g != 1 || adjust.tint.b != 1;
}

// Sizes the blur's half-size targets to w × h; (0, 0) frees them. False when the driver cannot.
bool GlRenderer::EnsureBlurTargets(int w, int h) {
    if (blurTargets_.w == w && blurTargets_.h == h && blurTargets_.fbo[0]) return true;
    if (blurTargets_.fbo[0]) {
        glDeleteFramebuffers(2, blurTargets_.fbo);
        glDeleteTextures(2, blurTargets_.tex);
        blurTargets_ = {};
    }
    if (w <= 0 || h <= 0) return false;
    glGenFramebuffers(2, blurTargets_.fbo);
    glGenTextures(2, blurTargets_.tex);
    bool complete = true;
    for (int i = 0; i < 2; ++i) {
        glBindTexture(GL_TEXTURE_2D, blurTargets_.tex[i]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindFramebuffer(GL_FRAMEBUFFER, blurTargets_.fbo[i]);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, blurTargets_.tex[i], 0);
        complete = complete && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    blurTargets_.w = w;
    blurTargets_.h = h;
    if (!complete) {
        Log::Error("Renderer: cannot make the blur's targets; drawing without the blur");
        EnsureBlurTargets(0, 0);
        return false;
    }
    return true;
}

void GlRenderer::ApplyEffects(const BlurEffect* blur, const ColorAdjustEffect* adjust, const Viewport& vp,
                              GLuint screenFbo) {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(postVao_);
    glActiveTexture(GL_TEXTURE0);
    GLuint result = post_.tex[0];
    if (blur && EnsureBlurTargets((post_.w + 1) / 2, (post_.h + 1) / 2)) {
        // A Gaussian of sigma radius / 2, as at full size, in half-size pixels: at most 8 taps a
        // side, spaced out for a wider blur (the linear filter fills between them).
        const int bw = blurTargets_.w, bh = blurTargets_.h;
        const float radius = blur->radius * canvasScale_ * viewScale_ * 0.5f;
        const int taps = std::clamp(static_cast<int>(std::ceil(radius / 1.5f)), 1, 8);
        const float step = radius / static_cast<float>(taps);
        glUseProgram(blurProgram_);
        glUniform1i(bu_.image, 0);
        glUniform1i(bu_.taps, taps);
        glUniform1f(bu_.sigma, static_cast<float>(taps) * 0.5f);
        glViewport(0, 0, bw, bh);
        glBindFramebuffer(GL_FRAMEBUFFER, blurTargets_.fbo[0]);
        glBindTexture(GL_TEXTURE_2D, post_.tex[0]);
        glUniform2f(bu_.step, step / static_cast<float>(bw), 0);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        CountDraw(3);
        CountFullViewPass(bw, bh);
        glBindFramebuffer(GL_FRAMEBUFFER, blurTargets_.fbo[1]);
        glBindTexture(GL_TEXTURE_2D, blurTargets_.tex[0]);
        glUniform2f(bu_.step, 0, step / static_cast<float>(bh));
        glDrawArrays(GL_TRIANGLES, 0, 3);
        CountDraw(3);
        CountFullViewPass(bw, bh);
        result = blurTargets_.tex[1];
    }
    glBindFramebuffer(GL_FRAMEBUFFER, screenFbo);
    glViewport(vp.x, vp.y, vp.w, vp.h);
    glEnable(GL_SCISSOR_TEST);
    glScissor(vp.x, vp.y, vp.w, vp.h);
    glUseProgram(adjustProgram_);
    glUniform1i(au_.image, 0);
    glUniform1f(au_.brightness, adjust ? adjust->brightness : 1.0f);
    glUniform1f(au_.contrast, adjust ? adjust->contrast : 1.0f);
    glUniform1f(au_.saturation, adjust ? adjust->saturation : 1.0f);
    Rgba tint = adjust ? adjust->tint : Rgba{1, 1, 1, 1};
    glUniform3f(au_.tint, tint.r, tint.g, tint.b);
    glBindTexture(GL_TEXTURE_2D, result);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    CountDraw(3);
    CountFullViewPass(vp.w, vp.h);
    glBindVertexArray(0);
}

RenderResources GlRenderer::HeldResources() const {
    RenderResources r;
    r.textures = static_cast<int>(textures_.size());
    for (const auto& [name, id] : paintedPictures_)
        if (id) ++r.textures;
    for (const auto& levels : primitives_)
        for (const GpuMesh& mesh : levels)
            if (mesh.vao) ++r.meshes;
    r.meshes += static_cast<int>(roundedBoxes_.size() + customMeshes_.size());
    r.layouts = static_cast<int>(laidOut_.size());
    return r;
}

const GpuMesh* GlRenderer::MeshFor(const MeshFilter& filter, int detail) {
    if (filter.primitive != PrimitiveMesh::None) {
        if (filter.primitive == PrimitiveMesh::RoundedBox) {
            // Rounded boxes of one radius share a mesh per level: a scene mixes a few radii in
            // every frame.
            for (RoundedBoxMesh& r : roundedBoxes_)
                if (r.radius == filter.cornerRadius && r.detail == detail) return &r.mesh;
            roundedBoxes_.push_back({filter.cornerRadius, detail, GpuMesh{}});
            GpuMesh& mesh = roundedBoxes_.back().mesh;
            mesh.Upload(MakePrimitiveMesh(PrimitiveMesh::RoundedBox, filter.cornerRadius, detail));
            ++stats_.meshUploads;
            return &mesh;
        }
        auto k = static_cast<size_t>(filter.primitive);
        if (k >= primitives_.size()) return nullptr;
        GpuMesh& mesh = primitives_[k][static_cast<size_t>(detail)];
        if (!mesh.vao) {
            mesh.Upload(MakePrimitiveMesh(filter.primitive, 0.1f, detail));
            ++stats_.meshUploads;
        }
        return &mesh;
    }
    if (filter.mesh.triangles.empty()) return nullptr;
    CustomMesh& entry = customMeshes_[filter.Slot()];
    uint64_t hash = HashMesh(filter.mesh);
    if (!entry.gpu.vao || entry.generation != filter.Generation() || entry.hash != hash) {
        entry.gpu.Upload(MeshDataFromMesh(filter.mesh));
        ++stats_.meshUploads;
        entry.generation = filter.Generation();
        entry.hash = hash;
    }
    entry.lastUsedFrame = frame_;
    return &entry.gpu;
}

uint64_t HashTextBox(const TextBox& box) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* data, size_t bytes) {
        auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < bytes; ++i) h = (h ^ p[i]) * 1099511628211ull;
    };
    const size_t sizes[2] = {box.text.size(), box.font.size()};
    mix(sizes, sizeof sizes);
    mix(box.text.data(), box.text.size());
    mix(box.font.data(), box.font.size());
    const float numbers[5] = {box.pixelSize, box.rect.x, box.rect.y, box.rect.w, box.rect.h};
    mix(numbers, sizeof numbers);
    const int alignment = static_cast<int>(box.alignment);
    mix(&alignment, sizeof alignment);
    return h;
}

bool GlRenderer::LayOut(const TextBox& box, const std::vector<GlyphQuad>*& glyphs) {
    const uint64_t key = HashTextBox(box);
    auto same = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    if (auto it = laidOut_.find(key); it != laidOut_.end()) {
        LaidOutText& e = it->second;
        if (e.atlasGeneration == fonts_.generation() && e.text == box.text && e.font == box.font &&
            same(e.pixelSize, box.pixelSize) && same(e.rect.x, box.rect.x) && same(e.rect.y, box.rect.y) &&
            same(e.rect.w, box.rect.w) && same(e.rect.h, box.rect.h) && e.alignment == box.alignment) {
            e.lastUsedFrame = frame_;
            glyphs = &e.glyphs;
            return true;
        }
    }
    ++stats_.textLayouts;
    glyphs_.clear();
    glyphs = &glyphs_;
    if (!fonts_.Layout(box, glyphs_)) return false;
    LaidOutText& e = laidOut_[key];
    e.text.assign(box.text);
    e.font.assign(box.font);
    e.pixelSize = box.pixelSize;
    e.rect = box.rect;
    e.alignment = box.alignment;
    e.atlasGeneration = fonts_.generation();
    e.lastUsedFrame = frame_;
    e.glyphs.assign(glyphs_.begin(), glyphs_.end());
    glyphs = &e.glyphs;
    return true;
}

void GlRenderer::EvictUnusedMeshes() {
    // Labels not drawn for two seconds, or laid out against glyphs the atlas has since dropped.
    for (auto it = laidOut_.begin(); it != laidOut_.end();) {
        if (frame_ - it->second.lastUsedFrame > 120 || it->second.atlasGeneration != fonts_.generation())
            it = laidOut_.erase(it);
        else
            ++it;
    }
    for (auto it = customMeshes_.begin(); it != customMeshes_.end();) {
        if (frame_ - it->second.lastUsedFrame > 120) {
            it->second.gpu.Release();
            it = customMeshes_.erase(it);
        } else {
            ++it;
        }
    }
}

void GlRenderer::DrawMeshes(const Scene& scene, const Camera& camera, const Viewport& vp) {
    const GameObject& camObj = *camera.gameObject();
    Vec3 eye = camObj.position();
    Mat4 view = ViewMatrix(eye, camObj.rotation());
    float aspect = static_cast<float>(vp.w) / static_cast<float>(vp.h);
    float zNear = std::max(camera.nearClipPlane, 1e-4f);
    float zFar = std::max(camera.farClipPlane, zNear * 1.001f);
    Mat4 viewProj = Perspective(camera.fieldOfView, aspect, zNear, zFar) * view;
    auto depthOf = [&view](Vec3 t) {
        return view.at(2, 0) * t.x + view.at(2, 1) * t.y + view.at(2, 2) * t.z + view.at(2, 3);
    };
    // Screen pixels per world unit at a distance of one unit.
    const float pixelsPerUnitAtOne =
        static_cast<float>(vp.h) * 0.5f / std::tan(camera.fieldOfView * 3.14159265f / 360.0f);
    // A primitive is cut as finely as the size its curves show at needs, judged at the nearest
    // the shape can come to the eye (every primitive lies within 1.2 of its scale of its origin).
    auto DetailFor = [&](const MeshFilter& filter, const Mat4& model, float depth) {
        if (filter.primitive == PrimitiveMesh::None) return kFinestPrimitiveDetail;
        float scale = 0;
        for (int c = 0; c < 3; ++c)
            scale = std::max(scale, Length(Vec3{model.at(0, c), model.at(1, c), model.at(2, c)}));
        const float nearest = depth - 1.2f * scale;
        if (!(nearest > zNear)) return kFinestPrimitiveDetail;
        const float curve = filter.primitive == PrimitiveMesh::RoundedBox
                                ? std::clamp(filter.cornerRadius, 0.0f, 0.5f)
                                : 0.5f;
        return PrimitiveDetailFor(filter.primitive, curve * scale * pixelsPerUnitAtOne / nearest);
    };

    std::optional<OwnWork> collecting(std::in_place, stats_.prepareMs);
    opaque_.clear();
    transparent_.clear();
    blended_.clear();
    CollectDrawLayers(scene);
    scene.FindObjectsOfType(meshRenderers_);
    for (MeshRenderer* r : meshRenderers_) {
        if (!r->enabled()) continue;
        const GameObject& o = *r->gameObject();
        const MeshFilter* filter = o.GetComponent<MeshFilter>();
        if (!filter || !filter->enabled()) continue;
        const Mat4 model = WorldMatrix(o);
        const GpuMesh* mesh = MeshFor(*filter, DetailFor(*filter, model, depthOf(model.Translation())));
        if (!mesh || mesh->indexCount == 0) continue;
        static const Material kDefault;
        const Material& m = r->material ? *r->material : kDefault;
        Rgba e = m.GetColor("_EmissionColor", {0, 0, 0, 0});
        const MaterialTexture& tex = m.texture.empty() ? white_ : TextureFor(m.texture);
        const bool opaque = m.color.a >= 0.999f;
        MeshDraw d{mesh,
                   model,
                   tex.id,
                   opaque && tex.cutout ? 0.5f : -1.0f,
                   m.color,
                   {e.r, e.g, e.b},
                   std::clamp(m.GetFloat("_Glossiness", 0.3f), 0.0f, 1.0f),
                   0};
        d.depth = depthOf(d.model.Translation());
        d.layer = LayerOf(o);
        {
            // The world box round the mesh's own box, placed: its centre moved, and its half
            // sizes through the placing's absolute values.
            const Mat4& m = d.model;
            const Vec3 mid = (mesh->low + mesh->high) * 0.5f, half = (mesh->high - mesh->low) * 0.5f;
            const float c[3] = {mid.x, mid.y, mid.z}, h[3] = {half.x, half.y, half.z};
            float wc[3], wh[3];
            for (int r2 = 0; r2 < 3; ++r2) {
                wc[r2] = m.at(r2, 3);
                wh[r2] = 0;
                for (int k = 0; k < 3; ++k) {
                    wc[r2] += m.at(r2, k) * c[k];
                    wh[r2] += std::abs(m.at(r2, k)) * h[k];
                }
            }
            d.centre = {wc[0], wc[1], wc[2]};
            d.half = {wh[0] * 1.001f + 1e-4f, wh[1] * 1.001f + 1e-4f, wh[2] * 1.001f + 1e-4f};
        }
        {
            const Mat4& m = d.model;
            d.mirrored = m.at(0, 0) * (m.at(1, 1) * m.at(2, 2) - m.at(1, 2) * m.at(2, 1)) -
                             m.at(0, 1) * (m.at(1, 0) * m.at(2, 2) - m.at(1, 2) * m.at(2, 0)) +
                             m.at(0, 2) * (m.at(1, 0) * m.at(2, 1) - m.at(1, 1) * m.at(2, 0)) <
                         0;
        }
        if (!opaque) {
            blended_.push_back(
                {d.depth, 0, true, false, static_cast<uint32_t>(transparent_.size()), 1, d.layer});
            transparent_.push_back(d);
        } else {
            opaque_.push_back(d);
        }
    }
    CollectWorld(scene, view, camObj, pixelsPerUnitAtOne);
    if (opaque_.empty() && blended_.empty()) return;
    // Layer by layer from the lowest; in each, far to near, so nearer glass blends over what is
    // behind it; at one depth the higher sorting order goes on top; ties keep scene order.
    StableSort(blended_, sortScratchBlended_, [](const BlendedDraw& a, const BlendedDraw& b) {
        if (a.layer != b.layer) return a.layer < b.layer;
        if (std::abs(a.depth - b.depth) > 1e-4f) return a.depth > b.depth;
        return a.sortingOrder < b.sortingOrder;
    });
    collecting.reset();

    Vec3 toLight{0, 0, 0};
    Vec3 lightColor{0, 0, 0};
    scene.FindObjectsOfType(lights_);
    for (Light* l : lights_) {
        if (!l->enabled() || l->type != LightType::Directional) continue;
        toLight = -l->gameObject()->rotation().Rotate({0, 0, 1});
        lightColor = Vec3{l->color.r, l->color.g, l->color.b} * l->intensity;
        break;
    }
    Rgba ambient = RenderSettings::kDefaultAmbient;
    if (auto* settings = scene.FindObjectOfType<RenderSettings>(); settings && settings->enabled())
        ambient = settings->ambientLight;

    glViewport(vp.x, vp.y, vp.w, vp.h);
    int current = -1;  // which mesh program is in use
    auto useMeshProgram = [&](int which) {
        current = which;
        mu_ = meshPrograms_[static_cast<size_t>(which)];
        glUseProgram(mu_.program);
        glUniform3f(mu_.toLight, toLight.x, toLight.y, toLight.z);
        glUniform3f(mu_.lightColor, lightColor.x, lightColor.y, lightColor.z);
        glUniform3f(mu_.ambient, ambient.r, ambient.g, ambient.b);
        glUniform3f(mu_.eye, eye.x, eye.y, eye.z);
        glUniform1i(mu_.texture, 1);
        glActiveTexture(GL_TEXTURE1);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
    };
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);

    const GpuMesh* bound = nullptr;
    GLuint boundTexture = 0;
    // Start on layer 0's slice: with no DrawLayer in the scene that is the whole range.
    depthSliceLayer_ = std::numeric_limits<int>::min();
    UseDepthSlice(0);
    auto draw = [&](const MeshDraw& d) {
        UseDepthSlice(d.layer);
        float det = 0;
        std::array<float, 9> normal = NormalMatrix(d.model, det);
        if (det == 0) return;  // squashed flat: nothing to see
        if (int want = d.texture != white_.id ? 1 : 0; want != current) useMeshProgram(want);
        // Clockwise is front in our left-handed world; a mirroring scale turns it around.
        glFrontFace(det > 0 ? GL_CW : GL_CCW);
        Mat4 mvp = viewProj * d.model;
        glUniformMatrix4fv(mu_.mvp, 1, GL_FALSE, mvp.m.data());
        glUniformMatrix4fv(mu_.model, 1, GL_FALSE, d.model.m.data());
        glUniformMatrix3fv(mu_.normalMatrix, 1, GL_FALSE, normal.data());
        glUniform4f(mu_.color, d.color.r, d.color.g, d.color.b, d.color.a);
        glUniform3f(mu_.emission, d.emission.x, d.emission.y, d.emission.z);
        glUniform1f(mu_.gloss, d.gloss);
        if (current == 1) glUniform1f(mu_.cutoff, d.cutoff);
        if (current == 1 && boundTexture != d.texture) {
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, d.texture);
            boundTexture = d.texture;
        }
        if (bound != d.mesh) {
            glBindVertexArray(d.mesh->vao);
            bound = d.mesh;
        }
        glDrawElements(GL_TRIANGLES, d.mesh->indexCount, GL_UNSIGNED_INT, nullptr);
        CountDraw(d.mesh->indexCount);
        // Its bounds (within 1.2 of its scale of its origin) as a circle on the screen.
        float scale = 0;
        for (int c = 0; c < 3; ++c)
            scale = std::max(scale, Length(Vec3{d.model.at(0, c), d.model.at(1, c), d.model.at(2, c)}));
        const double viewArea = static_cast<double>(vp.w) * vp.h;
        const double r = 1.2 * scale * pixelsPerUnitAtOne / std::max(d.depth, zNear);
        stats_.pixelsDrawn += static_cast<int64_t>(std::min(viewArea, 3.14159265 * r * r));
    };
    glDisable(GL_BLEND);
    // Opaque meshes layer by layer, near to far in each: what a nearer one hides is then not
    // shaded at all (the depth test turns it away first). Ties keep scene order. Untextured copies
    // of one mesh that come one after another in that order are drawn as instances in one call.
    // The order itself stays: where two faces lie at one depth (a battery's side against its
    // tray's wall) the first drawn shows, so drawing by mesh would change the picture.
    const bool instancing = EnsureInstancedProgram();
    {
        OwnWork sorting(stats_.prepareMs);
        const GLuint plain = white_.id;
        StableSort(opaque_, sortScratchOpaque_, [](const MeshDraw& a, const MeshDraw& b) {
            if (a.layer != b.layer) return a.layer < b.layer;
            return a.depth < b.depth;
        });
        // Groups drawn one call each. Only draws that could share a pixel's depth (their bounding
        // boxes meet; on one layer) must keep their near-to-far order: where two faces lie at
        // one depth the first drawn shows. Every other pair may go in either order and the
        // picture is the same. So, layer by layer: of the draws whose touching predecessors are
        // all drawn, take the first; its group gathers every such draw that is a copy of its mesh
        // (untextured, facing the same way), and the copies that become free as it grows, in
        // order (instances are drawn one after another).
        groups_.clear();
        nextInGroup_.assign(opaque_.size(), kNoDraw);
        waiting_.assign(opaque_.size(), 0);
        touchStart_.assign(opaque_.size() + 1, 0);
        touches_.clear();
        auto touching = [](const MeshDraw& a, const MeshDraw& b) {
            return std::abs(a.centre.x - b.centre.x) <= a.half.x + b.half.x &&
                   std::abs(a.centre.y - b.centre.y) <= a.half.y + b.half.y &&
                   std::abs(a.centre.z - b.centre.z) <= a.half.z + b.half.z;
        };
        for (size_t i = 0; i < opaque_.size(); ++i) {
            touchStart_[i] = static_cast<uint32_t>(touches_.size());
            for (size_t j = i + 1; j < opaque_.size() && opaque_[j].layer == opaque_[i].layer; ++j)
                if (touching(opaque_[i], opaque_[j])) {
                    touches_.push_back(static_cast<uint32_t>(j));
                    ++waiting_[j];
                }
        }
        touchStart_[opaque_.size()] = static_cast<uint32_t>(touches_.size());
        auto sameCopy = [&](const MeshDraw& a, const MeshDraw& b) {
            return a.texture == plain && b.texture == plain && a.mesh == b.mesh && a.mirrored == b.mirrored;
        };
        for (size_t layerStart = 0; layerStart < opaque_.size();) {
            size_t layerEnd = layerStart;
            while (layerEnd < opaque_.size() && opaque_[layerEnd].layer == opaque_[layerStart].layer)
                ++layerEnd;
            ready_.clear();
            for (size_t i = layerStart; i < layerEnd; ++i)
                if (waiting_[i] == 0) ready_.push_back(static_cast<uint32_t>(i));
            while (!ready_.empty()) {
                // The first free draw in near-to-far order opens the group.
                size_t pick = 0;
                for (size_t r = 1; r < ready_.size(); ++r)
                    if (ready_[r] < ready_[pick]) pick = r;
                const uint32_t head = ready_[pick];
                const bool joinable = instancing && opaque_[head].texture == plain;
                OpaqueGroup g{head, head, 0, joinable};
                auto take = [&](size_t r) {
                    const uint32_t k = ready_[r];
                    ready_[r] = ready_.back();
                    ready_.pop_back();
                    if (g.count++) {
                        nextInGroup_[g.tail] = k;
                        g.tail = k;
                    }
                    for (uint32_t t = touchStart_[k]; t < touchStart_[k + 1]; ++t)
                        if (--waiting_[touches_[t]] == 0) ready_.push_back(touches_[t]);
                };
                take(pick);
                if (joinable)
                    for (size_t r = 0; r < ready_.size();) {
                        // In order of the draws, so nearer copies go first within the call.
                        size_t best = ready_.size();
                        for (size_t q = 0; q < ready_.size(); ++q)
                            if (sameCopy(opaque_[ready_[q]], opaque_[head]) &&
                                (best == ready_.size() || ready_[q] < ready_[best]))
                                best = q;
                        if (best == ready_.size()) break;
                        take(best);
                        r = 0;
                    }
                groups_.push_back(g);
            }
            layerStart = layerEnd;
        }
        opaqueRuns_.clear();
        instances_.clear();
        const double viewArea = static_cast<double>(vp.w) * vp.h;
        for (const OpaqueGroup& g : groups_) {
            if (!g.joinable) {
                opaqueRuns_.push_back({g.head, 1, 0, false, false});
                continue;
            }
            // Every plain one goes through the instanced program, even alone: its placing is then
            // worked out the same way whichever copies share its call, so coplanar faces of one
            // object do not fight differently as other objects come and go.
            const auto instance = static_cast<uint32_t>(instances_.size() / kInstanceFloats);
            uint32_t count = 0;
            for (uint32_t k = g.head; k != kNoDraw; k = nextInGroup_[k]) {
                const MeshDraw& e = opaque_[k];
                float det = 0;
                const std::array<float, 9> normal = NormalMatrix(e.model, det);
                if (det == 0) continue;  // squashed flat: nothing to see
                ++count;
                instances_.insert(instances_.end(), e.model.m.begin(), e.model.m.end());
                for (int c = 0; c < 3; ++c)
                    instances_.insert(instances_.end(), {normal[static_cast<size_t>(c * 3)],
                                                         normal[static_cast<size_t>(c * 3 + 1)],
                                                         normal[static_cast<size_t>(c * 3 + 2)], 0.0f});
                instances_.insert(instances_.end(), {e.color.r, e.color.g, e.color.b, e.color.a, e.emission.x,
                                                     e.emission.y, e.emission.z, e.gloss});
                float scale = 0;
                for (int c = 0; c < 3; ++c)
                    scale =
                        std::max(scale, Length(Vec3{e.model.at(0, c), e.model.at(1, c), e.model.at(2, c)}));
                const double r = 1.2 * scale * pixelsPerUnitAtOne / std::max(e.depth, zNear);
                stats_.pixelsDrawn += static_cast<int64_t>(std::min(viewArea, 3.14159265 * r * r));
            }
            if (count) opaqueRuns_.push_back({g.head, count, instance, opaque_[g.head].mirrored, true});
        }
    }
    if (!instances_.empty() && !SameVertices(instances_, instancesUploaded_)) {
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances_.size() * sizeof(float)),
                     instances_.data(), GL_STREAM_DRAW);
        instancesUploaded_.assign(instances_.begin(), instances_.end());
        ++stats_.streamUploads;
        stats_.streamBytes += static_cast<int64_t>(instances_.size() * sizeof(float));
    }
    for (const OpaqueRun& run : opaqueRuns_) {
        const MeshDraw& d = opaque_[run.first];
        if (!run.instanced) {
            draw(d);
            continue;
        }
        UseDepthSlice(d.layer);
        if (current != 2) {
            current = 2;
            glUseProgram(instanced_.program);
            glUniformMatrix4fv(instanced_.viewProj, 1, GL_FALSE, viewProj.m.data());
            glUniform3f(instanced_.toLight, toLight.x, toLight.y, toLight.z);
            glUniform3f(instanced_.lightColor, lightColor.x, lightColor.y, lightColor.z);
            glUniform3f(instanced_.ambient, ambient.r, ambient.g, ambient.b);
            glUniform3f(instanced_.eye, eye.x, eye.y, eye.z);
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
        }
        glFrontFace(run.mirrored ? GL_CCW : GL_CW);
        glBindVertexArray(d.mesh->vao);
        bound = d.mesh;
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
        constexpr GLsizei stride = kInstanceFloats * sizeof(float);
        const size_t at = static_cast<size_t>(run.instance) * stride;
        // Four columns of the placing, three of the normal matrix (each padded to four), the
        // colour, and the emission with the gloss.
        for (GLuint c = 0; c < 9; ++c) {
            const GLuint location = 3 + c;
            glEnableVertexAttribArray(location);
            glVertexAttribPointer(location, c >= 4 && c < 7 ? 3 : 4, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<const void*>(at + c * 4 * sizeof(float)));
            glVertexAttribDivisor(location, 1);
        }
        glDrawElementsInstanced(GL_TRIANGLES, d.mesh->indexCount, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(run.count));
        CountDraw(static_cast<int64_t>(d.mesh->indexCount) * run.count);
    }
    if (!blended_.empty()) {
        if (!worldVertices_.empty()) {
            UploadAtlas();
            boundTexture = 0;
            if (!SameVertices(worldVertices_, worldUploaded_)) {
                glBindBuffer(GL_ARRAY_BUFFER, worldVbo_);
                glBufferData(GL_ARRAY_BUFFER,
                             static_cast<GLsizeiptr>(worldVertices_.size() * sizeof(WorldVertex)),
                             worldVertices_.data(), GL_STREAM_DRAW);
                worldUploaded_.assign(worldVertices_.begin(), worldVertices_.end());
                ++stats_.streamUploads;
                stats_.streamBytes += static_cast<int64_t>(worldVertices_.size() * sizeof(WorldVertex));
            }
        }
        glEnable(GL_BLEND);
        glDepthMask(GL_FALSE);
        bool meshProgram = true;
        int picture = -1;  // which world picture shader is in use
        for (const BlendedDraw& b : blended_) {
            if (b.isMesh) {
                if (!meshProgram) {
                    current = -1;
                    bound = nullptr;
                    boundTexture = 0;
                    meshProgram = true;
                }
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
                draw(transparent_[b.first]);
                continue;
            }
            UseDepthSlice(b.layer);
            if (meshProgram) {
                glActiveTexture(GL_TEXTURE0);
                glBindTexture(GL_TEXTURE_2D, atlasTexture_);
                glBindVertexArray(worldVao_);
                glDisable(GL_CULL_FACE);  // a sprite or a word shows from behind too
                meshProgram = false;
                picture = -1;
            }
            if (b.painted) {
                glActiveTexture(GL_TEXTURE2);
                glBindTexture(GL_TEXTURE_2D, b.painted);
                glActiveTexture(GL_TEXTURE0);
            }
            if (const int want = b.fullPicture ? 1 : 0; want != picture) {
                const PictureProgram& pp = worldPictures_[static_cast<size_t>(want)];
                glUseProgram(pp.program);
                glUniformMatrix4fv(pp.place, 1, GL_FALSE, viewProj.m.data());
                glUniform1i(pp.atlas, 0);
                picture = want;
            }
            if (b.additive)
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
            else
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            glDrawElements(
                GL_TRIANGLES, static_cast<GLsizei>(b.count * 6), GL_UNSIGNED_SHORT,
                reinterpret_cast<const void*>(static_cast<size_t>(b.first) * 6 * sizeof(uint16_t)));
            CountDraw(static_cast<int64_t>(b.count) * 6);
            CountQuadPixels(worldVertices_, b.first, b.count, [&](const WorldVertex& v, Vec2& out) {
                const Mat4& m = viewProj;
                const float w = m.at(3, 0) * v.x + m.at(3, 1) * v.y + m.at(3, 2) * v.z + m.at(3, 3);
                if (!(w > 1e-6f)) return false;
                const float x = m.at(0, 0) * v.x + m.at(0, 1) * v.y + m.at(0, 2) * v.z + m.at(0, 3);
                const float y = m.at(1, 0) * v.x + m.at(1, 1) * v.y + m.at(1, 2) * v.z + m.at(1, 3);
                out = {(x / w * 0.5f + 0.5f) * static_cast<float>(vp.w),
                       (y / w * 0.5f + 0.5f) * static_cast<float>(vp.h)};
                return true;
            });
        }
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
    glBindVertexArray(0);
    glDepthRangef(0, 1);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
}

void GlRenderer::PushWorldQuad(const Vec3 corners[4], Vec2 half, PictureKind kind, float radius, Rgba c,
                               float u0, float v0, float u1, float v1) {
    auto kindF = static_cast<float>(kind);
    // Corners in the order bottom-left, bottom-right, top-left, top-right, as the index buffer
    // stitches them.
    const float lx[4] = {-half.x, half.x, -half.x, half.x}, ly[4] = {-half.y, -half.y, half.y, half.y};
    const float us[4] = {u0, u1, u0, u1}, vs[4] = {v0, v0, v1, v1};
    for (int i = 0; i < 4; ++i)
        worldVertices_.push_back({corners[i].x, corners[i].y, corners[i].z, lx[i], ly[i], c.r, c.g, c.b, c.a,
                                  kindF, half.x, half.y, radius, us[i], vs[i]});
}

void GlRenderer::CollectDrawLayers(const Scene& scene) {
    drawLayerOf_.clear();
    layersInUse_.assign(1, 0);
    scene.FindObjectsOfType(drawLayers_);
    for (DrawLayer* d : drawLayers_) {
        if (!d->enabled()) continue;
        drawLayerOf_.push_back({d->gameObject(), d->layer});
        layersInUse_.push_back(d->layer);
    }
    // By object; of two on one object the later in the scene counts, so the sort is stable.
    StableSort(drawLayerOf_, sortScratchLayers_,
               [](const std::pair<const GameObject*, int>& a, const std::pair<const GameObject*, int>& b) {
                   return std::less<const GameObject*>()(a.first, b.first);
               });
    std::sort(layersInUse_.begin(), layersInUse_.end());
    layersInUse_.erase(std::unique(layersInUse_.begin(), layersInUse_.end()), layersInUse_.end());
}

int GlRenderer::LayerOf(const GameObject& o) const {
    if (drawLayerOf_.empty()) return 0;
    for (const GameObject* p = &o; p; p = p->parent()) {
        // The last entry for p: the one a later DrawLayer on the same object wrote.
        auto it = std::upper_bound(drawLayerOf_.begin(), drawLayerOf_.end(), p,
                                   [](const GameObject* key, const std::pair<const GameObject*, int>& e) {
                                       return std::less<const GameObject*>()(key, e.first);
                                   });
        if (it != drawLayerOf_.begin() && std::prev(it)->first == p) return std::prev(it)->second;
    }
    return 0;
}

void GlRenderer::UseDepthSlice(int layer) {
    if (layer == depthSliceLayer_) return;
    depthSliceLayer_ = layer;
    const auto n = static_cast<float>(layersInUse_.size());
    auto rank = static_cast<float>(std::lower_bound(layersInUse_.begin(), layersInUse_.end(), layer) -
                                   layersInUse_.begin());
    glDepthRangef((n - 1 - rank) / n, (n - rank) / n);
}

void GlRenderer::AddWorldRun(uint32_t firstQuad, float depth, int sortingOrder, bool additive, int layer,
                             bool fullPicture, GLuint painted) {
    auto end = static_cast<uint32_t>(worldVertices_.size() / 4);
    if (end > firstQuad)
        blended_.push_back(
            {depth, sortingOrder, false, additive, firstQuad, end - firstQuad, layer, fullPicture, painted});
}

void GlRenderer::CollectWorld(const Scene& scene, const Mat4& view, const GameObject& camObj,
                              float pixelsPerUnitAtOne) {
    worldVertices_.clear();
    auto depthOf = [&view](Vec3 t) {
        return view.at(2, 0) * t.x + view.at(2, 1) * t.y + view.at(2, 2) * t.z + view.at(2, 3);
    };
    auto point = [](const Mat4& m, float x, float y) {
        return Vec3{m.at(0, 0) * x + m.at(0, 1) * y + m.at(0, 3),
                    m.at(1, 0) * x + m.at(1, 1) * y + m.at(1, 3),
                    m.at(2, 0) * x + m.at(2, 1) * y + m.at(2, 3)};
    };
    const Quat camRot = camObj.rotation();
    const Vec3 camRight = camRot.Rotate({1, 0, 0}), camUp = camRot.Rotate({0, 1, 0});
    // The index buffer addresses kMaxQuadsPerBatch quads; past that the rest waits for a calmer frame.
    auto room = [this](size_t quads) {
        if (worldVertices_.size() / 4 + quads <= static_cast<size_t>(kMaxQuadsPerBatch)) return true;
        if (!warnedWorldFull_) {
            warnedWorldFull_ = true;
            Log::Warning(
                "Renderer: too many sprites, letters and particles in one frame; some are not drawn");
        }
        return false;
    };

    scene.FindObjectsOfType(sprites_);
    for (SpriteRenderer* s : sprites_) {
        if (!s->enabled() || s->sprite.empty() || s->color.a <= 0 || !room(1)) continue;
        const GameObject& o = *s->gameObject();
        Mat4 m = WorldMatrix(o);
        Vec3 axisX{m.at(0, 0), m.at(1, 0), m.at(2, 0)}, axisY{m.at(0, 1), m.at(1, 1), m.at(2, 1)};
        Vec2 half{0.5f * Length(axisX), 0.5f * Length(axisY)};
        if (half.x <= 0 || half.y <= 0) continue;
        // A fill bar's cut-off keeps the picture's left part (a NaN keeps none).
        float fill = 1;
        if (s->material && s->material->HasFloat("_CutoffX")) {
            const float f = s->material->GetFloat("_CutoffX");
            fill = f >= 1 ? 1 : f > 0 ? f : 0;
            if (fill <= 0) continue;
        }
        Vec3 corners[4];
        if (s->faceCamera) {
            Vec3 c = m.Translation(), rx = camRight * half.x, uy = camUp * half.y;
            Vec3 right = c - rx + rx * (2 * fill);
            corners[0] = c - rx - uy, corners[1] = right - uy, corners[2] = c - rx + uy,
            corners[3] = right + uy;
        } else {
            const float x1 = -0.5f + fill;
            corners[0] = point(m, -0.5f, -0.5f), corners[1] = point(m, x1, -0.5f);
            corners[2] = point(m, -0.5f, 0.5f), corners[3] = point(m, x1, 0.5f);
        }
        half.x *= fill;
        auto first = static_cast<uint32_t>(worldVertices_.size() / 4);
        if (GLuint picture = PaintedPicture(s->sprite)) {
            // A painted picture, cut by the fill as on the canvas.
            PushWorldQuad(corners, half, kPainted, 0, s->color, 0, 0, fill, 1);
            AddWorldRun(first, depthOf(m.Translation()), s->sortingOrder, false, LayerOf(o), true, picture);
            continue;
        }
        float radius = 0.15f * 2 * std::min(half.x, half.y);
        const PictureKind kind = PictureFor(s->sprite);
        PushWorldQuad(corners, half, kind, radius, s->color);
        AddWorldRun(first, depthOf(m.Translation()), s->sortingOrder, false, LayerOf(o),
                    !IsSimplePicture(kind));
    }

    scene.FindObjectsOfType(textMeshes_);
    for (TextMesh* t : textMeshes_) {
        if (!t->enabled() || t->text.empty() || t->color.a <= 0 || t->fontSize <= 0 || t->characterSize <= 0)
            continue;
        const GameObject& o = *t->gameObject();
        Mat4 m = WorldMatrix(o);
        float depth = depthOf(m.Translation());
        if (depth <= 0) continue;  // behind the camera
        // Rasterised near the size it shows at, in steps of two pixels so a moving word does not
        // fill the atlas with every size it passes through.
        float em = static_cast<float>(t->fontSize) * t->characterSize;
        float scaleY = Length(Vec3{m.at(0, 1), m.at(1, 1), m.at(2, 1)});
        float shown = em * scaleY * pixelsPerUnitAtOne / depth;
        float raster = std::clamp(std::round(shown * 0.5f) * 2, 8.0f, 160.0f);
        constexpr float kHalfBox = 50000;
        TextBox box{t->text,
                    t->font,
                    raster,
                    {-kHalfBox, -kHalfBox, 2 * kHalfBox, 2 * kHalfBox},
                    TextAnchor::MiddleCenter};
        const std::vector<GlyphQuad>* glyphs = nullptr;
        if (!LayOut(box, glyphs)) {
            // The atlas is full: start it afresh (words already queued this frame may show wrong
            // letters for this one frame).
            fonts_.Reset();
            LayOut(box, glyphs);
        }
        if (!room(glyphs->size())) continue;
        float k = em / raster;  // pixels of the layout to object units
        auto first = static_cast<uint32_t>(worldVertices_.size() / 4);
        for (const GlyphQuad& g : *glyphs) {
            Vec3 corners[4] = {point(m, g.x0 * k, g.y0 * k), point(m, g.x1 * k, g.y0 * k),
                               point(m, g.x0 * k, g.y1 * k), point(m, g.x1 * k, g.y1 * k)};
            PushWorldQuad(corners, {0, 0}, kGlyph, 0, t->color, g.u0, g.v0, g.u1, g.v1);
        }
        AddWorldRun(first, depth, t->sortingOrder, false, LayerOf(o));
    }

    // Electric arcs: a fresh jagged line each frame, drawn as ribbons turned to the camera, a
    // faint wide glow under a bright core.
    const Vec3 eye = camObj.position();
    scene.FindObjectsOfType(arcs_);
    for (ElectricArc* arc : arcs_) {
        if (!arc->enabled() || arc->color.a <= 0) continue;
        const GameObject& o = *arc->gameObject();
        Vec3 a = o.TransformPoint(arc->start), b = o.TransformPoint(arc->end);
        arcPoints_.assign({a, b});
        uint32_t state = arc->seed * 2654435761u + static_cast<uint32_t>(frame_) * 40503u + 1u;
        auto unit = [&state] {  // xorshift32, -1..1
            state ^= state << 13, state ^= state >> 17, state ^= state << 5;
            return static_cast<float>(state & 0xffffff) / static_cast<float>(0x7fffff) - 1.0f;
        };
        int generations = std::clamp(arc->generations, 0, 8);
        for (int g = 0; g < generations; ++g) {
            arcScratch_.clear();
            for (size_t i = 0; i + 1 < arcPoints_.size(); ++i) {
                Vec3 p0 = arcPoints_[i], p1 = arcPoints_[i + 1];
                float len = Length(p1 - p0);
                Vec3 jolt{unit(), unit(), unit()};
                arcScratch_.push_back(p0);
                arcScratch_.push_back((p0 + p1) * 0.5f + jolt * (arc->chaos * len));
            }
            arcScratch_.push_back(arcPoints_.back());
            arcPoints_.swap(arcScratch_);
        }
        if (!room((arcPoints_.size() - 1) * 2)) continue;
        auto first = static_cast<uint32_t>(worldVertices_.size() / 4);
        for (int pass = 0; pass < 2; ++pass) {
            float half = arc->width * (pass == 0 ? 2.5f : 0.5f);
            Rgba c = pass == 0 ? Rgba{arc->color.r, arc->color.g, arc->color.b, arc->color.a * 0.3f}
                               : Rgba{1, 1, 1, arc->color.a};
            for (size_t i = 0; i + 1 < arcPoints_.size(); ++i) {
                Vec3 p0 = arcPoints_[i], p1 = arcPoints_[i + 1];
                Vec3 along = p1 - p0, toEye = eye - (p0 + p1) * 0.5f;
                Vec3 side{along.y * toEye.z - along.z * toEye.y, along.z * toEye.x - along.x * toEye.z,
                          along.x * toEye.y - along.y * toEye.x};
                float sl = Length(side);
                if (sl <= 1e-6f) continue;
                side = side * (half / sl);
                Vec3 corners[4] = {p0 - side, p0 + side, p1 - side, p1 + side};
                PushWorldQuad(corners, {half, Length(along) * 0.5f}, kPlain, 0, c);
            }
        }
        AddWorldRun(first, depthOf((a + b) * 0.5f), 20, true, LayerOf(o));
    }

    scene.FindObjectsOfType(particleSystems_);
    for (ParticleSystem* ps : particleSystems_) {
        if (!ps->enabled() || ps->particleCount() == 0) continue;
        auto first = static_cast<uint32_t>(worldVertices_.size() / 4);
        for (const Particle& p : ps->particles()) {
            if (!room(1)) break;
            float half = 0.5f * ps->SizeOf(p);
            Rgba c = ps->ColorOf(p);
            if (half <= 0 || c.a <= 0) continue;
            Vec3 rx = camRight * half, uy = camUp * half;
            Vec3 corners[4] = {p.position - rx - uy, p.position + rx - uy, p.position - rx + uy,
                               p.position + rx + uy};
            PushWorldQuad(corners, {half, half}, kSoftSpot, 0, c);
        }
        AddWorldRun(first, depthOf(ps->gameObject()->position()), 0, ps->additive,
                    LayerOf(*ps->gameObject()));
    }
}

FrameImage GlRenderer::ReadPixels(int width, int height) {
    FrameImage img;
    if (abandoned_ || width <= 0 || height <= 0) return img;
    img.width = width;
    img.height = height;
    img.rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    std::vector<uint8_t> rows(img.rgba.size());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    // GL's rows run bottom up; pictures top down. A screen is opaque, whatever a blend left in
    // the framebuffer's alpha.
    const size_t stride = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
        std::memcpy(&img.rgba[static_cast<size_t>(y) * stride],
                    &rows[static_cast<size_t>(height - 1 - y) * stride], stride);
    for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
    return img;
}

// ---------------------------------------------------------------------------------------------
// [ui]

void GlRenderer::DrawCanvases(const Scene& scene, int width, int height) {
    std::vector<Canvas*>& canvases = canvases_;
    scene.FindObjectsOfType(canvases);
    std::erase_if(canvases, [](Canvas* c) { return !c->enabled(); });
    if (canvases.empty()) return;
    StableSort(canvases, sortScratchCanvases_,
               [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });

    glViewport(0, 0, width, height);
    glUseProgram(uiProgram_);
    glUniform2f(uiScreen_, static_cast<float>(width), static_cast<float>(height));
    glUniform1i(uiAtlas_, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlasTexture_);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);

    CanvasScaler scaler{static_cast<float>(width), static_cast<float>(height)};
    uiVertices_.clear();
    uiRuns_.clear();
    {
        OwnWork walking(stats_.prepareMs);
        for (Canvas* c : canvases) DrawUiObject(*c->gameObject(), scaler, true);
    }
    FlushUi();
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

void GlRenderer::DrawUiObject(const GameObject& o, const CanvasScaler& scaler, bool isCanvasRoot) {
    if (!o.activeSelf() || o.IsDestroyed()) return;
    if (!isCanvasRoot && o.GetComponent<Canvas>()) return;  // a nested canvas draws in its own turn
    const RectTransform* rt = o.GetComponent<RectTransform>();
    // A turn about the view axis turns the object's pictures and text, and its children with them,
    // about the object's own position.
    bool turned = false;
    if (rt && !isCanvasRoot) {
        float angle = o.localEulerAngles().z;
        if (std::fabs(angle) > 1e-3f && std::fabs(angle - 360) > 1e-3f) {
            Rect r = rt->CanvasRect();
            Vec2 pivot{r.x + r.w * rt->pivot.x, r.y + r.h * rt->pivot.y};
            float rad = angle * 3.14159265f / 180.0f;
            uiTurns_.push_back({scaler.CanvasToScreen(pivot), std::cos(rad), std::sin(rad)});
            turned = true;
        }
    }
    if (rt)
        for (const auto& c : o.components()) {
            if (!c->enabled()) continue;
            if (auto* image = dynamic_cast<const Image*>(c.get()))
                DrawImage(*image, *rt, scaler);
            else if (auto* text = dynamic_cast<const Text*>(c.get()))
                DrawText(*text, *rt, scaler);
        }
    for (const GameObject* child : o.children()) DrawUiObject(*child, scaler, false);
    if (turned) uiTurns_.pop_back();
}

GLuint GlRenderer::PaintedPicture(const std::string& sprite) {
    if (sprite.empty() || !painters_) return 0;
    if (auto it = paintedPictures_.find(sprite); it != paintedPictures_.end()) return it->second;
    GLuint id = 0;
    std::optional<PaintedTexture> painted = painters_->Paint(sprite);
    if (painted && !painted->pixels.Empty()) {
        const TexturePixels& art = painted->pixels;
        glGenTextures(1, &id);
        glActiveTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_2D, id);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, art.width, art.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     art.rgba.data());
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glActiveTexture(GL_TEXTURE0);
    }
    return paintedPictures_.emplace(sprite, id).first->second;
}

PictureKind GlRenderer::PictureFor(const std::string& sprite) {
    if (sprite.empty()) return kRoundRect;
    static const std::pair<const char*, PictureKind> kNames[] = {
        {"circle", kCircle}, {"ring", kRing}, {"star", kStar}, {"rect", kPlain}};
    for (auto& [name, kind] : kNames)
        if (sprite == name) return kind;
    if (warnedSprites_.insert(sprite).second)
        Log::Warning("Renderer: no picture named \"" + sprite + "\"; drawing a plain rectangle");
    return kPlain;
}

void GlRenderer::DrawImage(const Image& image, const RectTransform& rt, const CanvasScaler& scaler) {
    float fill = std::clamp(image.fillAmount, 0.0f, 1.0f);
    Rgba color = image.color;
    if (const Button* b = image.GetComponent<Button>(); b && !b->interactable)
        color = {color.r * kDisabledButtonTint.r, color.g * kDisabledButtonTint.g,
                 color.b * kDisabledButtonTint.b, color.a * kDisabledButtonTint.a};
    if (fill <= 0 || color.a <= 0) return;
    Rect r = rt.CanvasRect();
    Vec2 lo = scaler.CanvasToScreen({std::min(r.x, r.x + r.w), std::min(r.y, r.y + r.h)});
    Vec2 hi = scaler.CanvasToScreen({std::max(r.x, r.x + r.w), std::max(r.y, r.y + r.h)});
    if (hi.x - lo.x <= 0 || hi.y - lo.y <= 0) return;
    if (GLuint picture = PaintedPicture(image.sprite)) {
        // Its own texture: a run of its own in the frame's one stream, drawn with it bound.
        paintedNow_ = picture;
        Vec2 half{(hi.x - lo.x) * 0.5f, (hi.y - lo.y) * 0.5f};
        PushQuad(lo.x, lo.y, lo.x + (hi.x - lo.x) * fill, hi.y, {lo.x + half.x, lo.y + half.y}, half,
                 kPainted, 0, color, 0, 0, fill, 1);
        paintedNow_ = 0;
        return;
    }
    PictureKind kind = PictureFor(image.sprite);
    Vec2 half{(hi.x - lo.x) * 0.5f, (hi.y - lo.y) * 0.5f};
    float radius = std::min(kButtonCornerRadius * canvasScale_, 0.3f * 2 * std::min(half.x, half.y));
    // A partly filled image cuts the picture off, it does not squeeze it.
    PushQuad(lo.x, lo.y, lo.x + (hi.x - lo.x) * fill, hi.y, {lo.x + half.x, lo.y + half.y}, half, kind,
             radius, color);
}

void GlRenderer::DrawText(const Text& text, const RectTransform& rt, const CanvasScaler& scaler) {
    if (text.text.empty() || text.color.a <= 0 || text.fontSize <= 0) return;
    if (!warnedNoFont_ && !fonts_.HasAnyFace()) {
        warnedNoFont_ = true;
        Log::Error("Renderer: no font found (install fonts-dejavu-core); text is not drawn");
    }
    Rect r = rt.CanvasRect();
    Vec2 lo = scaler.CanvasToScreen({r.x, r.y});
    TextBox box{text.text,
                text.font,
                static_cast<float>(text.fontSize) * canvasScale_,
                {lo.x, lo.y, r.w * canvasScale_, r.h * canvasScale_},
                text.alignment};
    const std::vector<GlyphQuad>* glyphs = nullptr;
    if (!LayOut(box, glyphs)) {
        // The atlas is full: draw what is queued with the glyphs it has, then start it afresh.
        FlushUi();
        fonts_.Reset();
        LayOut(box, glyphs);
    }
    for (const GlyphQuad& g : *glyphs)
        PushQuad(g.x0, g.y0, g.x1, g.y1, {0, 0}, {0, 0}, kGlyph, 0, text.color, g.u0, g.v0, g.u1, g.v1);
}

void GlRenderer::PushQuad(float x0, float y0, float x1, float y1, Vec2 centre, Vec2 halfSize,
                          PictureKind kind, float radius, Rgba c, float u0, float v0, float u1, float v1) {
    if (uiVertices_.size() >= static_cast<size_t>(kMaxQuadsPerBatch) * 4) FlushUi();
    const bool full = !IsSimplePicture(kind);
    if (uiRuns_.empty() || uiRuns_.back().fullPicture != full || uiRuns_.back().painted != paintedNow_)
        uiRuns_.push_back({static_cast<uint32_t>(uiVertices_.size() / 4), 1, full, paintedNow_});
    else
        ++uiRuns_.back().count;
    auto kindF = static_cast<float>(kind);
    auto vertex = [&](float x, float y, float u, float v) {
        float lx = x - centre.x, ly = y - centre.y;
        // Innermost turn first, each about its object's position.
        for (auto t = uiTurns_.rbegin(); t != uiTurns_.rend(); ++t) {
            float dx = x - t->pivot.x, dy = y - t->pivot.y;
            x = t->pivot.x + dx * t->cos - dy * t->sin;
            y = t->pivot.y + dx * t->sin + dy * t->cos;
        }
        uiVertices_.push_back(
            {x, y, lx, ly, c.r, c.g, c.b, c.a, kindF, halfSize.x, halfSize.y, radius, u, v});
    };
    vertex(x0, y0, u0, v0);
    vertex(x1, y0, u1, v0);
    vertex(x0, y1, u0, v1);
    vertex(x1, y1, u1, v1);
}

void GlRenderer::UploadAtlas() {
    if (fonts_.dirtyBegin() == fonts_.dirtyEnd()) return;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlasTexture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // A row more on each side: the empty rows between glyphs are sent too, so a glyph's edge
    // never samples texels that were never written.
    const int begin = std::max(0, fonts_.dirtyBegin() - 1),
              end = std::min(FontAtlas::kSize, fonts_.dirtyEnd() + 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, begin, FontAtlas::kSize, end - begin, GL_RED, GL_UNSIGNED_BYTE,
                    &fonts_.pixels()[static_cast<size_t>(begin) * FontAtlas::kSize]);
    fonts_.ClearDirty();
}

void GlRenderer::FlushUi() {
    if (uiVertices_.empty()) return;
    UploadAtlas();
    glBindVertexArray(uiVao_);
    if (!SameVertices(uiVertices_, uiUploaded_)) {
        glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
        // Orphan the old store so the driver need not wait for the previous batch to finish with it.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiVertices_.size() * sizeof(UiVertex)),
                     uiVertices_.data(), GL_STREAM_DRAW);
        uiUploaded_.assign(uiVertices_.begin(), uiVertices_.end());
        ++stats_.streamUploads;
        stats_.streamBytes += static_cast<int64_t>(uiVertices_.size() * sizeof(UiVertex));
    }
    // The stream is in pixels of the target being drawn, which the viewport covers.
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    int picture = -1;
    GLuint painted = 0;
    for (const UiRun& run : uiRuns_) {
        if (run.painted && run.painted != painted) {
            glActiveTexture(GL_TEXTURE2);
            glBindTexture(GL_TEXTURE_2D, run.painted);
            glActiveTexture(GL_TEXTURE0);
            painted = run.painted;
        }
        if (const int want = run.fullPicture ? 1 : 0; want != picture) {
            const PictureProgram& pp = uiPictures_[static_cast<size_t>(want)];
            glUseProgram(pp.program);
            glUniform2f(pp.place, static_cast<float>(viewport[2]), static_cast<float>(viewport[3]));
            glUniform1i(pp.atlas, 0);
            picture = want;
        }
        glDrawElements(
            GL_TRIANGLES, static_cast<GLsizei>(run.count * 6), GL_UNSIGNED_SHORT,
            reinterpret_cast<const void*>(static_cast<size_t>(run.firstQuad) * 6 * sizeof(uint16_t)));
        CountDraw(static_cast<int64_t>(run.count) * 6);
        CountQuadPixels(uiVertices_, run.firstQuad, run.count, [](const UiVertex& v, Vec2& out) {
            out = {v.x, v.y};
            return true;
        });
    }
    uiVertices_.clear();
    uiRuns_.clear();
}

}  // namespace

std::unique_ptr<Renderer> CreateGlRenderer(std::string* error) {
    auto r = std::make_unique<GlRenderer>();
    std::string why;
    if (!r->Init(why)) {
        Log::Error("Renderer: " + why);
        if (error) *error = why;
        return nullptr;
    }
    return r;
}

void AbandonGlContext(Renderer& renderer) {
    if (auto* gl = dynamic_cast<GlRenderer*>(&renderer)) gl->Abandon();
}

}  // namespace eng
