// Reading one resource out of a PE file on disk, for the version functions.
//
// The file is read piece by piece through the layer's file functions; no
// structure is trusted: every offset is checked against the file's size and
// every RVA against the raw data of one section before anything is read.
#include "platform/win32/PeResources.h"

#include "platform/win32/ResourceLanguages.h"
#include "platform/win32/WinError.h"
#include "platform/win32/WinFile.h"

#include <optional>

namespace {

constexpr WORD kDosSignature = 0x5A4D;         // "MZ"
constexpr DWORD kPeSignature = 0x00004550;     // "PE\0\0"
constexpr WORD kPe32Magic = 0x10B;
constexpr WORD kPe32PlusMagic = 0x20B;
constexpr DWORD kResourceDirectoryIndex = 2;
constexpr WORD kMaxSections = 96;              // the loader's own limit
constexpr DWORD kMaxResourceSize = 1u << 20;   // far above any version block
constexpr DWORD kSubdirectoryFlag = 0x80000000;

WORD Word(const BYTE* p)
{
    return static_cast<WORD>(p[0] | (p[1] << 8));
}

DWORD Dword(const BYTE* p)
{
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) |
           (static_cast<DWORD>(p[2]) << 16) | (static_cast<DWORD>(p[3]) << 24);
}

// A file opened for reading, read at checked offsets.
class FileReader {
public:
    explicit FileReader(LPCWSTR fileName)
        : m_handle(CreateFileW(fileName, GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr,          // default security
                               OPEN_EXISTING,
                               0,                // no flags
                               nullptr))         // no template
    {
        if (m_handle == INVALID_HANDLE_VALUE) {
            m_error = GetLastError();
            return;
        }
        LARGE_INTEGER length{};
        if (!GetFileSizeEx(m_handle, &length)) {
            m_error = GetLastError();
            return;
        }
        m_size = static_cast<ULONGLONG>(length.QuadPart);
    }

    ~FileReader()
    {
        if (m_handle != INVALID_HANDLE_VALUE)
            CloseHandle(m_handle);
    }

    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // ERROR_SUCCESS once open.
    DWORD OpenError() const { return m_error; }
    ULONGLONG Size() const { return m_size; }

    // False when [offset, offset + count) is not wholly inside the file, or
    // the read fails (its error is kept in ReadError()).
    bool ReadAt(ULONGLONG offset, void* buffer, DWORD count)
    {
        if (offset > m_size || count > m_size - offset)
            return false;
        LARGE_INTEGER position{};
        position.QuadPart = static_cast<LONGLONG>(offset);
        if (!SetFilePointerEx(m_handle, position, nullptr, FILE_BEGIN)) {
            m_readError = GetLastError();
            return false;
        }
        BYTE* out = static_cast<BYTE*>(buffer);
        while (count > 0) {
            DWORD read = 0;
            if (!ReadFile(m_handle, out, count, &read, nullptr)) {
                m_readError = GetLastError();
                return false;
            }
            if (read == 0)
                return false; // the file shrank under us
            out += read;
            count -= read;
        }
        return true;
    }

    DWORD ReadError() const { return m_readError; }

private:
    HANDLE m_handle;
    ULONGLONG m_size = 0;
    DWORD m_error = ERROR_SUCCESS;
    DWORD m_readError = ERROR_SUCCESS;
};

struct Section {
    DWORD virtualAddress;
    DWORD virtualSize;
    DWORD rawSize;
    DWORD rawOffset;
};

// A PE image's section table, and the mapping of RVAs to file offsets.
class PeImage {
public:
    explicit PeImage(FileReader& file) : m_file(file) {}

    // False when the file is not a PE image the loader could map.
    bool ReadHeaders()
    {
        BYTE dos[64];
        if (!m_file.ReadAt(0, dos, sizeof dos) || Word(dos) != kDosSignature)
            return false;
        const ULONGLONG peOffset = Dword(dos + 0x3C);

        BYTE pe[24]; // signature and file header
        if (!m_file.ReadAt(peOffset, pe, sizeof pe) || Dword(pe) != kPeSignature)
            return false;
        const WORD sectionCount = Word(pe + 6);
        const WORD optionalSize = Word(pe + 20);
        if (sectionCount == 0 || sectionCount > kMaxSections)
            return false;

        BYTE optional[240] = {};
        const DWORD optionalRead = optionalSize < sizeof optional ? optionalSize : sizeof optional;
        if (optionalRead < 2 || !m_file.ReadAt(peOffset + 24, optional, optionalRead))
            return false;
        DWORD countOffset = 0;
        switch (Word(optional)) {
        case kPe32Magic:
            countOffset = 92;
            break;
        case kPe32PlusMagic:
            countOffset = 108;
            break;
        default:
            return false;
        }
        const DWORD directoriesOffset = countOffset + 4;
        const DWORD resourceEntry = directoriesOffset + 8 * kResourceDirectoryIndex;
        if (resourceEntry + 8 <= optionalRead &&
            Dword(optional + countOffset) > kResourceDirectoryIndex) {
            m_resourceRva = Dword(optional + resourceEntry);
        }

        const ULONGLONG tableOffset = peOffset + 24 + optionalSize;
        for (WORD i = 0; i < sectionCount; ++i) {
            BYTE header[40];
            if (!m_file.ReadAt(tableOffset + 40ull * i, header, sizeof header))
                return false;
            m_sections.push_back({Dword(header + 12), Dword(header + 8), Dword(header + 16),
                                Dword(header + 20)});
        }
        return true;
    }

