// Compressed test data made with zlib.
#pragma once

#include <zlib.h>

#include <stdexcept>
#include <string>

namespace velk::test {

// data deflated at level 6; window bits 31 give the gzip format (header
// mtime 0), 15 the zlib format.
inline std::string Deflate(const std::string& data, int windowBits = 31)
{
    z_stream stream{};
    if (deflateInit2(&stream, 6, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    std::string out(deflateBound(&stream, data.size()) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    int status = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (status != Z_STREAM_END)
        throw std::runtime_error("deflate");
    return out;
}

inline std::string Gzip(const std::string& data)
{
    return Deflate(data, 31);
}

// Deterministic bytes that compress about 3:1.
inline std::string SampleText(std::size_t size)
{
    std::string text;
    text.reserve(size);
    unsigned state = 12345;
    static const char* const kWords[] = {"update ", "file ", "server ", "velk ", "list ",
                                        "digest ", "folder ", "run "};
    while (text.size() < size) {
        state = state * 1103515245u + 12345u;
        if ((state >> 16) % 4 == 0)
            text += static_cast<char>('a' + (state >> 8) % 26);
        text += kWords[(state >> 20) % 8];
        text += static_cast<char>('0' + (state >> 4) % 10);
    }
    text.resize(size);
    return text;
}

} // namespace velk::test
