/*
 * Makes an OpenGL ES 3 context with no window and gives it a framebuffer object to draw into.
 * CreateOffscreen tries MakeContext on the surfaceless platform, then on the default display with
 * a pbuffer, and moves the handles of the attempt that worked into a GlContext, which owns them
 * from then on. Displays are shared and counted across the process, so each successful
 * initialisation is paired with one release. The framebuffer methods act on whatever context is
 * current on the calling thread, so this one has to be made current before they run.
 */
#include "desktop/GlContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

#include <cstring>
#include <map>
#include <mutex>

namespace eng {

namespace {

// EGL hands out one display per platform and native display, so two contexts in one process
// share it; the display is terminated only when the last of them goes.
std::mutex g_displayMutex;
std::map<EGLDisplay, int> g_displayUsers;

void RetainDisplay(EGLDisplay d) {
    std::lock_guard lock(g_displayMutex);
    ++g_displayUsers[d];
}

// Gives back one RetainDisplay. With two contexts on a display the count goes from 2 to 1 and
// nothing else happens; the second release reaches 0, drops the entry and terminates the display.
// A display that is not in the map is ignored.
void ReleaseDisplay(EGLDisplay d) {
    std::lock_guard lock(g_displayMutex);
    auto it = g_displayUsers.find(d);
    if (it == g_displayUsers.end()) return;
    if (--it->second == 0) {
        g_displayUsers.erase(it);
        eglTerminate(d);
    }
}

// Looks for `name` as a whole word in a space-separated list; a null list holds nothing. Looking
// for "EGL_KHR_image" in "EGL_KHR_image_base EGL_KHR_image", the first hit is followed by '_' and
// is passed over, the second ends the string and counts.
bool HasExtension(const char* list, const char* name) {
    if (!list) return false;
    size_t n = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)); p += n)
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    return false;
}

// eglGetError reports the calling thread's latest EGL call and resets the error, so call this
// straight after the failure, before any other EGL call.
std::string EglErrorText(const char* what) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s failed (EGL error 0x%04X)", what,
                  static_cast<unsigned>(eglGetError()));
    return buf;
}

// The outcome of one way in: either the handles, or `error` with all of them empty. `context`
// tells which; `surface` stays empty on a surfaceless success too.
struct Attempt {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;
    std::string error;
};

// Initialises `display` and makes a GLES 3 context current on it; with `pbuffer`, through a 1×1
// pbuffer surface (we never draw into it), otherwise with no surface at all.
Attempt MakeContext(EGLDisplay display, bool pbuffer) {
    Attempt a;
    if (display == EGL_NO_DISPLAY) {
        a.error = "no EGL display";
        return a;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor)) {
        a.error = EglErrorText("eglInitialize");
        return a;
    }
    RetainDisplay(display);
    a.display = display;
    // Undoes whatever has been made so far, the display's count included. Callers build the error
    // text as the argument, so it is read before the clean-up calls here can overwrite EGL's
    // error.
    auto fail = [&](std::string why) {
        if (a.surface != EGL_NO_SURFACE) eglDestroySurface(display, a.surface);
        if (a.context != EGL_NO_CONTEXT) eglDestroyContext(display, a.context);
        ReleaseDisplay(display);
        Attempt failed;
        failed.error = std::move(why);
        return failed;
    };
    // Without this extension a context cannot be relied on to become current with no surface.
    if (!pbuffer && !HasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context"))
        return fail("display lacks EGL_KHR_surfaceless_context");
    if (!eglBindAPI(EGL_OPENGL_ES_API)) return fail(EglErrorText("eglBindAPI"));

    // A surface type of 0 asks for no kind of surface. Leaving the attribute out would not do the
    // same: EGL's default asks for window support, which a surfaceless display's configs may lack.
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE,
                                    pbuffer ? EGL_PBUFFER_BIT : 0,
                                    EGL_RENDERABLE_TYPE,
                                    EGL_OPENGL_ES3_BIT,
                                    EGL_RED_SIZE,
                                    8,
                                    EGL_GREEN_SIZE,
                                    8,
                                    EGL_BLUE_SIZE,
                                    8,
                                    EGL_ALPHA_SIZE,
                                    8,
                                    EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // eglChooseConfig also succeeds when nothing matches, so the count has to be checked as well.
    if (!eglChooseConfig(display, configAttribs, &config, 1, &count) || count < 1)
        return fail("no EGL config for OpenGL ES 3");

    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    a.context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
    if (a.context == EGL_NO_CONTEXT) return fail(EglErrorText("eglCreateContext"));
    if (pbuffer) {
        const EGLint surfaceAttribs[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        a.surface = eglCreatePbufferSurface(display, config, surfaceAttribs);
        if (a.surface == EGL_NO_SURFACE) return fail(EglErrorText("eglCreatePbufferSurface"));
    }
    if (!eglMakeCurrent(display, a.surface, a.surface, a.context))
        return fail(EglErrorText("eglMakeCurrent"));
    return a;
}

// glGetString can return null, for one when no context is current; "?" keeps the text built from
// it valid.
std::string GlString(GLenum name) {
    const GLubyte* s = glGetString(name);
    return s ? reinterpret_cast<const char*>(s) : "?";
}

}  // namespace