    // The RVA of the resource directory; 0 when the image has none.
    DWORD ResourceRva() const { return m_resourceRva; }

    // Reads `count` bytes at `rva`; false unless they lie wholly in the raw
    // data of one section and in the file.
    bool ReadRva(ULONGLONG rva, void* buffer, DWORD count)
    {
        for (const Section& s : m_sections) {
            ULONGLONG mapped = s.rawSize;
            if (s.virtualSize != 0 && s.virtualSize < mapped)
                mapped = s.virtualSize;
            if (rva < s.virtualAddress || rva - s.virtualAddress >= mapped)
                continue;
            const ULONGLONG inside = rva - s.virtualAddress;
            if (count > mapped - inside)
                return false;
            return m_file.ReadAt(static_cast<ULONGLONG>(s.rawOffset) + inside, buffer, count);
        }
        return false;
    }

private:
    FileReader& m_file;
    std::vector<Section> m_sections;
    DWORD m_resourceRva = 0;
};

// One level of the resource directory: its id entries (named ones skipped).
struct DirectoryEntry {
    DWORD id;
    DWORD target; // offset from the directory root, with kSubdirectoryFlag
};

std::optional<std::vector<DirectoryEntry>> ReadDirectory(PeImage& image, DWORD rootRva,
                                                         DWORD offset)
{
    BYTE header[16];
    if (!image.ReadRva(static_cast<ULONGLONG>(rootRva) + offset, header, sizeof header))
        return std::nullopt;
    const DWORD named = Word(header + 12);
    const DWORD ids = Word(header + 14);
    std::vector<BYTE> raw(8 * (named + ids));
    if (!raw.empty() && !image.ReadRva(static_cast<ULONGLONG>(rootRva) + offset + sizeof header,
                                       raw.data(), static_cast<DWORD>(raw.size())))
        return std::nullopt;
    std::vector<DirectoryEntry> entries;
    for (DWORD i = 0; i < named + ids; ++i) {
        const DWORD name = Dword(raw.data() + 8 * i);
        if ((name & kSubdirectoryFlag) == 0)
            entries.push_back({name, Dword(raw.data() + 8 * i + 4)});
    }
    return entries;
}

// The subdirectory of the entry with that id, as an offset from the root.
std::optional<DWORD> FindSubdirectory(const std::vector<DirectoryEntry>& entries, DWORD id)
{
    for (const DirectoryEntry& e : entries) {
        if (e.id == id && (e.target & kSubdirectoryFlag) != 0)
            return e.target & ~kSubdirectoryFlag;
    }
    return std::nullopt;
}

// The language a lookup without language takes (see WinResource.h).
std::optional<DWORD> ChooseLanguageEntry(const std::vector<DirectoryEntry>& entries)
{
    for (DWORD language : win32::ResourceLanguageOrder()) {
        for (const DirectoryEntry& e : entries) {
            if (e.id == language && (e.target & kSubdirectoryFlag) == 0)
                return e.target;
        }
    }
    for (const DirectoryEntry& e : entries) {
        if ((e.target & kSubdirectoryFlag) == 0)
            return e.target;
    }
    return std::nullopt;
}

} // namespace

namespace win32 {

DWORD ReadPeResource(LPCWSTR fileName, WORD typeId, WORD nameId, std::vector<BYTE>& bytes)
{
    bytes.clear();
    FileReader file(fileName);
    if (file.OpenError() != ERROR_SUCCESS)
        return file.OpenError();

    PeImage image(file);
    if (!image.ReadHeaders() || image.ResourceRva() == 0)
        return file.ReadError() != ERROR_SUCCESS ? file.ReadError() : ERROR_RESOURCE_DATA_NOT_FOUND;
    const DWORD root = image.ResourceRva();

    const auto types = ReadDirectory(image, root, 0);
    if (!types)
        return ERROR_RESOURCE_DATA_NOT_FOUND;
    const auto typeDirectory = FindSubdirectory(*types, typeId);
    if (!typeDirectory)
        return ERROR_RESOURCE_TYPE_NOT_FOUND;

    const auto names = ReadDirectory(image, root, *typeDirectory);
    if (!names)
        return ERROR_RESOURCE_DATA_NOT_FOUND;
    const auto nameDirectory = FindSubdirectory(*names, nameId);
    if (!nameDirectory)
        return ERROR_RESOURCE_NAME_NOT_FOUND;

    const auto languages = ReadDirectory(image, root, *nameDirectory);
    if (!languages)
        return ERROR_RESOURCE_DATA_NOT_FOUND;
    const auto dataEntry = ChooseLanguageEntry(*languages);
    if (!dataEntry)
        return ERROR_RESOURCE_NAME_NOT_FOUND;

    BYTE entry[16]; // data RVA, size, code page, reserved
    if (!image.ReadRva(static_cast<ULONGLONG>(root) + *dataEntry, entry, sizeof entry))
        return ERROR_RESOURCE_DATA_NOT_FOUND;
    const DWORD dataRva = Dword(entry);
    const DWORD size = Dword(entry + 4);
    if (size == 0 || size > kMaxResourceSize)
        return ERROR_INVALID_DATA;
    bytes.resize(size);
    if (!image.ReadRva(dataRva, bytes.data(), size)) {
        bytes.clear();
        return ERROR_INVALID_DATA;
    }
    return ERROR_SUCCESS;
}

} // namespace win32
