// The token the album pages carry: the MD5 of the client's id, the server id the engage answer gave and a salt the
// service shares with the component, as 32 lower-case hexadecimal digits.
#pragma once

#include <string>
#include <string_view>

namespace localservice {

// The salt both sides use unless told otherwise.
inline constexpr char kDefaultTokenSalt[] = "Zq7mRw2k";

std::string MakeStartUrlToken(std::string_view prefix, std::string_view clientId, std::string_view suffix,
                              std::string_view salt);

}  // namespace localservice
