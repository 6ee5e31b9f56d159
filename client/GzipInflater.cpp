// Inflating the first member of a gzip body that arrives in pieces, through
// zlib.
#include "client/GzipInflater.h"

#include <algorithm>
#include <limits>
#include <new>

namespace {

constexpr int kGzipWindowBits = 31;   // 15 + 16: the gzip wrapper only

// zlib counts each call's bytes in 32 bits.
constexpr std::size_t kLargestStep = std::numeric_limits<uInt>::max();

} // namespace

GzipInflater::GzipInflater()
{
    if (inflateInit2(&m_stream, kGzipWindowBits) != Z_OK)
        throw std::bad_alloc();
}

GzipInflater::~GzipInflater()
{
    inflateEnd(&m_stream);
}

std::size_t GzipInflater::Inflate(const unsigned char*& input, std::size_t& available,
                                  unsigned char* out, std::size_t room)
{
    std::size_t produced = 0;
    while (!m_ended && produced < room) {
        const uInt in = static_cast<uInt>(std::min(available, kLargestStep));
        const uInt space = static_cast<uInt>(std::min(room - produced, kLargestStep));
        m_stream.next_in = const_cast<unsigned char*>(input);
        m_stream.avail_in = in;
        m_stream.next_out = out + produced;
        m_stream.avail_out = space;
        const int status = inflate(&m_stream, Z_SYNC_FLUSH);
        const std::size_t used = in - m_stream.avail_in;
        input += used;
        available -= used;
        produced += space - m_stream.avail_out;
        // Z_BUF_ERROR: nothing more comes without more input. Anything but
        // Z_OK else ends the output (the member's end, or an error), and
        // what came out stays.
        if (status == Z_BUF_ERROR)
            break;
        if (status != Z_OK)
            m_ended = true;
        else if (available == 0 && m_stream.avail_out > 0)
            break;   // the input is used up, and all it gives is out
    }
    m_stream.next_in = nullptr;
    m_stream.next_out = nullptr;
    return produced;
}

std::size_t GzipInflater::Drain(unsigned char* out, std::size_t room)
{
    const unsigned char* none = nullptr;
    std::size_t nothing = 0;
    return Inflate(none, nothing, out, room);
}
