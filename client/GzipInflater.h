// Inflating the first member of a gzip body that arrives in pieces.
//
// The outcome is zlib's inflate for window bits 31 (the gzip wrapper only, a
// 32 KB window), called with Z_SYNC_FLUSH while it answers Z_OK: every byte
// that zlib produces until the end of the first member or the first error,
// whatever the pieces the body comes in and the room given each time:
// - a bad header gives no output at all, so data in the zlib format gives
//   none;
// - corrupt or cut data ends the output where zlib stopped: what came before
//   stays the result;
// - a trailer that lies about the size or the CRC still leaves the whole
//   content; bytes after the first member change nothing.
// Output that zlib holds back when the room runs out comes with the next call,
// with or without new input: call Drain at the end of the body.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>

class GzipInflater {
public:
    // Throws std::bad_alloc when zlib cannot be set up.
    GzipInflater();
    ~GzipInflater();
    GzipInflater(const GzipInflater&) = delete;
    GzipInflater& operator=(const GzipInflater&) = delete;

    // Inflates from input (advancing it and available over what was used)
    // into out, at most room bytes; answers the bytes written. It returns
    // when the input is used up and nothing more comes out of it, out is
    // full, or the output has ended; input that comes after the end is left
    // unused.
    std::size_t Inflate(const unsigned char*& input, std::size_t& available, unsigned char* out,
                        std::size_t room);

    // The output still held from the input given so far, into out, at most
    // room bytes; 0 once nothing is held.
    std::size_t Drain(unsigned char* out, std::size_t room);

    // No output will come any more: the first member has ended, or an error
    // stopped it.
    bool Ended() const { return m_ended; }

    // Bytes produced so far.
    std::uint64_t TotalOut() const { return m_stream.total_out; }

private:
    z_stream m_stream{};
    bool m_ended = false;
};
