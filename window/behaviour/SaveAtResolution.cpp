/*
 * Turns whatever a piece of work throws into one of three endings, so that a caller handles a
 * value and not an exception. RunCaught does this on the calling thread; StartBusyWork only stores
 * the exception, which EndOf can sort afterwards.
 */
#include "SaveAtResolution.h"

#include <new>
#include <stdexcept>

namespace quorvel::window {

BusyEnd EndOf(const std::exception_ptr& failure) {
    if (!failure) {
        return BusyEnd::Done;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        return BusyEnd::OutOfMemory;
    } catch (const std::length_error&) {
        // A container asked to grow past what any memory holds.
        return BusyEnd::OutOfMemory;
    } catch (...) {
        return BusyEnd::Failed;
    }
}

BusyEnd RunCaught(const std::function<void()>& work) {
    std::exception_ptr failure;
    try {
        work();
    } catch (...) {
        failure = std::current_exception();
    }
    return EndOf(failure);
}

std::thread StartBusyWork(const std::function<void()>& work, std::exception_ptr& failure,
                          std::function<void()> over) {
    // work and failure are captured by reference, so both must outlive the thread; over is moved
    // in.
    return std::thread([&work, &failure, over = std::move(over)] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        // Reached after a throw too, so a failure also wakes the loop.
        over();
    });
}

} // namespace quorvel::window
