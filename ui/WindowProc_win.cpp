#include "ui/WindowProc_win.h"

#include <string>

namespace vorn::ui {

namespace {

// Our windows live on the thread that called the plug-in; each thread has its own scopes.
thread_local TFailureScope* Innermost = nullptr;

} // namespace

TFailureScope::TFailureScope() : FOuter(Innermost) {
    Innermost = this;
}

TFailureScope::~TFailureScope() {
    Innermost = FOuter;
}

void HandOverFailure(std::exception_ptr error) noexcept {
    if (TFailureScope* scope = Innermost) {
        if (!scope->FError)
            scope->FError = std::move(error);
        // The loop may be waiting for a message: this one ends its wait.
        PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);
        return;
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        OutputDebugStringA((std::string("Vorn: a window procedure failed: ") + e.what()).c_str());
    } catch (...) {
        OutputDebugStringA("Vorn: a window procedure failed");
    }
}

} // namespace vorn::ui
