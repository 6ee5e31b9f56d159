// Inflating a gzip body in memory.
#include "client/Gunzip.h"

#include "tests/client/ZlibData.h"

#include <gtest/gtest.h>

namespace velk::test {
namespace {

// The gzip trailer's size field (the last four bytes) set to `size`.
std::string WithAnnouncedSize(std::string gzip, unsigned size)
{
    for (int i = 0; i < 4; ++i)
        gzip[gzip.size() - 4 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
    return gzip;
}

TEST(GunzipStringTest, InflatesTheFirstMemberOrWhatPrecedesAnError)
{
    const std::string text = SampleText(300000);
    const std::string gzip = Gzip(text);
    const std::string zeros(8 << 20, '\0');   // about 1000:1
    struct Case {
        const char* name;
        std::string in;
        std::string expected;
        bool prefix = false;   // out is a non-empty proper prefix of expected
    };
    const Case cases[] = {
        {"empty input", "", ""},
        {"gzip", gzip, text},
        {"empty content", Gzip(""), ""},
        {"highly compressible", Gzip(zeros), zeros},
        // The output grows past a capacity that the trailer understates
        {"trailer says less", WithAnnouncedSize(gzip, 10), text},
        // A size beyond what deflate can reach is not believed
        {"trailer says 4 GB", WithAnnouncedSize(Gzip("abc"), 0xFFFFFFFF), "abc"},
        {"bytes after the member", gzip + "garbage", text},
        {"second member ignored", gzip + Gzip("more"), text},
        // Errors: what came out before them, still true
        {"cut in the middle", gzip.substr(0, gzip.size() / 2), text, true},
        {"zlib format", Deflate(text, 15), ""},
        {"one byte", "\x1f", ""},
        {"not compressed", "plain text that is no gzip", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = "poison";
        ASSERT_TRUE(GunzipString(c.in, out));
        if (c.prefix) {
            EXPECT_GT(out.size(), 0u);
            EXPECT_LT(out.size(), c.expected.size());
            EXPECT_TRUE(c.expected.compare(0, out.size(), out) == 0);
        } else {
            EXPECT_EQ(c.expected.size(), out.size());
            EXPECT_TRUE(c.expected == out);
        }
    }
}

} // namespace
} // namespace velk::test
