#include "image/convert/RowPool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace Ostrel
{
    namespace Convert
    {
        namespace
        {
            // No conversion is split wider than this, whatever a program asks for: more threads
            // than rows or cores only add waiting.
            constexpr unsigned kMaxThreads = 64;

            /** One conversion's bands, taken one by one by whichever thread is free. */
            struct Job
            {
                const std::function<void(size_t, size_t)>* work = nullptr;
                size_t rows = 0;
                size_t bandRows = 0;
                size_t bands = 0;
                std::atomic<size_t> next{0};
                std::atomic<size_t> done{0};
                std::mutex mutex;
                std::condition_variable finished;
                std::exception_ptr failure;

                /** Runs bands until none is left. */
                void Take()
                {
                    for (size_t band; (band = next.fetch_add(1)) < bands;)
                    {
                        const size_t begin = band * bandRows;
                        try
                        {
                            (*work)(begin, std::min(rows, begin + bandRows));
                        }
                        catch (...)
                        {
                            std::lock_guard<std::mutex> lock(mutex);
                            if (!failure)
                                failure = std::current_exception();
                        }
                        if (done.fetch_add(1) + 1 == bands)
                        {
                            std::lock_guard<std::mutex> lock(mutex);
                            finished.notify_all();
                        }
                    }
                }
            };

            class Pool
            {
              public:
                static Pool& Instance()
                {
                    // Never destroyed: a conversion running in a thread at exit must not find
                    // its workers gone.
                    static Pool* pool = new Pool;
                    return *pool;
                }

                void Run(Job& job, unsigned helpers)
                {
                    {
                        std::unique_lock<std::mutex> lock(m_mutex);
                        while (m_workers.size() < helpers)
                            m_workers.emplace_back([this] { Serve(); });
                        for (unsigned i = 0; i < helpers; ++i)
                            m_queue.push_back(&job);
                    }
                    m_wake.notify_all();
                    job.Take();
                    {
                        // The job's lock is let go before the wait below: the helper that did
                        // the last band takes it to say so, and may not have yet.
                        std::unique_lock<std::mutex> lock(job.mutex);
                        job.finished.wait(lock, [&job] { return job.done.load() == job.bands; });
                    }
                    // Entries no helper took are dropped; the job (on the caller's stack) lives
                    // until no helper is inside it any more.
                    std::unique_lock<std::mutex> poolLock(m_mutex);
                    m_queue.erase(std::remove(m_queue.begin(), m_queue.end(), &job), m_queue.end());
                    m_idle.wait(poolLock, [this, &job] {
                        return std::find(m_busy.begin(), m_busy.end(), &job) == m_busy.end();
                    });
                }

              private:
                void Serve()
                {
                    std::unique_lock<std::mutex> lock(m_mutex);
                    for (;;)
                    {
                        m_wake.wait(lock, [this] { return !m_queue.empty(); });
                        Job* job = m_queue.front();
                        m_queue.erase(m_queue.begin());
                        m_busy.push_back(job);
                        lock.unlock();
                        job->Take();
                        lock.lock();
                        m_busy.erase(std::find(m_busy.begin(), m_busy.end(), job));
                        m_idle.notify_all();
                    }
                }

                std::mutex m_mutex;
                std::condition_variable m_wake;
                std::condition_variable m_idle;
                std::vector<Job*> m_queue;
                std::vector<Job*> m_busy;
                std::vector<std::thread> m_workers;
            };
        } // namespace

        unsigned DefaultThreadCount()
        {
            const unsigned cores = std::thread::hardware_concurrency();
            return cores == 0 ? 1 : std::min(cores, kMaxThreads);
        }

        void ForEachBand(size_t rows, unsigned threads, const std::function<void(size_t, size_t)>& work)
        {
            if (rows == 0)
                return;
            threads = std::max(1u, std::min(threads, kMaxThreads));
            // A few bands per thread even out rows of unequal cost; a band of at least 16 rows
            // keeps the per-band work larger than handing it out.
            const size_t wanted = size_t(threads) * 4;
            const size_t bandRows = std::max<size_t>(16, (rows + wanted - 1) / wanted);
            const size_t bands = (rows + bandRows - 1) / bandRows;
            if (threads == 1 || bands == 1)
            {
                work(0, rows);
                return;
            }
            Job job;
            job.work = &work;
            job.rows = rows;
            job.bandRows = bandRows;
            job.bands = bands;
            Pool::Instance().Run(job, static_cast<unsigned>(std::min<size_t>(threads - 1, bands - 1)));
            if (job.failure)
                std::rethrow_exception(job.failure);
        }
    } // namespace Convert
} // namespace Ostrel
