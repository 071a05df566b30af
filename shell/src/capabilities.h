#pragma once

#include <span>
#include <string_view>

namespace lx {

// The operations the main window's page may ask the shell for. Everything else is refused.
std::span<const std::string_view> granted_ops();

bool is_granted(std::string_view op);

// The granted operations that change the window (show, size, position, state, dragging).
bool is_window_change_op(std::string_view op);

}  // namespace lx
