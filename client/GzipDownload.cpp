// The gzip body of one download, taken as it arrives: hashed, inflated, the
// content hashed and written beside its target.
#include "client/GzipDownload.h"

#include <algorithm>
#include <cstring>

namespace {

// The body is taken in 256 KiB blocks and the content shipped in 1 MiB blocks.
constexpr std::size_t kInputBlock = 256u << 10;
constexpr std::size_t kOutputBlock = 1u << 20;
// Blocks waiting at each threaded step.
constexpr std::size_t kStageDepth = 8;
// The body size from which the steps run on threads of their own.
constexpr std::uint64_t kThreadedFrom = 2u << 20;

// The folder part of path, without its last separator ("C:\App\x.dll" => "C:\App").
CString FolderOf(const CString& path)
{
    // The later of either separator counts, so a mixed path still splits at its last one; a path
    // without one gives an empty folder.
    int cut = std::max(path.ReverseFind(L'\\'), path.ReverseFind(L'/'));
    return cut >= 0 ? path.Left(cut) : CString();
}

} // namespace

GzipDownload::GzipDownload(const FolderBoundary* boundary, const CString& path)
    : m_inputBlocks(kInputBlock),
      m_outputBlocks(kOutputBlock),
      m_boundary(boundary),
      m_path(path),
      m_folder(FolderOf(path))
{
}

GzipDownload::~GzipDownload()
{
    // The steps end first: the writer's thread uses the file.
    m_inflating.reset();
    // The inflating stage pushes into the content stages through ShipOutput, so it ends before
    // them.
    m_bodyHashing.reset();
    m_writing.reset();
    m_contentHashing.reset();
    if (m_file)
        m_file->Abandon();
    // Only a folder this download created is removed, and only when nothing was installed in it.
    if (m_folderMade && !m_installed)
        m_boundary->RemoveDirectory(m_folder); // only when still empty
    // A framework exception kept but never thrown by Install is freed here.
    if (m_failure)
        m_failure->Delete();
}

// ---------------------------------------------------------------------------
// Receiving
// ---------------------------------------------------------------------------
void GzipDownload::Append(const char* data, std::size_t size)
{
    // Bytes fill fixed blocks; each full block is handed on and a partial one waits for more or
    // for Finish: 600 KiB appended at once hands on two blocks of 256 KiB and keeps 88 KiB.
    while (size > 0) {
        if (!m_input)
            m_input = m_inputBlocks.Take();
        std::size_t take = std::min(size, m_input->capacity - m_input->size);
        std::memcpy(m_input->bytes.get() + m_input->size, data, take);
        m_input->size += take;
        data += take;
        size -= take;
        if (m_input->size == m_input->capacity)
            HandOn(std::move(m_input));
    }
}

void GzipDownload::HandOn(SharedBlock block)
{
    m_bodySize += block->size;
    // The threads start once the body reaches 2 MiB: with 256 KiB blocks, at the eighth block; the
    // blocks before it were already handled on this thread, so the order holds.
    if (!m_inflating && m_bodySize >= kThreadedFrom)
        StartThreads();
    if (m_inflating) {
        // Both stages share the same block; it returns to its pool once both are done with it.
        m_bodyHashing->Push(block);
        m_inflating->Push(std::move(block));
    } else {
        HashBody(*block);
        InflateBlock(*block);
    }
}

void GzipDownload::StartThreads()
{
    // The content stages are made before the inflating stage that pushes into them.
    m_contentHashing = std::make_unique<PipelineStage>(
        [this](const PipelineBlock& block) { HashContent(block); }, kStageDepth);
    m_writing = std::make_unique<PipelineStage>(
        [this](const PipelineBlock& block) { WriteContent(block); }, kStageDepth);
    m_bodyHashing = std::make_unique<PipelineStage>(
        [this](const PipelineBlock& block) { HashBody(block); }, kStageDepth);
    m_inflating = std::make_unique<PipelineStage>(
        [this](const PipelineBlock& block) { InflateBlock(block); }, kStageDepth);
}

void GzipDownload::Finish()
{
    if (m_input && m_input->size > 0)
        HandOn(std::move(m_input));
    m_input.reset();
    // The body stages are drained first, because DrainInflater then uses the inflater and its
    // output block on this thread.
    if (m_inflating) {
        m_inflating->Drain();
        m_bodyHashing->Drain();
    }
    DrainInflater();   // the inflater is idle now: what it holds, and its last block
    // The content stages are drained last, since DrainInflater can still ship blocks to them.
    if (m_writing) {
        m_contentHashing->Drain();
        m_writing->Drain();
    }
}

// ---------------------------------------------------------------------------
// The steps
// ---------------------------------------------------------------------------
void GzipDownload::HashBody(const PipelineBlock& block)
{
    MD5Update(m_bodyMd5, block.bytes.get(), static_cast<int>(block.size));
}

