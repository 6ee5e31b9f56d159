// Inflating the first member of a gzip body that arrives in pieces: the
// header as zlib reads it, the deflate data through ISA-L.
#include "client/GzipInflater.h"

#include <isa-l/igzip_lib.h>
#include <zlib.h>

#include <algorithm>
#include <limits>

namespace {

// Header flags (the FLG byte).
constexpr unsigned kFlagHeaderCrc = 0x02;
constexpr unsigned kFlagExtra = 0x04;
constexpr unsigned kFlagName = 0x08;
constexpr unsigned kFlagComment = 0x10;
constexpr unsigned kFlagReserved = 0xE0;

constexpr unsigned char kDeflateMethod = 8;

// ISA-L counts in 32 bits.
constexpr std::size_t kLargestStep = std::numeric_limits<std::uint32_t>::max();

} // namespace

GzipInflater::GzipInflater() : m_state(std::make_unique<inflate_state>())
{
    isal_inflate_init(m_state.get());
    m_state->crc_flag = ISAL_DEFLATE;   // raw data: the wrapper is read here
}

GzipInflater::~GzipInflater() = default;

bool GzipInflater::Collect(const unsigned char*& input, std::size_t& available,
                           std::size_t wanted)
{
    std::size_t take = std::min(wanted - m_collected, available);
    std::copy(input, input + take, m_bytes + m_collected);
    HashHeader(input, take);
    input += take;
    available -= take;
    m_collected += take;
    if (m_collected < wanted)
        return false;
    m_collected = 0;
    return true;
}

void GzipInflater::HashHeader(const unsigned char* bytes, std::size_t size)
{
    if (m_stage != Stage::HeaderCrc && size > 0)
        m_headerCrc = static_cast<std::uint32_t>(
            crc32(m_headerCrc, bytes, static_cast<uInt>(size)));
}

void GzipInflater::NextOptionalField()
{
    // extra field, name, comment, header CRC, in this order when flagged
    if (m_stage == Stage::Fixed && (m_flags & kFlagExtra))
        m_stage = Stage::ExtraLength;
    else if (m_stage <= Stage::Extra && (m_flags & kFlagName))
        m_stage = Stage::Name;
    else if (m_stage <= Stage::Name && (m_flags & kFlagComment))
        m_stage = Stage::Comment;
    else if (m_stage <= Stage::Comment && (m_flags & kFlagHeaderCrc))
        m_stage = Stage::HeaderCrc;
    else
        m_stage = Stage::Data;
}

void GzipInflater::ReadHeader(const unsigned char*& input, std::size_t& available)
{
    while (available > 0 && m_stage != Stage::Data && m_stage != Stage::Ended) {
        switch (m_stage) {
        case Stage::Fixed:
            // ID1 ID2 CM FLG MTIME(4) XFL OS
            if (!Collect(input, available, 10))
                return;
            m_flags = m_bytes[3];
            if (m_bytes[0] != 0x1F || m_bytes[1] != 0x8B || m_bytes[2] != kDeflateMethod ||
                (m_flags & kFlagReserved)) {
                m_stage = Stage::Ended;
                return;
            }
            NextOptionalField();
            break;
        case Stage::ExtraLength:
            if (!Collect(input, available, 2))
                return;
            m_extraLeft = m_bytes[0] | static_cast<std::size_t>(m_bytes[1]) << 8;
            m_stage = Stage::Extra;
            break;
        case Stage::Extra: {
            std::size_t skip = std::min(m_extraLeft, available);
            HashHeader(input, skip);
            input += skip;
            available -= skip;
            m_extraLeft -= skip;
            if (m_extraLeft == 0)
                NextOptionalField();
            break;
        }
        case Stage::Name:
        case Stage::Comment: {
            // up to and with the terminating zero
            const unsigned char* zero = std::find(input, input + available, 0);
            std::size_t skip = static_cast<std::size_t>(zero - input) + (zero < input + available);
            HashHeader(input, skip);
            input += skip;
            available -= skip;
            if (skip > 0 && input[-1] == 0)
                NextOptionalField();
            break;
        }
        case Stage::HeaderCrc:
            if (!Collect(input, available, 2))
                return;
            if ((m_bytes[0] | static_cast<unsigned>(m_bytes[1]) << 8) != (m_headerCrc & 0xFFFF)) {
                m_stage = Stage::Ended;
                return;
            }
            m_stage = Stage::Data;
            break;
        default:
            return;
        }
    }
}

std::size_t GzipInflater::Inflate(const unsigned char*& input, std::size_t& available,
                                  unsigned char* out, std::size_t room)
{
    std::size_t produced = 0;
    if (m_stage != Stage::Data)
        ReadHeader(input, available);
    while (m_stage == Stage::Data && produced < room) {
        inflate_state& state = *m_state;
        std::uint32_t in = static_cast<std::uint32_t>(std::min(available, kLargestStep));
        std::uint32_t space = static_cast<std::uint32_t>(std::min(room - produced, kLargestStep));
        state.next_in = const_cast<unsigned char*>(input);
        state.avail_in = in;
        state.next_out = out + produced;
        state.avail_out = space;
        int status = isal_inflate(&state);
        std::size_t used = in - state.avail_in;
        std::size_t wrote = space - state.avail_out;
        input += used;
        available -= used;
        produced += wrote;
        // The end of the last block, or corrupt data (what came out stays).
        if (status < 0 || status == ISAL_NEED_DICT || state.block_state == ISAL_BLOCK_FINISH)
            m_stage = Stage::Ended;
        else if (used == 0 && wrote == 0)
            break;   // more input is needed
    }
    m_totalOut += produced;
    return produced;
}