GlContext::Result GlContext::CreateOffscreen(int width, int height) {
    Result result;
    if (width <= 0 || height <= 0) {
        result.error = "offscreen size must be positive";
        return result;
    }
    // Keeps the reason the first way failed, so that the final error can name both.
    std::string why;
    Attempt a;
    // Asked without a display, this lists the client extensions; an EGL that has no such list
    // returns null, which leads to the pbuffer path.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        a = MakeContext(eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr),
                        false);
        if (a.context == EGL_NO_CONTEXT) why = "surfaceless: " + a.error;
    } else {
        why = "surfaceless: EGL_MESA_platform_surfaceless not offered";
    }
    std::string platform = "surfaceless";
    if (a.context == EGL_NO_CONTEXT) {
        a = MakeContext(eglGetDisplay(EGL_DEFAULT_DISPLAY), true);
        platform = "pbuffer";
        if (a.context == EGL_NO_CONTEXT) {
            result.error = "no OpenGL ES 3 context: " + why + "; pbuffer: " + a.error;
            return result;
        }
    }

    std::unique_ptr<GlContext> ctx(new GlContext);
    ctx->display_ = a.display;
    ctx->context_ = a.context;
    ctx->surface_ = a.surface;
    ctx->platform_ = platform;

    // Starts at 0 because a context older than ES 3 does not know this query and leaves the value
    // alone, so it fails the check below.
    GLint glMajor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &glMajor);
    if (glMajor < 3) {
        result.error = "context is not OpenGL ES 3 (" + GlString(GL_VERSION) + ")";
        return result;  // ctx's destructor releases what was made
    }
    ctx->description_ =
        std::string(platform == "surfaceless" ? "EGL surfaceless (Mesa)" : "EGL default display, pbuffer") +
        ", " + GlString(GL_VERSION) + ", " + GlString(GL_RENDERER);
    std::string fbError;
    if (!ctx->CreateFramebuffer(width, height, fbError)) {
        result.error = fbError;
        return result;
    }
    result.context = std::move(ctx);
    return result;
}

// The framebuffer can be deleted only while its own context is current, so the context is made
// current first if it is not. If that fails, the names are left to go with the context. Whenever
// it succeeds the thread ends with no current context, even if another one was current before, and
// that one must be made current again before it is used.
GlContext::~GlContext() {
    auto display = static_cast<EGLDisplay>(display_);
    if (!display) return;
    if (eglGetCurrentContext() == static_cast<EGLContext>(context_)) {
        DestroyFramebuffer();
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    } else if (eglMakeCurrent(display, static_cast<EGLSurface>(surface_), static_cast<EGLSurface>(surface_),
                              static_cast<EGLContext>(context_))) {
        DestroyFramebuffer();
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    if (surface_) eglDestroySurface(display, static_cast<EGLSurface>(surface_));
    eglDestroyContext(display, static_cast<EGLContext>(context_));
    ReleaseDisplay(display);
}

// Needs this object's context to be current. The size is stored only on success, and on failure
// `error` says why.
bool GlContext::CreateFramebuffer(int width, int height, std::string& error) {
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
    // Checked before anything is created: with a limit of 16384, a request for 20000x100 stops
    // here.
    if (width > maxSize || height > maxSize) {
        error = "offscreen size " + std::to_string(width) + "x" + std::to_string(height) +
                " exceeds the GL limit " + std::to_string(maxSize);
        return false;
    }
    glGenFramebuffers(1, &fbo_);
    glGenRenderbuffers(1, &colorRb_);
    glGenRenderbuffers(1, &depthRb_);
    glBindRenderbuffer(GL_RENDERBUFFER, colorRb_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, depthRb_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRb_);
    // Depth and stencil are packed into one renderbuffer, so a single attachment supplies both.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthRb_);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "offscreen framebuffer incomplete (0x%04X)", status);
        error = buf;
        DestroyFramebuffer();
        return false;
    }
    glViewport(0, 0, width, height);
    width_ = width;
    height_ = height;
    return true;
}

// Needs the context that owns the names to be current. Setting them to 0 makes a second call
// harmless, and lets it clear up after a failed CreateFramebuffer.
void GlContext::DestroyFramebuffer() {
    if (fbo_) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fbo_);
    }
    if (colorRb_) glDeleteRenderbuffers(1, &colorRb_);
    if (depthRb_) glDeleteRenderbuffers(1, &depthRb_);
    fbo_ = colorRb_ = depthRb_ = 0;
}

bool GlContext::Resize(int width, int height) {
    // The size is tested first, so a refused one leaves the thread's current context as it was.
    // MakeCurrent has to come before the calls below, which would otherwise delete and create
    // names in another context.
    if (width <= 0 || height <= 0 || !MakeCurrent()) return false;
    if (width == width_ && height == height_) return true;
    DestroyFramebuffer();
    std::string error;
    return CreateFramebuffer(width, height, error);
}

bool GlContext::MakeCurrent() {
    auto surface = static_cast<EGLSurface>(surface_);
    if (!eglMakeCurrent(static_cast<EGLDisplay>(display_), surface, surface,
                        static_cast<EGLContext>(context_)))
        return false;
    // The binding and the viewport are context state that other drawing code may have changed
    // since, so both are set again.
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glViewport(0, 0, width_, height_);
    return true;
}

}  // namespace eng
