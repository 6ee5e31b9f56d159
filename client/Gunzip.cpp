// Inflating a gzip body held in memory.
#include "client/Gunzip.h"

#include "client/GzipInflater.h"

#include <algorithm>
#include <new>
#include <stdexcept>

bool GunzipString(const std::string& in, std::string& out)
{
    out.clear();
    if (in.empty())
        return true;
    // An input past the limit is refused before anything is allocated, and out stays empty.
    if (in.size() > kLargestGunzipSize)
        return false;

    const auto* next = reinterpret_cast<const unsigned char*>(in.data());
    std::size_t available = in.size();
    try {
        GzipInflater inflater;
        // The first buffer is twice the input plus 64 KiB, capped at the limit: a 10,240-byte
        // input starts with 86,016 bytes of room.
        std::string buffer(std::min<std::size_t>(in.size() * 2 + 64 * 1024, kLargestGunzipSize),
                           '\0');
        std::size_t size = 0;
        while (!inflater.Ended() && size < kLargestGunzipSize) {
            // A full buffer grows by half, capped; the loop's condition keeps size below the
            // limit, so the resize always adds room.
            if (size == buffer.size())
                buffer.resize(std::min<std::size_t>(buffer.size() * 3 / 2, kLargestGunzipSize));
            std::size_t wrote =
                inflater.Inflate(next, available, reinterpret_cast<unsigned char*>(buffer.data()) + size,
                                 buffer.size() - size);
            size += wrote;
            // No output while room is left means the input is used up or decoding stopped on an
            // error; what was produced stands.
            if (wrote == 0 && size < buffer.size())
                break;   // the input is used up
        }
        buffer.resize(size);
        out = std::move(buffer);
        return true;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    // Only allocation failures end here; out is replaced so that none of its memory is held.
    out = std::string();
    return false;
}
