#pragma once

#include "Messages.h"
#include "Result.h"

// Runs the steps of one handler on the window thread. A failing step ends
// them; its text goes to the error box and the program carries on. No
// exception crosses Qt's event loop.
template <typename Steps> void runGuarded(Steps&& steps) noexcept {
    if (const Result<void> done = Attempt(steps); !done)
        Messages::showError(done.error());
}
