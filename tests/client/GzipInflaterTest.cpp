// The streaming inflater against zlib's inflate, read the way the client
// reads a gzip body (window bits 31, Z_SYNC_FLUSH while it answers Z_OK).
#include "client/Gunzip.h"
#include "client/GzipInflater.h"

#include "tests/client/ZlibData.h"

#include <gtest/gtest.h>

#include <random>

namespace velk::test {
namespace {

// zlib's output for in: every byte produced until inflate stops.
std::string ZlibInflate(const std::string& in)
{
    z_stream stream{};
    EXPECT_EQ(Z_OK, inflateInit2(&stream, 31));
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

// The inflater's output for in, fed in pieces of `piece` bytes into room of
// `room` bytes at a time.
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
    EXPECT_EQ(out.size(), inflater.TotalOut());
    return out;
}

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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string expected = ZlibInflate(c.in);
        std::string out;
        ASSERT_TRUE(GunzipString(c.in, out));
        EXPECT_EQ(expected.size(), out.size());
        EXPECT_TRUE(expected == out);
        // Fed a byte at a time, into a small room, the same comes out.
        EXPECT_TRUE(expected == Streamed(c.in, 1 + c.in.size() / 3000, 4096));
    }
}

// Where decoding stops early, the inflater gives what zlib gives up to a few
// symbols: it may hold back the last ones of a cut body, and notices some
// corruptions (a distance too far back) a few symbols later. Such a content
// never matches its digest either way.
TEST(GzipInflaterTest, CutOrCorruptBodiesGiveZlibsOutputWithinAFewSymbols)
{
    const std::string text = SampleText(300000);
    const std::string gzip = Gzip(text);
    std::mt19937 random(7);
    for (int i = 0; i < 400; ++i) {
        std::string in = gzip;
        std::size_t at = random() % gzip.size();
        if (i % 2 == 0)
            in.resize(at);
        else
            in[at] = static_cast<char>(in[at] ^ (1 + random() % 255));
        SCOPED_TRACE(testing::Message() << (i % 2 == 0 ? "cut at " : "flipped at ") << at);
        const std::string expected = ZlibInflate(in);
        const std::string out = Streamed(in, 65536, 1 << 20);
        std::size_t common = std::min(out.size(), expected.size());
        EXPECT_TRUE(expected.compare(0, common, out, 0, common) == 0);
        EXPECT_LE(std::max(out.size(), expected.size()) - common, 4096u);
        if (i % 2 == 0) {   // a cut body never gives more than zlib
            EXPECT_LE(out.size(), expected.size());
        }
    }
}

} // namespace
} // namespace velk::test
