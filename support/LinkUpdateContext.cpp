// Re-points the shortcuts of a known shell folder from an old executable to
// a new one.
#include "support/LinkUpdateContext.h"

#include "support/CFileSearch.h"
#include "support/PathAndVersion.h"
#include "support/ReportRecord.h"

#include <exception>

// ---------------------------------------------------------------------------
// helpers
// ---------------------------------------------------------------------------
namespace {

constexpr wchar_t kTag[] = L"UpdateOrCheckLinks";

// A failing HRESULT becomes the framework's exception at once: the memory
// exception for E_OUTOFMEMORY, the COM-error exception for any other.
void ThrowIfFailed(HRESULT result)
{
    if (FAILED(result))
        AfxThrowOleException(result);
}

// One interface reference, released at the end of its scope.
template <class Interface>
class InterfaceRef {
public:
    InterfaceRef() = default;
    ~InterfaceRef()
    {
        if (m_pointer != nullptr)
            m_pointer->Release();
    }
    InterfaceRef(const InterfaceRef&) = delete;
    InterfaceRef& operator=(const InterfaceRef&) = delete;

    Interface* operator->() const { return m_pointer; }
    Interface* Get() const { return m_pointer; }
    // Takes the reference an out parameter received.
    void Attach(void* pointer) { m_pointer = static_cast<Interface*>(pointer); }

private:
    Interface* m_pointer = nullptr;
};

// Text in task memory, freed at the end of its scope.
class TaskText {
public:
    TaskText() = default;
    ~TaskText() { CoTaskMemFree(m_text); }
    TaskText(const TaskText&) = delete;
    TaskText& operator=(const TaskText&) = delete;

    LPWSTR* Out() { return &m_text; }
    LPCWSTR Get() const { return m_text; }

private:
    LPWSTR m_text = nullptr;
};

// "{C4AA340D-F20F-4863-AFEF-F87EF2E6BA25}", or "?" when it cannot be written.
CString FolderText(REFKNOWNFOLDERID folder)
{
    TaskText text;
    if (FAILED(StringFromCLSID(folder, text.Out())) || text.Get() == nullptr)
        return CString(L"?");
    return CString(text.Get());
}

} // namespace

// ---------------------------------------------------------------------------
// LinkUpdateContext
// ---------------------------------------------------------------------------
bool LinkUpdateContext::UpdateOrCheckLinks(REFKNOWNFOLDERID folder, const CString& subFolder,
                                           bool recursive)
{
    bool changed = false;
    try {
        TaskText folderPath;
        ThrowIfFailed(SHGetKnownFolderPath(folder,              // the known folder
                                           0,                   // no flags: it must exist
                                           nullptr,             // the current user
                                           folderPath.Out()));
        CString path(folderPath.Get());
        if (!subFolder.IsEmpty())
            path = CombinePath(path, subFolder);

        CFileSearch search(path, L"*.lnk");
        search.Search(search.folder, recursive, false);

        InterfaceRef<IShellLinkW> link;
        void* created = nullptr;
        ThrowIfFailed(CoCreateInstance(CLSID_ShellLink,   // the shell link object
                                       nullptr,           // no outer object
                                       CLSCTX_ALL,
                                       IID_IShellLinkW,
                                       &created));
        link.Attach(created);
        InterfaceRef<IPersistFile> file;

        for (const FoundFileInfo& shortcut : search.files) {
            if (file.Get() == nullptr) {
                void* persist = nullptr;
                ThrowIfFailed(link->QueryInterface(IID_IPersistFile, &persist));
                file.Attach(persist);
            }
            ThrowIfFailed(file->Load(shortcut.fullPath, STGM_READ));
            std::wstring target;
            ThrowIfFailed(GetLinkTarget(link.Get(), target));
            if (lstrcmpiW(*oldTargetPath, target.c_str()) != 0)
                continue;

            try {
                ThrowIfFailed(link->SetPath(*newTargetPath));
                ThrowIfFailed(link->SetIconLocation(nullptr, iconIndex));
                ThrowIfFailed(file->Save(shortcut.fullPath, TRUE));
                changed = true;
            } catch (...) {
                errorSeen = true;
                if (reporter != nullptr)
                    reporter->ReportError(static_cast<int>(ReportKind::LinksUpdateError),
                                          std::current_exception(), CString(target), kTag);
            }
        }
    } catch (...) {
        errorSeen = true;
        CString data;
        data.Format(L"%s/%s, U: %d, R: %d, S: %d", FolderText(folder), subFolder, 1,
                    recursive ? 1 : 0, 0);
        if (reporter != nullptr)
            reporter->ReportError(static_cast<int>(ReportKind::LinksUpdateError),
                                  std::current_exception(), data, kTag);
    }
    return changed;
}

// ---------------------------------------------------------------------------
// GetLinkTarget
// ---------------------------------------------------------------------------
HRESULT GetLinkTarget(IShellLinkW* link, std::wstring& target)
{
    target.assign(MAX_PATH, L'\0');
    const HRESULT result = link->GetPath(target.data(),   // the buffer
                                         MAX_PATH,        // its characters
                                         nullptr,         // no find data
                                         SLGP_RAWPATH);   // variables unexpanded
    const std::size_t nul = target.find(L'\0');
    if (nul != std::wstring::npos)
        target.resize(nul);
    return result;
}
