/*
 * Runs work on a new thread, storing any exception before calling over; work and failure are held
 * by reference and must outlive the thread.
 */
#include "SaveAtResolution.h"

namespace quorvel::window {

std::thread StartBusyWork(const std::function<void()>& work, std::exception_ptr& failure,
                          std::function<void()> over) {
    return std::thread([&work, &failure, over = std::move(over)] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        over();
    });
}

} // namespace quorvel::window
