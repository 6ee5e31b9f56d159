// The end of a download: the content that a gzip body gives is zlib's own
// output for it, whatever pieces the body arrives in, on the caller's thread
// (small bodies) and on the download's own threads (large ones).
#include "client/GzipDownload.h"

#include "support/FolderBoundary.h"
#include "support/Md5.h"
#include "tests/client/ZlibData.h"
#include "tests/common/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace velk::test {
namespace {

class GzipDownloadTest : public TempFolderTest {
protected:
    // The content that a download of body, handed over in pieces of `piece`
    // bytes, puts in place; its digest must be that of what it put there.
    std::string Downloaded(const std::string& body, std::size_t piece)
    {
        const CString path = Win("out.bin");
        {
            const FolderBoundary boundary(Win());
            GzipDownload download(&boundary, path);
            for (std::size_t start = 0; start < body.size(); start += piece)
                download.Append(body.data() + start, std::min(piece, body.size() - start));
            download.Finish();
            EXPECT_EQ(ComputeMD5Hex(body), download.BodyMd5());
            EXPECT_TRUE(download.Inflated());
            download.Install();
            EXPECT_EQ(ComputeMD5Hex(ReadBytes(HostOf("out.bin"))), download.ContentMd5());
        }
        std::string content = ReadBytes(HostOf("out.bin"));
        std::filesystem::remove(HostOf("out.bin"));
        return content;
    }
};

TEST_F(GzipDownloadTest, TheContentIsZlibsOutputWhateverThePieces)
{
    // 1,048,638 bytes that end in a run of one letter, with fixed codes: the
    // last match crosses the end of the first 1 MB block in which the content
    // is written, and its last 62 bytes come from no further input.
    const std::string endsInARun = SampleText((1 << 20) - 27) + std::string(89, 'a');
    const std::string large = SampleText(10 << 20);   // a body of a few MB
    const std::string gzip = Deflate(endsInARun, 31, Z_FIXED);
    const std::string largeGzip = Gzip(large);
    auto flipped = [](std::string bytes, std::size_t at) {
        bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
        return bytes;
    };
    auto lying = [](std::string bytes) {
        bytes[bytes.size() - 1] = '\x7f';   // the size in the trailer
        return bytes;
    };
    struct Case {
        const char* name;
        std::string body;
    };
    const Case cases[] = {
        {"whole", gzip},
        {"trailer cut", gzip.substr(0, gzip.size() - 8)},
        {"trailer half cut", gzip.substr(0, gzip.size() - 3)},
        {"cut in the middle", gzip.substr(0, gzip.size() / 2)},
        {"corrupt in the middle", flipped(gzip, gzip.size() / 2)},
        {"trailer that lies", lying(gzip)},
        {"large, whole", largeGzip},
        {"large, trailer cut", largeGzip.substr(0, largeGzip.size() - 5)},
        {"large, cut", largeGzip.substr(0, largeGzip.size() * 2 / 3)},
        {"large, corrupt", flipped(largeGzip, largeGzip.size() * 3 / 4)},
        {"not gzip", Deflate(endsInARun, 15)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string expected = ZlibInflate(c.body);
        for (std::size_t piece : {std::size_t{1000}, std::size_t{65536}, std::size_t{1} << 20,
                                  c.body.size()}) {
            SCOPED_TRACE(testing::Message() << "pieces of " << piece);
            const std::string content = Downloaded(c.body, piece);
            EXPECT_EQ(expected.size(), content.size());
            EXPECT_TRUE(expected == content);
        }
    }
}

} // namespace
} // namespace velk::test
