// PNG files of the graphics screen through libpng's simplified interface: 8-bit RGB, encoded
// in memory and then written atomically beside the old file.
#include <cstring>

#include "platform/files/files.h"
#include "platform/graphics/graphics.h"

#include <png.h>

namespace platform {

// Turns pixels into a PNG file and back. The framebuffer version of write_png() looks up each
// colour number in the palette and passes the result to the general one, which encodes in memory
// first, so an encoding error leaves the old file alone. All three functions return an empty
// string on success and a message otherwise.
static_assert(sizeof(Rgb) == 3, "pixels are handed to libpng as packed RGB");

std::string write_png(const std::string& path, const Framebuffer& fb) {
  std::vector<Rgb> rgb(static_cast<size_t>(Framebuffer::kWidth) * Framebuffer::kHeight);
  const uint8_t* p = fb.data();
  for (Rgb& c : rgb) c = kPalette[*p++ & 15];
  return write_png(path, Framebuffer::kWidth, Framebuffer::kHeight, rgb);
}

std::string write_png(const std::string& path, int width, int height, const std::vector<Rgb>& pixels) {
  // libpng gets no length for the pixels, so their number must match the dimensions before it
  // reads them.
  if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * height)
    return "immagine vuota";
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  img.width = static_cast<png_uint_32>(width);
  img.height = static_cast<png_uint_32>(height);
  img.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  // With no buffer, libpng just works out the size needed; a row stride of 0 means rows without
  // padding.
  if (!png_image_write_to_memory(&img, nullptr, &size, 0, pixels.data(), 0, nullptr))
    return std::string("PNG: ") + img.message;
  std::string data(size, '\0');
  if (!png_image_write_to_memory(&img, data.data(), &size, 0, pixels.data(), 0, nullptr))
    return std::string("PNG: ") + img.message;
  // The second call sets size to the bytes really written.
  data.resize(size);
  if (int e = write_file_atomic(path, data); e != 0) return errno_text(e);
  return "";
}

std::string read_png(const std::string& path, int& width, int& height, std::vector<Rgb>& pixels) {
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str())) return std::string("PNG: ") + img.message;
  // Set between the two read calls, this makes libpng convert whatever the file holds to RGB.
  img.format = PNG_FORMAT_RGB;
  // The size is in bytes: a 2 x 2 image takes 12, which makes 4 pixels.
  pixels.assign(PNG_IMAGE_SIZE(img) / sizeof(Rgb), Rgb{});
  if (!png_image_finish_read(&img, nullptr, pixels.data(), 0, nullptr)) {
    png_image_free(&img);
    return std::string("PNG: ") + img.message;
  }
  // Set on success alone, while `pixels` may already have been overwritten by a failed read.
  width = static_cast<int>(img.width);
  height = static_cast<int>(img.height);
  return "";
}


}  // namespace platform
