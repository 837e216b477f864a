/*
 * Opens the print queue: a PrintService, unless a factory is set, which then gets the waiting hook
 * instead. Setting an empty factory brings the PrintService back.
 */
#include "PrintQueue.h"

#include "PrintService.h"

namespace {
PrintQueue::Factory& factory() {
    static PrintQueue::Factory current;
    return current;
}
} // namespace

std::unique_ptr<PrintQueue> PrintQueue::open(std::function<void()> whileWaiting) {
    if (factory())
        return factory()(std::move(whileWaiting));
    return std::make_unique<PrintService>(std::move(whileWaiting));
}

void PrintQueue::setFactoryForTesting(Factory newFactory) {
    factory() = std::move(newFactory);
}
