// The one way our window, dialog and control procedures are entered from the system: the
// thunk finds the object the window belongs to and calls its handler, and no exception crosses
// the system's frames. An exception is handed to the innermost failure scope (a running modal
// loop, or the code that is creating a window), which rethrows it once the system has returned.
#pragma once

#include <windows.h>

#include <exception>

namespace vorn::ui {

// While it lives, the failures of the procedures called on this thread come here (the
// innermost scope wins; the first failure is kept). A modal loop has one while it runs; window
// creation has one around CreateWindowEx or CreateDialogParam.
class TFailureScope {
public:
    TFailureScope();
    ~TFailureScope();
    TFailureScope(const TFailureScope&) = delete;
    TFailureScope& operator=(const TFailureScope&) = delete;

    bool Failed() const { return static_cast<bool>(FError); }
    void RethrowIfFailed() const {
        if (FError)
            std::rethrow_exception(FError);
    }

private:
    friend void HandOverFailure(std::exception_ptr error) noexcept;
    std::exception_ptr FError;
    TFailureScope* FOuter;
};

// Gives the failure to the innermost scope and wakes its loop. With no scope (a message the
// host's own loop dispatched to a window of ours) the failure is written to the debugger.
void HandOverFailure(std::exception_ptr error) noexcept;

// Calls body and answers its result; an exception is handed over and answers failed.
template <typename TResult, typename TBody>
TResult GuardedCall(TBody&& body, TResult failed) noexcept {
    try {
        return body();
    } catch (...) {
        HandOverFailure(std::current_exception());
        return failed;
    }
}

namespace detail {

// What a procedure answers when its handler failed: creation refuses, anything else is 0.
inline LRESULT FailedAnswer(UINT message) {
    if (message == WM_NCCREATE)
        return FALSE;
    if (message == WM_CREATE)
        return -1;
    return 0;
}

} // namespace detail

// The window procedure of a window made with CreateWindowEx(..., this): Handler gets every
// message from WM_NCCREATE on; before that, and after WM_NCDESTROY, the system's default.
template <typename T, LRESULT (T::*Handler)(HWND, UINT, WPARAM, LPARAM)>
LRESULT CALLBACK WindowThunk(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    T* self = nullptr;
    if (message == WM_NCCREATE) {
        self = static_cast<T*>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    } else {
        self = reinterpret_cast<T*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    }
    if (!self)
        return DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_NCDESTROY)
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    return GuardedCall([&] { return (self->*Handler)(window, message, wParam, lParam); },
                       detail::FailedAnswer(message));
}

// The window procedure of a control class whose windows each own a T, made at WM_NCCREATE and
// deleted after WM_NCDESTROY.
template <typename T, LRESULT (T::*Handler)(HWND, UINT, WPARAM, LPARAM)>
LRESULT CALLBACK ControlThunk(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<T*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_NCCREATE && !self) {
        self = GuardedCall([] { return new T(); }, static_cast<T*>(nullptr));
        if (!self)
            return FALSE;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    if (!self)
        return DefWindowProcW(window, message, wParam, lParam);
    const LRESULT result =
        GuardedCall([&] { return (self->*Handler)(window, message, wParam, lParam); },
                    detail::FailedAnswer(message));
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        delete self;
    }
    return result;
}

// The dialog procedure of a dialog made with CreateDialogParam(..., this): Handler gets every
// message from WM_INITDIALOG on and answers as a dialog procedure does.
template <typename T, INT_PTR (T::*Handler)(HWND, UINT, WPARAM, LPARAM)>
INT_PTR CALLBACK DialogThunk(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    T* self = nullptr;
    if (message == WM_INITDIALOG) {
        self = reinterpret_cast<T*>(lParam);
        SetWindowLongPtrW(window, DWLP_USER, lParam);
    } else {
        self = reinterpret_cast<T*>(GetWindowLongPtrW(window, DWLP_USER));
    }
    if (!self)
        return FALSE;
    return GuardedCall([&] { return (self->*Handler)(window, message, wParam, lParam); },
                       static_cast<INT_PTR>(FALSE));
}

} // namespace vorn::ui
