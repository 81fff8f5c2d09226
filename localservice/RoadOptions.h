// What the album pages' road asks of the client beyond its plain course, and which of its steps fails: the knobs
// that let tests reach the client's thumbnails, page size and error paths through the real service.
#pragma once

namespace localservice {

enum class RoadFault {
  kNone,
  // The start document is not there: 404.
  kNoStartDocument,
  // The start document breaks off, so it names no engage address.
  kBrokenRedirect,
  // The engage answer refuses with status 1 and an error text.
  kEngageRefused,
  // Every upload is answered with HTTP 500 and status 1, and nothing is stored.
  kUploadFails,
};

struct RoadOptions {
  // The largest thumbnail width and height the engage answer asks for; 0 asks for no thumbnails.
  int thumbnailWidth = 0;
  int thumbnailHeight = 0;
  // The browser size the album page's first command sets; 0 gives the page no resize command.
  int pageWidth = 0;
  int pageHeight = 0;
  RoadFault fault = RoadFault::kNone;
};

}  // namespace localservice
