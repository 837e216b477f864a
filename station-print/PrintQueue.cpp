#include "PrintQueue.h"

#include "PrintService.h"

#include <mutex>

namespace {
// Set by a test on the window thread, read by the print workers.
std::mutex factoryLock;

PrintQueue::Factory& factory() {
    static PrintQueue::Factory current;
    return current;
}
} // namespace

std::unique_ptr<PrintQueue> PrintQueue::open() {
    PrintQueue::Factory chosen;
    {
        const std::lock_guard<std::mutex> hold(factoryLock);
        chosen = factory();
    }
    if (chosen)
        return chosen();
    return std::make_unique<PrintService>();
}

void PrintQueue::setFactoryForTesting(Factory newFactory) {
    const std::lock_guard<std::mutex> hold(factoryLock);
    factory() = std::move(newFactory);
}
