// PNG output for screenshots, through stb_image_write (its implementation lives in this file).

// The library is third-party C; its own warnings are not ours to fix.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include <string>

#include "engine/AtomicFile.h"
#include "engine/Renderer.h"

namespace eng {

namespace {
void AppendBytes(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}
}  // namespace

std::string WritePng(const std::filesystem::path& path, const FrameImage& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4)
        return "picture has no pixels or the wrong number of them";
    // Encoded into memory first, then written whole as every file of the game is.
    std::string bytes;
    if (!stbi_write_png_to_func(AppendBytes, &bytes, image.width, image.height, 4, image.rgba.data(),
                                image.width * 4))
        return "PNG encoding failed";
    return WriteFileAtomically(path, bytes);
}

}  // namespace eng
