// One step of a download's pipeline: a worker thread that handles the blocks
// it is given, one after the other, in the order given.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// A block of bytes passed between the steps; shared by the steps that read
// it and freed after the last.
struct PipelineBlock {
    explicit PipelineBlock(std::size_t capacity)
        : bytes(new unsigned char[capacity]), capacity(capacity)   // left uncleared
    {
    }

    std::unique_ptr<unsigned char[]> bytes;
    std::size_t capacity;
    std::size_t size = 0;   // bytes in use
};
using SharedBlock = std::shared_ptr<const PipelineBlock>;

// Blocks of one size, used again once their last holder lets them go, so
// that a long download neither allocates nor clears memory for each block.
// The pool must outlive every block it gave.
class BlockPool {
public:
    explicit BlockPool(std::size_t blockSize) : m_blockSize(blockSize) {}
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    // An empty block (size 0) of the pool's size.
    std::shared_ptr<PipelineBlock> Take();

private:
    void Give(PipelineBlock* block);

    std::size_t m_blockSize;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<PipelineBlock>> m_free;
};

class PipelineStage {
public:
    // work runs on the stage's own thread, for each block in turn. At most
    // depth blocks wait: Push waits for room, which bounds the memory held.
    PipelineStage(std::function<void(const PipelineBlock&)> work, std::size_t depth);
    // Drops the blocks that still wait, lets the one in hand end, and joins.
    ~PipelineStage();
    PipelineStage(const PipelineStage&) = delete;
    PipelineStage& operator=(const PipelineStage&) = delete;

    void Push(SharedBlock block);
    // Waits until every block pushed so far has been handled; then throws
    // the first exception that work let out, if any.
    void Drain();

private:
    void Run();

    std::function<void(const PipelineBlock&)> m_work;
    std::size_t m_depth;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<SharedBlock> m_waiting;
    bool m_busy = false;
    bool m_stopping = false;
    std::exception_ptr m_failure;
    std::thread m_thread;   // last: started once the rest is ready
};
