// The command block an album page carries for the client: a `zemclientaction` document of `action` elements,
// written in hexadecimal inside an HTML comment that begins with the block's marker.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "localservice/XmlWriter.h"

namespace localservice {

class PageCommands {
 public:
  static constexpr char kMarker[] = "<!-- ORVEK-QSAEMBED-V1#";

  // Restrictions are what, value pairs (format, purpose, maxwidth ...).
  PageCommands& Upload(const std::string& album, const std::string& name, const std::string& url,
                       const std::vector<std::pair<std::string, std::string>>& restrictions);
  PageCommands& Resize(int width, int height);
  PageCommands& StoreAlbumId(const std::string& album, const std::string& id);
  PageCommands& Wait(int milliseconds);
  PageCommands& Close();

  // The document of the commands so far.
  std::string Document() const;
  // The block as the page writes it: marker, the document in hexadecimal, "#-->".
  std::string Block() const;

 private:
  // The action elements written so far, in order.
  std::string m_actions;
};

}  // namespace localservice
