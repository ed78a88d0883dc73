/*
 * Decodes a PNG into packed 8-bit RGB through libpng's simplified read API, which converts from
 * the source format; width and height are set only after the decode succeeds.
 */
#include "png_reader.h"

#include <png.h>

bool readPngPicture(const std::string& path, RgbPicture& picture) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    picture.rgb.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    picture.width = int(image.width);
    picture.height = int(image.height);
    return true;
}
