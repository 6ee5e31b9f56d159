// The parameters of WM_UPDATE_PROGRESS: byte counts of any size in the two
// 32-bit values that WPARAM and LPARAM hold on the 32-bit Windows program.
//
// Counts that fit a signed 32-bit value go as they are, (-1, -1) included:
//     (3072, 6144)          => wParam 3072, lParam 6144
// Larger ones go in units of 2^shift bytes (the smallest shift that brings
// the total below 2^25), done in wParam, and the total with the shift in
// lParam, below -1:
//     (3 GiB, 6 GiB)        => wParam 3 GiB >> 8, lParam -1 - ((6 GiB >> 8) << 6 | 8)
// so that the bar keeps its position and the text its amounts, to within a
// 2^-24 part of the total.
#pragma once

#include "platform/afx/afxwin.h"

#include <cstdint>

struct ProgressParameters {
    WPARAM wParam;
    LPARAM lParam;
};

ProgressParameters PackProgress(std::int64_t done, std::int64_t total);

// The counts that PackProgress packed (rounded down to its unit).
void UnpackProgress(WPARAM wParam, LPARAM lParam, std::int64_t& done, std::int64_t& total);
