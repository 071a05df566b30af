#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <optional>

#include "bridge.h"

namespace lx {

struct Size {
  int width;
  int height;
};

// The only window (label "main") and its web view, and the window.* and webview.* operations on
// them. Positions and sizes, read or set, are in logical pixels (GDK coordinates); scaleFactor
// gives the device pixel ratio.
//
// GTK 3 has no "maximisable" switch. It is emulated: while the window is not maximisable,
// maximize and toggleMaximize do nothing, and the window manager is asked (Motif hints) to offer
// no maximise function. Resizability is likewise kept by the shell: a window that is not
// resizable gets equal minimum and maximum size hints at its current size, so setSize still
// works on it.
class MainWindow {
 public:
  MainWindow(GtkApplication* app, WebKitWebView* view);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  GtkWindow* window() const { return window_; }
  WebKitWebView* view() const { return view_; }

  void register_ops(Bridge& bridge);

  // Shows and raises the window (centred on the screen the first time, unless the page has placed
  // it). Returns whether it was the first time.
  bool show();
  bool shown() const { return shown_; }

  // Called the first time the window is mapped on screen.
  void on_first_map(std::function<void()> callback) { on_first_map_ = std::move(callback); }

  static constexpr Size kInitialSize{800, 600};

 private:
  static gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer self);
  static gboolean on_map(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer self);
  static void on_realize(GtkWidget*, gpointer self);

  void register_reads(Bridge& bridge);
  void register_changes(Bridge& bridge);
  void register_surface_ops(Bridge& bridge);

  void set_size(Size size);
  void set_min_size(Size size);
  void set_resizable(bool resizable);
  void set_maximizable(bool maximizable);
  void maximize();
  void center();
  Outcome start_dragging();
  void apply_geometry();
  void apply_functions();
  Size current_size() const;
  GdkMonitor* current_monitor() const;

  GtkWindow* window_;
  WebKitWebView* view_;
  bool shown_ = false;
  bool mapped_once_ = false;
  bool resizable_ = true;
  bool maximizable_ = true;
  std::optional<Size> min_size_;
  std::optional<Size> pending_size_;  // asked for, not yet confirmed by the window system
  Size fixed_size_ = kInitialSize;    // the size held while not resizable
  guint last_button_ = 1;
  guint32 last_press_time_ = GDK_CURRENT_TIME;
  std::function<void()> on_first_map_;
};

}  // namespace lx
