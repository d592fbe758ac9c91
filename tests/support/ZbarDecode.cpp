/*
 * Each call scans with its own zbar scanner and image and copies the payloads out before
 * destroying both, so results outlive zbar's memory.
 */
#include "ZbarDecode.h"

#include <zbar.h>

#include <cstdio>

namespace tavrik_test {

std::vector<std::vector<uint8_t>> DecodeAll(const GrayImage& image) {
  std::vector<std::vector<uint8_t>> found;
  zbar::zbar_image_scanner_t* scanner = zbar::zbar_image_scanner_create();
  // Everything is switched off first, then QR alone on; in the reverse order this would disable QR
  // too.
  zbar::zbar_image_scanner_set_config(scanner, zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
  zbar::zbar_image_scanner_set_config(scanner, zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
  // Raw bytes: no guessing of the text's character set.
  zbar::zbar_image_scanner_set_config(scanner, zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_BINARY, 1);

  zbar::zbar_image_t* img = zbar::zbar_image_create();
  zbar::zbar_image_set_format(img, zbar_fourcc('Y', '8', '0', '0'));
  zbar::zbar_image_set_size(img, static_cast<unsigned>(image.width),
                            static_cast<unsigned>(image.height));
  // The null cleanup handler leaves the pixels owned by the caller's image, which zbar only
  // borrows.
  zbar::zbar_image_set_data(img, image.pixels.data(), image.pixels.size(), nullptr);

  // A failed scan returns a negative number and, like zero symbols, gives an empty list.
  if (zbar::zbar_scan_image(scanner, img) > 0) {
    for (const zbar::zbar_symbol_t* s = zbar::zbar_image_first_symbol(img); s != nullptr;
         s = zbar::zbar_symbol_next(s)) {
      const auto* data = reinterpret_cast<const uint8_t*>(zbar::zbar_symbol_get_data(s));
      found.emplace_back(data, data + zbar::zbar_symbol_get_data_length(s));
    }
  }
  zbar::zbar_image_destroy(img);
  zbar::zbar_image_scanner_destroy(scanner);
  return found;
}

std::optional<std::vector<uint8_t>> DecodeSingle(const GrayImage& image) {
  auto all = DecodeAll(image);
  if (all.size() != 1) return std::nullopt;
  return all.front();
}

std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string out;
  // Holds a space, two digits and the NUL: bytes 0A, FF become "0A FF".
  char buf[4];
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", bytes[i]);
    out += buf;
  }
  return out;
}

}  // namespace tavrik_test
