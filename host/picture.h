// A picture as the component runtime hands out an icon resource (the stand-in
// for an automation picture): the icon's images and the one it shows.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "host/hart_objects.h"

namespace hart {

class Picture : public HostObject {
  HART_HOST_CLASS(Picture)
 public:
  struct Image {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bit_depth = 0;  // bits per pixel
    std::int32_t colours = 0;    // palette entries; 0 for a true-colour image
  };

  // Reads icon data in the icon-file layout (directory, then one bitmap with
  // its AND mask per image). Fails with E_INVALIDARG when the data is no
  // complete icon.
  static Ref<Picture> FromIcon(std::span<const std::uint8_t> data);

  // The picture shows the image of the standard icon size (32 by 32), or the
  // first image when there is none of that size; a picture without images
  // shows nothing (all zero).
  std::int32_t width() const noexcept { return shown().width; }
  std::int32_t height() const noexcept { return shown().height; }
  std::int32_t bit_depth() const noexcept { return shown().bit_depth; }

  const std::vector<Image>& images() const noexcept { return images_; }

 private:
  Image shown() const noexcept { return shown_ < images_.size() ? images_[shown_] : Image{}; }

  std::vector<Image> images_;
  std::size_t shown_ = 0;
};

}  // namespace hart
