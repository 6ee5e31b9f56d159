// One step of a download's pipeline on a worker thread, and the blocks
// passed between the steps.
#include "client/PipelineStage.h"

#include <utility>

PipelineStage::PipelineStage(std::function<void(const PipelineBlock&)> work, std::size_t depth)
    : m_work(std::move(work)), m_depth(depth), m_thread(&PipelineStage::Run, this)
{
}

PipelineStage::~PipelineStage()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        m_waiting.clear();
    }
    m_changed.notify_all();
    m_thread.join();
}

void PipelineStage::Push(SharedBlock block)
{
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_waiting.size() < m_depth || m_stopping; });
        m_waiting.push_back(std::move(block));
    }
    m_changed.notify_all();
}

void PipelineStage::Drain()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return (m_waiting.empty() && !m_busy) || m_stopping; });
    if (m_failure)
        std::rethrow_exception(std::exchange(m_failure, nullptr));
}

void PipelineStage::Run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stopping || !m_waiting.empty(); });
        if (m_stopping)
            return;
        SharedBlock block = std::move(m_waiting.front());
        m_waiting.pop_front();
        m_busy = true;
        lock.unlock();
        m_changed.notify_all();   // room for one more
        std::exception_ptr failure;
        try {
            m_work(*block);
        } catch (...) {
            failure = std::current_exception();
        }
        block.reset();
        lock.lock();
        if (failure && !m_failure)
            m_failure = failure;
        m_busy = false;
        m_changed.notify_all();
    }
}

std::shared_ptr<PipelineBlock> BlockPool::Take()
{
    std::unique_ptr<PipelineBlock> block;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_free.empty()) {
            block = std::move(m_free.back());
            m_free.pop_back();
        }
    }
    if (!block)
        block = std::make_unique<PipelineBlock>(m_blockSize);
    block->size = 0;
    return std::shared_ptr<PipelineBlock>(block.release(),
                                          [this](PipelineBlock* given) { Give(given); });
}

void BlockPool::Give(PipelineBlock* block)
{
    std::unique_ptr<PipelineBlock> owned(block);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_free.push_back(std::move(owned));
}
