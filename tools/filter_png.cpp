/*
 * Converts between PNG files and packed RGB pixels through libpng's simplified API. Both
 * directions fix the format to PNG_FORMAT_RGB and pass a row stride of 0, which libpng takes as
 * rows without padding, so pixel data moves straight to and from the image's vector.
 */
#include "filter_png.h"

#include <cstring>
#include <vector>

#include <png.h>

#include "services/replacing_file.h"

bool readRgbPng(const std::string& path, RgbImage& image, std::string& error) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        error = png.message;
        return false;
    }
    // Set between the two read calls: libpng converts the file's pixels to this format, and
    // PNG_IMAGE_SIZE depends on it. A 2 x 2 picture needs 12 bytes.
    png.format = PNG_FORMAT_RGB;
    image.width = int(png.width);
    image.height = int(png.height);
    image.rgb.assign(PNG_IMAGE_SIZE(png), 0);
    if (!png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr)) {
        error = png.message;
        png_image_free(&png);
        return false;
    }
    return true;
}

bool writeRgbPng(const std::string& path, const RgbImage& image) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(image.width);
    png.height = png_uint_32(image.height);
    png.format = PNG_FORMAT_RGB;
    // Encoded in memory first, so a failed write never costs an older picture.
    png_alloc_size_t size = 0;
    // A null buffer makes this call work out the size; the second call fills the buffer.
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.rgb.data(), 0, nullptr))
        return false;
    std::vector<u8> bytes(size);
    if (!png_image_write_to_memory(&png, bytes.data(), &size, 0, image.rgb.data(), 0, nullptr))
        return false;
    return writeFileReplacing(path.c_str(), bytes.data(), size);
}
