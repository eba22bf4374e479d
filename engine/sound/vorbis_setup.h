#pragma once
// A strict check of a Vorbis stream's headers before the decoder is given the stream. The
// decoder trusts parts of the setup header (codebook dimensions, residue and floor layouts) so
// far that a damaged one can make it divide by zero or run out of bounds while decoding, which
// would end the process; a stream must pass this check before it is opened.

#include <cstddef>
#include <cstdint>

namespace XK {

// The decoder's read function: `size` × `count` bytes from the current position, answers the
// bytes read (0 at the end).
using VorbisHeaderRead = size_t (*)(void* buffer, size_t size, size_t count, void* datasource);

// Whether the setup packet (the third header) is well formed for a stream of `channels`
// channels: every codebook, floor, residue, mapping and mode in range and consistent.
bool xk_Vorbis_CheckSetup(const uint8_t* packet, size_t bytes, int channels);
// Reads the three headers of the stream's first logical stream (at most 1 MB is read) and
// checks them from the source's current position; the caller rewinds the source afterwards.
bool xk_Vorbis_CheckHeaders(VorbisHeaderRead read, void* datasource);

} // namespace XK
