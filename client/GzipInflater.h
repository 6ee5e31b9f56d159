// Inflating the first member of a gzip body that arrives in pieces.
//
// The outcome is zlib's for window bits 31 (the gzip wrapper only, a 32 KB
// window), read until the end of the first member or the first error:
// - the header is checked as zlib checks it (the magic bytes, method 8, no
//   reserved flag, the optional extra field, name and comment skipped, the
//   header CRC when flagged); a bad header gives no output at all, so data
//   in the zlib format gives none;
// - corrupt or cut data ends the output where decoding stopped: what came
//   before stays the result;
// - the trailer and any bytes after the first member change nothing (a
//   trailer that lies about the size or the CRC still leaves the whole
//   content).
// The deflate data itself is decoded by ISA-L's inflate, several times faster
// than zlib's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

struct inflate_state;

class GzipInflater {
public:
    GzipInflater();
    ~GzipInflater();
    GzipInflater(const GzipInflater&) = delete;
    GzipInflater& operator=(const GzipInflater&) = delete;

    // Inflates from input (advancing it and available over what was used)
    // into out, at most room bytes; answers the bytes written. It returns
    // when the input is used up, out is full, or the output has ended; input
    // that comes after the end is left unused.
    std::size_t Inflate(const unsigned char*& input, std::size_t& available, unsigned char* out,
                        std::size_t room);

    // No output will come any more: the first member's data has ended, or
    // an error stopped it.
    bool Ended() const { return m_stage == Stage::Ended; }

    // Bytes produced so far.
    std::uint64_t TotalOut() const { return m_totalOut; }

private:
    enum class Stage { Fixed, ExtraLength, Extra, Name, Comment, HeaderCrc, Data, Ended };

    // Takes header bytes from input until the data begins (or the header
    // fails, or the input is used up).
    void ReadHeader(const unsigned char*& input, std::size_t& available);
    // Takes up to `wanted` bytes into the small buffer; true when it holds them.
    bool Collect(const unsigned char*& input, std::size_t& available, std::size_t wanted);
    void HashHeader(const unsigned char* bytes, std::size_t size);
    void NextOptionalField();

    Stage m_stage = Stage::Fixed;
    unsigned m_flags = 0;               // the header's FLG byte
    unsigned char m_bytes[10] = {};     // fixed fields being collected
    std::size_t m_collected = 0;
    std::size_t m_extraLeft = 0;        // bytes of the extra field still to skip
    std::uint32_t m_headerCrc = 0;      // CRC-32 of the header so far
    std::uint64_t m_totalOut = 0;
    std::unique_ptr<inflate_state> m_state;
};