void GzipDownload::InflateBlock(const PipelineBlock& block)
{
    const unsigned char* next = block.bytes.get();
    std::size_t available = block.size;
    while (available > 0 && !m_inflater.Ended()) {
        // Room is capped at what kLargestContent still allows, so the inflater's count never
        // passes it.
        std::uint64_t left = kLargestContent - m_inflater.TotalOut();
        if (left == 0) {
            // Past what a 32-bit count describes, unless nothing more comes.
            unsigned char probe;
            // One byte of room tells whether more content follows; when none does, a content of
            // exactly the limit still counts as whole.
            m_contentTooLarge = m_inflater.Inflate(next, available, &probe, 1) > 0;
            return;
        }
        if (!m_output)
            m_output = m_outputBlocks.Take();
        std::size_t room = static_cast<std::size_t>(
            std::min<std::uint64_t>(m_output->capacity - m_output->size, left));
        std::size_t wrote =
            m_inflater.Inflate(next, available, m_output->bytes.get() + m_output->size, room);
        m_output->size += wrote;
        // A full block is shipped and inflating goes on into a new one.
        if (m_output->size == m_output->capacity)
            ShipOutput();
        else if (wrote == 0 && available > 0 && room > 0)
            break;   // nothing more comes out of this input
    }
}

void GzipDownload::DrainInflater()
{
    while (!m_contentTooLarge) {
        std::uint64_t left = kLargestContent - m_inflater.TotalOut();
        if (left == 0) {
            // Past what a 32-bit count describes, unless nothing more comes.
            unsigned char probe;
            m_contentTooLarge = m_inflater.Drain(&probe, 1) > 0;
            break;
        }
        if (!m_output)
            m_output = m_outputBlocks.Take();
        std::size_t room = static_cast<std::size_t>(
            std::min<std::uint64_t>(m_output->capacity - m_output->size, left));
        std::size_t wrote = m_inflater.Drain(m_output->bytes.get() + m_output->size, room);
        m_output->size += wrote;
        if (m_output->size == m_output->capacity)
            ShipOutput();
        else if (wrote < room)
            break;   // nothing more is held
    }
    // The last, partial block; ShipOutput ignores a missing or empty one.
    ShipOutput();
}

void GzipDownload::ShipOutput()
{
    if (!m_output || m_output->size == 0)
        return;
    SharedBlock block = std::move(m_output);
    m_output.reset();
    // The hashing and the writing each keep the order in which blocks are pushed.
    if (m_writing) {
        m_contentHashing->Push(block);
        m_writing->Push(std::move(block));
    } else {
        HashContent(*block);
        WriteContent(*block);
    }
}

void GzipDownload::HashContent(const PipelineBlock& block)
{
    MD5Update(m_contentMd5, block.bytes.get(), static_cast<int>(block.size));
}

void GzipDownload::WriteContent(const PipelineBlock& block)
{
    // After a failure, blocks are no longer written but are still hashed, so both digests stay
    // whole.
    if (m_writeFailed)
        return;
    if (m_boundary == nullptr) {
        m_writeFailed = true; // nowhere to write
        return;
    }
    try {
        if (!m_file) {
            // The file is created with the first content block, so the folder is tried only once
            // content exists.
            MakeFolder();   // a folder still missing fails the file's creation
            m_file = std::make_unique<WholeFileWriter>(*m_boundary, m_path);
        }
        m_file->Write(block.bytes.get(), block.size);
    } catch (...) {
        KeepFailure();
    }
}

// Called only from inside a catch handler, since the bare throw rethrows the exception being
// handled; only the first failure of each kind is kept, and later framework exceptions are
// deleted.
void GzipDownload::KeepFailure()
{
    m_writeFailed = true;
    try {
        throw;
    } catch (CException* exception) {
        if (m_failure)
            exception->Delete();
        else
            m_failure = exception;
    } catch (...) {
        if (!m_otherFailure)
            m_otherFailure = std::current_exception();
    }
    // Whatever was written goes at once: a full disk gets its room back.
    if (m_file)
        m_file->Abandon();
}

// ---------------------------------------------------------------------------
// Results
// ---------------------------------------------------------------------------
CString GzipDownload::BodyMd5()
{
    // The context is copied so that finishing it leaves the running hash untouched and the call
    // can be repeated.
    MD5Context copy = m_bodyMd5;
    return MD5FinalHex(copy);
}

CString GzipDownload::ContentMd5()
{
    MD5Context copy = m_contentMd5;
    return MD5FinalHex(copy);
}

void GzipDownload::MakeFolder()
{
    if (m_folderTried || m_boundary == nullptr)
        return;
    // Set before the attempt, so a failed creation is not tried again; m_folderMade is true only
    // when this call made the folder.
    m_folderTried = true;
    if (!m_boundary->IsFolder(m_folder))
        m_folderMade = m_boundary->CreateDirectory(m_folder) != FALSE;
}

void GzipDownload::Install()
{
    if (m_failure) {
        CException* failure = m_failure;
        // Cleared before the throw, so the destructor does not delete the exception that the
        // caller now owns.
        m_failure = nullptr;
        throw failure;
    }
    if (m_otherFailure)
        std::rethrow_exception(m_otherFailure);
    if (!m_file && m_boundary == nullptr)
        AfxThrowFileException(CFileException::badPath, ERROR_INVALID_HANDLE, m_path);
    // An empty content never reached WriteContent, so the file is created here.
    if (!m_file)
        m_file = std::make_unique<WholeFileWriter>(*m_boundary, m_path); // an empty content
    m_file->Commit();
    // Keeps the destructor from removing the folder.
    m_installed = true;
}
