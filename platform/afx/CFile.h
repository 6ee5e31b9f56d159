// The framework's binary file over the Win32 file handle.
//
// Opening without a share flag (shareCompat) or with shareExclusive is
// exclusive across processes: a second open, a delete, a copy or move over
// the file fails while this one is open. Every failure throws a
// CFileException* naming the cause, the Windows code and the file.
#pragma once

#include "platform/afx/CException.h"
#include "platform/afx/CString.h"
#include "platform/afx/CTime.h"

struct CFileStatus {
    CTime m_ctime;          // creation time
    CTime m_mtime;          // last write
    CTime m_atime;          // last access
    ULONGLONG m_size;       // bytes
    BYTE m_attribute;       // FILE_ATTRIBUTE_* bits that fit a byte
    WCHAR m_szFullName[MAX_PATH];
};

class CFile : public CObject {
    DECLARE_DYNAMIC(CFile)
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000
    };
    enum SeekPosition : UINT { begin = 0x0, current = 0x1, end = 0x2 };

    CFile();
    // Opens or throws CFileException*.
    CFile(LPCWSTR fileName, UINT openFlags);
    // Closes an open file without throwing.
    ~CFile() override;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // FALSE on failure, with *error filled when given.
    virtual BOOL Open(LPCWSTR fileName, UINT openFlags, CFileException* error = nullptr);

    // Bytes read; 0 at the end of the file.
    virtual UINT Read(void* buffer, UINT count);
    // Writes all bytes or throws (a short write is diskFull).
    virtual void Write(const void* buffer, UINT count);
    virtual ULONGLONG Seek(LONGLONG offset, UINT from);
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    virtual void SetLength(ULONGLONG newLength);
    virtual ULONGLONG GetLength() const;
    virtual void Flush();

    BOOL GetStatus(CFileStatus& status) const;
    static BOOL GetStatus(LPCWSTR fileName, CFileStatus& status);

    // Throws CFileException* when the handle cannot be closed.
    virtual void Close();
    // Closes without throwing.
    virtual void Abort();

    CString GetFilePath() const { return m_strFileName; }
    // The name that exceptions give, for a handle attached to m_hFile.
    virtual void SetFilePath(LPCWSTR newName) { m_strFileName = newName; }

    static void Remove(LPCWSTR fileName);
    static void Rename(LPCWSTR oldName, LPCWSTR newName);

    HANDLE m_hFile;

protected:
    CString m_strFileName;
};
