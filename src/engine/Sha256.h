#pragma once
// SHA-256 (FIPS 180-4), for deriving identifiers that must not give away what they came from.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace eng {

std::array<uint8_t, 32> Sha256(std::string_view bytes);
std::string Sha256Hex(std::string_view bytes);

// This app's identifier for a machine: a hash of the machine's id keyed with the app's own name,
// shaped as a version-4 UUID. The same machine gives the same id on every run; the machine id
// cannot be read back from it, and other apps derive other ids from the same machine.
std::string AppSpecificDeviceId(std::string_view machineId, std::string_view appKey);

}  // namespace eng
