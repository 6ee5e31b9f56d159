// Base64 text, as the local update server's rules and log carry bytes.
#pragma once

#include <string>
#include <string_view>

namespace velk::test {

std::string EncodeBase64(std::string_view bytes);
// Throws std::runtime_error on a character outside the alphabet.
std::string DecodeBase64(std::string_view text);

} // namespace velk::test
