/*
 * Builds one JSON object out of two sources: what the component's kernel information object
 * answers and what the library file itself carries. InfoJson asks the object first, and Check ends
 * the whole report at the first call that fails. It then lays the entries parsed by FileResources
 * over the same top level.
 */
#include "tools/cli/info.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "host/kernel_information_interface.h"
#include "tools/io/failure.h"
#include "tools/library/elf_file.h"

namespace ddhost {
namespace {

// A null string becomes JSON null and an empty one "", so the two stay apart in the output.
Json Text(const hart::BStr& text) { return text.is_null() ? Json(nullptr) : Json(std::string(text.view())); }

Json DescribePicture(const hart::Ref<hart::Picture>& picture) {
  if (!picture) return nullptr;
  Json images = Json::array();
  for (const auto& image : picture->images()) {
    images.push_back(
        {{"Width", image.width}, {"Height", image.height}, {"BitDepth", image.bit_depth}, {"Colours", image.colours}});
  }
  return {{"Width", picture->width()},
          {"Height", picture->height()},
          {"BitDepth", picture->bit_depth()},
          {"Images", std::move(images)}};
}

// The string table and version block that the library file carries, as
// nested objects; lines that are not "path<TAB>value" are passed over.
Json FileResources(const ElfFile& library) {
  // A library without the section gives an empty object, so InfoJson adds nothing for it.
  Json out = Json::object();
  const auto section = library.Section(".m4q_resources");
  if (!section) return out;
  std::string_view text = *section;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // A last line without a newline has end at npos: the line takes all the rest, and text must
    // become empty for the loop to end.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos || tab == 0) continue;
    Json* node = &out;
    std::string_view path = line.substr(0, tab);
    for (std::size_t slash; (slash = path.find('/')) != std::string_view::npos; path.remove_prefix(slash + 1)) {
      Json& child = (*node)[std::string(path.substr(0, slash))];
      if (child.is_null()) child = Json::object();
      // A parent name that already holds a text cannot take children. After "a<TAB>1", the line
      // "a/b<TAB>2" stops here with its path uncut, so the value goes in beside it under the key
      // "a/b".
      if (!child.is_object()) break;
      node = &child;
    }
    if (node->is_object()) (*node)[std::string(path)] = std::string(line.substr(tab + 1));
  }
  return out;
}

}  // namespace

Json InfoJson(const Library& library, const Component& component) {
  const auto info = library.Create<hart::IKernelInformation>(component.kernel_information);
  Json out{{"Library", library.path().string()}};
  hart::Ref<hart::Picture> picture;
  hart::BStr text;
  // The key is both the JSON name and the name that a failure is told by. Each answer is copied
  // out before the next call reuses text.
  auto string = [&](const char* key, hart::Status (hart::IKernelInformation::*member)(hart::BStr&)) {
    Check((info.get()->*member)(text), key);
    out[key] = Text(text);
  };
  Check(info->ManufacturerIcon(picture), "ManufacturerIcon");
  out["ManufacturerIcon"] = DescribePicture(picture);
  string("ManufacturerName", &hart::IKernelInformation::ManufacturerName);
  Check(info->DeviceIcon(picture), "DeviceIcon");
  out["DeviceIcon"] = DescribePicture(picture);
  string("DeviceName", &hart::IKernelInformation::DeviceName);
  string("DeviceDescription", &hart::IKernelInformation::DeviceDescription);
  string("ExternalHelpFile", &hart::IKernelInformation::ExternalHelpFile);
  Json menus = Json::object();
  for (std::int32_t id = 1; id <= 12; ++id) {
    Check(info->StdMenuEntry(id, text), "StdMenuEntry");
    menus[std::to_string(id)] = Text(text);
  }
  out["StdMenuEntry"] = std::move(menus);
  string("ServerPath", &hart::IKernelInformation::ServerPath);
  string("ServerName", &hart::IKernelInformation::ServerName);
  string("GetLocalVersion", &hart::IKernelInformation::GetLocalVersion);
  const Json resources = FileResources(library.file());
  // A resource whose top-level name equals a key above replaces that value. The resources need a
  // named variable, since items() only refers to the object it walks.
  for (const auto& [key, value] : resources.items()) out[key] = value;
  return out;
}

}  // namespace ddhost
