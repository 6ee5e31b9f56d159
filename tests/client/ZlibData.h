// Compressed test data made with zlib.
#pragma once

#include <zlib.h>

#include <stdexcept>
#include <string>

namespace velk::test {

// data deflated at level 6; window bits 31 give the gzip format (header
// mtime 0), 15 the zlib format.
inline std::string Deflate(const std::string& data, int windowBits = 31,
                           int strategy = Z_DEFAULT_STRATEGY)
{
    z_stream stream{};
    if (deflateInit2(&stream, 6, Z_DEFLATED, windowBits, 8, strategy) != Z_OK)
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

// zlib's own output for a gzip body, read as the client reads one (window
// bits 31, Z_SYNC_FLUSH while inflate answers Z_OK): every byte produced
// until inflate stops.
inline std::string ZlibInflate(const std::string& in)
{
    z_stream stream{};
    if (inflateInit2(&stream, 31) != Z_OK)
        throw std::runtime_error("inflateInit2");
    std::string out;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    stream.avail_in = static_cast<uInt>(in.size());
    char buffer[4096];
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_SYNC_FLUSH);
        out.append(buffer, sizeof buffer - stream.avail_out);
    }
    inflateEnd(&stream);
    return out;
}

} // namespace velk::test
