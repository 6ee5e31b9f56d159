// A batch of independent work items spread over the machine's processors.
#pragma once

#include <cstddef>
#include <functional>

// The number of threads that RunInParallel uses: the value of the
// environment variable VELK_WORKER_THREADS when it is a whole number from 1
// to 256 (tests and benchmarks set it), else the machine's hardware threads
// (1 when the machine cannot tell).
unsigned WorkerThreadCount();

// Calls work(i) once for each i from 0 to count - 1 and returns when every
// call has returned. The items are handed out in that order to up to
// WorkerThreadCount() threads, the calling thread among them; with one
// thread they all run on the calling thread, one after the other. A thread
// that cannot be started leaves its share to the others. The first
// exception that a call lets out stops the handing out of items, and is
// rethrown here once every thread has ended.
void RunInParallel(std::size_t count, const std::function<void(std::size_t)>& work);
