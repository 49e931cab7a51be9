#include "tools/library/loader_refusal.h"

#include <optional>

#include "tools/library/load_failure.h"

namespace ddhost {

namespace {

// Where to cut `text` to keep at most `size` bytes of it, not inside a
// UTF-8 character.
std::size_t CutAt(std::string_view text, std::size_t size) {
  if (size >= text.size()) return text.size();
  while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) --size;
  return size;
}

// What to do where the system loader refused a library whose dynamic
// section uses $ORIGIN, told after its reason; empty where it uses none.
std::string OriginAdvice(const ElfFile& file) {
  const std::optional<std::string_view> tag = file.OriginUse();
  if (!tag) return {};
  std::string advice = "; ddhost loads a copy of the library, which has no folder, so its $ORIGIN (" +
                       std::string(*tag) + ") finds nothing beside it: give the folder by its path in the " +
                       std::string(*tag);
  if (*tag != "NEEDED") advice += ", or LD_LIBRARY_PATH";
  return advice;
}

}  // namespace

std::string LoaderReason(std::string_view text, std::string_view link, const std::filesystem::path& path) {
  text = text.substr(0, text.find('\n'));
  std::string reason;
  for (std::size_t own = 0; !text.empty();) {
    const std::size_t at = link.empty() ? std::string_view::npos : text.find(link);
    const std::string_view part = text.substr(0, at);
    if (own + part.size() > kLoaderReasonKept) {
      return reason.append(part.substr(0, CutAt(part, kLoaderReasonKept - own))).append("...");
    }
    reason.append(part);
    own += part.size();
    if (at == std::string_view::npos) break;
    reason.append(path.string());
    text.remove_prefix(at + link.size());
  }
  return reason;
}

void FailRefusedByLoader(const ElfFile& file, std::string_view reason, std::string_view link) {
  FailToLoad(file.path(), LoaderReason(reason, link, file.path()) + OriginAdvice(file));
}

}  // namespace ddhost
