// A packet index as bytes, for the index cache: the reverse of each other, and DecodeIndex accepts
// only what EncodeIndex can have made.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "frameserver/sources/packet_index.h"

namespace frameserve {

std::string EncodeIndex(const PacketIndex& index);
// Nullopt for bytes that are not a whole index.
std::optional<PacketIndex> DecodeIndex(std::string_view bytes);

}  // namespace frameserve
