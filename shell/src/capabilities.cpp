/*
 * Holds the fixed list of operation names the page may use and answers membership questions about
 * it. Bridge consults is_granted twice, when a handler is registered and again when a request
 * arrives, so both sides follow the same table. A second, smaller table marks the operations that
 * Bridge can refuse as a group through its window-change switch.
 */
#include "capabilities.h"

#include <algorithm>
#include <iterator>

namespace lx {

namespace {

// Each name here also appears in kGrantedOps. A new op that changes the window belongs in both
// tables: listed only below, it would still run while window changes are refused. For example,
// window.setSize is in both, while window.title only reads and is in the second alone.
constexpr std::string_view kWindowChangeOps[] = {
    "window.show",        "window.center",         "window.setSize",        "window.setMinSize",
    "window.setPosition", "window.setResizable",   "window.setMaximizable", "window.maximize",
    "window.unmaximize",  "window.toggleMaximize", "window.startDragging",
};

// An op has to be listed here before a facility can register it, since Bridge::add throws for any
// other name. Listing alone does not implement it: without a handler the page is told the op is
// unsupported.
constexpr std::string_view kGrantedOps[] = {
    // application
    "app.version",
    "app.name",
    "app.identifier",
    "app.packageType",
    "app.runtimeVersion",
    "app.listen",
    "app.unlisten",
    // events
    "event.emit",
    "event.emitTo",
    "event.listen",
    "event.unlisten",
    // window, read
    "window.list",
    "window.innerPosition",
    "window.outerPosition",
    "window.innerSize",
    "window.outerSize",
    "window.scaleFactor",
    "window.currentMonitor",
    "window.primaryMonitor",
    "window.availableMonitors",
    "window.monitorFromPoint",
    "window.cursorPosition",
    "window.isAlwaysOnTop",
    "window.isClosable",
    "window.isDecorated",
    "window.isEnabled",
    "window.isFocused",
    "window.isFullscreen",
    "window.isMaximizable",
    "window.isMaximized",
    "window.isMinimizable",
    "window.isMinimized",
    "window.isResizable",
    "window.isVisible",
    "window.theme",
    "window.title",
    "window.activityName",
    "window.sceneIdentifier",
    // window, change
    "window.show",
    "window.center",
    "window.setSize",
    "window.setMinSize",
    "window.setPosition",
    "window.setResizable",
    "window.setMaximizable",
    "window.maximize",
    "window.unmaximize",
    "window.toggleMaximize",
    "window.startDragging",
    // embedded surface
    "webview.list",
    "webview.position",
    "webview.size",
    "webview.toggleDevtools",
    // menus
    "menu.new",
    "menu.append",
    "menu.prepend",
    "menu.insert",
    "menu.remove",
    "menu.items",
    "menu.get",
    "menu.text",
    "menu.setText",
    "menu.isEnabled",
    "menu.setEnabled",
    "menu.isChecked",
    "menu.setChecked",
    "menu.setAccelerator",
    "menu.setIcon",
    "menu.setAsAppMenu",
    "menu.setAsWindowMenu",
    "menu.popup",
    // tray
    "tray.new",
    "tray.getById",
    "tray.remove",
    "tray.setIcon",
    "tray.setMenu",
    "tray.setTitle",
    "tray.setTooltip",
    "tray.setVisible",
    "tray.setShowMenuOnLeftClick",
    "tray.setIconAsTemplate",
    // images and native resources
    "image.new",
    "image.fromBytes",
    "image.fromPath",
    "image.rgba",
    "image.size",
    "resources.close",
    // paths
    "path.resolveDirectory",
    "path.join",
    "path.normalize",
    "path.basename",
    "path.dirname",
    "path.extname",
    "path.isAbsolute",
    // operating system
    "os.platform",
    "os.arch",
    "os.family",
    "os.type",
    "os.version",
    "os.locale",
    "os.exeExtension",
    // dialogs
    "dialog.saveFile",
    // URL opener
    "opener.openUrl",
    "opener.revealItemInDir",
    // process (exiting is deliberately not granted)
    "process.restart",
    // updater
    "updater.check",
    "updater.download",
    "updater.install",
    "updater.downloadAndInstall",
};

}  // namespace

// The span views a constant with static storage, so callers may keep it.
std::span<const std::string_view> granted_ops() { return kGrantedOps; }

// Compares whole names, case included: "window.show" matches, while "window.Show" and "window." do
// not.
bool is_granted(std::string_view op) {
  return std::find(std::begin(kGrantedOps), std::end(kGrantedOps), op) != std::end(kGrantedOps);
}

bool is_window_change_op(std::string_view op) {
  return std::find(std::begin(kWindowChangeOps), std::end(kWindowChangeOps), op) !=
         std::end(kWindowChangeOps);
}

}  // namespace lx
