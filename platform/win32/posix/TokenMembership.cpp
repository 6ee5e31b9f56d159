// Security identifiers and membership of BUILTIN\Administrators.
//
// POSIX calls live only in platform/win32/posix; everything above sees Win32
// names.
#include "platform/win32/WinSecurity.h"

#include "platform/win32/Handles.h"
#include "platform/win32/WinError.h"
#include "platform/win32/posix/CallFailure.h"

#include <grp.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

using win32::detail::FailWith;

// ---------------------------------------------------------------------------
// helpers
// ---------------------------------------------------------------------------
namespace {

constexpr BYTE kSidRevision = 1;
constexpr BYTE kMaxSubAuthorities = 8;
// Revision, count, authority (6 bytes), then the sub-authorities.
constexpr std::size_t kSidHeader = 8;

// The groups whose members administer the machine.
constexpr const char* kAdministratorGroups[] = {"sudo", "wheel", "admin"};

bool IsAdministratorsSid(const BYTE* sid)
{
    constexpr BYTE kNtAuthority[6] = {0, 0, 0, 0, 0, 5};
    if (sid[0] != kSidRevision || sid[1] != 2 || std::memcmp(sid + 2, kNtAuthority, 6) != 0)
        return false;
    DWORD rids[2];
    std::memcpy(rids, sid + kSidHeader, sizeof rids);
    return rids[0] == SECURITY_BUILTIN_DOMAIN_RID && rids[1] == DOMAIN_ALIAS_RID_ADMINS;
}

bool InAdministratorGroup()
{
    int count = getgroups(0, nullptr);
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(count, 0)));
    if (count > 0)
        groups.resize(static_cast<std::size_t>(std::max(getgroups(count, groups.data()), 0)));
    groups.push_back(getegid());
    for (const char* name : kAdministratorGroups) {
        std::vector<char> buffer(16384);
        struct group entry {};
        struct group* found = nullptr;
        if (getgrnam_r(name, &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
            std::find(groups.begin(), groups.end(), found->gr_gid) != groups.end())
            return true;
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------------------
// AllocateAndInitializeSid, FreeSid, CheckTokenMembership
// ---------------------------------------------------------------------------
BOOL AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE subAuthorityCount,
                              DWORD subAuthority0, DWORD subAuthority1, DWORD subAuthority2,
                              DWORD subAuthority3, DWORD subAuthority4, DWORD subAuthority5,
                              DWORD subAuthority6, DWORD subAuthority7, PSID* sid)
{
    if (!sid)
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    *sid = nullptr;
    if (!authority || subAuthorityCount > kMaxSubAuthorities)
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    const DWORD subAuthorities[kMaxSubAuthorities] = {subAuthority0, subAuthority1, subAuthority2,
                                                      subAuthority3, subAuthority4, subAuthority5,
                                                      subAuthority6, subAuthority7};
    auto* bytes = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, kSidHeader + 4u * subAuthorityCount));
    if (!bytes)
        return FailWith(ERROR_NOT_ENOUGH_MEMORY, FALSE);
    bytes[0] = kSidRevision;
    bytes[1] = subAuthorityCount;
    std::memcpy(bytes + 2, authority->Value, 6);
    std::memcpy(bytes + kSidHeader, subAuthorities, 4u * subAuthorityCount);
    *sid = bytes;
    return TRUE;
}

PVOID FreeSid(PSID sid)
{
    LocalFree(sid);
    return nullptr;
}

BOOL CheckTokenMembership(HANDLE token, PSID sid, PBOOL isMember)
{
    if (token) {
        // Windows wants an impersonation token here; ours are primary ones.
        return FailWith(win32::detail::LookupHandle(token) ? ERROR_NO_IMPERSONATION_TOKEN
                                                            : ERROR_INVALID_HANDLE,
                        FALSE);
    }
    if (!sid || !isMember)
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    bool member = IsAdministratorsSid(static_cast<const BYTE*>(sid)) &&
                  (geteuid() == 0 || InAdministratorGroup());
    *isMember = member ? TRUE : FALSE;
    return TRUE;
}
