// Inflating a gzip body held in memory.
#pragma once

#include <cstdint>
#include <string>

// The largest content and the largest gzip body a download takes: what
// 32-bit counters can describe.
constexpr std::uint64_t kLargestGunzipSize = 0xFFFFFFFFu;

// Inflates the first gzip member of in into out (see GzipInflater). An empty
// input gives an empty out and true. When decoding stops on an error
// (corrupt or cut data, a body that is not gzip) the bytes produced until
// then are the result and the answer is still true: the caller checks the
// content's digest. The output stops at kLargestGunzipSize bytes. False only
// for an input larger than kLargestGunzipSize or an output that cannot be
// allocated; out is then empty. Bytes after the first member are ignored.
bool GunzipString(const std::string& in, std::string& out);
