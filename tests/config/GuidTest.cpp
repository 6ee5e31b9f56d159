// GUIDs: CLSIDFromString, StringFromGUID2, StringFromCLSID, IsEqualGUID.
#include "platform/win32/win32.h"
#include "tests/common/Poison.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

namespace {

using velk::test::kPoison;

constexpr GUID kShellLink = {0x00021401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr GUID kPublicDesktop = {0xC4AA340D, 0xF20F, 0x4863, {0xAF, 0xEF, 0xF8, 0x7E, 0xF2, 0xE6, 0xBA, 0x25}};
// A value that no case expects. It is set before each call, so an output the call leaves untouched
// shows up as a mismatch.
constexpr GUID kPoisonGuid = {0xDEADBEEF, 0xDEAD, 0xBEEF, {1, 2, 3, 4, 5, 6, 7, 8}};

// GUIDs are compared as text, so a failure prints both values readably.
std::wstring GuidText(const GUID& guid)
{
    wchar_t buffer[39];
    return StringFromGUID2(guid, buffer, 39) == 39 ? std::wstring(buffer) : std::wstring(L"?");
}

TEST(GuidTest, CLSIDFromStringReadsOnlyTheBracedRegistryForm)
{
    struct Case {
        const wchar_t* text;
        HRESULT result;
        GUID guid;
    } cases[] = {
        // Accepted: hexadecimal in any case.
        {L"{00021401-0000-0000-C000-000000000046}", NOERROR, kShellLink},
        {L"{c4aa340d-f20f-4863-afef-f87ef2e6ba25}", NOERROR, kPublicDesktop},
        {L"{C4aa340D-F20f-4863-AFef-f87EF2e6bA25}", NOERROR, kPublicDesktop},
        {L"{00000000-0000-0000-0000-000000000000}", NOERROR, GUID_NULL},
        {L"{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}", NOERROR,
         {0xFFFFFFFF, 0xFFFF, 0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}},
        // Refused, the empty text included.
        {L"", CO_E_CLASSSTRING, GUID_NULL},
        {L"{}", CO_E_CLASSSTRING, GUID_NULL},
        {L"00021401-0000-0000-C000-000000000046", CO_E_CLASSSTRING, GUID_NULL},
        {L"{00021401-0000-0000-C000-000000000046", CO_E_CLASSSTRING, GUID_NULL},
        {L"(00021401-0000-0000-C000-000000000046)", CO_E_CLASSSTRING, GUID_NULL},
        {L" {00021401-0000-0000-C000-000000000046}", CO_E_CLASSSTRING, GUID_NULL},
        {L"{00021401-0000-0000-C000-000000000046} ", CO_E_CLASSSTRING, GUID_NULL},
        {L"{00021401-0000-0000-C000-000000000046}x", CO_E_CLASSSTRING, GUID_NULL},
        {L"{00021401-0000-0000-C000-00000000004}", CO_E_CLASSSTRING, GUID_NULL},
        {L"{00021401-0000-0000-C000-0000000000460}", CO_E_CLASSSTRING, GUID_NULL},
        {L"{00021401-0000-0000-C0000-00000000046}", CO_E_CLASSSTRING, GUID_NULL},
        {L"{00021401-0000-0000-C000:000000000046}", CO_E_CLASSSTRING, GUID_NULL},
        {L"{0002140G-0000-0000-C000-000000000046}", CO_E_CLASSSTRING, GUID_NULL},
        {L"{+0021401-0000-0000-C000-000000000046}", CO_E_CLASSSTRING, GUID_NULL},
        {L"{ 0021401-0000-0000-C000-000000000046}", CO_E_CLASSSTRING, GUID_NULL},
        {L"{0x021401-0000-0000-C000-000000000046}", CO_E_CLASSSTRING, GUID_NULL},
        {L"{00021401-0000-0000-C000-00000000004\u0660}", CO_E_CLASSSTRING, GUID_NULL},
        {L"{0002", CO_E_CLASSSTRING, GUID_NULL},
        {L"ShellLink.ShellLink", CO_E_CLASSSTRING, GUID_NULL}, // no ProgIDs
    };
    // Only the 38-character form is accepted: braces, dashes in their fixed places and hex digits.
    // Outer blanks, a missing or wrong brace, a group one digit short or long, a sign, "0x", a
    // digit outside ASCII and a ProgID all give CO_E_CLASSSTRING.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(c.text)));
        // The poison is reset for each case; a refusal must overwrite it with GUID_NULL.
        GUID guid = kPoisonGuid;
        EXPECT_EQ(CLSIDFromString(c.text, &guid), c.result);
        EXPECT_EQ(GuidText(guid), GuidText(c.guid));
    }
}

TEST(GuidTest, CLSIDFromStringRefusesNullArguments)
{
    GUID guid = kPoisonGuid;
    // A null text is refused like any bad text and still resets the output. A null output pointer
    // gives E_INVALIDARG instead.
    EXPECT_EQ(CLSIDFromString(nullptr, &guid), CO_E_CLASSSTRING);
    EXPECT_TRUE(guid == GUID_NULL);
    EXPECT_EQ(CLSIDFromString(L"{00021401-0000-0000-C000-000000000046}", nullptr), E_INVALIDARG);
}

TEST(GuidTest, StringFromGUID2NeedsRoomForThirtyNineCharacters)
{
    const std::wstring kExpected = L"{C4AA340D-F20F-4863-AFEF-F87EF2E6BA25}";
    // These sizes sit around the limit. Below 39, nothing is written and 0 is returned. At 39 or
    // more, exactly 38 characters and the NUL are written.
    for (int size : {0, 1, 38, 39, 40}) {
        SCOPED_TRACE(size);
        wchar_t buffer[41];
        // The buffer is filled with the poison before each call, so any character the call writes
        // can be told apart.
        std::fill(std::begin(buffer), std::end(buffer), kPoison);
        const int written = StringFromGUID2(kPublicDesktop, buffer, size);
        if (size < 39) {
            EXPECT_EQ(written, 0);
            EXPECT_EQ(buffer[0], kPoison); // untouched
        } else {
            EXPECT_EQ(written, 39);
            EXPECT_EQ(std::wstring(buffer), kExpected);
            // buffer[39] is the first character after the NUL; it must stay poisoned even when
            // size is 40.
            EXPECT_EQ(buffer[39], kPoison); // nothing past the terminator
        }
    }
    // A null buffer returns 0, even when the size given is enough.
    EXPECT_EQ(StringFromGUID2(kPublicDesktop, nullptr, 39), 0);
}

TEST(GuidTest, TextsRoundTripInUpperCase)
{
    GUID guid{};
    ASSERT_EQ(CLSIDFromString(L"{52a4f021-7b75-48a9-9f6b-4b87a210bc8f}", &guid), NOERROR);
    // Lower-case input comes back in upper case.
    EXPECT_EQ(GuidText(guid), L"{52A4F021-7B75-48A9-9F6B-4B87A210BC8F}");
    EXPECT_EQ(GuidText(GUID_NULL), L"{00000000-0000-0000-0000-000000000000}");
}

TEST(GuidTest, StringFromCLSIDAllocatesTaskMemory)
{
    LPOLESTR text = nullptr;
    // The text is allocated as task memory, and the caller frees it with CoTaskMemFree.
    ASSERT_EQ(StringFromCLSID(kShellLink, &text), S_OK);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::wstring(text), L"{00021401-0000-0000-C000-000000000046}");
    CoTaskMemFree(text);
    EXPECT_EQ(StringFromCLSID(kShellLink, nullptr), E_INVALIDARG);
}

