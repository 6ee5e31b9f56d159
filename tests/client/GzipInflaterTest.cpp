// The streaming inflater against zlib's inflate, read the way the client
// reads a gzip body (window bits 31, Z_SYNC_FLUSH while it answers Z_OK).
#include "client/Gunzip.h"
#include "client/GzipInflater.h"

#include "tests/client/ZlibData.h"

#include <gtest/gtest.h>

#include <random>

namespace velk::test {
namespace {

// The inflater's output for in, fed in pieces of `piece` bytes into room of
// `room` bytes at a time, drained at the end of the body.
std::string Streamed(const std::string& in, std::size_t piece, std::size_t room)
{
    GzipInflater inflater;
    std::string out;
    std::vector<unsigned char> buffer(room);
    for (std::size_t start = 0; start < in.size() && !inflater.Ended(); start += piece) {
        const auto* next = reinterpret_cast<const unsigned char*>(in.data()) + start;
        std::size_t available = std::min(piece, in.size() - start);
        while (available > 0 && !inflater.Ended()) {
            std::size_t wrote = inflater.Inflate(next, available, buffer.data(), room);
            out.append(reinterpret_cast<char*>(buffer.data()), wrote);
            if (wrote == 0)
                break;
        }
    }
    while (std::size_t wrote = inflater.Drain(buffer.data(), room))
        out.append(reinterpret_cast<char*>(buffer.data()), wrote);
    EXPECT_EQ(out.size(), inflater.TotalOut());
    return out;
}

// Pieces of the body and rooms for the output, from a byte at a time to all
// at once.
struct Chunking {
    std::size_t piece;
    std::size_t room;
};
constexpr Chunking kChunkings[] = {
    {1, 1}, {7, 300}, {1000, 1}, {1000, 65536}, {65536, 300}, {1 << 20, 1 << 20},
};

std::string Raw(const std::string& data, int strategy = Z_DEFAULT_STRATEGY, int level = 6)
{
    z_stream stream{};
    deflateInit2(&stream, level, Z_DEFLATED, -15, 8, strategy);
    std::string out(deflateBound(&stream, data.size()) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::string Le32(uLong value)
{
    std::string bytes;
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

// A gzip member with the given FLG byte and optional fields, built by hand.
std::string Member(const std::string& data, unsigned char flags, const std::string& fields,
                   int strategy = Z_DEFAULT_STRATEGY, int level = 6, unsigned char method = 8)
{
    std::string header = {'\x1f', '\x8b', static_cast<char>(method), static_cast<char>(flags),
                          0, 0, 0, 0, 0, 3};
    header += fields;
    if (flags & 0x02) {
        uLong crc = crc32(0, reinterpret_cast<const Bytef*>(header.data()),
                          static_cast<uInt>(header.size()));
        header += static_cast<char>(crc & 0xFF);
        header += static_cast<char>((crc >> 8) & 0xFF);
    }
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
    return header + Raw(data, strategy, level) + Le32(crc) + Le32(data.size());
}

TEST(GzipInflaterTest, GivesZlibsOutputForWholeBodiesAndBadHeaders)
{
    const std::string text = SampleText(200000);
    std::string withBadCrc = Member(text, 0x02, "");
    withBadCrc[10] ^= 1;
    std::string lyingTrailer = Gzip(text);
    lyingTrailer[lyingTrailer.size() - 1] = '\x7f';   // size
    lyingTrailer[lyingTrailer.size() - 6] ^= 0x55;    // CRC
    const std::string extra = std::string("\x05\x00", 2) + "abcde";
    struct Case {
        const char* name;
        std::string in;
    };
    const Case cases[] = {
        {"zlib's gzip", Gzip(text)},
        {"empty content", Gzip("")},
        {"stored blocks", Member(text, 0, "", Z_DEFAULT_STRATEGY, 0)},
        {"fixed codes", Member(text, 0, "", Z_FIXED)},
        {"run lengths", Member(std::string(1 << 20, 'a'), 0, "", Z_RLE)},
        {"extra field", Member(text, 0x04, extra)},
        {"name and comment", Member(text, 0x18, std::string("file.txt\0a comment\0", 19))},
        {"every field and a header CRC", Member(text, 0x1E, extra + std::string("n\0c\0", 4))},
        {"wrong header CRC", withBadCrc},
        {"reserved flag", Member(text, 0x20, "")},
        {"another method", Member(text, 0, "", Z_DEFAULT_STRATEGY, 6, 7)},
        {"zlib format", Deflate(text, 15)},
        {"raw deflate", Raw(text)},
        {"trailer that lies", lyingTrailer},
        {"bytes after the member", Gzip(text) + Gzip("second") + "tail"},
        {"only a header", Gzip(text).substr(0, 10)},
        {"one byte", "\x1f"},
        // A literal/length code with unused codes: zlib refuses the block.
        {"incomplete code",
         std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10) +
             std::string("\x15\x88\xc1\x11\x00\x20\x0c\xc2\xfe\x4c\xc1\x6a\xa1\x4b\x58\xa7"
                         "\x17\xc3\x23\x1c\x04\x8c\x5c\xe2\x13\xf2\xdb\x00\xfb\x95\xee\x59"
                         "\xdb\x4a\x94\x09\x48\x9d\x98\x14\x96\xab\x70\x1a\xf1\x00",
                         46) +
             std::string(8, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string expected = ZlibInflate(c.in);
        std::string out;
        ASSERT_TRUE(GunzipString(c.in, out));
        EXPECT_EQ(expected.size(), out.size());
        EXPECT_TRUE(expected == out);
        // Fed in pieces, into small rooms, the same comes out.
        for (const Chunking& chunking : kChunkings) {
            if (chunking.piece * chunking.room < 1000 && c.in.size() > 20000)
                continue;
            SCOPED_TRACE(testing::Message() << "pieces of " << chunking.piece << ", room "
                                            << chunking.room);
            EXPECT_TRUE(expected == Streamed(c.in, chunking.piece, chunking.room));
        }
    }
}

// Where decoding stops early, the inflater gives exactly what zlib gives,
// however the body is cut into pieces and the output into rooms.
TEST(GzipInflaterTest, CutOrCorruptBodiesGiveExactlyZlibsOutputWhateverTheChunking)
{
    const std::string text = SampleText(300000);
    const std::string gzip = Gzip(text);
    std::mt19937 random(7);
    for (int i = 0; i < 120; ++i) {
        std::string in = gzip;
        std::size_t at = random() % gzip.size();
        if (i % 2 == 0)
            in.resize(at);
        else
            in[at] = static_cast<char>(in[at] ^ (1 + random() % 255));
        SCOPED_TRACE(testing::Message() << (i % 2 == 0 ? "cut at " : "flipped at ") << at);
        const std::string expected = ZlibInflate(in);
        for (const Chunking& c : kChunkings) {
            if (c.piece * c.room < 1000 && in.size() > 20000 && i % 10 != 0)
                continue;   // a byte at a time, only now and then
            SCOPED_TRACE(testing::Message() << "pieces of " << c.piece << ", room " << c.room);
            const std::string out = Streamed(in, c.piece, c.room);
            EXPECT_EQ(expected.size(), out.size());
            EXPECT_TRUE(expected == out);
        }
    }
}

// The end of a body whose trailer is cut: the content is whole, and all of it
// comes out, also when the last room was filled to its end.
TEST(GzipInflaterTest, ACutTrailerLeavesTheWholeContent)
{
    const std::string text = SampleText((1 << 20) + 62);
    const std::string gzip = Gzip(text);
    for (std::size_t cut : {1u, 4u, 8u}) {
        const std::string in = gzip.substr(0, gzip.size() - cut);
        SCOPED_TRACE(testing::Message() << cut << " bytes of the trailer cut");
        ASSERT_TRUE(text == ZlibInflate(in));
        for (const Chunking& c : kChunkings) {
            if (c.piece * c.room < 1000)
                continue;
            SCOPED_TRACE(testing::Message() << "pieces of " << c.piece << ", room " << c.room);
            EXPECT_TRUE(text == Streamed(in, c.piece, c.room));
        }
    }
}

} // namespace
} // namespace velk::test
