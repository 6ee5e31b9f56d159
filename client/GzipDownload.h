// The gzip body of one download, taken as it arrives.
//
// Each block of the body is hashed (the gzip body's MD5) and inflated; the
// content is hashed (the content's MD5) and written to a temporary file beside
// the file it is to replace, which it replaces only when Install is called,
// after the caller has checked both digests. Memory stays bounded whatever
// the size of the body: blocks are handed on, never gathered.
//
// A small body is handled on the caller's thread as it comes. Past a few
// megabytes, hashing the body, inflating, hashing the content and writing
// each run on a thread of their own, so that they overlap with the
// receiving and with each other; the blocks between them are bounded.
//
// The folder of the file is created (one level, one attempt) when the first
// content bytes come; when it cannot be, the content is hashed but goes
// nowhere. The folder, the temporary file and the replacement are made below
// the folder of a FolderBoundary, each at its own moment. A failure to write is kept and thrown by
// Install, so that the digests, which the caller checks first, are still made whole. Whatever ends
// a download other than Install removes its temporary file, and the folder it created when that is
// still empty.
#pragma once

#include "client/CMAJWeb.h"
#include "client/Gunzip.h"
#include "client/GzipInflater.h"
#include "client/PipelineStage.h"
#include "client/WholeFileWriter.h"
#include "support/Md5.h"

#include <cstdint>
#include <exception>
#include <memory>

class GzipDownload : public IAnswerReceiver {
public:
    // path: the file that the content is to replace, "folder\name", below
    // the boundary's folder (which must outlive the download). Without a
    // boundary the content is hashed but goes nowhere.
    GzipDownload(const FolderBoundary* boundary, const CString& path);
    ~GzipDownload();
    GzipDownload(const GzipDownload&) = delete;
    GzipDownload& operator=(const GzipDownload&) = delete;

    // The next bytes of the gzip body.
    void Append(const char* data, std::size_t size) override;
    // The body is complete: waits until all of it is hashed, inflated and
    // written.
    void Finish();

    // After Finish: the MD5 of the gzip body, and of the content, as
    // ComputeMD5Hex gives them.
    CString BodyMd5();
    CString ContentMd5();
    // After Finish: false when the content outgrew what 32-bit counters
    // describe (kLargestContent), so that it was not inflated whole.
    bool Inflated() const { return !m_contentTooLarge; }

    // The one attempt at creating the folder, unless it was made already.
    void MakeFolder();
    // Replaces the file with the content: throws the write failure kept from
    // the way, or the replacement's own (CFileException*).
    void Install();

    static constexpr std::uint64_t kLargestContent = kLargestGunzipSize;

private:
    void HandOn(SharedBlock block);
    void StartThreads();
    void HashBody(const PipelineBlock& block);
    void InflateBlock(const PipelineBlock& block);
    // With the body complete: the output the inflater still holds, then the
    // last block.
    void DrainInflater();
    void ShipOutput();
    void HashContent(const PipelineBlock& block);
    void WriteContent(const PipelineBlock& block);
    void OpenFile();
    void KeepFailure();

    // First: every block goes back to its pool before the pools end.
    BlockPool m_inputBlocks;
    BlockPool m_outputBlocks;

    const FolderBoundary* m_boundary;
    CString m_path;
    CString m_folder;
    bool m_folderTried = false;
    bool m_folderMade = false;
    bool m_installed = false;

    std::shared_ptr<PipelineBlock> m_input;     // the block being filled
    std::uint64_t m_bodySize = 0;
    MD5Context m_bodyMd5;

    GzipInflater m_inflater;
    bool m_contentTooLarge = false;
    std::shared_ptr<PipelineBlock> m_output;    // the inflater's block being filled
    MD5Context m_contentMd5;

    std::unique_ptr<WholeFileWriter> m_file;
    bool m_writeFailed = false;
    CException* m_failure = nullptr;            // a framework exception, owned
    std::exception_ptr m_otherFailure;

    // Threaded steps; the inflater's stage hands blocks to the last two.
    std::unique_ptr<PipelineStage> m_contentHashing;
    std::unique_ptr<PipelineStage> m_writing;
    std::unique_ptr<PipelineStage> m_bodyHashing;
    std::unique_ptr<PipelineStage> m_inflating;
};