TEST(GuidTest, TaskMemoryGivesDistinctBlocks)
{
    // A zero-byte request still gives a non-null block, distinct from a second one. Freeing
    // nullptr is accepted.
    void* empty = CoTaskMemAlloc(0);
    void* other = CoTaskMemAlloc(0);
    EXPECT_NE(empty, nullptr);
    EXPECT_NE(empty, other);
    CoTaskMemFree(empty);
    CoTaskMemFree(other);
    CoTaskMemFree(nullptr);
}

TEST(GuidTest, EqualityComparesEveryField)
{
    EXPECT_TRUE(IsEqualGUID(kShellLink, kShellLink));
    EXPECT_TRUE(kShellLink == GUID{kShellLink});
    EXPECT_FALSE(kShellLink == GUID_NULL);
    // Indices 0 to 2 change Data1, Data2 and Data3, and indices 3 to 10 change the eight Data4
    // bytes. Flipping one bit in each field shows that neither IsEqualGUID nor != skips a field.
    for (int field = 0; field < 11; ++field) {
        SCOPED_TRACE(field);
        GUID changed = kShellLink;
        if (field == 0)
            changed.Data1 ^= 0x80000000u;
        else if (field == 1)
            changed.Data2 ^= 1;
        else if (field == 2)
            changed.Data3 ^= 0x8000;
        else
            changed.Data4[field - 3] ^= 0x10;
        EXPECT_FALSE(IsEqualGUID(kShellLink, changed));
        EXPECT_TRUE(kShellLink != changed);
    }
}

} // namespace
